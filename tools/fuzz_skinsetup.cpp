// libFuzzer harness for the skin files around the interpreter: the input holds up to four
// texts separated by lines "====" — the main skin script, the default-setup file, an included
// script and a theme's script. An editor with the skin editor on opens them, reads the default
// setup, loads "default", switches to every script entry, loads the included text under a
// pane with a placeholder taken from the input, saves the default and writes the skin and one
// pane back. Skins, themes and default-setup files are installed by users: any crash,
// sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_skinscript.cpp for the flags):
//   cmake --build build-fuzz --target zq_fuzz_skinsetup
//   build-fuzz/tools/zq_fuzz_skinsetup -timeout=10 -max_len=8192 corpus/ tools/corpus/skinsetup
// tools/corpus/skinsetup keeps the inputs that once failed; ctest replays them in every build
// (fuzz_replay_skinsetup).
#include "SkinSetupFixture.h"
#include "QZ_Platform.h"
#include "TestFolder.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < 3)
    {
        const std::size_t at = text.find("\n====\n", start);
        if (at == std::string::npos)
            break;
        parts.push_back(text.substr(start, at - start));
        start = at + 6;
    }
    parts.push_back(text.substr(start));
    parts.resize(4);
    return parts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        std::freopen("/dev/null", "w", stdout);
        // Themes, preference files and the editors' scripts folders go below a base folder
        // of this run's own, made here (the fixture makes its folders inside it).
        static const TestFolder base("zq_fuzz_skinsetup");
        setenv("ZELQUORIN_BASE", base.path().c_str(), 1);
        return true;
    }();
    (void)quiet;

    const std::vector<std::string> parts = split(std::string(reinterpret_cast<const char*>(data), size));
    SkinSetup::Editor editor("Fz", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Fz.txt", parts[0]);
    editor.write("Fzdefault.txt", parts[1]);
    editor.write("Inc.txt", parts[2]);
    if (!parts[3].empty())
        SkinSetup::writeFile(SkinSetup::themesFolder("Fz") / "Fuzzed" / "Scripts" / "Fz.txt", parts[3]);

    QZ_ViewMan& viewMan = *editor.viewMan;
    editor.open();
    std::string name;
    viewMan.readDefaultSetupName(&name);
    viewMan.resetEditRoot();
    viewMan.loadSetup("default");
    for (int i = 0; i < 4; ++i)
        viewMan.loadSetupFile(i);
    viewMan.loadSetupFile(0);

    // A placeholder text from the input: up to 31 bytes of the default-setup text.
    const std::string placeholder = parts[1].substr(0, 31).c_str();
    viewMan.loadScriptFile((editor.scripts() + "Inc.txt").c_str(), 1, placeholder.c_str());
    viewMan.resolvePlaceholder(parts[2].c_str(), 1, placeholder.c_str());
    viewMan.saveSetup();
    viewMan.writeSkin();
    if (QZ_ViewControl* skinRoot = viewMan.getEditRootControl())
        if (auto* top = dynamic_cast<QZ_ViewControl*>(skinRoot->getFirstChild()))
            viewMan.writeSkinAs(top);
    viewMan.onTimer();
    return 0;
}
