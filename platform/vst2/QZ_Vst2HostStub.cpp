// The VST 2 host stub: loading a plug-in, answering it and recording its calls.
#include "QZ_Vst2HostStub.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<QZ_Vst2HostStub*> activeStub{nullptr};
// The most a vendor-specific payload is copied.
constexpr std::intptr_t kMaxRecordedBytes = 1 << 20;
} // namespace

QZ_Vst2HostStub::QZ_Vst2HostStub() : previous(activeStub.exchange(this)) {}

QZ_Vst2HostStub::~QZ_Vst2HostStub()
{
    activeStub.store(previous);
}

std::vector<QZ_Vst2HostStub::Call> QZ_Vst2HostStub::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

std::vector<QZ_Vst2HostStub::Call> QZ_Vst2HostStub::callsOf(std::int32_t opcode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Call> out;
    for (const Call& call : recorded)
        if (call.opcode == opcode)
            out.push_back(call);
    return out;
}

int QZ_Vst2HostStub::count(std::int32_t opcode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(recorded.begin(), recorded.end(),
                                          [opcode](const Call& call) { return call.opcode == opcode; }));
}

void QZ_Vst2HostStub::clearCalls()
{
    std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}

std::intptr_t QZ_Vst2HostStub::dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                        void* ptr, float opt)
{
    if (!effect || !effect->dispatcher)
        return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::intptr_t QZ_Vst2HostStub::hostCallback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                            void* ptr, float opt)
{
    QZ_Vst2HostStub* stub = activeStub.load();
    return stub ? stub->answer(opcode, index, value, ptr, opt) : 0;
}

std::intptr_t QZ_Vst2HostStub::answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    using namespace Vst2;
    Call call;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    if (opcode == audioMasterCanDo && ptr)
        call.text = static_cast<const char*>(ptr);
    if (opcode == audioMasterVendorSpecific && ptr && value > 0 && value <= kMaxRecordedBytes)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(ptr);
        call.bytes.assign(bytes, bytes + value);
    }
    std::lock_guard<std::mutex> lock(mutex);
    recorded.push_back(std::move(call));
    switch (opcode)
    {
    case audioMasterVersion: return version;
    case audioMasterGetProductString:
        if (productString.empty() || !ptr)
            return 0;
        {
            const std::size_t n = std::min<std::size_t>(productString.size(), kVstMaxProductStrLen - 1);
            std::memcpy(ptr, productString.data(), n);
            static_cast<char*>(ptr)[n] = '\0';
        }
        return 1;
    case audioMasterCanDo:
        if (!ptr)
            return 0;
        for (const std::string& capability : capabilities)
            if (capability == static_cast<const char*>(ptr))
                return 1;
        return -1;
    case audioMasterGetCurrentProcessLevel: return processLevel;
    case audioMasterGetTime:
        if (!givesTime)
            return 0;
        timeAnswer = time;
        return reinterpret_cast<std::intptr_t>(&timeAnswer);
    case audioMasterSizeWindow: return sizeWindowAnswer ? 1 : 0;
    case audioMasterVendorSpecific: return vendorSpecificAnswer;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterAutomate:
    case audioMasterIOChanged:
    case audioMasterUpdateDisplay: return 1;
    default: return 0;
    }
}
