// libFuzzer harness for drops from other programs onto the editor window: the input chooses
// which formats a foreign drag offers (the private formats, a file list, unknown numbers) and
// their bytes, how it moves over the window, leaves, comes back and is dropped, and whether its
// file list names a real ".mid" file holding part of the input. The drop target reads all of it
// and hands it to a view manager. Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_dragdrop
//   ZELQUORIN_BASE=$(mktemp -d) build-fuzz/tools/zq_fuzz_dragdrop -timeout=5 -max_len=4096 corpus/
#include "FuzzBytes.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_DragDropWin.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformForeignDrag.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformUtf8.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> takeBytes(FuzzBytes& in, std::size_t most)
{
    std::size_t n = std::size_t(in.nextByte()) * 4;
    if (n > most)
        n = most;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < n && in.at < in.size; ++i)
        bytes.push_back(std::uint8_t(in.nextByte()));
    return bytes;
}

std::u16string midiFile(const std::vector<std::uint8_t>& bytes)
{
    char16_t folder[512] = {};
    char16_t path[1024] = {};
    if (QZ_Platform::getPrivateTempFolder(folder, 512) != 0 ||
        QZ_Platform::replaceFileContents(folder, u"fuzz_drop.mid", bytes.data(), bytes.size(), path, 1024) != 0)
        return u"/nowhere/fuzz.mid";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace QZ_Platform;
    FuzzBytes in{data, size};
    HeadlessWindow host(nullptr, 400, 300, "HostFrame");
    HeadlessWindow window(&host, 300, 200, "Editor");
    QZ_AGG_ViewMan viewMan(nullptr, nullptr, nullptr, reinterpret_cast<void*>(host.handle()));
    auto* handler = new QZ_DragDropWin(&viewMan, &window);

    auto* offer = new ForeignDataObject;
    const int formats = in.nextByte() & 7;
    for (int i = 0; i < formats; ++i)
    {
        const int kind = in.nextByte() % 7;
        std::vector<std::uint8_t> bytes = takeBytes(in, 2048);
        if (kind < Num_QZ_DragDropTypes)
            offer->add(QZ_DragDropWin::getClipboardFormat(kind), std::move(bytes));
        else if (kind == 4)
            offer->add(kClipboardFileDrop, std::move(bytes)); // a raw, possibly broken record
        else if (kind == 5)
            offer->addFiles({midiFile(bytes), u"/nowhere/other.txt"});
        else
            offer->add(ClipboardFormat(in.nextInt()), std::move(bytes));
    }

    const int steps = in.nextByte() & 15;
    for (int i = 0; i < steps; ++i)
    {
        const int x = int(std::int16_t(in.nextInt()));
        const int y = int(std::int16_t(in.nextInt()));
        const std::uint32_t keys = std::uint32_t(in.nextByte());
        switch (in.nextByte() % 4)
        {
        case 0:
            window.dragOver(x, y, offer, keys, std::uint32_t(in.nextByte()) & 7);
            break;
        case 1:
            window.dragLeave();
            break;
        case 2:
            window.drop(x, y, offer, keys, std::uint32_t(in.nextByte()) & 7);
            break;
        default: {
            const std::vector<std::uint8_t> name = takeBytes(in, 256);
            const std::string path(name.begin(), name.end());
            handler->dropFile(path.c_str());
            break;
        }
        }
    }
    window.dragLeave();
    offer->release();
    delete handler;
    return 0;
}
