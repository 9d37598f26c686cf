// libFuzzer target: arbitrary bytes as a minisign public key and as a signature file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/updater/minisign.hpp"

namespace {
// A key generated for this target only (`minisign -G`); nothing it signs is trusted anywhere.
constexpr std::string_view kKey = "RWSzs/MnvqxtscT08aHb092aW13ztoT+HcsmmxNo9MvocIFNiAoyUV0Z";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovira::updater;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_public_key(text);
  static const PublicKey key = parse_public_key(kKey).value();
  static const std::uint8_t payload[] = {'t', 'o', 'v', 'i', 'r', 'a'};
  (void)verify_minisign(key, text, std::span<const std::uint8_t>(payload));
  return 0;
}
