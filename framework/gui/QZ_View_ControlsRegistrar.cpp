// The control-type registrar: type records, added classes and value formatters.
#include "QZ_View_ControlsRegistrar.h"

#include "QZ_Object.h"
#include "QZ_PlatformLasting.h"
#include "QZ_STD.h"
#include "QZ_ValueToStringObject.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// Owned by this file: getRegistrar allocates it when null and releaseRegistrar deletes it and sets
// it back to null, so a later getRegistrar builds a fresh, empty registrar.
QZ_View_ControlsRegistrar* singleton = nullptr;
// Counts constructions and is not lowered by the destructor: after one release and a new
// getRegistrar the trace shows 2.
int registrarsMade = 0;
QZ_MessageBoxFactory latencyResetBox = nullptr;
QZ_NoticeBoxFactory noticeBox = nullptr;

std::atomic<void (*)()> classSource{nullptr};

// Built on first use, so the table is ready even when a static initialiser in another file adds
// classes.
std::vector<QZ_ControlClass>& addedClasses()
{
    static QZ_Platform::Lasting<std::vector<QZ_ControlClass>> classes;
    return *classes;
}

// The result points into the vector, so it holds only until a push_back has to grow the storage.
const QZ_ControlClass* findAdded(const char* typeName)
{
    for (const QZ_ControlClass& entry : addedClasses())
        if (std::strcmp(entry.typeName, typeName) == 0)
            return &entry;
    return nullptr;
}

void addSourceClasses()
{
    static std::once_flag added;
    // The null test stays outside call_once, so a question asked before setClassSource does not
    // use up the flag. The source must not call findControlClass or the two box getters itself, as
    // that would enter call_once again on the same flag.
    if (void (*source)() = classSource.load(std::memory_order_acquire))
        std::call_once(added, source);
}
} // namespace

void QZ_View_ControlsRegistrar::addControlClasses(const QZ_ControlClass* classes, std::size_t count)
{
    // Each entry is checked against the table as it grows, so a repeat inside one array is dropped
    // too: of two entries for the same text the first stays.
    for (std::size_t i = 0; i < count; ++i)
        if (classes[i].typeName && !findAdded(classes[i].typeName))
            addedClasses().push_back(classes[i]);
}

void QZ_View_ControlsRegistrar::setClassSource(void (*addClasses)())
{
    classSource.store(addClasses, std::memory_order_release);
}

void QZ_View_ControlsRegistrar::setLatencyResetBox(QZ_MessageBoxFactory factory)
{
    latencyResetBox = factory;
}

QZ_MessageBoxFactory QZ_View_ControlsRegistrar::getLatencyResetBox()
{
    // The source may be what sets the box, so it has to run before the pointer is read.
    addSourceClasses();
    return latencyResetBox;
}

void QZ_View_ControlsRegistrar::setNoticeBox(QZ_NoticeBoxFactory factory)
{
    noticeBox = factory;
}

QZ_NoticeBoxFactory QZ_View_ControlsRegistrar::getNoticeBox()
{
    addSourceClasses();
    return noticeBox;
}

const QZ_ControlClass* QZ_View_ControlsRegistrar::findControlClass(const char* typeName)
{
    if (!typeName)
        return nullptr;
    addSourceClasses();
    return findAdded(typeName);
}

QZ_View_ControlsRegistrar* QZ_View_ControlsRegistrar::getRegistrar()
{
    if (!singleton)
        singleton = new QZ_View_ControlsRegistrar();
    return singleton;
}

void QZ_View_ControlsRegistrar::releaseRegistrar()
{
    delete singleton;
    singleton = nullptr;
}

bool QZ_View_ControlsRegistrar::exists()
{
    return singleton != nullptr;
}

QZ_View_ControlsRegistrar::QZ_View_ControlsRegistrar()
{
    ++registrarsMade;
    QZ_STD::trace("QZ_View_ControlsRegistrar instanceCounter: %d", registrarsMade);
    objectHost = new QZ_ObjectHost(256, "RegistrarHost");
}

QZ_View_ControlsRegistrar::~QZ_View_ControlsRegistrar()
{
    // The records were built by placement new in QZ_ALLOC memory, so each needs an explicit
    // destructor call and QZ_FREE instead of delete. The link is saved first because it lies in
    // the record being freed.
    while (typeInfos)
    {
        ControlTypeInfo* next = typeInfos->next;
        typeInfos->~ControlTypeInfo();
        QZ_FREE(typeInfos);
        typeInfos = next;
    }
    // The formatters were given objectHost through setHost, so they go before it.
    delete valueToStrings;
    delete objectHost;
}

void QZ_View_ControlsRegistrar::registerControlType(const ControlTypeInfo& info, std::int32_t objectSize)
{
    if (typeInfos && isRegistered(info))
    {
        QZ_STD::trace("warning: control type already registered (call will be ignored. This might be ok, if "
                      "multiple ui instances are initialized)");
        return;
    }
    auto* copy = new (QZ_ALLOC(sizeof(ControlTypeInfo))) ControlTypeInfo(info);
    // The copied link belongs to the caller's record and must not pull foreign records into this
    // list.
    copy->next = nullptr;
    copy->objectSize = objectSize;
    // Walking the address of the link needs no special case for an empty list: tail then still
    // points at typeInfos itself.
    ControlTypeInfo** tail = &typeInfos;
    while (*tail)
        tail = &(*tail)->next;
    *tail = copy;
}

ControlTypeInfo* QZ_View_ControlsRegistrar::getControlTypeInfo(const char* typeName) const
{
    // The compare stops at the array size, so a text that fills all 32 characters needs no
    // terminator. A null typeName ends the loop at once and falls through to the warning.
    for (ControlTypeInfo* info = typeInfos; info && typeName; info = info->next)
        if (std::strncmp(info->typeName, typeName, sizeof info->typeName) == 0)
            return info;
    QZ_STD::trace("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s", typeName ? typeName : "");
    return nullptr;
}

bool QZ_View_ControlsRegistrar::isRegistered(const ControlTypeInfo& info) const
{
    for (ControlTypeInfo* known = typeInfos; known; known = known->next)
        if (std::strncmp(known->typeName, info.typeName, sizeof info.typeName) == 0)
            return true;
    return false;
}

bool QZ_View_ControlsRegistrar::registerValueToStringObject(QZ_ValueToStringObject* object)
{
    if (!object)
        return false;
    if (!valueToStrings)
        valueToStrings = object;
    else if (valueToStrings->findByName(object->getName()))
    {
        QZ_STD::trace("warning: ValueToStringObject already registered (call will be ignored. This might be ok, "
                      "if multiple ui instances are initialized)");
        return false;
    }
    else
        valueToStrings->addSibling(object);
    // Reached only for an accepted object; a rejected one keeps the host it had.
    object->setHost(objectHost);
    return true;
}

QZ_ValueToStringObject* QZ_View_ControlsRegistrar::getValueToStringObject(const char* name) const
{
    // A match of another class fails the cast and ends in the warning and null, like a missing
    // name.
    if (valueToStrings && name)
        if (auto* found = dynamic_cast<QZ_ValueToStringObject*>(valueToStrings->findByName(name)))
            return found;
    QZ_STD::trace("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", name ? name : "");
    return nullptr;
}
