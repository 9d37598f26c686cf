#pragma once

#include <string>

#include "desktop/desktop_state.hpp"
#include "platform/framework.hpp"

namespace tovira::desktop {

// Keeps the document pending, brings "main" forward, tells its page and hides the quick search.
Status open_desktop_document(platform::Framework& framework, DesktopState& state,
                             std::string workspace_id, std::string document_id);

// The pending document as {"workspaceId","documentId"}, removed at the same time; or null.
Json take_pending_desktop_document(DesktopState& state);
void clear_pending_desktop_document(DesktopState& state);

Json document_json(const DesktopDocument& document);

}  // namespace tovira::desktop
