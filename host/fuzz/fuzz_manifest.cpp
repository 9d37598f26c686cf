// libFuzzer target: arbitrary bytes as an update manifest, then the release choice and the
// description the page is given.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/updater/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovira::updater;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = parse_manifest(text);
  if (!manifest) return 0;
  for (const char* kind : {"nsis", "msi", "deb", "unknown"})
    (void)choose_release(*manifest, windows_platform_values(kind));
  (void)describe_update(*manifest, "0.15.0")
      .dump(-1, ' ', false, tovira::Json::error_handler_t::replace);
  return 0;
}
