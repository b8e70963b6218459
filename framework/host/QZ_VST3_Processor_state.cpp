// The VST 3 state: a 32-bit little-endian length, then a "#pgm=" line with the program name
// and the preset text the audio manager exports. Host threads; the export and the import
// hold the engine's process lock for their own work, so blocks fall before or after them.
#include "QZ_VST3_Processor.h"

#include "QZ_AudioMan.h"
#include "QZ_Guarded.h"
#include "QZ_ParaMan.h"
#include "QZ_PresetName.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// No state of ours comes near this; a longer prefix is damage, not data.
constexpr std::int32_t kMaxStateBytes = 64 * 1024 * 1024;
constexpr int kLoggedNameLength = 28;

// Reads until count bytes arrived or the stream stops delivering; returns the bytes read.
std::int32_t readFully(IBStream* stream, char* buffer, std::int32_t count)
{
    std::int32_t total = 0;
    while (total < count)
    {
        int32 got = 0;
        if (stream->read(buffer + total, count - total, &got) != kResultOk || got <= 0)
            break;
        total += got;
    }
    return total;
}

struct TrackedBuffer
{
    char* bytes;
    ~TrackedBuffer()
    {
        if (bytes)
            QZ_FREE(bytes);
    }
};
} // namespace

void QZ_VST3_Processor::exportState(std::vector<char>& state)
{
    const char* name = nullptr;
    if (const QZ_ParameterInfo* file = audioMan->findParameter("PCore", "PFile"))
        name = static_cast<const char*>(audioMan->getComplexParameterModuleData(file->ParamID));
    // The name comes from a file name or a host: it must not start lines of its own.
    char header[64] = {};
    QZ_PresetName::programLine(header, sizeof(header), name);
    QZ_STD::trace("Save preset with chunk-header %s", header);
    int size = 0;
    const char* text = audioMan->getStateInfo(&size, true, header);
    state.clear();
    if (text && size > 0)
        state.assign(text, text + size);
}

tresult QZ_VST3_Processor::getState(IBStream* stream)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::getState", kInternalError, [&]() -> tresult {
        QZ_STD::trace("getState called on processor");
        if (!stream || !audioMan)
            return kInvalidArgument;
        deliverHostNotifications();
        std::vector<char> state;
        {
            const HostCallsDeferred deferred(*this);
            boost::recursive_mutex::scoped_lock lock(audioMan->getProcessLock());
            const QZ_ThreadCheck::AudioScope audioThread; // the engine is locked: this thread renders for it
            // Values set before the export belong to it.
            applyQueuedChanges();
            exportState(state);
        }
        const std::int32_t length = static_cast<std::int32_t>(state.size());
        unsigned char prefix[4] = {static_cast<unsigned char>(length & 0xFF),
                                   static_cast<unsigned char>((length >> 8) & 0xFF),
                                   static_cast<unsigned char>((length >> 16) & 0xFF),
                                   static_cast<unsigned char>((length >> 24) & 0xFF)};
        int32 written = 0;
        bool ok = stream->write(prefix, 4, &written) == kResultOk && written == 4;
        if (ok && length > 0)
        {
            written = 0;
            ok = stream->write(state.data(), length, &written) == kResultOk && written == length;
        }
        QZ_STD::trace("done with getState on processor");
        return ok ? kResultOk : kResultFalse;
    });
}

tresult QZ_VST3_Processor::setState(IBStream* stream)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::setState", kInternalError, [&]() -> tresult {
        QZ_STD::trace("setState called on processor");
        if (!stream || !audioMan)
            return kInvalidArgument;
        unsigned char prefix[4] = {};
        const std::int32_t prefixRead = readFully(stream, reinterpret_cast<char*>(prefix), 4);
        if (prefixRead != 0 && prefixRead != 4)
        {
            QZ_STD::trace("VST3 state: length cut short");
            return kResultFalse;
        }
        const std::int32_t length =
            prefixRead == 0 ? 0
                            : static_cast<std::int32_t>(std::uint32_t(prefix[0]) | (std::uint32_t(prefix[1]) << 8) |
                                                        (std::uint32_t(prefix[2]) << 16) | (std::uint32_t(prefix[3]) << 24));
        if (length < 0 || length > kMaxStateBytes)
        {
            QZ_STD::trace("VST3 state: refused length %d", length);
            return kResultFalse;
        }
        TrackedBuffer buffer{length > 0 ? static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(length))) : nullptr};
        if (length > 0 && !buffer.bytes)
            return kInternalError;
        const std::int32_t got = length > 0 ? readFully(stream, buffer.bytes, length) : 0;
        if (length > 8)
        {
            if (got != length)
            {
                QZ_STD::trace("VST3 state: %d of %d bytes arrived, nothing imported", got, length);
                return kResultFalse;
            }
            bool inSong = false;
            if (now() - creationTime <= 0)
            {
                audioMan->getProcessDescription()->loadedWithSong = 1;
                QZ_STD::trace("IN SONG!");
                inSong = true;
            }
            if (std::strncmp(buffer.bytes, "#pgm=", 5) == 0)
            {
                char name[kLoggedNameLength + 1] = {};
                int n = 0;
                while (n < kLoggedNameLength && 5 + n < length && buffer.bytes[5 + n] != '\n')
                {
                    name[n] = buffer.bytes[5 + n];
                    ++n;
                }
                QZ_STD::trace("hasProgramName %s", name);
            }
            else
                QZ_STD::trace("hasProgramName false");
            // Applied as a whole between two blocks, after the values set before it.
            const HostCallsDeferred deferred(*this);
            boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
            const QZ_ThreadCheck::AudioScope audioThread; // the engine is locked: this thread renders for it
            // Some hosts reread the values only when asked (Qtractor after opening a session);
            // a load that answers the plug-in's own restart call is the host's reread itself.
            const bool answersOwnRestart = std::this_thread::get_id() == uiThread && delivering;
            // What the host read, for a held state that asks only where it changed a value.
            std::vector<float> shownBefore;
            if (!answersOwnRestart)
                readHostValues(shownBefore);
            applyQueuedChanges();
            // A host that reloads on every restart sets what it has just taken, and a host's
            // save takes its streams blocks apart: loaded again, either would cut the sounding
            // notes for nothing.
            std::vector<char> held;
            exportState(held);
            const bool holdsIt =
                QZ_ParaMan::sameSound(held.data(), static_cast<int>(held.size()), buffer.bytes, length);
            if (holdsIt)
                QZ_STD::trace("VST3 state: the state the plug-in holds, nothing loaded");
            else
            {
                // The engine's own notice of the load would ask from inside the load; the
                // request below asks once, after it.
                const MutedNotices muted(noticesMutedThread);
                audioMan->setStateInfo(buffer.bytes, length, inSong ? 1 : 0);
            }
            // Either way every value reads back as the state holds it: a value set within the
            // step the engine holds (a switch at 0.82) changed nothing in the state.
            mirrorEngineValues();
            // The program the plug-in reports is the one the host reads with the state: its
            // echo in a later block (JUCE's hosts send what they reread) keeps the state.
            appliedProgram = takenProgram;
            appliedBank = audioMan->getCurrentMidiBank();
            if (!holdsIt)
            {
                // An open editor shows the state's preset name from its next tick on.
                guiChanges.markPresetChanged();
                if (!answersOwnRestart)
                    pendingRestartFlags.fetch_or(kParamValuesChanged);
            }
            else if (!answersOwnRestart && hostValuesDiffer(shownBefore))
                pendingRestartFlags.fetch_or(kParamValuesChanged);
        }
        QZ_STD::trace("done with setState on processor");
        return kResultOk;
    });
}
