// The AAX editor: its view size, parameter updates, and building the editor in the host's container.
#include "QZ_AAX_EffectGUI_Win.h"

#include "QZ_AAX_ViewInterface.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_Assert.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_Guarded.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Rect.h"
#include "QZ_STD.h"
#include "QZ_String.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_WindowsWindow.h"

#include <new>

namespace
{
constexpr std::int32_t kNoUpdateFlag = 0x10000000;
} // namespace

AAX_IObject* QZ_AAX_EffectGUI_Win::create()
{
    return new (std::nothrow) QZ_AAX_EffectGUI_Win;
}

QZ_AAX_EffectGUI_Win::~QZ_AAX_EffectGUI_Win()
{
    QZ_STD::trace("~QZ_AAX_EffectGUI_Win");
    QZ_STD::guarded("QZ_AAX_EffectGUI_Win::~QZ_AAX_EffectGUI_Win", [&] { DeleteViewContainer(); });
}

AAX_Result QZ_AAX_EffectGUI_Win::GetViewSize(AAX_Point* size) const
{
    QZ_STD::trace("QZ_AAX_EffectGUI_Win::GetViewSize (AAX_Point * oViewSize ) const");
    if (!size)
        return kAAX_NullObject;
    size->vert = kUnopenedSize;
    size->horz = kUnopenedSize;
    if (viewMan)
        if (const QZ_ViewControl* root = viewMan->getRootControl())
        {
            size->vert = root->getBounds().h;
            size->horz = root->getBounds().w;
        }
    return kAAX_Success;
}

AAX_Result QZ_AAX_EffectGUI_Win::ParameterUpdated(const char* id)
{
    return QZ_STD::guarded("QZ_AAX_EffectGUI_Win::ParameterUpdated", kAAX_Failed, [&] {
        if (!viewInterface || !id)
            return kAAX_Success;
        int published = 0;
        QZ_STD::parseHex(id, &published);
        const QZ_ParameterInfo* info = viewInterface->getParameterInfo(published, true);
        if (info && info->baseType() != k_meter && (info->flags & kNoUpdateFlag) == 0)
            viewInterface->extern_setParameter(info->ParamID, viewInterface->getParameterValuePointer(info->ParamID),
                                               false);
        return kAAX_Success;
    });
}

AAX_Result QZ_AAX_EffectGUI_Win::SetViewContainer(AAX_IViewContainer* container)
{
    const AAX_Result result = QZ_STD::guarded("QZ_AAX_EffectGUI_Win::SetViewContainer", kAAX_Failed,
                                              [&] { return AAX_CEffectGUI::SetViewContainer(container); });
    // A container the editor could not be built in leaves no editor behind.
    if (result != kAAX_Success)
        QZ_STD::guarded("QZ_AAX_EffectGUI_Win::SetViewContainer", [&] { DeleteViewContainer(); });
    return result;
}

void QZ_AAX_EffectGUI_Win::CreateViewContents()
{
    QZ_STD::trace("Hello CreateViewContents");
}

void QZ_AAX_EffectGUI_Win::CreateViewContainer()
{
    // A second container replaces the editor.
    DeleteViewContainer();
    QZ_ASSERT_AT(GetViewContainerType() == AAX_eViewContainer_Type_HWND,
                 "GetViewContainerType () == AAX_eViewContainer_Type_HWND", "QZ_AAX_EffectGUI_Win", 46);
    void* parent = GetViewContainerPtr();
    viewInterface = new QZ_AAX_ViewInterface(GetEffectParameters(), this, parent);
    viewMan = new QZ_AGG_ViewMan(viewInterface, nullptr, nullptr, parent);

    QZ_ProcessDescription description;
    viewInterface->getPluginInfo(&description);
    viewMan->setProcessDescription(description);

    QZ_Directory data;
    char folder[256] = {};
    if (getFolder(data, kFolderData, kFolderOptionShared, "zavo", description.productName) == 0)
    {
        QZ_String path;
        data.getPath(path);
        path.copyToBuffer(folder, 255);
    }
    char text[300];
    QZ_STD::snprintf(text, sizeof text, "%sScripts/", folder);
    viewMan->setPath(QZ_ViewMan::kPathScripts, text);
    QZ_STD::snprintf(text, sizeof text, "%sImages/", folder);
    viewMan->setPath(QZ_ViewMan::kPathImages, text);
    QZ_STD::snprintf(text, sizeof text, "%sFonts/", folder);
    viewMan->setPath(QZ_ViewMan::kPathFonts, text);

    QZ_Rect bounds{0.0f, 0.0f, kDefaultWidth, kDefaultHeight};
    viewMan->initialize(&bounds);
    window = new QZ_WindowsWindow(int(bounds.w), int(bounds.h), parent, viewMan);
    resizeContainer(bounds.w, bounds.h);
    viewInterface->presentPresetChanged();
    viewMan->presetNameChanged();
}

void QZ_AAX_EffectGUI_Win::DeleteViewContainer()
{
    QZ_STD::trace("/QZ_AAX_EffectGUI_Win::DeleteViewContainer");
    // The window first: its timer and drop target still point at the view manager.
    delete window;
    window = nullptr;
    delete viewMan;
    viewMan = nullptr;
    delete viewInterface;
    viewInterface = nullptr;
    QZ_STD::trace("/QZ_AAX_EffectGUI_Win::DeleteViewContainer");
}

void QZ_AAX_EffectGUI_Win::resizeContainer(float width, float height)
{
    if (AAX_IViewContainer* container = GetViewContainer())
    {
        AAX_Point size;
        size.vert = height;
        size.horz = width;
        container->SetViewSize(size);
    }
}

void QZ_AAX_EffectGUI_Win::handleParameterMouseDown(const char* id)
{
    if (AAX_IViewContainer* container = GetViewContainer())
    {
        std::uint32_t modifiers = 0;
        container->GetModifiers(&modifiers);
        container->HandleParameterMouseDown(id, modifiers);
    }
}
