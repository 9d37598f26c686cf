#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovira::support {

// The file a person starts this program from, which start at login, a restart and an update
// use: the AppImage file for an AppImage (whose program runs from memory), otherwise the
// executable, also after a package upgrade replaced it under the running process.
// `appimage` is the APPIMAGE variable (or null); `self_link` what /proc/self/exe names.
std::filesystem::path program_file(std::string_view bundle_type, const char* appimage,
                                   std::string_view self_link);
// The same for this process and its release stamp; empty when it cannot be told.
std::filesystem::path program_file();

// Starts `program` with `arguments` once this process has ended and its files are closed
// (reaped or not), so that the new instance does not hand itself over to this one. Fails at
// once when `program` cannot be run.
Status start_after_exit(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments);

}  // namespace tovira::support
