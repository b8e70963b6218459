// libFuzzer harness for the info display, the preset tagger and the draggable. Their settings
// come from skin text, the tagger's text and the draggable's drops from outside the editor
// (a preset's metadata, another application's drag). The input is split into a skin text run
// after the controls exist, a tag table, and a sequence of drops, metadata texts, info-line
// and preset-name messages, presses, menu choices, timer ticks and drawing. Any crash,
// sanitizer report or hang is a fault.
//
// Built only on request, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON \
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
//   cmake --build build-fuzz --target zq_fuzz_preset_controls
//   build-fuzz/tools/zq_fuzz_preset_controls -timeout=10 -max_len=4000 corpus/
#include "ControlTestEditor.h"
#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_View_Draggable.h"
#include "QZ_View_InfoDisplay.h"
#include "QZ_View_PresetTagger.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class TextTagger : public QZ_View_PresetTagger
{
public:
    using QZ_View_PresetTagger::QZ_View_PresetTagger;
    void loadTable(const char* /*name*/) override { loadTableText(table.empty() ? nullptr : table.c_str()); }
    std::string table;
};

// A NUL-terminated piece of the input (at most `limit` bytes).
std::string nextText(FuzzBytes& in, std::size_t limit)
{
    std::string text;
    while (in.at < in.size && text.size() < limit)
    {
        const int c = in.nextByte();
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;
    const std::size_t textLength = strnlen(reinterpret_cast<const char*>(data), size);
    FuzzBytes in{data, size, std::min(size, textLength + 1)};

    ControlTest::Editor e;
    const int meta = e.core.addBlock("PCore", "MetaCat", k_complexText, 1024);
    const int dragData = e.core.addBlock("Data", "Blob", k_complex, 256);
    const int commands = e.core.addParameter("Data", "Cmd", 0.0f, k_integer, 0.0f, float(in.nextByte()));
    e.core.addParameter("PCore", "ChLay", 0.0f, k_integer, 0.0f, 8.0f);
    e.core.addParameter("PCore", "SurrO", 0.0f, k_integer, 0.0f, 2.0f);
    e.core.addParameter("PCore", "MidiL", 0.0f, k_integer, 0.0f, float(in.nextByte() % 8));
    e.core.addParameter("PCore", "MidiT", 0.0f, k_integer, 0.0f, float(in.nextByte() % 8));

    auto* tagger = new TextTagger(&e.viewMan, QZ_Rect{0, 0, 200, 100});
    tagger->setName("T");
    tagger->table = nextText(in, 512);
    e.root->addControl(tagger, QZ_ViewControl::kAllLayers, false);
    e.run("CONTROL type='InfoDisplay' name='I' bounds='0 120 200 24'\n"
          "CONTROL type='Dragable' name='D' bounds='0 150 26 12'\n"
          "CONTROL type='Dragable' name='E' bounds='30 150 26 12'\n"
          "PARAMETER control='T' port='meta text' module='PCore' parameter='MetaCat'\n"
          "PARAMETER control='D' port='DragData' module='Data' parameter='Blob'\n"
          "PARAMETER control='D' port='Commands' module='Data' parameter='Cmd'\n"
          "PARAMETER control='E' port='DragData' module='Data' parameter='Blob'\n");
    e.run(std::string(reinterpret_cast<const char*>(data), textLength));
    e.viewMan.updateDisplayChain();

    auto* info = e.find<QZ_View_InfoDisplay>("I");
    auto* d = e.find<QZ_View_Draggable>("D");
    auto* other = e.find<QZ_View_Draggable>("E");
    QZ_Context context;
    static const char* const kChoices[] = {"mono", "no lfe", "init", "1", "2", "3 mode", "parameter info", ""};
    for (int step = 0; step < 48 && in.at < size; ++step)
    {
        const QZ_Point p{static_cast<float>(in.nextByte()) - 20.0f, static_cast<float>(in.nextByte()) - 20.0f};
        switch (in.nextByte() % 10)
        {
        case 0:
        {
            // Another application's drop: any type and a claimed length up to the bytes left.
            const int type = in.nextByte() % 5;
            const int claimed = in.nextInt();
            const std::size_t left = size - std::min(size, in.at);
            QZ_View_Draggable* target = (in.nextByte() & 1) ? d : other;
            if (target)
                target->drop(p, 0, type, claimed < 0 ? claimed : int(std::min<std::size_t>(std::size_t(claimed), left)),
                             data + std::min(size, in.at));
            in.at += std::min<std::size_t>(left, 64);
            break;
        }
        case 1:
        {
            // The core's metadata text: the whole block, not always terminated.
            std::vector<unsigned char>& block = e.core.block(meta);
            for (unsigned char& b : block)
                b = static_cast<unsigned char>(in.nextByte());
            e.core.changeFromCore(meta);
            break;
        }
        case 2:
            tagger->mouseDown(p, in.nextByte() & 15);
            break;
        case 3:
            if (info)
            {
                std::string name = nextText(in, 300);
                info->receiveMessage(nullptr, 54, 0, name.data());
            }
            break;
        case 4:
            if (QZ_ViewInfoLine* line = e.viewMan.getInfoLine(in.nextByte() & 1))
            {
                std::snprintf(line->title, sizeof line->title, "%s", nextText(in, 40).c_str());
                std::snprintf(line->text, sizeof line->text, "%s", nextText(in, 40).c_str());
                line->source = nullptr;
                e.viewMan.setInfoLineVisible(in.nextByte() & 1, true);
            }
            break;
        case 5:
            e.choose(kChoices[in.nextByte() % 8]);
            if (info)
                info->mouseDown(p, in.nextByte() & 15);
            break;
        case 6:
            e.choose(kChoices[in.nextByte() % 8]);
            if (d)
                d->mouseDown(p, 2);
            break;
        case 7:
            if (info)
                info->buildEditMenu(p, true);
            break;
        case 8:
            for (int t = in.nextByte() % 8; t >= 0; --t)
                e.viewMan.runTimerChain();
            break;
        default:
            tagger->draw(&context);
            if (info)
                info->draw(&context);
            if (d)
                d->draw(&context);
            break;
        }
    }
    (void)dragData;
    (void)commands;
    return 0;
}
