/*
 * Reads a shortcut text into modifier flags and one key name, and writes such a value back as a
 * trigger text. Parsing splits at the plus signs, lowers each part, takes the parts before the
 * last as modifiers and looks the last one up as a key. The helpers answer an unknown name with
 * false or an empty string, which parse_accelerator turns into an error quoting the caller's
 * spelling.
 */
#include "platform/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace tovira::platform {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because std::tolower is undefined for the negative values that
  // bytes above 127 can have as plain char.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Keeps empty parts, so that the parser can refuse them: "Ctrl+" gives "Ctrl" and "", and an empty
// text gives one empty part. The views point into the caller's text.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '+') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Expects a lower-case name. Repeating a modifier changes nothing: "Ctrl+Control+K" parses like
// "Ctrl+K".
bool apply_modifier(const std::string& name, Accelerator& out) {
  if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" || name == "ctrl") {
    return out.control = true;
  }
  if (name == "alt" || name == "option" || name == "altgr") return out.alt = true;
  if (name == "shift") return out.shift = true;
  if (name == "super" || name == "meta" || name == "command" || name == "cmd") {
    return out.super = true;
  }
  return false;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kNamedKeys{{
    {"space", "space"},
    {"tab", "Tab"},
    {"enter", "Return"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
    {"-", "minus"},
    {"=", "equal"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"`", "grave"},
    {"printscreen", "Print"},
    {"capslock", "Caps_Lock"},
    {"numlock", "Num_Lock"},
}};

std::string key_name(const std::string& name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
  for (const auto& [text, keysym] : kNamedKeys) {
    if (name == text) return std::string(keysym);
  }
  // The length limit leaves stoi at most two digits: "f05" gives "F5", while "f0" and "f25" end in
  // the empty result. A lone "f" was already returned above as a letter.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(c); })) {
    int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return {};
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  auto parts = split_plus(text);
  // "Ctrl++" names the plus key: two empty parts at the end.
  if (parts.size() >= 3 && parts.back().empty() && parts[parts.size() - 2].empty()) {
    // "Ctrl", "" and "" become "Ctrl" and "plus". A lone "+" has only two parts, so it is refused
    // below.
    parts.pop_back();
    parts.back() = "plus";
  }
  Accelerator out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string name = lower(parts[i]);
    if (name.empty()) return fail("invalid shortcut: " + std::string(text));
    if (i + 1 < parts.size()) {
      if (!apply_modifier(name, out))
        return fail("invalid shortcut modifier: " + std::string(parts[i]));
      continue;
    }
    out.key = key_name(name);
    if (out.key.empty()) return fail("invalid shortcut key: " + std::string(parts[i]));
  }
  return out;
}

// The order is fixed, whatever order was typed: "Shift+Ctrl+K" comes out as "CTRL+SHIFT+k".
std::string shortcut_trigger(const Accelerator& accelerator) {
  std::string trigger;
  if (accelerator.control) trigger += "CTRL+";
  if (accelerator.alt) trigger += "ALT+";
  if (accelerator.shift) trigger += "SHIFT+";
  if (accelerator.super) trigger += "LOGO+";
  return trigger + accelerator.key;
}

}  // namespace tovira::platform
