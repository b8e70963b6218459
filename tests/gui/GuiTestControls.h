// Small controls for the GUI core's tests: a container, a knob with ports, listeners, slots
// and one property of every kind, a button and a display, registered under the built-in type
// texts, plus a fixture that owns a view manager over the fake view interface with a root.
#pragma once

#include "FakeViewInterface.h"
#include "QZ_ControlPort.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdio>
#include <string>

namespace GuiTest
{
// Static tables describe what each control offers, and the constructors of the knob, button and
// display pass them to init with their lengths. Each class also pairs a create function with a
// type record, which is what the registrar receives. The knob's property descriptors point into
// its own fields, so whoever holds the table can reach the live values. The fixture registers the
// types, optionally creates the default objects, then adds the root; scripts run through the view
// manager, and lookups start at that root.
inline constexpr std::int32_t kNumberTypes[] = {k_float, k_meta, k_integer};
inline constexpr std::int32_t kIntegerTypes[] = {k_integer};
inline constexpr std::int32_t kMeterTypes[] = {k_meter};
inline constexpr std::int32_t kTextTypes[] = {k_complexText};
inline constexpr std::int32_t kComplexTypes[] = {k_complex};

// A row holds its index, name, number of accepted types and the type list. The number must equal
// the list's length, as 3 does for kNumberTypes, and the indices follow the row order.
inline const QZ_PortDefinition kKnobPorts[] = {
    {0, "value", 3, kNumberTypes},
    {1, "second", 3, kNumberTypes},
    {2, "level", 1, kMeterTypes},
    {3, "caption", 1, kTextTypes},
    {4, "blob", 1, kComplexTypes},
};
inline const QZ_ListenerDefinition kKnobListeners[] = {{0, "follow", 3, kNumberTypes}};
// Fixed rows of 32 characters leave room for names of up to 31 plus the terminator.
inline constexpr char kKnobColours[][32] = {"Back", "Front"};
inline constexpr char kKnobGraphics[][32] = {"Face"};
inline constexpr char kShapeNames[][32] = {"round", "square", "hex", ""};

class Pane : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* r)
    {
        // The cast yields null for a parent that is not a view manager, and a null rectangle is
        // replaced by a default one.
        return new Pane(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{});
    }
    Pane(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r)
    {
        // Unlike the other controls here, the pane never calls init; it sets just these two base
        // members.
        container = true;
        factory = &create;
    }
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
};
// Defined outside the class because the record needs the complete type and the address of create;
// inline lets several test sources include the header without duplicate definitions.
inline const ControlTypeInfo Pane::typeInfo = {"Pane", 200, 200, 0, &Pane::create, nullptr, 0};

class Knob : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* r)
    {
        return new Knob(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{});
    }
    Knob(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r)
    {
        factory = &create;
        // The counts 5, 1, 2 and 1 are the lengths of the four tables and must follow any edit to
        // them. The fields below already hold their initial values when this runs.
        init(0, 5, kKnobPorts, 1, kKnobListeners, 2, kKnobColours, 1, kKnobGraphics, false);
    }
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    int getProperties(QZ_PropertyDescriptor* table) override
    {
        // The base class fills its rows first and returns how many there are; the knob appends
        // six. If the base returns 4, the knob uses rows 4 to 9 and returns 10, so the caller's
        // table needs room for both sets.
        int n = QZ_ViewControl::getProperties(table);
        // The row stores the address of the field, so a filled table must not be used after the
        // knob is gone.
        table[n++] = {QZ_PropertyDescriptor::kFloat, "speed", nullptr, &speed, 0, 1, 0.5f, 0.001f, 0};
        table[n++] = {QZ_PropertyDescriptor::kFloat, "gain", nullptr, &gain, 0, 10, 1.0f, 0.01f, 0};
        // The default 2.7 is deliberately not whole for an integer property; the field itself
        // starts at 2, the same number with its fraction cut off.
        table[n++] = {QZ_PropertyDescriptor::kInt, "mode", nullptr, &mode, 0, 10, 2.7f, 1, 0};
        table[n++] = {QZ_PropertyDescriptor::kInt, "shape", kShapeNames, &shape, 0, 1, 1, 1, 0};
        table[n++] = {QZ_PropertyDescriptor::kBool, "inverted", nullptr, &inverted, 0, 1, 1, 1, 0};
        // The size is that of the caption array, 8 bytes, which holds 7 characters and a
        // terminator.
        table[n++] = {QZ_PropertyDescriptor::kText, "caption", nullptr, caption, 0, 0, 0, 0, sizeof caption};
        return n;
    }
    void listenerChanged(int i, void* data) override
    {
        // Just the latest slot and data pointer are kept, while the counter covers all calls. A
        // slot of -1 means no call has come yet.
        ++heard;
        lastSlot = i;
        lastData = data;
    }

    float speed = 0.5f;
    float gain = 1.0f;
    std::int32_t mode = 2;
    std::int32_t shape = 1;
    bool inverted = true;
    char caption[8] = {};
    int heard = 0;
    int lastSlot = -1;
    void* lastData = nullptr;
};
inline const ControlTypeInfo Knob::typeInfo = {"Knob", 28, 28, 0x1700, &Knob::create, nullptr, 0};

// The single port accepts integers and nothing else; the button and the display both use this
// table.
inline const QZ_PortDefinition kButtonPorts[] = {{0, "value", 1, kIntegerTypes}};
class Button : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* r)
    {
        return new Button(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{});
    }
    Button(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r)
    {
        factory = &create;
        init(0, 1, kButtonPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
};
inline const ControlTypeInfo Button::typeInfo = {"Button On-Off", 26, 12, 0x1700, &Button::create, nullptr, 0};

class Display : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* r)
    {
        return new Display(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{});
    }
    Display(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r)
    {
        factory = &create;
        init(0, 1, kButtonPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
};
inline const ControlTypeInfo Display::typeInfo = {"Display", 64, 12, 0x1100, &Display::create, nullptr, 0};

// A view manager over the fake interface, with the built-in objects, the test types and a
// root pane of 712 x 350.
struct Editor
{
    // Declared before the view manager, which takes its address, and therefore destroyed after it.
    FakeViewInterface fake;
    QZ_ViewMan viewMan{&fake};
    Pane* root = nullptr;

    explicit Editor(bool defaults = true)
    {
        QZ_View_ControlsRegistrar* registrar = QZ_View_ControlsRegistrar::getRegistrar();
        for (const ControlTypeInfo* info : {&Pane::typeInfo, &Knob::typeInfo, &Button::typeInfo, &Display::typeInfo})
            if (!registrar->isRegistered(*info))
                registrar->registerControlType(*info, 0);
        if (defaults)
            viewMan.createDefaultObjects();
        root = new Pane(&viewMan, QZ_Rect{0, 0, 712, 350});
        root->setName("root");
        viewMan.registerControl(root, false);
    }

    void run(const std::string& text, bool editable = true)
    {
        // The size leaves out the terminating zero, and the character pointer belongs to the
        // caller's string.
        viewMan.interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), editable);
    }
    template <typename T = QZ_ViewControl>
    T* find(const char* name)
    {
        // Null means either that no object has the name or that it is of another type than T.
        return dynamic_cast<T*>(root->findObject(name));
    }
};

// What a writer puts into a stream, as text.
template <typename F>
std::string written(F&& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    std::string text;
    // A stream needs repositioning between writing and reading; this also moves back to the first
    // byte.
    std::rewind(file);
    // An int keeps EOF apart from a byte of value 255, which a char could confuse.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    // Closing also deletes the temporary file.
    std::fclose(file);
    return text;
}
} // namespace GuiTest
