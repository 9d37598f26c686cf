/*
 * Loads libcurl at run time, binds its functions and initialises it once per process.
 */
#include "support/curl_library.hpp"

#include "build_config.hpp"

namespace tovira::support {
namespace {

Result<CurlLibrary> load() {
  auto library = SharedLibrary::open(build::kCurlLibrary);
  if (!library) return fail("The HTTP library " + library.error());
  CurlLibrary curl{std::move(*library)};
// Binds one member to its exported symbol, global_init to "curl_global_init" for example, and
// leaves load() at the first one missing.
#define TOVIRA_CURL_BIND(name)                                          \
  if (auto bound = curl.library.bind(curl.name, "curl_" #name); !bound) \
    return fail("The HTTP library cannot be used: " + bound.error());
  TOVIRA_CURL_FUNCTIONS(TOVIRA_CURL_BIND)
#undef TOVIRA_CURL_BIND
  if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return fail("The HTTP library could not be initialised");
  return curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  // A static local is initialised once even with several threads calling, and a failed load is
  // remembered too, not retried.
  static const Result<CurlLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace tovira::support
