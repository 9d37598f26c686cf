/*
 * Turns the update endpoint's JSON into a Manifest and picks from it the URL and signature to
 * download. parse_manifest checks the top-level members at once but copies "platforms" unexamined
 * beyond its being an object; choose_release later checks the one entry it settles on through
 * parse_entry. Errors travel back as Result values, and the first one ends the work.
 * describe_update reads the same Manifest and builds the JSON reported for it.
 */
#include "app/updater/manifest.hpp"

#include <vector>

#include "support/strict_json.hpp"

namespace tovira::updater {
namespace {

// Parses JSON, refusing an object that names a member twice (the last would silently win).
Result<Json> parse_strict(std::string_view body) {
  auto doc = support::parse_strict_json(body);
  if (!doc) return fail(doc.error());
  if (doc->first_repeated_member)
    return fail("duplicate member \"" + *doc->first_repeated_member + "\" in the manifest");
  return std::move(doc->value);
}

// Missing and null both give an empty optional, which is a success; a failure means the member is
// there with another type. Callers therefore test the Result first and the optional inside it
// second.
Result<std::optional<std::string>> optional_string(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string())
    return fail(std::string("the manifest member \"") + name + "\" must be a string");
  return std::optional<std::string>{it->get<std::string>()};
}

Result<ReleaseEntry> parse_entry(const Json& entry, const std::string& name) {
  if (!entry.is_object()) return fail("the platform entry \"" + name + "\" must be an object");
  auto url = optional_string(entry, "url");
  if (!url) return fail(url.error());
  auto signature = optional_string(entry, "signature");
  if (!signature) return fail(signature.error());
  // A null member ends up here too, since optional_string treats it like a missing one.
  if (!*url) return fail("the `url` field was not set on the updater response");
  if (!*signature) return fail("the `signature` field was not set on the updater response");
  return ReleaseEntry{**url, **signature};
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  // The separator depends on whether anything was written yet: a and b become `a`, `b`.
  for (const auto& name : names) out += (out.empty() ? "`" : ", `") + name + "`";
  return out;
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view body) {
  auto json = parse_strict(body);
  if (!json) return fail(json.error());
  if (!json->is_object()) return fail("the update manifest must be a JSON object");
  Manifest m;
  auto version = json->find("version");
  if (version == json->end()) return fail("the manifest member \"version\" is missing");
  if (!version->is_string()) return fail("the manifest member \"version\" must be a string");
  m.version_text = version->get<std::string>();
  auto parsed = parse_version(m.version_text);
  if (!parsed) return fail(parsed.error());
  m.version = *parsed;
  // Pairs each target field with its member name, so all four share the same rule. They are
  // type-checked even when "platforms" is present and the top-level "url" and "signature" will not
  // be used.
  for (auto [field, name] : {std::pair{&m.notes, "notes"}, std::pair{&m.pub_date, "pub_date"},
                             std::pair{&m.url, "url"}, std::pair{&m.signature, "signature"}}) {
    auto value = optional_string(*json, name);
    if (!value) return fail(value.error());
    *field = *value;
  }
  // A null "platforms" counts as absent, which leaves choose_release on the top-level members. An
  // empty object counts as present, so every lookup in it misses.
  if (auto platforms = json->find("platforms"); platforms != json->end() && !platforms->is_null()) {
    if (!platforms->is_object()) return fail("the manifest member \"platforms\" must be an object");
    m.platforms = *platforms;
  }
  // Must stay last: the iterators above point into this document, and "platforms" is copied out of
  // it before the move.
  m.raw = std::move(*json);
  return m;
}

Result<ReleaseEntry> choose_release(const Manifest& manifest, const PlatformValues& platform) {
  return choose_release(manifest, fallback_platform_names(platform));
}

Result<ReleaseEntry> choose_release(const Manifest& manifest,
                                    const std::vector<std::string>& names) {
  if (!manifest.platforms) {
    if (!manifest.url) return fail("the `url` field was not set on the updater response");
    if (!manifest.signature)
      return fail("the `signature` field was not set on the updater response");
    return ReleaseEntry{*manifest.url, *manifest.signature};
  }
  // The first name present decides. If its entry is malformed, that error is returned and the less
  // specific names are not tried.
  for (const auto& name : names)
    if (auto it = manifest.platforms->find(name); it != manifest.platforms->end())
      return parse_entry(*it, name);
  return fail("None of the fallback platforms " + quoted_list(names) +
              " were found in the response `platforms` object");
}

Json describe_update(const Manifest& manifest, std::string_view current_version) {
  // Absent values are written as null, so "date" and "body" are present in every description.
  auto or_null = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); };
  return Json{{"version", manifest.version_text},
              {"currentVersion", current_version},
              {"date", or_null(manifest.pub_date)},
              {"body", or_null(manifest.notes)},
              {"rawJson", manifest.raw}};
}

}  // namespace tovira::updater
