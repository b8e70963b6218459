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

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string_view>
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
    char* bytes = nullptr;
    std::int32_t length = 0;
    ~TrackedBuffer()
    {
        if (bytes)
            QZ_FREE(bytes);
    }
};

// The stream's length prefix and that many bytes. kResultOk with length 0 for an empty stream
// (or one a host hands over already read to its end).
tresult readState(IBStream* stream, TrackedBuffer& buffer)
{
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
    if (length == 0)
        return kResultOk;
    buffer.bytes = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(length)));
    if (!buffer.bytes)
        return kInternalError;
    const std::int32_t got = readFully(stream, buffer.bytes, length);
    if (got != length)
    {
        QZ_STD::trace("VST3 state: %d of %d bytes arrived, nothing imported", got, length);
        return kResultFalse;
    }
    buffer.length = length;
    return kResultOk;
}

// The program line follows the "#pgm=" line: "#prg=" and the number the host read when the
// state was taken. States written before it have none.
constexpr char kProgramLine[] = "#prg=";
constexpr int kProgramLineLength = sizeof kProgramLine - 1;

// A state's program line: where it starts (-1: the state has none), its length with the line
// end, and the program it names, 0..127 (-1: no program number).
struct ProgramLine
{
    int start = -1;
    int length = 0;
    int program = -1;
};

// Tells the state setState loaded from others; never 0.
std::size_t stateFingerprint(const char* bytes, int length)
{
    const std::size_t hash = std::hash<std::string_view>{}(std::string_view(bytes, static_cast<std::size_t>(length)));
    return hash != 0 ? hash : 1;
}

ProgramLine findProgramLine(const char* bytes, int length)
{
    ProgramLine line;
    if (length < 5 || std::strncmp(bytes, "#pgm=", 5) != 0)
        return line;
    const char* end = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(length)));
    if (!end)
        return line;
    const int start = static_cast<int>(end - bytes) + 1;
    if (length - start < kProgramLineLength || std::strncmp(bytes + start, kProgramLine, kProgramLineLength) != 0)
        return line;
    const char* lineEnd =
        static_cast<const char*>(std::memchr(bytes + start, '\n', static_cast<std::size_t>(length - start)));
    if (!lineEnd)
        return line;
    line.start = start;
    line.length = static_cast<int>(lineEnd - bytes) + 1 - start;
    // A state written with Windows line ends, as the header lines are read: the CR belongs to
    // the line end, not to the number.
    int numberEnd = start + line.length - 1;
    if (numberEnd > start + kProgramLineLength && bytes[numberEnd - 1] == '\r')
        --numberEnd;
    int program = 0;
    int digits = 0;
    for (int i = start + kProgramLineLength; i < numberEnd; ++i, ++digits)
    {
        if (bytes[i] < '0' || bytes[i] > '9' || digits >= 3)
            return line;
        program = program * 10 + (bytes[i] - '0');
    }
    if (digits > 0 && program <= 127)
        line.program = program;
    return line;
}
} // namespace

bool QZ_VST3_Processor::exportState(std::vector<char>& state, bool withProgram)
{
    // On the audio thread (work handed to the blocks) nothing may grow: a state that does not fit
    // the room prepared for it is exported with the engine locked instead.
    const bool inBlock = onProcessThread();
    state.clear();
    const char* name = nullptr;
    if (const QZ_ParameterInfo* file = audioMan->findParameter("PCore", "PFile"))
        name = static_cast<const char*>(audioMan->getComplexParameterModuleData(file->ParamID));
    // The name comes from a file name or a host: it must not start lines of its own.
    char header[64] = {};
    QZ_PresetName::programLine(header, sizeof(header), name);
    // The host's take; the comparisons and the sizing of the buffers trace nothing.
    if (withProgram)
        QZ_STD::trace("Save preset with chunk-header %s", header);
    int size = 0;
    if (paraMan)
        paraMan->setExportMayGrow(!inBlock);
    const char* text = audioMan->getStateInfo(&size, true, header);
    if (paraMan)
        paraMan->setExportMayGrow(true);
    if (inBlock && paraMan && paraMan->exportWasRefused())
        return false;
    if (!text || size <= 0)
        return true;
    exportedBytes.store(size, std::memory_order_relaxed);
    if (inBlock && static_cast<std::size_t>(size) + kProgramLineRoom > state.capacity())
        return false;
    state.assign(text, text + size);
    if (!withProgram)
        return true;
    // After the "#pgm=" line; older loaders take it for a line of no module and pass over it.
    const auto firstLineEnd = std::find(state.begin(), state.end(), '\n');
    if (firstLineEnd == state.end())
        return true;
    char line[kProgramLineRoom];
    const int lineLength = QZ_STD::snprintf(line, sizeof(line), "%s%d\n", kProgramLine, takenProgram);
    state.insert(firstLineEnd + 1, line, line + lineLength);
    return true;
}

