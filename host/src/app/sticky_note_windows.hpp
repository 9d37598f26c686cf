#pragma once

#include <string>
#include <string_view>

#include "app/app_context.hpp"
#include "desktop/sticky_note_record.hpp"

namespace tovira::app {

// The window of `record`, titled in the current host locale (main thread).
Status create_sticky_window(AppContext& app, const desktop::StickyNoteRecord& record);

// Desktop set-up: a window for every note recorded as open, in list order; a failure is one
// line on stderr and the next note is tried. Nothing is written (main thread).
void restore_sticky_notes(AppContext& app);

// The commands. open_sticky_note and set_sticky_note_pinned block their thread (a run-time or
// blocking-pool one) while the main thread works on the windows; close_sticky_note runs on the
// main thread.
Result<Json> open_sticky_note(AppContext& app, std::string workspace_id, std::string document_id);
Result<Json> close_sticky_note(AppContext& app, std::string_view calling_label);
Result<Json> set_sticky_note_pinned(AppContext& app, std::string calling_label, bool pinned);

}  // namespace tovira::app
