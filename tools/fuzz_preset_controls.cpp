// libFuzzer harness for the info display, the preset tagger, the draggable and the preset
// saver. Their settings come from skin text, the tagger's text and the draggable's drops from
// outside the editor (a preset's metadata, another application's drag); the savers' shown
// names, module states, preset names and module names come from the core. The input is split
// into a skin text run after the controls exist, a tag table, the core's lists, and a sequence
// of drops, metadata texts, info-line and preset-name messages, presses with any modifiers,
// menu choices (copy, paste, presets, formats, attached panes, renaming), controls that go
// away, skin lines written back, timer ticks and drawing. Any crash, sanitizer report or hang
// is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_preset_controls
//   build-fuzz/tools/zq_fuzz_preset_controls -timeout=10 -max_len=4000 corpus/
#include "FuzzBytes.h"
#include "PresetSaverRig.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_View_Draggable.h"
#include "QZ_View_PresetSaver.h"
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

// The savers of the base skin and any the skin text adds under these names.
constexpr const char* kSavers[] = {"S0", "S1", "S2", "S3", "S4"};
// Controls that may go away while the savers point at them.
constexpr const char* kDoomed[] = {"Browser", "_ModulePresets", "_PresetFolders", "_PresetType", "TagPane", "S1", "S3"};

QZ_View_PresetSaver* pickSaver(ControlTest::SaverRig& e, FuzzBytes& in)
{
    return e.find<QZ_View_PresetSaver>(kSavers[in.nextByte() % 5]);
}

