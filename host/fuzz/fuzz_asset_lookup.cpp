// libFuzzer target: arbitrary request paths against the asset table's look-up and serving.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/asset_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tovira::assets::AssetTable table(tovira::assets::embedded_assets(),
                                                {{"default-src", {"'self'"}}});
  std::string_view path(reinterpret_cast<const char*>(data), size);
  auto response = table.serve(path);
  if (response.status != 200 || table.resolve(path) == nullptr) __builtin_trap();
  return 0;
}
