#pragma once

#include <string>
#include <string_view>

namespace tovira::platform::gtk {

// Runs in the page's own world: defines window.__TOVIRA_HOST__ on the web process module's
// channel, and the opener's link handling.
std::string page_world_script(std::string_view origin);
// The text of one host event as the page's listeners receive it.
std::string host_event_detail(std::string_view event, std::string_view payload_json);

}  // namespace tovira::platform::gtk
