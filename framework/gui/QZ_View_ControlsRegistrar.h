// The process-wide registry of control types (type text -> factory, default size, label
// anchor) and of the value-to-string formatters, shared by every open editor. Made by the
// first view manager, released when the last one closes. GUI thread only.
#pragma once

#include <cstdint>

class QZ_Object;
class QZ_ObjectHost;
class QZ_ValueToStringObject;
class QZ_ViewControl;
struct QZ_Rect;

using QZ_ControlFactory = QZ_ViewControl* (*)(QZ_Object* parent, const QZ_Rect* bounds);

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

class QZ_View_ControlsRegistrar
{
public:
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
