#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop_state.hpp"
#include "desktop/sticky_note_record.hpp"
#include "platform/services.hpp"
#include "platform/window_spec.hpp"

namespace tovira::desktop {

inline constexpr std::string_view kStickyPrefix = "sticky-";
inline constexpr std::string_view kNotAStickyNote = "A janela não é uma nota adesiva.";
inline constexpr std::string_view kStickyNoteNotFound = "A nota adesiva não foi encontrada.";

// "sticky-" and the document id, unchanged.
std::string sticky_label(std::string_view document_id);
// The document of a sticky note window: what follows "sticky-", which must not be empty.
std::optional<std::string> sticky_document_of(std::string_view label);

// The sticky note page with the note's workspace, document and pin state. The ids are
// percent-encoded, so that "&", "#" or "?" in one stays part of its value for the page's
// standard query parsing.
std::string sticky_page(const StickyNoteRecord& record);

// The window of a note: titled in `locale` until its page names itself, 360 × 420 (at least
// 280 × 240), not maximizable, above other windows while pinned, centred unless the window
// state has a place for its label.
platform::WindowSpec sticky_window_spec(const StickyNoteRecord& record, DesktopLocale locale);

// The list under "stickyNotes" (empty when absent or unreadable), and its whole-list save,
// whose failure is dropped.
std::vector<StickyNoteRecord> load_sticky_notes(platform::SettingsStore& store);
void save_sticky_notes(platform::SettingsStore& store, const std::vector<StickyNoteRecord>& list);

// The first record of `document_id`, found by that id alone; null when there is none.
StickyNoteRecord* find_sticky_note(std::vector<StickyNoteRecord>& list,
                                   std::string_view document_id);

// Marks the note of `document_id` open, appending a new unpinned record in `workspace_id`
// when there is none (an existing record keeps its workspace and pin). Gives the record.
StickyNoteRecord mark_sticky_note_open(std::vector<StickyNoteRecord>& list,
                                       std::string_view workspace_id, std::string_view document_id);

}  // namespace tovira::desktop
