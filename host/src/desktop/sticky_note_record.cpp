/*
 * Converts sticky notes between JSON and records. Reading accepts an object or a positional array:
 * fields_of reduces both to the same set of pointers, so one set of type checks serves either
 * form. Writing produces objects only, and a list is read whole or not at all.
 */
#include "desktop/sticky_note_record.hpp"

namespace tovira::desktop {
namespace {

// The members in record order, taken from either form; a missing flag stays null.
struct RecordFields {
  // These point into the parsed value and are valid only while it lives; parse_sticky_note_record
  // copies the strings out before returning.
  const Json* workspace_id = nullptr;
  const Json* document_id = nullptr;
  const Json* pinned = nullptr;
  const Json* open = nullptr;
};

std::optional<RecordFields> fields_of(const Json& value) {
  auto member = [&value](const char* name) -> const Json* {
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
  };
  if (value.is_object())
    return RecordFields{member("workspaceId"), member("documentId"), member("pinned"),
                        member("open")};
  if (value.is_array() && value.size() >= 2 && value.size() <= 4) {
    // Short arrays give null for the missing tail: ["w", "d"] has no element 2 or 3, so both flags
    // later read as false.
    auto at = [&value](std::size_t i) { return i < value.size() ? &value[i] : nullptr; };
    return RecordFields{at(0), at(1), at(2), at(3)};
  }
  return std::nullopt;
}

// Three outcomes: false when absent, the value when boolean, and nothing for any other type, which
// rejects the whole record. A JSON null counts as another type, not as absent.
std::optional<bool> flag(const Json* value) {
  if (!value) return false;
  if (!value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

}  // namespace

std::optional<StickyNoteRecord> parse_sticky_note_record(const Json& value) {
  auto fields = fields_of(value);
  if (!fields) return std::nullopt;
  if (!fields->workspace_id || !fields->workspace_id->is_string()) return std::nullopt;
  if (!fields->document_id || !fields->document_id->is_string()) return std::nullopt;
  auto pinned = flag(fields->pinned);
  auto open = flag(fields->open);
  if (!pinned || !open) return std::nullopt;
  return StickyNoteRecord{fields->workspace_id->get<std::string>(),
                          fields->document_id->get<std::string>(), *pinned, *open};
}

Json sticky_note_record_json(const StickyNoteRecord& record) {
  Json j = Json::object();
  j["workspaceId"] = record.workspace_id;
  j["documentId"] = record.document_id;
  j["pinned"] = record.pinned;
  j["open"] = record.open;
  return j;
}

std::vector<StickyNoteRecord> parse_sticky_note_list(const std::optional<Json>& value) {
  if (!value || !value->is_array()) return {};
  std::vector<StickyNoteRecord> records;
  records.reserve(value->size());
  for (const auto& element : *value) {
    auto record = parse_sticky_note_record(element);
    // Records already read are discarded too: a list of two good notes and one with a numeric
    // documentId gives an empty list, not two notes.
    if (!record) return {};
    records.push_back(std::move(*record));
  }
  return records;
}

Json sticky_note_list_json(const std::vector<StickyNoteRecord>& records) {
  Json list = Json::array();
  for (const auto& record : records) list.push_back(sticky_note_record_json(record));
  return list;
}

}  // namespace tovira::desktop
