// Exported entry points of the plug-in library: the Linux VST 3 module entries (with the
// older InitDll/ExitDll names), the diagnostic and utility exports and the self-check entry.
// No exception crosses them. The VST 3 class factory is in ZelquorinFactory.cpp.
#include "ZelquorinEntry.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioManCore.h"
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
    try
    {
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
    }
    catch (...)
    {
    }
}

bool initSelfChecks()
{
    QZ_STD::setDebugBreak(false);
    QZ_SelfCheck::registerAll();
    return true;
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
    try
    {
        // The host unloads the library next: what the products kept process-wide goes now.
        QZ_AudioManCore::releaseInstanceRecords();
    }
    catch (...)
    {
    }
    return true;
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
    try
    {
        QZ_STD::trace("getPlugName %d", index);
        // Only the rows of the table exist.
        if (index < 0 || index >= kNumPluginDefinitions)
            return nullptr;
        return kPluginDefinitions[index].productName;
    }
    catch (...)
    {
        return nullptr;
    }
}

ZQ_EXPORT int getBuildNo()
{
    return kBuildNumber;
}

ZQ_EXPORT void Function1()
{
    try
    {
        QZ_STD::trace("HELLO WORLD!");
    }
    catch (...)
    {
    }
}

ZQ_EXPORT void Function2(const char16_t* text)
{
    try
    {
        if (!text)
            return;
        const QZ_String string(text);
        QZ_STD::trace("Log: %S", &string);
    }
    catch (...)
    {
    }
}

ZQ_EXPORT const char* resolveShortcut(const char16_t* path)
{
    try
    {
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
    }
    catch (...)
    {
        shortcutAnsi[0] = 0;
    }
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
    try
    {
        return boost::unit_test::unit_test_main(&initSelfChecks, argc, argv);
    }
    catch (...)
    {
        QZ_STD::trace("UnitTestMain: exception escaped the test runner");
        return boost::exit_exception_failure;
    }
}

ZQ_EXPORT int main(int argc, char** argv)
{
    return UnitTestMain(argc, argv);
}
