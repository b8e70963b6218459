// The AAX editor side: the host's view container.
#include "AAX_EffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* parameters)
{
    mEffectParameters = parameters;
    CreateViewContents();
    return kAAX_Success;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    if (mViewContainer)
        SetViewContainer(nullptr);
    mEffectParameters = nullptr;
    return kAAX_Success;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container)
    {
        mViewContainer = container;
        CreateViewContainer();
    }
    else
    {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    return kAAX_Success;
}
