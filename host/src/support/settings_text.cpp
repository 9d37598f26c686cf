/*
 * Parses settings text as strict JSON within the size limit, then insists on an object at the
 * root.
 */
#include "support/settings_text.hpp"

#include "support/strict_json.hpp"

namespace tovira::support {

Result<Json> parse_settings_text(std::string_view text) {
  auto doc = parse_strict_json(text, {.max_bytes = kMaxSettingsFileBytes});
  if (!doc) return fail(doc.error());
  if (!doc->value.is_object()) return fail("the settings file is not a JSON object");
  return std::move(doc->value);
}

}  // namespace tovira::support
