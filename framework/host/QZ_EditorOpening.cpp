// The editor-open sequence the VST 3, VST 2 and AAX editors share.
#include "QZ_EditorOpening.h"

#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Rect.h"
#include "QZ_STD.h"
#include "QZ_String.h"
#include "QZ_VST_GuiSeam.h"
#include "QZ_ViewMan.h"

namespace
{
void loadSkin(QZ_ViewMan& viewMan, float& width, float& height)
{
    QZ_Rect bounds{0.0f, 0.0f, width, height};
    viewMan.initialize(&bounds);
    width = bounds.w;
    height = bounds.h;
}

void loadSkin(QZ_VST_ViewManSeam& viewMan, float& width, float& height)
{
    viewMan.initialize(0.0f, 0.0f, width, height);
}

template <class ViewManager>
void openView(ViewManager& viewMan, const QZ_ProcessDescription& description, float& width, float& height)
{
    viewMan.setProcessDescription(description);

    // The skin's folders under the product's data folder.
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
    viewMan.setPath(QZ_ViewMan::kPathScripts, text);
    QZ_STD::snprintf(text, sizeof text, "%sImages/", folder);
    viewMan.setPath(QZ_ViewMan::kPathImages, text);
    QZ_STD::snprintf(text, sizeof text, "%sFonts/", folder);
    viewMan.setPath(QZ_ViewMan::kPathFonts, text);

    loadSkin(viewMan, width, height);
}
} // namespace

void QZ_openEditorView(QZ_ViewMan& viewMan, const QZ_ProcessDescription& description, float& width, float& height)
{
    openView(viewMan, description, width, height);
}

void QZ_openEditorView(QZ_VST_ViewManSeam& viewMan, const QZ_ProcessDescription& description, float& width,
                       float& height)
{
    openView(viewMan, description, width, height);
}
