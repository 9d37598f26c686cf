/*
 * Names and describes sticky note windows and edits the stored list of notes. The document id ties
 * these together: it forms the window label, can be recovered from it, and finds the record. List
 * changes are made in memory, so a caller loads, changes and saves, holding DesktopState's
 * sticky_note_list throughout to keep concurrent changes.
 */
#include "desktop/sticky_notes.hpp"

#include <algorithm>

#include "desktop/settings_file.hpp"
#include "desktop/texts.hpp"
#include "support/form_encoding.hpp"

namespace tovira::desktop {

std::string sticky_label(std::string_view document_id) {
  return std::string(kStickyPrefix) + std::string(document_id);
}

std::optional<std::string> sticky_document_of(std::string_view label) {
  // The <= also refuses the bare prefix, so a returned id is never empty.
  if (label.size() <= kStickyPrefix.size() || !label.starts_with(kStickyPrefix))
    return std::nullopt;
  return std::string(label.substr(kStickyPrefix.size()));
}

// The ids are encoded so that an & or = inside one is not read as query syntax.
std::string sticky_page(const StickyNoteRecord& record) {
  return "sticky-note.html?workspaceId=" + support::form_encode(record.workspace_id) +
         "&documentId=" + support::form_encode(record.document_id) +
         "&pinned=" + (record.pinned ? "1" : "0");
}

platform::WindowSpec sticky_window_spec(const StickyNoteRecord& record, DesktopLocale locale) {
  platform::WindowSpec spec;
  spec.label = sticky_label(record.document_id);
  spec.page = sticky_page(record);
  spec.title = std::string(text_for(kStickyNoteTitle, locale));
  spec.title_follows_page = true;
  spec.size = {360, 420};
  spec.min_size = platform::Size{280, 240};
  spec.resizable = true;
  spec.maximizable = false;
  // The pinned flag goes to the window here and to its page in the query, so both start out
  // agreeing.
  spec.always_on_top = record.pinned;
  spec.centered = true;
  spec.process_group = "sticky-notes";
  return spec;
}

std::vector<StickyNoteRecord> load_sticky_notes(platform::SettingsStore& store) {
  return read_sticky_notes_setting(store);
}

void save_sticky_notes(platform::SettingsStore& store, const std::vector<StickyNoteRecord>& list) {
  (void)write_setting(store, "stickyNotes", sticky_note_list_json(list));
}

// The pointer refers into the list: adding or removing elements can invalidate it.
StickyNoteRecord* find_sticky_note(std::vector<StickyNoteRecord>& list,
                                   std::string_view document_id) {
  auto found = std::ranges::find(list, document_id, &StickyNoteRecord::document_id);
  return found == list.end() ? nullptr : &*found;
}

StickyNoteRecord mark_sticky_note_open(std::vector<StickyNoteRecord>& list,
                                       std::string_view workspace_id,
                                       std::string_view document_id) {
  // A known note keeps its pinned flag and its stored workspace_id; the one passed in is used only
  // for a new note.
  if (auto* record = find_sticky_note(list, document_id)) {
    record->open = true;
    return *record;
  }
  list.push_back({std::string(workspace_id), std::string(document_id), false, true});
  // Returned by value, so the result outlives later changes to the list.
  return list.back();
}

}  // namespace tovira::desktop
