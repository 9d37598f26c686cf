// libFuzzer target: arbitrary bytes as a page's bridge call and as a second launch's message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gtk/bridge_message.hpp"
#include "platform/gtk/launch_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovira::platform::gtk;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto call = parse_bridge_message(text)) (void)call->args.dump();
  (void)decode_launch_message(text);
  return 0;
}
