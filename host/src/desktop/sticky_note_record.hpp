#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"

namespace tovira::desktop {

// One persisted sticky note; found by document_id alone.
struct StickyNoteRecord {
  std::string workspace_id;
  std::string document_id;
  bool pinned = false;
  bool open = false;
  bool operator==(const StickyNoteRecord&) const = default;
};

// An object with "workspaceId" and "documentId" (strings) and optional "pinned" and "open"
// (booleans, false when absent), other members ignored; or an array of two to four elements in
// that order. Anything else is not a record.
std::optional<StickyNoteRecord> parse_sticky_note_record(const Json& value);

// Always the object form, members in the order above.
Json sticky_note_record_json(const StickyNoteRecord& record);

// The list stored under "stickyNotes": empty when absent, when not an array, or when any
// element is not a record.
std::vector<StickyNoteRecord> parse_sticky_note_list(const std::optional<Json>& value);
Json sticky_note_list_json(const std::vector<StickyNoteRecord>& records);

}  // namespace tovira::desktop
