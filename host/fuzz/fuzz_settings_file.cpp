// libFuzzer target: arbitrary bytes as the contents of a settings file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/settings_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = tovira::support::parse_settings_text(text);
  if (settings) (void)settings->dump(2, ' ', false, tovira::Json::error_handler_t::replace);
  return 0;
}
