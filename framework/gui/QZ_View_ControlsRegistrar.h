// The process-wide registry of control types (type text -> factory, default size, label
// anchor) and of the value-to-string formatters, shared by every open editor. Made by the
// first view manager, released when the last one closes. GUI thread only.
// The control classes of the layers above the GUI core (controls, editors) come in through
// addControlClasses, which those layers' registration functions call once per process.
#pragma once

#include <cstddef>
#include <cstdint>

class QZ_Object;
class QZ_ObjectHost;
class QZ_ValueToStringObject;
class QZ_ViewControl;
class QZ_ViewMan;
class QZ_View_IModalMessageBox;
struct QZ_Rect;

using QZ_ControlFactory = QZ_ViewControl* (*)(QZ_Object* parent, const QZ_Rect* bounds);
using QZ_MessageBoxFactory = QZ_View_IModalMessageBox* (*)(QZ_ViewMan* owner);
using QZ_NoticeBoxFactory = QZ_View_IModalMessageBox* (*)(QZ_ViewMan* owner, const char* title, const char* text);

// One static record per control class; type tests compare the addresses of these records.
struct ControlTypeInfo
{
    char typeName[32];
    float defaultWidth;
    float defaultHeight;
    // Bits 8..13: anchor code of the automatic label (0x17 centred below, 0x11 left below).
    std::uint32_t flags;
    QZ_ControlFactory factory;
    ControlTypeInfo* next;
    std::int32_t objectSize;
};

// A class that makes the controls of one type text.
struct QZ_ControlClass
{
    const char* typeName;
    QZ_ControlFactory factory;
    std::int32_t objectSize;
};

// The class record of a control class with the usual static `create`.
template <class Control>
constexpr QZ_ControlClass QZ_controlClass(const char* typeName)
{
    return {typeName, &Control::create, static_cast<std::int32_t>(sizeof(Control))};
}

class QZ_View_ControlsRegistrar
{
public:
    // Adds classes for type texts. They stay for the whole process, so every view manager made
    // later registers them among its built-in types. A type text that already has a class
    // keeps it (registering a layer twice changes nothing).
    static void addControlClasses(const QZ_ControlClass* classes, std::size_t count);
    // The function that adds those layers' classes (and the latency box). It runs once, at the
    // first question about added classes, so that making an instance builds no tables.
    static void setClassSource(void (*addClasses)());
    // The class added for a type text, or null.
    static const QZ_ControlClass* findControlClass(const char* typeName);
    // The message box that tells of a base latency reset (the controls layer provides it;
    // without it no box is shown).
    static void setLatencyResetBox(QZ_MessageBoxFactory factory);
    static QZ_MessageBoxFactory getLatencyResetBox();
    // The box an editor shows a file notice in: a title, a text and OK (the controls layer
    // provides it; without it notices stay in the trace).
    static void setNoticeBox(QZ_NoticeBoxFactory factory);
    static QZ_NoticeBoxFactory getNoticeBox();

    static QZ_View_ControlsRegistrar* getRegistrar();
    static void releaseRegistrar();
    // Whether the singleton exists (no side effects).
    static bool exists();

    virtual ~QZ_View_ControlsRegistrar();

    // Appends a copy of the record; a type text already registered is ignored with a trace.
    void registerControlType(const ControlTypeInfo& info, std::int32_t objectSize);
    ControlTypeInfo* getControlTypeInfo(const char* typeName) const;
    bool isRegistered(const ControlTypeInfo& info) const;
    // Takes ownership unless an object of that name is already there (then the caller keeps it).
    bool registerValueToStringObject(QZ_ValueToStringObject* object);
    QZ_ValueToStringObject* getValueToStringObject(const char* name) const;
    // The first formatter; the others follow as its siblings, in registration order.
    QZ_ValueToStringObject* getValueToStrings() const { return valueToStrings; }

    ControlTypeInfo* getTypeInfos() const { return typeInfos; }

private:
    QZ_View_ControlsRegistrar();

    ControlTypeInfo* typeInfos = nullptr;
    QZ_ValueToStringObject* valueToStrings = nullptr;
    QZ_ObjectHost* objectHost = nullptr;
};
