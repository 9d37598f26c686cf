// libFuzzer target: arbitrary bytes as a shortcut text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gtk/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovira::platform::gtk;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_accelerator(text);
  if (parsed) (void)to_gtk_accelerator(*parsed);
  return 0;
}
