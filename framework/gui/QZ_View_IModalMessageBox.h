// A modal message box of the editor: the view manager queues boxes and shows them one at a
// time on its timer, and deletes each when it is done (or when its init fails). The concrete
// boxes (QZ_View_ModalMessageBox.h) are built from a skin text the view manager interprets.
// GUI thread only.
#pragma once

class QZ_ViewMan;

class QZ_View_IModalMessageBox
{
public:
    virtual ~QZ_View_IModalMessageBox() = default;
    virtual const char* getTitle() { return ""; }
    virtual const char* getMessage() { return ""; }
    virtual const char* getConfirmText() { return ""; }
    virtual const char* getAbortText() { return "Cancel"; }
    virtual const char* getDisagreeText() { return "No"; }
    virtual void show() = 0;
    virtual void hide() {}
    // Finds the box's skin controls; false when they are missing (the box is then dropped).
    virtual bool init() = 0;
    virtual void onConfirmButtonClicked() = 0;
    virtual void onAbortButtonClicked() = 0;
    virtual void onDisagreeButtonClicked() = 0;
    virtual void close() = 0;
    // The skin text of the box's controls; null for boxes that make none.
    virtual const char* getScript() { return nullptr; }
    virtual bool isDone() = 0;
};
