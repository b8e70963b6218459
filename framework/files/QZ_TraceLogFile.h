// The trace's one-time choice of its log file: "Zelquorin.log" on the user's desktop, used
// only when the user has created it, and emptied once per process. The files library installs
// this choice into the trace when it is loaded (a static registrar that every binary linking
// zq_files keeps; see CMakeLists.txt), so the first trace call of the process makes it.
#pragma once

#include <cstdio>

// Opens <desktop>/Zelquorin.log for appending when exactly that file exists and is a regular
// file, and returns the stream, else null. The file is emptied unless the process holds it open
// already (a host tool and the plug-in it loads each have a trace; a plug-in may be loaded
// anew). A FIFO, a device or a folder of that name is left alone at once, and the desktop
// folder is looked up, never made. Reports the path and the outcome to the debugger's output
// (QZ_Platform::debugOutput: silent unless ZELQUORIN_TRACE=1).
std::FILE* QZ_chooseTraceLogFile();
