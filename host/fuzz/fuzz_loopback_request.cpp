// libFuzzer target: arbitrary bytes as one read from a browser connection to the loopback
// receiver.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "auth/callback_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  auto verdict = tovira::auth::judge_callback_request(raw, "Rk9v-state_value");
  if (verdict.outcome && *verdict.outcome) (void)verdict.outcome->value().size();
  return 0;
}
