/*
 * Wraps libcurl's URL parser in an owning handle and builds file: URLs by hand. Url::parse loads
 * the library and fills the handle; the getters then read through part, which copies libcurl's
 * string and frees the original, and Deleter releases the handle. file_url uses none of this.
 */
#include "support/url.hpp"

#include "support/curl_library.hpp"

namespace tovira::support {
namespace {

CURLU* as_curlu(void* h) {
  return static_cast<CURLU*>(h);
}

// Only for a Url that exists: parse loaded the library, which never goes away.
const CurlLibrary& loaded() {
  return **curl_library();
}

}  // namespace

void Url::Deleter::operator()(void* handle) const {
  loaded().url_cleanup(as_curlu(handle));
}

Result<Url> Url::parse(std::string_view absolute) {
  auto lib = curl_library();
  if (!lib) return fail(lib.error());
  // Wrapped before the check, so the failures below release the handle; unique_ptr does not call
  // the deleter for null.
  Url url((*lib)->url());
  if (!url.handle_) return fail("out of memory");
  std::string text(absolute);
  // c_str() ends at the first NUL for libcurl, so the rest of the text would be dropped without a
  // word.
  if (text.find('\0') != std::string::npos) return fail("malformed input to a URL function");
  CURLUcode rc = (*lib)->url_set(as_curlu(url.handle_.get()), CURLUPART_URL, text.c_str(),
                                 CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return fail((*lib)->url_strerror(rc));
  return url;
}

std::optional<std::string> Url::part(int which) const {
  const CurlLibrary& lib = loaded();
  char* value = nullptr;
  if (lib.url_get(as_curlu(handle_.get()), static_cast<CURLUPart>(which), &value, 0) != CURLUE_OK)
    return std::nullopt;
  std::string out(value);
  // The string was allocated by libcurl and has to go back through its own free.
  lib.free(value);
  return out;
}

std::string Url::str() const {
  return part(CURLUPART_URL).value_or("");
}

std::string Url::scheme() const {
  return part(CURLUPART_SCHEME).value_or("");
}

std::string Url::path() const {
  return part(CURLUPART_PATH).value_or("/");
}

std::optional<std::string> Url::query() const {
  return part(CURLUPART_QUERY);
}

Status Url::set_query(std::string_view query) {
  std::string text(query);
  const CurlLibrary& lib = loaded();
  CURLUcode rc = lib.url_set(as_curlu(handle_.get()), CURLUPART_QUERY, text.c_str(), 0);
  if (rc != CURLUE_OK) return fail(lib.url_strerror(rc));
  return {};
}

std::string file_url(const std::filesystem::path& absolute) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : absolute.string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

}  // namespace tovira::support
