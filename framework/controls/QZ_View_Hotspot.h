// A marked spot of a skin (type "Hotspot"), a help tool for documenting a skin on a web page:
// a click writes, line by line through the trace log, an HTML page that shows the spots of
// its pane as an image map with tool-tip containers. Every hotspot of the pane adds its own
// lines when its parent broadcasts message 91. No parameter, no value. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <string>

class QZ_View_Hotspot : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Hotspot(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Hotspot() override;

    // Message 91: this spot's lines of section 0 (style), 1 (image map) or 2 (tool tips).
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Any button: writes the page; true.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void draw(QZ_Context* context) override;

    // Where the page's two background images are found on the web site (ends with '/').
    static void setWebFolder(const char* folder);
    static const char* getWebFolder();

protected:
    void writeSection(int section);
};
