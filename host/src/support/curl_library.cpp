#include "support/curl_library.hpp"

#include <type_traits>

#include "build_config.hpp"

namespace tovira::support {
namespace {

Result<CurlLibrary> load() {
  auto library = SharedLibrary::open(build::kCurlLibrary);
  if (!library) return fail("The HTTP library " + library.error());
  CurlLibrary curl{std::move(*library)};
#define TOVIRA_CURL_LOAD(name)                                                                   \
  if (auto f = curl.library.function<std::remove_pointer_t<decltype(curl.name)>>("curl_" #name)) \
    curl.name = *f;                                                                              \
  else                                                                                           \
    return fail("The HTTP library cannot be used: " + f.error());
  TOVIRA_CURL_FUNCTIONS(TOVIRA_CURL_LOAD)
#undef TOVIRA_CURL_LOAD
  if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return fail("The HTTP library could not be initialised");
  return curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<CurlLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace tovira::support
