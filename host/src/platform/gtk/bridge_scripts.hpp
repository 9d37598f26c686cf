#pragma once

#include <string>
#include <string_view>

namespace tovira::platform::gtk {

// The script world that alone can reach the native handler; page scripts never run in it.
inline constexpr const char* kBridgeWorld = "tovira-bridge";
inline constexpr const char* kBridgeHandler = "tovira";

// Runs in the page's own world: defines window.__TOVIRA_HOST__ and the opener's link handling.
std::string page_world_script(std::string_view origin);
// Runs in the bridge world: relays requests to the native handler and answers back.
std::string bridge_world_script(std::string_view origin);
// Main-world script that hands one host event to the page's listeners.
std::string host_event_script(std::string_view event, std::string_view payload_json);

}  // namespace tovira::platform::gtk