std::size_t QZ_VST3_Processor::exportRoom() const
{
    return 2 * static_cast<std::size_t>(exportedBytes.load(std::memory_order_relaxed)) + 65536;
}

tresult QZ_VST3_Processor::getState(IBStream* stream)
{
    QZ_ThreadCheck::assertUiThread();
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::getState", kInternalError, [&]() -> tresult {
        QZ_STD::trace("getState called on processor");
        if (!stream || !audioMan)
            return kInvalidArgument;
        // Values set before the export belong to it; the blocks export it between two of theirs.
        std::vector<char> state;
        state.reserve(exportRoom());
        withEngine([&] { return exportState(state, true); });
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
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::setState", kInternalError, [&]() -> tresult {
        QZ_STD::trace("setState called on processor");
        if (!stream || !audioMan)
            return kInvalidArgument;
        TrackedBuffer buffer;
        if (const tresult read = readState(stream, buffer); read != kResultOk)
            return read;
        std::int32_t length = buffer.length;
        if (length > 8)
        {
            const bool inSong = now() - creationTime <= 0;
            if (inSong)
                QZ_STD::trace("IN SONG!");
            if (std::strncmp(buffer.bytes, "#pgm=", 5) == 0)
            {
                char name[kLoggedNameLength + 1] = {};
                int n = 0;
                while (n < kLoggedNameLength && 5 + n < length && buffer.bytes[5 + n] != '\n' &&
                       buffer.bytes[5 + n] != '\r')
                {
                    name[n] = buffer.bytes[5 + n];
                    ++n;
                }
                QZ_STD::trace("hasProgramName %s", name);
            }
            else
                QZ_STD::trace("hasProgramName false");
            const std::size_t fingerprint = stateFingerprint(buffer.bytes, length);
            // The program line is the host's reading, not the sound: it is neither compared nor
            // handed to the engine.
            const ProgramLine programLine = findProgramLine(buffer.bytes, length);
            if (programLine.start >= 0)
            {
                std::memmove(buffer.bytes + programLine.start, buffer.bytes + programLine.start + programLine.length,
                             static_cast<std::size_t>(length - programLine.start - programLine.length));
                length -= programLine.length;
            }
            // Some hosts reread the values only when asked (Qtractor after opening a session);
            // a load that answers the plug-in's own restart call is the host's reread itself.
            const bool answersOwnRestart = std::this_thread::get_id() == uiThread && delivering;
            if (blocksRender() && setHeldState(buffer.bytes, length, programLine.program, inSong, answersOwnRestart))
            {
                QZ_STD::trace("done with setState on processor");
                return kResultOk;
            }
            // Another sound: the blocks fade out before the load holds the engine, and in after.
            const FadedOut faded(*this);
            // Applied as a whole between two blocks, after the values set before it.
            const EngineHold engine(*this);
            // A program change still fading out comes before the state, which replaces it.
            if (programFading.load(std::memory_order_relaxed))
                takeFadedProgram();
            // The description is the engine's: an editor opening on the UI thread copies it with
            // the records held.
            if (inSong)
                audioMan->getProcessDescription()->loadedWithSong = 1;
            // What the host read, for a held state that asks only where it changed a value.
            std::vector<float> shownBefore;
            if (!answersOwnRestart)
                readHostValues(shownBefore);
            applyQueuedChanges();
            const int programBefore = takenProgram;
            // A host that reloads on every restart sets what it has just taken, and a host's
            // save takes its streams blocks apart: loaded again, either would cut the sounding
            // notes for nothing.
            std::vector<char> held;
            exportState(held, false);
            const bool holdsIt =
                QZ_ParaMan::sameSound(held.data(), static_cast<int>(held.size()), buffer.bytes, length);
            // A damaged state (a NUL inside it, a text that sets nothing) brings no sound of its
            // own: the program it names is not the one that sounds.
            bool soundLoaded = holdsIt;
            if (holdsIt)
                QZ_STD::trace("VST3 state: the state the plug-in holds, nothing loaded");
            else
            {
                // The engine's own notice of the load would ask from inside the load; the
                // request below asks once, after it.
                const MutedNotices muted(noticesMutedThread);
                soundLoaded = audioMan->setStateInfo(buffer.bytes, length, inSong ? 1 : 0) > 0;
                if (!soundLoaded)
                    QZ_STD::trace("VST3 state: it sets no value; the program reported stays %d", takenProgram);
                // The blocks export the next states: their buffers are sized for this sound now.
                exportState(held, false);
            }
            // Either way every value reads back as the engine holds it: a value set within the
            // step the engine holds (a switch at 0.82) changed nothing in the state.
            mirrorEngineValues();
            takeStateProgram(soundLoaded ? programLine.program : -1);
            soundlessState = soundLoaded ? 0 : fingerprint;
            if (!holdsIt)
            {
                // An open editor shows the state's preset name from its next tick on.
                guiChanges.markPresetChanged();
                if (!answersOwnRestart)
                    pendingRestartFlags.fetch_or(kParamValuesChanged);
            }
            else if (!answersOwnRestart && (hostValuesDiffer(shownBefore) || takenProgram != programBefore))
                pendingRestartFlags.fetch_or(kParamValuesChanged);
        }
        QZ_STD::trace("done with setState on processor");
        return kResultOk;
    });
}

