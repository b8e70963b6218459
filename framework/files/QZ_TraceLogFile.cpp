// The trace's log file choice, made once per process.
#include "QZ_TraceLogFile.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_Platform.h"
#include "QZ_PlatformFiles.h"
#include "QZ_STD.h"

#include <cerrno>
#include <cstdio>

namespace
{
constexpr int kPathCapacity = 512;

// The choice is reported where the debugger's output goes: nowhere unless the user asks for
// the trace, so a host's terminal stays quiet on every load.
void report(const char* text)
{
    QZ_Platform::debugOutput(text);
    QZ_Platform::debugOutput(" \n");
}
} // namespace

std::FILE* QZ_chooseTraceLogFile()
{
    // Only looked up: the file is the user's choice, and a load must not make a desktop folder
    // in a home that has none.
    QZ_Directory desktop;
    if (findShellFolder(desktop, QZ_Platform::kShellFolderDesktop) != 0)
        return nullptr;
    // Exactly <desktop>/Zelquorin.log: no dot in the desktop's own path may shorten the name.
    QZ_String logPath;
    desktop.getPath(logPath);
    logPath.appendMultiByte(QZ_ProductName);
    logPath.appendMultiByte(".log");

    char shown[kPathCapacity];
    QZ_STD::snprintf(shown, kPathCapacity, "%S", &logPath);
    report(shown);

    std::FILE* log = QZ_Platform::openLogFile(logPath.chars(), QZ_Platform::LogFileOpening::EmptyOncePerProcess);
    if (log)
        report("deskTopFile found");
    else if (errno == ENOENT || errno == ENOTDIR)
        report("no deskTopFile found");
    else if (errno == EINVAL)
        report("deskTopFile is no regular file: left alone");
    else
        report("deskTopFile write protected");
    return log;
}

// Installs the choice when the library that holds it is loaded. The linker keeps this
// object through the undefined-symbol option that zq_files passes to everything linking it.
extern "C" void zq_files_traceLogFileAnchor() {}

namespace
{
struct TraceLogChooserRegistrar
{
    TraceLogChooserRegistrar() { QZ_STD::setTraceLogChooser(&QZ_chooseTraceLogFile); }
};
const TraceLogChooserRegistrar registrar;
} // namespace
