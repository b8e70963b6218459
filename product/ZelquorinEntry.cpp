// Exported entry points of the plug-in library: the Linux VST 3 module entries (with the
// older InitDll/ExitDll names), the diagnostic and utility exports and the self-check entry.
// No exception crosses them. The VST 3 class factory is in ZelquorinFactory.cpp.
#include "ZelquorinEntry.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioManCore.h"
#include "QZ_Guarded.h"
#include "QZ_Platform.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PluginDefinitions.h"
#include "QZ_STD.h"
#include "QZ_SelfCheck.h"
#include "QZ_String.h"
#include "QZ_VST3_Processor.h"

#include <boost/cstdlib.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>

namespace
{
constexpr int kPathCapacity = 260;

// The library's folder with its trailing separator, read when the library is loaded.
char16_t libraryFolder[kPathCapacity] = {};
// Process-wide results of resolveShortcut: the next call overwrites them.
char16_t shortcutWide[kPathCapacity] = {};
char shortcutAnsi[kPathCapacity] = {};

__attribute__((constructor)) void onLibraryLoad()
{
    // Silent: the trace chooses its log at its first line, too early here.
    QZ_Platform::catchAll(
        0,
        [&] {
            char16_t path[kPathCapacity] = {};
            if (QZ_Platform::getModuleFilePath(path, kPathCapacity) != 0)
                return;
            int cut = -1;
            for (int i = 0; i < kPathCapacity && path[i]; ++i)
                if (path[i] == u'/' || path[i] == u'\\')
                    cut = i;
            for (int i = 0; i <= cut; ++i)
                libraryFolder[i] = path[i];
            libraryFolder[cut + 1] = 0;
        },
        [](const char*) {});
}

// The static Boost.Test's form of the suite's start: the cases go into the master suite.
boost::unit_test::test_suite* initSelfChecks(int, char**)
{
    QZ_STD::setDebugBreak(false);
    QZ_SelfCheck::registerAll();
    return nullptr;
}
} // namespace

const char16_t* zelquorinLibraryFolder()
{
    return libraryFolder;
}

ZQ_EXPORT bool ModuleEntry(void*)
{
    return true;
}

ZQ_EXPORT bool ModuleExit()
{
    return QZ_STD::guarded("ModuleExit", true, [&]() -> bool {
        // The host unloads the library next: what the products kept process-wide goes now.
        QZ_AudioManCore::releaseInstanceRecords();
        return true;
    });
}

ZQ_EXPORT bool InitDll()
{
    return true;
}

ZQ_EXPORT bool ExitDll()
{
    return ModuleExit();
}

ZQ_EXPORT const char* getPlugName(int index)
{
    return QZ_STD::guarded("getPlugName", nullptr, [&]() -> const char* {
        QZ_STD::trace("getPlugName %d", index);
        // Only the rows of the table exist.
        if (index < 0 || index >= kNumPluginDefinitions)
            return nullptr;
        return kPluginDefinitions[index].productName;
    });
}

ZQ_EXPORT int getBuildNo()
{
    return kBuildNumber;
}

ZQ_EXPORT void Function1()
{
    QZ_STD::guarded("Function1", [&] {
        QZ_STD::trace("HELLO WORLD!");
    });
}

ZQ_EXPORT void Function2(const char16_t* text)
{
    QZ_STD::guarded("Function2", [&] {
        if (!text)
            return;
        const QZ_String string(text);
        QZ_STD::trace("Log: %S", &string);
    });
}

ZQ_EXPORT const char* resolveShortcut(const char16_t* path)
{
    const bool resolved = QZ_STD::guarded("resolveShortcut", false, [&] {
        const QZ_String name(path ? path : u"");
        QZ_STD::trace("Trying to resolve link called %S", &name);
        bool found = path && QZ_Platform::resolveSymbolicLink(path, shortcutWide, kPathCapacity);
        if (found)
            found = QZ_Platform::wideToAnsi(shortcutWide, -1, shortcutAnsi, kPathCapacity) > 0;
        if (!found)
        {
            std::memset(shortcutWide, 0, sizeof(shortcutWide));
            std::memset(shortcutAnsi, 0, sizeof(shortcutAnsi));
        }
        const QZ_String target(shortcutWide);
        QZ_STD::trace("What we found was: %S", &target);
        QZ_STD::trace("(equally): %s", shortcutAnsi);
        return true;
    });
    if (!resolved)
        shortcutAnsi[0] = 0;
    return shortcutAnsi;
}

// The exported block entry named after the build number: the same block as process.
Steinberg::tresult QZ_VST3_Processor::process4598(Steinberg::Vst::ProcessData& data)
{
    return process(data);
}

// Runs the built-in self-check suite under Boost.Test and returns its exit code.
ZQ_EXPORT int UnitTestMain(int argc, char** argv)
{
    return QZ_STD::guarded("UnitTestMain", boost::exit_exception_failure, [&]() -> int {
        return boost::unit_test::unit_test_main(&initSelfChecks, argc, argv);
    });
}

ZQ_EXPORT int main(int argc, char** argv)
{
    return UnitTestMain(argc, argv);
}
