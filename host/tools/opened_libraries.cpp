// Links the libraries the program opens when it first needs them and takes the address of every
// function it looks up there. The package build hands this file to dpkg-shlibdeps next to the
// program, so that the package depends on those libraries at the versions the functions need.
// Never run.
#include "app/updater/zip_library.hpp"
#include "support/curl_library.hpp"

int main() {
#define TOVIRA_CURL_ADDRESS(name) reinterpret_cast<const void*>(&::curl_##name),
#define TOVIRA_ZIP_ADDRESS(name) reinterpret_cast<const void*>(&::zip_##name),
  const void* const volatile used[] = {TOVIRA_CURL_FUNCTIONS(TOVIRA_CURL_ADDRESS)
                                           TOVIRA_ZIP_FUNCTIONS(TOVIRA_ZIP_ADDRESS)};
  return used[0] != nullptr ? 0 : 1;
}
