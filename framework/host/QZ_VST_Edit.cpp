/*
 * Answers NKS property calls from the host and sends key colours, key states and controller
 * assignments back to it. Incoming calls reach vendorSpecific with a selector in the upper 16 bits
 * of the index and a property number in the lower 16. Outgoing messages start in
 * onAudioManNotification, which runs the base handling first and then asks whether the host takes
 * such messages. Key states are compared with a stored copy, so just the changed notes are sent.
 * The last assignment message stays allocated until the next one replaces it or the adapter is
 * destroyed.
 */
#include "QZ_VST_Edit.h"

#include "ControllerAssignmetChunk.h"
#include "QZ_AudioMan.h"
#include "QZ_HostNotice.h"
#include "QZ_STD.h"
#include "QZ_VST_GuiSeam.h"

#include <cstring>
#include <sstream>
#include <string>

namespace
{
constexpr std::int32_t kPropertyGet = 0x4E49;  // "NI"
constexpr std::int32_t kPropertyInfo = 0x4E69; // "Ni"
constexpr std::int32_t kPropertySet = 0x6E69;  // "ni"
// The low 16 bits are zero so that a message selector can be combined in: with 19 the index
// becomes 0x4B490013.
constexpr std::int32_t kHostSelector = 0x4B490000; // "KI"
constexpr const char* kHostCapability = "NIMKPIVendorSpecificCallbacks";
} // namespace

QZ_VST_Edit::QZ_VST_Edit(audioMasterCallback master, std::uint32_t plugInID, AudioManFactory createAudioMan)
    : QZ_VST_base(master, plugInID, createAudioMan)
{
}

QZ_VST_Edit::~QZ_VST_Edit()
{
    if (nksMessage)
        QZ_FREE(nksMessage);
    nksMessage = nullptr;
}

std::intptr_t QZ_VST_Edit::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    // The pointer is tested before strcmp reads it, as the host may pass none. Other capability
    // questions fall through to the base.
    if (opcode == Vst2::effCanDo && ptr && std::strcmp(static_cast<const char*>(ptr), "NKSCallbacks") == 0)
    {
        QZ_STD::trace("nks::vse::effect_can_nks_string()");
        return 1;
    }
    return QZ_VST_base::dispatcher(opcode, index, value, ptr, opt);
}

std::intptr_t QZ_VST_Edit::vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float)
{
    // The cast to unsigned keeps the shift free of sign bits. An index of 0x4E49000C splits into
    // selector 0x4E49 and property 12.
    const std::int32_t selector = static_cast<std::int32_t>((static_cast<std::uint32_t>(index) >> 16) & 0xFFFF);
    const std::int32_t property = index & 0xFFFF;
    switch (selector)
    {
    case kPropertyGet:
    {
        QZ_STD::trace("nks::vse::PROPERTY_GET");
        std::int32_t answer = 0;
        switch (property)
        {
        case 12: answer = 3; break;
        case 13: answer = 0; break;
        case 32: answer = 1; break;
        case 28:
            // This answer is a single byte, so it is written here and not through the four-byte
            // copy below, which would overrun a one-byte buffer.
            if (ptr)
                *static_cast<std::uint8_t*>(ptr) = 1;
            return 1;
        default: return 0;
        }
        // A known property returns 1 even without a buffer. memcpy is used because the host's
        // pointer need not be aligned for an int32.
        if (ptr)
            std::memcpy(ptr, &answer, sizeof answer);
        return 1;
    }
    case kPropertyInfo:
    {
        QZ_STD::trace("nks::vse::PROPERTY_INFO");
        // The first number matches the bytes that the get branch writes, 4 or, for property 28, 1.
        // The second is 1 for 13 and 32, the two that the set branch reads as four-byte values, so
        // the branches must change together.
        std::int32_t info[2] = {0, 0};
        switch (property)
        {
        case 12: info[0] = 4; info[1] = 0; break;
        case 13: info[0] = 4; info[1] = 1; break;
        case 32: info[0] = 4; info[1] = 1; break;
        case 28: info[0] = 1; info[1] = 0; break;
        default: return 0;
        }
        if (ptr)
            std::memcpy(ptr, info, sizeof info);
        return 1;
    }
    case kPropertySet:
        QZ_STD::trace("nks::vse::PROPERTY_SET");
        // Here value is the byte count of the data: any size other than 4 is not read and ends at
        // the return of 0.
        if (property == 13 && ptr && value == 4)
        {
            std::int32_t view = 0;
            std::memcpy(&view, ptr, sizeof view);
            QZ_STD::trace("Set the plugin to %s view", view == 2 ? "compact" : (view == 1 ? "big" : "not embedded"));
            return 1;
        }
        if (property == 32 && ptr && value == 4)
        {
            std::int32_t version = 0;
            std::memcpy(&version, ptr, sizeof version);
            QZ_STD::trace("Current nks version of the host is: %d", version);
            return 1;
        }
        if (property == 34)
        {
            if (value != 0)
                QZ_STD::trace("nks::vse::CONTROLLER_ASSIGNMENTS_CHANGED %d", static_cast<int>(value));
            return 1;
        }
        return 0;
    default: return 0;
    }
}

