#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovira::platform::gtk {

// The text of an XDG autostart entry that runs `program` with `args`.
std::string autostart_entry(std::string_view name, std::string_view program,
                            const std::vector<std::string>& args);
// Whether an entry's text asks to be started (not hidden, not switched off).
bool autostart_entry_enabled(std::string_view text);
// The words of an entry's Exec as a desktop starts it: key-file escapes undone, field codes
// expanded ("%%" to "%", the others to nothing, as when no file is given), then split by the
// shell's quoting rules. Empty when there is no readable command.
std::vector<std::string> autostart_entry_command(std::string_view text);
// One Exec argument quoted by the desktop entry rules.
std::string quote_exec_argument(std::string_view arg);

}  // namespace tovira::platform::gtk
