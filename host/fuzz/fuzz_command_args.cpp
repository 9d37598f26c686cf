// libFuzzer target: arbitrary bytes as a command's JSON arguments, decoded for every command.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/command_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto args = tovira::Json::parse(text, nullptr, false);
  if (args.is_discarded()) args = tovira::Json(std::string(text));
  for (const auto& shape : tovira::app::kCommandShapes) {
    auto decoded = tovira::app::decode_args(shape.name, {shape.args.data(), shape.arg_count}, args);
    if (decoded) (void)decoded->dump();
  }
  return 0;
}
