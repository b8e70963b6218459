// The trace's log file choice, made once per process.
#include "QZ_TraceLogFile.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_PlatformFiles.h"
#include "QZ_STD.h"

#include <cstdio>

namespace
{
constexpr int kPathCapacity = 512;

void reportOnStandardError(const char* text)
{
    std::fputs(text, stderr);
    std::fputs(" \n", stderr);
}
} // namespace

std::FILE* QZ_chooseTraceLogFile()
{
    QZ_Directory desktop;
    if (getFolder(desktop, kFolderDesktop, 1, nullptr, nullptr) != 0)
        return nullptr;
    // Exactly <desktop>/Zelquorin.log: no dot in the desktop's own path may shorten the name.
    QZ_String logPath;
    desktop.getPath(logPath);
    logPath.appendMultiByte(QZ_ProductName);
    logPath.appendMultiByte(".log");

    char shown[kPathCapacity];
    QZ_STD::snprintf(shown, kPathCapacity, "%S", &logPath);
    reportOnStandardError(shown);

    std::FILE* probe = QZ_Platform::openStream(logPath.chars(), "r");
    if (!probe)
    {
        reportOnStandardError("no deskTopFile found");
        return nullptr;
    }
    std::fclose(probe);
    std::FILE* log = QZ_Platform::openStream(logPath.chars(), "w");
    reportOnStandardError(log ? "deskTopFile found" : "deskTopFile write protected");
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
