#pragma once

namespace tovira::platform::gtk {

// What the host and its web process extension (web_process/) agree on.
inline constexpr const char* kBridgeWorld = "tovira-bridge";  // the isolated world of the bridge
inline constexpr const char* kNativeGlobal = "__TOVIRA_NATIVE__";  // post(text) in that world
inline constexpr const char* kCallMessage = "tovira:call";         // (s) page -> host
inline constexpr const char* kReplyMessage = "tovira:reply";       // (bs) ok, JSON text or error
inline constexpr const char* kEventMessage = "tovira:event";       // (s) host -> page

}  // namespace tovira::platform::gtk
