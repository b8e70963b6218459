// The VST 2 adapter the entry creates: QZ_VST_base plus the NKS extension of the VST 2
// protocol, through which NKS hosts ask host properties and the plug-in sends controller
// assignments and key-light states. Host messages go out only to hosts that can do
// "NIMKPIVendorSpecificCallbacks". Threads as QZ_VST_base; key-light messages are sent from
// the thread that notifies (the key states change while blocks are rendered).
#pragma once

#include "QZ_VST_base.h"

#include <cstdint>

class QZ_VST_Edit : public QZ_VST_base
{
public:
    // NKS host-message selectors.
    static constexpr int kSelectorKeyState = 19;
    static constexpr int kSelectorKeyColour = 20;
    static constexpr int kSelectorControllerAssignments = 34;

    QZ_VST_Edit(audioMasterCallback audioMaster, std::uint32_t plugInID, AudioManFactory createAudioMan);
    ~QZ_VST_Edit() override;

    // "NKSCallbacks" is answered here; everything else goes to the protocol's dispatcher.
    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                             float opt) override;
    // The NKS property get, info and set selectors ("NI", "Ni", "ni" in the upper 16 bits).
    std::intptr_t vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    // Base notifications, then 4 key colours, 5 controller assignments, 7 key states.
    void onAudioManNotification(int type, int value) override;

    // One NKS message to the host; true when the host answers 1.
    bool callHostNks(int selector, void* data, int size);
    const std::uint8_t* getKeyStates() const { return keyStates; }

private:
    void sendControllerAssignments();
    void sendKeyStates();

    std::uint8_t keyStates[16] = {};
    char* nksMessage = nullptr;
};
