#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovira::platform::gtk {

// WebKit links a speech voice whose tables name some 31 thousand of its own symbols, and the
// loader looks each up through every library ahead of it in the search order: some 7 ms of each
// WebKit process's start here. First in that order, each is found at once. The program links it
// first (host/CMakeLists.txt); WebKit's own processes get it through LD_PRELOAD.
inline constexpr std::string_view kSlowToBindLibrary = "libflite_cmu_time_awb.so.1";

// The file this process loaded under that name, or empty when it loaded none.
std::string loaded_library_file(std::string_view soname);

// LD_PRELOAD values: file names separated by spaces or colons. Adding keeps what is there and
// leaves a value that names the file already as it is.
std::string preload_adding(std::string_view preload, std::string_view file);
// Without every entry naming the file; nullopt when nothing is left.
std::optional<std::string> preload_removing(std::string_view preload, std::string_view file);

// Not in a program built with a sanitizer: its run time must be the first library of such a
// program, and the program's own restart inherits the variable.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPreloadsForWebProcesses = false;
#else
inline constexpr bool kPreloadsForWebProcesses = true;
#endif

// Sets LD_PRELOAD so that WebKit's processes, started later, load the library first, when this
// process loaded it; returns the value set, or empty when it set none. Before WebKit starts and before other threads
// read the environment.
std::string preload_for_web_processes();

// A program the app opens itself (a browser, a package installer) gets LD_PRELOAD as it was
// before preload_for_web_processes: the library is WebKit's, not theirs.
void leave_preload_out(GAppLaunchContext* context);

}  // namespace tovira::platform::gtk