bool QZ_VST3_Processor::setHeldState(const char* bytes, int length, int program, bool inSong, bool answersOwnRestart)
{
    // While blocks render, the held state is compared with what the blocks export between two
    // of theirs: a state of the sound that plays (taken blocks apart, or differing in what the
    // editor keeps) changes nothing that sounds, and the blocks go on. What the host reads is
    // read there too, before and after, into room made here.
    std::vector<float> shownBefore;
    std::vector<float> shownAfter;
    {
        const std::lock_guard<std::recursive_mutex> records(engineRecords);
        const std::size_t published = static_cast<std::size_t>(std::max(0, audioMan->getNumParameters(true)));
        shownBefore.reserve(published);
        shownAfter.reserve(published);
    }
    std::vector<char> held;
    held.reserve(exportRoom());
    int programBefore = 0;
    withEngine([&] {
        programBefore = takenProgram;
        if (!answersOwnRestart)
            readHostValues(shownBefore);
        return exportState(held, false);
    });
    if (!QZ_ParaMan::sameSound(held.data(), static_cast<int>(held.size()), bytes, length))
        return false;
    QZ_STD::trace("VST3 state: the state the plug-in holds, nothing loaded");
    int programAfter = 0;
    withEngine([&] {
        // Every value reads back as the engine holds it: a value set within the step the engine
        // holds (a switch at 0.82) changed nothing in the state.
        mirrorEngineValues();
        takeStateProgram(program);
        soundlessState = 0;
        programAfter = takenProgram;
        if (!answersOwnRestart)
            readHostValues(shownAfter);
        return true;
    });
    const std::lock_guard<std::recursive_mutex> records(engineRecords);
    if (inSong)
        audioMan->getProcessDescription()->loadedWithSong = 1;
    if (!answersOwnRestart && (hostValuesDiffer(shownBefore, shownAfter) || programAfter != programBefore))
        pendingRestartFlags.fetch_or(kParamValuesChanged);
    return true;
}

void QZ_VST3_Processor::takeStateProgram(int program)
{
    // The program the host reads back is the one the state was taken with (a state of before
    // names none: the one reported stays), and it counts as applied: the host's echo of it in a
    // later block (JUCE's hosts send what they reread) keeps the state's sound.
    if (program >= 0)
    {
        takenProgram = program;
        currentProgram.store(program, std::memory_order_relaxed);
    }
    appliedProgram = takenProgram;
    appliedBank = audioMan->getCurrentMidiBank();
}

tresult QZ_VST3_Processor::setComponentState(IBStream* stream)
{
    QZ_ThreadCheck::assertUiThread();
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::setComponentState", kInternalError, [&]() -> tresult {
        // The component and the controller are one object: setState loaded the sound. The
        // controller's part is the program the host reads, for hosts that hand the state to the
        // controller alone; a stream the component has read to its end holds nothing more.
        if (!stream || !audioMan)
            return kResultOk;
        TrackedBuffer buffer;
        if (readState(stream, buffer) != kResultOk || buffer.length <= 8)
            return kResultOk;
        const int program = findProgramLine(buffer.bytes, buffer.length).program;
        if (program < 0)
            return kResultOk;
        // setState may run on another host thread: what it found is read with the engine held,
        // by the blocks where they render.
        const std::size_t fingerprint = stateFingerprint(buffer.bytes, buffer.length);
        withEngine([&] {
            // The same state the component found no sound in: its program does not sound either.
            if (soundlessState == 0 || fingerprint != soundlessState)
                takeStateProgram(program);
            return true;
        });
        return kResultOk;
    });
}
