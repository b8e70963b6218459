// The VST 2 adapter's chunks: the program chunk is the preset text, the bank chunk a "#pgm="
// line naming the program followed by it. Host threads.
#include "QZ_VST_base.h"

#include "QZ_AudioMan.h"
#include "QZ_EngineMessage.h"
#include "QZ_PresetName.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cstring>

namespace
{
// The longest program name a "#pgm=" line is read for.
constexpr int kMaxHeaderName = 255;
// A song's chunks come within this many seconds of construction, before the second block.
constexpr std::uint32_t kSongSeconds = 2;
} // namespace

std::int32_t QZ_VST_base::getChunk(void** data, bool isPreset)
{
    if (!audioMan)
        return 0;
    int size = 0;
    const char* state = nullptr;
    if (isPreset)
        state = audioMan->getStateInfo(&size, false, nullptr);
    else
    {
        char name[Vst2::kVstMaxProgNameLen + 8] = {};
        getProgramName(name);
        char header[64] = {};
        QZ_PresetName::programLine(header, sizeof header, name);
        state = audioMan->getStateInfo(&size, true, header);
    }
    if (!state || size < 0)
        size = 0;
    if (data)
        *data = const_cast<char*>(state);
    return size;
}

std::int32_t QZ_VST_base::setChunk(void* data, std::int32_t byteSize, bool)
{
    if (!audioMan)
        return 0;
    if (!data || byteSize <= 8)
        return 1;
    const auto* bytes = static_cast<const char*>(data);
    QZ_ProcessDescription& description = *audioMan->getProcessDescription();

    // Loaded with the song: early after construction, before the host has run blocks.
    const std::uint32_t seconds = (tickCount() - constructionTick) / 1000;
    bool inSong = false;
    if (seconds < kSongSeconds && getProcessCallCount() < 2)
    {
        songLoadedWithSong.store(true);
        inSong = true;
        description.loadedWithSong = 1;
    }
    else if (songLoadedWithSong.load())
        description.loadedWithSong = 1;

    bool named = false;
    if (byteSize > 5 && std::memcmp(bytes, "#pgm=", 5) == 0)
    {
        char name[kMaxHeaderName + 1] = {};
        int n = 0;
        while (n < kMaxHeaderName && 5 + n < byteSize && bytes[5 + n] != '\n' && bytes[5 + n] != '\0')
        {
            name[n] = bytes[5 + n];
            ++n;
        }
        // A header written with Windows line ends.
        if (n > 0 && name[n - 1] == '\r')
            --n;
        name[n] = '\0';
        setProgramName(name);
        updateDisplay();
        named = true;
    }

    // The chunk's own "#pgm=" line names the program (or, without one, the name stays): the
    // preset name the import sets on its way must not replace it.
    importingChunk = true;
    struct EndImport
    {
        bool& flag;
        ~EndImport() { flag = false; }
    } endImport{importingChunk};
    {
        // Applied as a whole between two blocks, after the values set before it; then read
        // back at once.
        boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
        applyHandedValues();
        audioMan->setStateInfo(data, byteSize, inSong ? 1 : 0);
        publishEngineValues();
    }

    // The open editor refreshes at its next tick, on its own thread.
    guiChanges.markPresetChanged();
    if (named)
    {
        if (std::strcmp(programName, "...") == 0)
            QZ_STD::trace("Program Name is ...");
        else
            guiChanges.markPresetName();
    }
    audioMan->sendMessage(0, QZ_EngineMessage::kChunkImported, static_cast<int>(seconds), nullptr);
    return 1;
}