bool QZ_VST_Edit::callHostNks(int selector, void* data, int size)
{
    if (canHostDo(kHostCapability) != 1)
        return false;
    // The size travels in the value argument and the data in the pointer.
    return hostVendorSpecific(kHostSelector | selector, size, data, 0.0f) == 1;
}

void QZ_VST_Edit::onAudioManNotification(int type, int value)
{
    QZ_VST_base::onAudioManNotification(type, value);
    // Other notification types leave before the host is asked anything. The test of audioMan also
    // covers sendKeyStates, which uses it unchecked.
    if (!audioMan || (type != kHostKeyColourLevel && type != kHostControllerMapChanged && type != kHostKeyStatesChanged))
        return;
    if (canHostDo(kHostCapability) != 1)
        return;
    switch (type)
    {
    case kHostKeyColourLevel:
        for (int note = 0; note < 128; ++note)
        {
            // Integer arithmetic scales a level of 100 to 15 and cuts off the rest: 50 gives 7.
            // Each of the 128 notes gets its own two-byte message with the same colour level.
            std::uint8_t message[2] = {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(value * 15 / 100)};
            hostVendorSpecific(kHostSelector | kSelectorKeyColour, 2, message, 0.0f);
        }
        break;
    case kHostControllerMapChanged: sendControllerAssignments(); break;
    case kHostKeyStatesChanged: sendKeyStates(); break;
    default: break;
    }
}

void QZ_VST_Edit::sendControllerAssignments()
{
    QZ_VST_ViewInterfaceSeam* view = getViewInterface();
    // The view fills the chunk, so without one there is nothing to send.
    if (!view)
        return;
    ControllerAssignmetChunk chunk;
    view->fillControllerAssignments(chunk);
    std::stringstream bytes;
    chunk.write(bytes);
    const std::string message = bytes.str();
    if (nksMessage)
        QZ_FREE(nksMessage);
    // The extra byte holds a terminator that the size sent to the host leaves out. If the
    // allocation fails, the pointer is null again, so the buffer freed above is not freed twice.
    nksMessage = static_cast<char*>(QZ_ALLOC(message.size() + 1));
    if (!nksMessage)
        return;
    std::memcpy(nksMessage, message.data(), message.size());
    nksMessage[message.size()] = '\0';
    hostVendorSpecific(kHostSelector | kSelectorControllerAssignments, static_cast<std::intptr_t>(message.size()),
                       nksMessage, 0.0f);
}

void QZ_VST_Edit::sendKeyStates()
{
    // A negative index means there is no key-state parameter to read.
    if (keyStateParameter < 0)
        return;
    const auto* states = static_cast<const std::uint8_t*>(audioMan->getComplexParameterModuleData(keyStateParameter));
    if (!states)
        return;
    for (int byte = 0; byte < 16; ++byte)
    {
        // 16 bytes hold one bit for each of 128 notes, and the XOR leaves the bits that differ
        // from what was last sent. Bit 4 of byte 7 is note 7 * 8 + 4 = 60.
        const std::uint8_t changed = static_cast<std::uint8_t>(states[byte] ^ keyStates[byte]);
        if (changed == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit)
        {
            if (!(changed & (1u << bit)))
                continue;
            const bool on = (states[byte] & (1u << bit)) != 0;
            std::uint8_t message[2] = {static_cast<std::uint8_t>(byte * 8 + bit), static_cast<std::uint8_t>(on ? 127 : 0)};
            hostVendorSpecific(kHostSelector | kSelectorKeyState, 2, message, 0.0f);
        }
        // The copy starts with all keys off, so the first call sends just the keys that are on.
        keyStates[byte] = states[byte];
    }
}
