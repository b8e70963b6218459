// libFuzzer harness for MIDI input and controller assignments: the input's first byte n says
// how many following bytes are an assignment-file text (saved as the product's assignment file
// and read by its file reader); the rest is a stream of short MIDI messages handed to the
// product's audio manager as the hosts deliver them. One manager serves all inputs. Any crash
// or sanitizer report is a fault: both the file and the MIDI bytes come from outside. So is a
// saved file that does not read back to itself: the text the table writes, read into a fresh
// table and written again, must come out byte for byte the same, or the user's lines are lost.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_midiinput
//   build-fuzz/tools/zq_fuzz_midiinput -timeout=10 -max_len=4096 corpus/
#include "MidiAssignMap.h"
#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_InstanceRecs.h"
#include "QZ_Platform.h"
#include "QZ_PreferencesAudio.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void silent(const char*) {}

Zelquorin_AudioMan& manager()
{
    static Zelquorin_AudioMan* man = [] {
        QZ_Platform::setDebugSink(&silent);
        auto* m = new Zelquorin_AudioMan(Zelquorin_AudioMan::kPluginID);
        m->initialize();
        return m;
    }();
    return *man;
}
std::string diskBytes(QZ_Filesystem& filesystem, const path& file)
{
    std::ifstream in(filesystem.nativePath(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file as it is now, read into a fresh table and written beside it, then that copy read
// and written again: both copies must be the same bytes.
void checkReadsBack(QZ_Filesystem& filesystem, const path& file, MidiAssignMap& map, QZ_IParameterProvider* provider)
{
    MidiAssignMap::writeFile(&filesystem, file, &map, provider);
    const path copies[2] = {path("/support/fuzz-readback-1.txt"), path("/support/fuzz-readback-2.txt")};
    std::string text = diskBytes(filesystem, file);
    if (text.find('\0') != std::string::npos)
        return; // no text: the reader leaves such a file alone
    std::string written[2];
    for (int i = 0; i < 2; ++i)
    {
        MidiAssignMap fresh;
        MidiAssignMap::parseText(text.c_str(), &fresh, provider);
        if (!MidiAssignMap::writeFile(&filesystem, copies[i], &fresh, provider))
            std::abort();
        text = written[i] = diskBytes(filesystem, copies[i]);
    }
    if (written[0] != written[1])
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Zelquorin_AudioMan& man = manager();
    QZ_InstanceRec* record = man.getInstanceRecord();
    if (!record || !record->preferences)
        return 0;
    const std::size_t textLength = std::min<std::size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), textLength);
    const boost::shared_ptr<QZ_Filesystem> filesystem = man.getFilesystem();
    path file;
    record->preferences->getMidiAssignFilePath(file);
    MidiAssignMap* map = record->preferences->getMidiAssignMap();
    if (filesystem && filesystem->save(file, text.data(), text.size()))
        MidiAssignMap::readFile(filesystem.get(), file, map, man.getParameterProvider());
    const std::uint8_t* midi = data + 1 + textLength;
    std::size_t left = size - 1 - textLength;
    // Learn now and then, as the learn pane asks for it.
    if (left > 0 && (midi[0] & 1))
        man.setMidiLearnParameter(midi[0] >> 1);
    while (left >= 3)
    {
        const int used = man.receiveMidiBytes(midi, 0);
        const std::size_t step = used > 0 ? static_cast<std::size_t>(used) : 1;
        midi += step;
        left -= step;
    }
    man.idlePreferences();
    if (filesystem)
        checkReadsBack(*filesystem, file, *map, man.getParameterProvider());
    return 0;
}
