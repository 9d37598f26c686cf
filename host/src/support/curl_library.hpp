#pragma once

#include <curl/curl.h>

#include "support/result.hpp"
#include "support/shared_library.hpp"

// libcurl's functions the program uses. libcurl and the TLS, LDAP, SSH and Kerberos libraries
// it links cost several megabytes once loaded, and a signed-out start needs none of them.
// clang-format off
#define TOVIRA_CURL_FUNCTIONS(X) \
  X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror) \
  X(slist_append) X(slist_free_all) \
  X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle) \
  X(multi_perform) X(multi_poll) X(multi_wakeup) X(multi_info_read) \
  X(url) X(url_cleanup) X(url_set) X(url_get) X(url_strerror) X(free)
// clang-format on

namespace tovira::support {

// libcurl, opened and initialised on first use; curl_easy_init is easy_init here.
struct CurlLibrary {
  SharedLibrary library;
#define TOVIRA_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
  TOVIRA_CURL_FUNCTIONS(TOVIRA_CURL_MEMBER)
#undef TOVIRA_CURL_MEMBER
};

// The same library for every caller and thread; an error when it cannot be loaded.
Result<const CurlLibrary*> curl_library();

}  // namespace tovira::support
