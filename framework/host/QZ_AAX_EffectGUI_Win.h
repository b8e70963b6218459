// The AAX adapter's editor. The host makes it through the effect's GUI create procedure and
// hands it a window container; it then builds the editor as the other formats do: the AAX view
// interface (on the custom-data channel of the effect's parameters object), the host-side view
// manager and the editor window inside the container's window. Taking the container away
// deletes all three. Host parameter updates refresh the controls bound to that parameter.
//
// Host GUI thread only. Every host call catches what its work throws, traces it and answers
// kAAX_Failed; nothing is thrown into the host.
#pragma once

#include "AAX_EffectGUI.h"

class QZ_AAX_ViewInterface;
class QZ_AGG_ViewMan;
class QZ_WindowsWindow;

class QZ_AAX_EffectGUI_Win : public AAX_CEffectGUI
{
public:
    static constexpr float kDefaultWidth = 712.0f;
    static constexpr float kDefaultHeight = 350.0f;
    // The size reported before the editor exists.
    static constexpr float kUnopenedSize = 300.0f;

    QZ_AAX_EffectGUI_Win() = default;
    ~QZ_AAX_EffectGUI_Win() override;

    // The root control's size once the editor exists (height first); 300 x 300 before.
    AAX_Result GetViewSize(AAX_Point* size) const override;
    // id: the AAX id of a published parameter (its leading hexadecimal digits), "MasterBypassID"
    // reads as published 0.
    AAX_Result ParameterUpdated(const char* id) override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;

    // The container takes the size (height first, then width).
    void resizeContainer(float width, float height);
    // The host's own handling of a press on a parameter, with the container's modifier keys.
    void handleParameterMouseDown(const char* id);

    QZ_AAX_ViewInterface* getViewInterface() const { return viewInterface; }
    QZ_WindowsWindow* getWindow() const { return window; }
    QZ_AGG_ViewMan* getViewMan() const { return viewMan; }

    // The product's create procedure (kAAX_ProcPtr_CreateEffectGUI).
    static AAX_IObject* create();

protected:
    void CreateViewContents() override;
    // Throws the framework's assertion for a container that is not a window; SetViewContainer
    // catches it and answers kAAX_Failed.
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    QZ_AAX_ViewInterface* viewInterface = nullptr;
    QZ_WindowsWindow* window = nullptr;
    QZ_AGG_ViewMan* viewMan = nullptr;
};
