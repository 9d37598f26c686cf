/*
 * Builds the application's configuration from five JSON texts compiled into the program.
 * load_builtin_config parses them all, stops at the first that is not an object, and hands them to
 * build, which copies the values into typed structures. Required values are read with at, which
 * throws when a key is missing, while optional window settings go through get_or. The JSON
 * exceptions are caught at the end, so callers see a Result.
 */
#include "app/config.hpp"

#include "app/builtin_config_data.hpp"
#include "app/updater/windows_args.hpp"
#include "platform/json.hpp"
#include "support/release_stamp.hpp"

namespace tovira::app {
namespace {

// Parsing runs with exceptions turned off, so malformed text comes back as a discarded value and
// is reported by document name.
Result<Json> parse(const char* name, const char* text) {
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return fail(std::string("the built-in configuration ") + name + " is not a JSON object");
  return doc;
}

// A missing key and an explicit null both give the fallback. A value of the wrong type is not
// replaced: get throws, and load_builtin_config turns that into a failure.
template <class T>
T get_or(const Json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  return it->template get<T>();
}

// `label` and `page` are required; the rest has defaults. A window giving just those two is 800 by
// 600, visible, resizable and created at start.
StartWindow parse_window(const Json& w) {
  StartWindow out;
  auto& s = out.spec;
  s.label = w.at("label").get<std::string>();
  s.page = w.at("page").get<std::string>();
  // The type is spelled out because the literal "" would otherwise make T a const char*.
  s.title = get_or<std::string>(w, "title", "");
  s.size = {get_or(w, "width", 800), get_or(w, "height", 600)};
  s.visible = get_or(w, "visible", true);
  s.centered = get_or(w, "centered", false);
  s.resizable = get_or(w, "resizable", true);
  s.maximizable = get_or(w, "maximizable", true);
  s.decorations = get_or(w, "decorations", true);
  s.always_on_top = get_or(w, "alwaysOnTop", false);
  s.skip_taskbar = get_or(w, "skipTaskbar", false);
  s.focus = get_or(w, "focus", true);
  s.process_group = get_or<std::string>(w, "processGroup", "");
  out.create_at_start = get_or(w, "create", true);
  return out;
}

Result<AppConfig> build(const Json& identity, const Json& windows, const Json& policy,
                        const Json& updater, const Json& permissions) {
  AppConfig c;
  // The version is the program file's stamp: the build's own, or the one packaging wrote.
  c.identity = {identity.at("productName").get<std::string>(), support::release_stamp().version,
                identity.at("identifier").get<std::string>(),
                identity.at("packageName").get<std::string>()};
  for (const auto& w : windows.at("windows")) c.windows.push_back(parse_window(w));
  for (const auto& [name, sources] : policy.items())
    c.content_policy.push_back({name, sources.get<std::vector<std::string>>()});
  c.updater = {updater.at("endpoints").get<std::vector<std::string>>(),
               updater.at("pubkey").get<std::string>(),
               updater.at("windows").at("installMode").get<std::string>()};
  // The parsed mode is used just to reject a bad value at start; the configuration keeps the text.
  if (auto mode = updater::parse_install_mode(c.updater.windows_install_mode); !mode)
    return fail("the built-in configuration updater is malformed: " + mode.error());
  for (const auto& g : permissions.at("grants"))
    c.grants.push_back({g.at("windows").get<std::vector<std::string>>(),
                        g.at("operations").get<std::vector<std::string>>()});
  c.default_window_icon.assign(kDefaultWindowIcon, kDefaultWindowIcon + kDefaultWindowIconSize);
  return c;
}

}  // namespace

Result<AppConfig> load_builtin_config() {
  auto identity = parse("identity", kConfig_identity);
  auto windows = parse("windows", kConfig_windows);
  auto policy = parse("content-policy", kConfig_content_policy);
  auto updater = parse("updater", kConfig_updater);
  auto permissions = parse("permissions", kConfig_permissions);
  // Dereferencing the results below is valid only after this loop. With several bad documents, the
  // first in this order is reported.
  for (const auto* r : {&identity, &windows, &policy, &updater, &permissions})
    if (!*r) return fail(r->error());
  try {
    return build(*identity, *windows, *policy, *updater, *permissions);
  } catch (const Json::exception& e) {
    return fail(std::string("the built-in configuration is malformed: ") + e.what());
  }
}

}  // namespace tovira::app
