# gdb script: names what the main thread's GLib main loop dispatches, to tell whose wake-ups
# are whose. Every g_main_context_dispatch() on thread 1 prints one line: seconds since attach
# and each ready source as name|source functions|callback (timeouts and idles).
#   gdb -p PID -batch -x host/bench/main_loop_sources.py     (stop it with SIGINT)
# Reads GLib 2.74's private structures (GMainContext.pending_dispatches, GSource.name): the
# offsets below are that version's on x86-64.
import time

import gdb

PENDING_DISPATCHES = 64  # GMainContext: mutex, cond, owner, owner_count, flags, waiters, ref_count, sources
SOURCE_NAME = 80  # GSource: callback_data, callback_funcs, source_funcs, ref_count, context, priority, flags, source_id, poll_fds, prev, next
SOURCE_FUNCS = 16
CALLBACK_FUNC = 8  # GSourceCallback: ref_count, func

inferior = gdb.selected_inferior()
started = time.monotonic()


def pointer(address):
    return int.from_bytes(inferior.read_memory(address, 8).tobytes(), "little")


def symbol(address):
    if not address:
        return "-"
    found = gdb.execute("info symbol 0x%x" % address, to_string=True).strip()
    if found.startswith("No symbol"):  # a hidden symbol: say whose library it is in
        return "in %s" % (gdb.solib_name(address) or "the program").split("/")[-1]
    return found.split(" in section")[0]


def text(address):
    if not address:
        return None
    return inferior.read_memory(address, 120).tobytes().split(b"\0")[0].decode(errors="replace")


class Dispatch(gdb.Breakpoint):
    def stop(self):
        if gdb.selected_thread().num != 1:
            return False
        pending = pointer(int(gdb.parse_and_eval("$rdi")) + PENDING_DISPATCHES)
        entries, count = pointer(pending), int.from_bytes(inferior.read_memory(pending + 8, 4).tobytes(), "little")
        ready = []
        for i in range(count):
            source = pointer(entries + 8 * i)
            funcs = symbol(pointer(source + SOURCE_FUNCS))
            callback = ""
            if funcs in ("g_timeout_funcs", "g_idle_funcs") and pointer(source):
                callback = symbol(pointer(pointer(source) + CALLBACK_FUNC))
            ready.append("%s|%s|%s" % (text(pointer(source + SOURCE_NAME)), funcs, callback))
        print("dispatch %8.3f %s" % (time.monotonic() - started, " ; ".join(ready) or "(nothing ready)"))
        return False


gdb.execute("set pagination off")
gdb.execute("set print thread-events off")
Dispatch("g_main_context_dispatch")
gdb.execute("continue")
