#pragma once

#include <string_view>

#include "platform/framework.hpp"

namespace tovira::app {

inline constexpr std::string_view kOpenDocumentEvent = "desktop:open-document";
inline constexpr std::string_view kCreateStickyNoteEvent = "desktop:create-sticky-note";
inline constexpr std::string_view kSearchOpenedEvent = "desktop:search-opened";
inline constexpr std::string_view kStickyCloseRequestedEvent = "desktop:sticky-close-requested";

// Letters and digits of any script, plus "-", "/", ":" and "_"; never empty.
bool is_valid_event_name(std::string_view name);

// Checks the name, then delivers the payload to every window labelled `label`.
Status emit_event(platform::Framework& framework, std::string_view label, std::string_view event,
                  const Json& payload);

// Checks the name, then delivers the payload to every window.
Status emit_event_to_all(platform::Framework& framework, std::string_view event,
                         const Json& payload);

}  // namespace tovira::app
