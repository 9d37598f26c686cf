#pragma once

namespace tovira::platform::gtk {

// What the host and its web process extension (web_process/) agree on.
// post(text) on the app page's window until the bridge script takes it away
inline constexpr const char* kNativeGlobal = "__TOVIRA_NATIVE__";
inline constexpr const char* kCallMessage = "tovira:call";    // (s) page -> host
inline constexpr const char* kReplyMessage = "tovira:reply";  // (bs) ok, JSON text or error
inline constexpr const char* kEventMessage = "tovira:event";  // (s) host -> page
// (s) host -> page like kEventMessage, answered with kHeardMessage
inline constexpr const char* kAskingEventMessage = "tovira:asking-event";
inline constexpr const char* kHeardMessage = "tovira:heard";  // (b) a listener took the event

}  // namespace tovira::platform::gtk
