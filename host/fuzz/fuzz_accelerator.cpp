// libFuzzer target: arbitrary bytes as a shortcut text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovira::platform;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_accelerator(text);
  if (parsed && parsed->key.empty()) __builtin_trap();  // a parsed shortcut always has a key
  return 0;
}
