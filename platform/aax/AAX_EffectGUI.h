// The editor side of an AAX effect: the host's view container (the window the editor lives in,
// its size and modifier keys, and the host's parameter mouse handling) and AAX_CEffectGUI, the
// base of an effect's editor object. The host creates the editor through the effect's GUI
// create procedure, calls Initialize with the effect's parameters object, hands it a view
// container (SetViewContainer; null takes it away again) and reports parameter changes with
// ParameterUpdated. Host GUI thread only.
#pragma once

#include "AAX_EffectParameters.h"
#include "AAX_Roles.h"

#include <cstdint>

// A size or point, height (vertical) first.
struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

enum AAX_EViewContainer_Type : std::int32_t
{
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
};

class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;
    virtual std::int32_t GetType() = 0;
    // The native window the editor goes into (a window handle for the HWND kind).
    virtual void* GetPtr() = 0;
    virtual AAX_Result GetModifiers(std::uint32_t* modifiers) = 0;
    // The editor asks the host to give its window this size.
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
    // A press on a parameter's control, for the host's own handling (its automation menu).
    virtual AAX_Result HandleParameterMouseDown(const char* parameterID, std::uint32_t modifiers) = 0;
};

class AAX_CEffectGUI : public AAX_IObject
{
public:
    AAX_CEffectGUI() = default;
    ~AAX_CEffectGUI() override = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // Stores the effect's parameters object (not owned), then CreateViewContents.
    virtual AAX_Result Initialize(AAX_IEffectParameters* parameters);
    // Takes the container away (DeleteViewContainer) and forgets the parameters object.
    virtual AAX_Result Uninitialize();
    // A container: stored, then CreateViewContainer. Null: DeleteViewContainer, then forgotten.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container);
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result ParameterUpdated(const char* parameterID) = 0;

    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    std::int32_t GetViewContainerType() const
    {
        return mViewContainer ? mViewContainer->GetType() : AAX_eViewContainer_Type_NULL;
    }
    void* GetViewContainerPtr() const { return mViewContainer ? mViewContainer->GetPtr() : nullptr; }
    AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }

protected:
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;

private:
    AAX_IEffectParameters* mEffectParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