// A menu item the next menu is answered with.
std::string saverChoice(ControlTest::SaverRig& e, FuzzBytes& in, const std::vector<std::string>& presets)
{
    const int pick = in.nextByte();
    switch (pick % 8)
    {
    case 0: return "copy";
    case 1: return "paste";
    case 2: return "save " + std::string(e.core.parameters[std::size_t(in.nextByte() % e.core.parameters.size())].name) + " settings";
    case 3: return presets.empty() ? std::string() : presets[std::size_t(in.nextByte()) % presets.size()];
    case 4: return std::to_string(in.nextByte() % 16 - 4);
    case 5: return (pick & 8) ? "Tag this patch" : "close Tags";
    case 6: return kDoomed[in.nextByte() % 7];
    default: return (pick & 8) ? "Rename Control" : "";
    }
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

    ControlTest::SaverRig e;
    const int meta = e.core.addBlock("PCore", "MetaCat", k_complexText, 1024);
    const int dragData = e.core.addBlock("Data", "Blob", k_complex, 256);
    const int commands = e.core.addParameter("Data", "Cmd", 0.0f, k_integer, 0.0f, float(in.nextByte()));
    e.core.addParameter("PCore", "ChLay", 0.0f, k_integer, 0.0f, 8.0f);
    e.core.addParameter("PCore", "SurrO", 0.0f, k_integer, 0.0f, 2.0f);
    e.core.addParameter("PCore", "MidiL", 0.0f, k_integer, 0.0f, float(in.nextByte() % 8));
    e.core.addParameter("PCore", "MidiT", 0.0f, k_integer, 0.0f, float(in.nextByte() % 8));

    // The savers' lists: module long names, a tuning list with or without its table, the format.
    const int lists = in.nextByte();
    const int osc1 = ControlTest::addModuleList(e.core, "Osc1", nextText(in, 80).c_str());
    const int osc2 = ControlTest::addModuleList(e.core, "Osc2", nextText(in, 80).c_str());
    const int tuning = ControlTest::addModuleList(e.core, "Tun", "Tuning");
    if (lists & 1)
        e.core.addParameter("Tun", "MTunT", 0.0f, k_complex, 0.0f, 128.0f);
    const float formatMin = float(in.nextByte() % 5) - 2.0f;
    const float formatMax = formatMin + float(in.nextByte() % 300);
    int format = -1;
    if (lists & 2)
        format = e.core.addParameter("PCore", "PForm", formatMin, k_integer, formatMin, formatMax);
    std::vector<std::string> presets;
    for (int n = in.nextByte() % 6; n > 0; --n)
    {
        presets.push_back(nextText(in, 40));
        e.core.addPreset(presets.back() + ".zqp", in.nextByte() & 1);
        presets.back() = e.core.first ? PresetListItem::getLast(e.core.first)->getName() : "";
    }
    e.core.states[e.core.parameters[std::size_t(osc1)].name] = nextText(in, 600);
    e.core.states[e.core.parameters[std::size_t(osc2)].name] = nextText(in, 300);
    e.core.states["Osc1 Tunings"] = nextText(in, 100);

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

    std::string savers = "CONTROL type='PresetSaver' name='S0' bounds='400 300 26 12'\n"
                         "CONTROL type='PresetSaver' name='S1' bounds='430 300 26 12'\n"
                         "CONTROL type='PresetSaver' name='S2' bounds='460 300 26 12'\n"
                         "CONTROL type='PresetSaver' name='S3' bounds='490 300 26 12'\n"
                         "CONTROL type='PresetSaver' name='S4' bounds='520 300 26 12'\n"
                         "PARAMETER control='S1' port='MPreset' module='Osc1' parameter='MPre'\n"
                         "PARAMETER control='S2' port='MPreset' module='Osc2' parameter='MPre'\n"
                         "PARAMETER control='S3' port='MPreset' module='Tun' parameter='MPre'\n"
                         "PARAMETER control='S4' port='MPreset' module='Osc1' parameter='MPre'\n"
                         "CONTROL type='Pane' name='TagPane' bounds='600 0 100 100'\n";
    if (lists & 4)
        savers += "CONTROL type='Pane' name='Browser' bounds='200 0 300 280'\n"
                  "CONTROL type='PresetManager' name='_PresetFolders' bounds='200 0 100 200' parent='Browser'\n"
                  "CONTROL type='PresetSelector' name='_ModulePresets' bounds='300 0 200 200' parent='Browser'\n"
                  "CONTROL type='Label' name='_PresetType' bounds='200 210 100 12' parent='Browser'\n"
                  "PROPERTY control='S1' name='clientpane' id='1' value='Browser'\n"
                  "PROPERTY control='S3' name='clientpane' id='1' value='Browser'\n";
    if (lists & 8)
        savers += "COLOUR name='Ink' rgba='102030FF'\n"
                  "PROPERTY control='S1' name='colours' id='2' value='Ink'\n"
                  "PROPERTY control='S2' name='colours' id='1' value='Ink'\n"
                  "PROPERTY control='S4' name='colours' id='0' value='Ink'\n";
    e.run(savers);
    e.run(std::string(reinterpret_cast<const char*>(data), textLength));
    e.viewMan.updateDisplayChain();
    std::FILE* sink = std::fopen("/dev/null", "w");

    auto* info = e.find<QZ_View_InfoDisplay>("I");
    auto* d = e.find<QZ_View_Draggable>("D");
    auto* other = e.find<QZ_View_Draggable>("E");
    QZ_Context context;
    static const char* const kChoices[] = {"mono", "no lfe", "init", "1", "2", "3 mode", "parameter info", ""};
    for (int step = 0; step < 48 && in.at < size; ++step)
    {
        const QZ_Point p{static_cast<float>(in.nextByte()) - 20.0f, static_cast<float>(in.nextByte()) - 20.0f};
        switch (in.nextByte() % 18)
        {
        case 0:
        {
            // Another application's drop: any type and a claimed length up to the bytes left.
            const int type = in.nextByte() % 5;
            const int claimed = in.nextInt();
            QZ_View_Draggable* target = (in.nextByte() & 1) ? d : other;
            const std::size_t left = size - std::min(size, in.at);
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
        case 10:
            // A press on a saver with any modifiers, the next menu answered from the input.
            if (QZ_View_PresetSaver* s = pickSaver(e, in))
            {
                e.choose(saverChoice(e, in, presets));
                const int modifiers = in.nextByte();
                if (modifiers & 0x80)
                    s->mouseDoubleClick(p, modifiers & 15);
                else
                    s->mouseDown(p, modifiers & 15);
                s->mouseWheel(1.0f, modifiers & 15);
            }
            break;
        case 11:
            // The editor's menu: attach a pane, or rename and type a name.
            if (QZ_View_PresetSaver* s = pickSaver(e, in))
            {
                e.choose(saverChoice(e, in, presets));
                s->setEditMode(true);
                s->buildEditMenu(p, true);
                if (char* text = e.viewMan.getTextInputText(); text && e.viewMan.getTextInputControl() == s)
                {
                    const std::string typed = nextText(in, 200);
                    const std::size_t room = std::size_t(std::max(0, e.viewMan.getTextInputMaxLength()));
                    std::snprintf(text, room + 1, "%s", typed.c_str());
                    s->receiveMessage(&e.viewMan, 58, 0, e.viewMan.getTextInputValue());
                }
                s->setEditMode(false);
            }
            break;
        case 12:
        {
            // The core's preset names: the whole block, not always terminated.
            const int which = in.nextByte() % 3;
            const int index = which == 0 ? osc1 : which == 1 ? osc2 : tuning;
            for (unsigned char& b : e.core.block(index))
                b = static_cast<unsigned char>(in.nextByte());
            e.core.changeFromCore(index);
            break;
        }
        case 13:
            if (format >= 0)
            {
                // The core keeps the format within its range.
                e.core.value(format) = formatMin + float(in.nextByte() % (int(formatMax - formatMin) + 1));
                e.core.changeFromCore(format);
            }
            e.core.setViewState(in.nextByte() % 16 - 4);
            break;
        case 14:
            if (QZ_View_PresetSaver* s = pickSaver(e, in))
            {
                const int what = in.nextByte();
                if (what & 1)
                    e.core.states[s->getListName() ? s->getListName() : ""] = nextText(in, 1000);
                if (what & 2)
                    s->copy();
                if (what & 4)
                    s->paste();
                if (what & 8)
                    s->canPaste();
                if (what & 16)
                    e.viewMan.flushUndoHistory();
            }
            break;
        case 15:
            if (QZ_View_PresetSaver* s = pickSaver(e, in))
            {
                const std::string pane = nextText(in, 40);
                s->setProperty("clientpane", 1, pane.c_str());
                s->writeControl(sink);
                s->writeProperties(sink);
            }
            break;
        case 16:
            // A control goes away while savers may point at it.
            if (QZ_ViewControl* gone = e.find(kDoomed[in.nextByte() % 7]); gone && gone != tagger && gone != e.root)
            {
                e.viewMan.flushUndoHistory();
                gone->unlink();
                gone->setDisposed(true, false);
                delete gone;
                // The skin text may have put any control under the one that went.
                info = e.find<QZ_View_InfoDisplay>("I");
                d = e.find<QZ_View_Draggable>("D");
                other = e.find<QZ_View_Draggable>("E");
            }
            break;
        case 17:
            for (const char* name : kSavers)
                if (QZ_View_PresetSaver* s = e.find<QZ_View_PresetSaver>(name))
                    s->draw(&context);
            for (const char* name : kDoomed)
                if (QZ_ViewControl* c = e.find(name))
                    c->draw(&context);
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
    e.viewMan.flushUndoHistory();
    if (sink)
        std::fclose(sink);
    (void)dragData;
    (void)commands;
    return 0;
}
