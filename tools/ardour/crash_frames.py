# Sourced by gdb once the host process has stopped (a signal, or the time limit's SIGINT).
# Lists the top frames of the thread that stopped it with each frame's library and says
# whether any frame of that thread, to the bottom of its stack, is in Zelquorin's library:
# the session test shows it beside the failure.
import os

import gdb

kShown = 8
# The C library's abort and allocator frames say only that it stopped the process.
kQuiet = ("libc.so",)


def library(pc):
    name = gdb.solib_name(pc) or gdb.current_progspace().filename or "?"
    return os.path.basename(name)


def report():
    try:
        thread = gdb.selected_thread()
    except gdb.error:
        thread = None
    if thread is None or not thread.is_valid():
        return  # the process exited on its own
    ours, complete, index, shown = False, False, 0, 0
    try:
        frame = gdb.newest_frame()
        while frame is not None:
            where = library(frame.pc())
            ours = ours or where.startswith("Zelquorin")
            if shown < kShown and (ours or not where.startswith(kQuiet)):
                print("CRASH-FRAME #%d %s [%s]" % (index, frame.name() or "??", where))
                shown += 1
            index += 1
            if frame.older() is None:
                complete = frame.unwind_stop_reason() in (gdb.FRAME_UNWIND_NO_REASON, gdb.FRAME_UNWIND_OUTERMOST)
            frame = frame.older()
    except gdb.error as error:
        print("CRASH-FRAME unreadable: %s" % error)
    # A stack that could not be read to its bottom may hide a frame of ours.
    verdict = "yes" if ours else ("no" if complete else "unknown")
    print("CRASH-THREAD %s frames=%d zelquorin=%s" % (thread.name or thread.num, index, verdict))


report()
