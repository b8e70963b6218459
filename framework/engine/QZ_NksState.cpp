// Reading an ".nksf" preset's state with everything its reader throws caught and traced.
#include "QZ_NksState.h"

#include "QZ_CatchAll.h"
#include "QZ_STD.h"

#include <cstdint>

// Runs the caller's reader inside catchAll, so that a throw becomes a traced false result, and
// reports success only for a state whose size fits a signed 32-bit count.
bool QZ_readNksState(QZ_NksStateReader reader, const std::string& diskPath, std::string& state)
{
    state.clear();
    if (!reader)
        return false;
    const bool read = QZ_Platform::catchAll(
        false,
        [&] {
            state = reader(diskPath);
            return true;
        },
        [&](const char* text) {
            QZ_STD::traceString("exception while trying to load nksf: %s", text ? text : "unknown");
            QZ_STD::traceString("(%s)", diskPath.c_str());
        });
    // A state of exactly 2147483647 bytes still passes; a larger one is emptied, so false never
    // comes with partial data.
    if (read && state.size() > INT32_MAX)
    {
        QZ_STD::traceString("nksf state too large: %s", diskPath.c_str());
        state.clear();
        return false;
    }
    return read;
}
