#pragma once

#include <zip.h>

#include "support/result.hpp"
#include "support/shared_library.hpp"

// libzip's functions the updater uses. libzip links OpenSSL's libcrypto; both are loaded only
// when an update archive is unpacked.
// clang-format off
#define TOVIRA_ZIP_FUNCTIONS(X) \
  X(error_init) X(error_fini) X(error_strerror) X(source_buffer_create) X(source_free) \
  X(open_from_source) X(discard) X(get_num_entries) X(get_name) X(stat_index) \
  X(file_get_external_attributes) X(fopen_index) X(fread) X(fclose) \
  X(strerror) X(file_strerror)
// clang-format on

namespace tovira::updater {

// libzip, opened on first use; zip_open_from_source is open_from_source here.
struct ZipLibrary {
  support::SharedLibrary library;
#define TOVIRA_ZIP_MEMBER(name) decltype(&::zip_##name) name = nullptr;
  TOVIRA_ZIP_FUNCTIONS(TOVIRA_ZIP_MEMBER)
#undef TOVIRA_ZIP_MEMBER
};

// The same library for every caller and thread; an error when it cannot be loaded.
Result<const ZipLibrary*> zip_library();

}  // namespace tovira::updater
