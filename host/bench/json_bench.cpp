// Strict JSON parse: throughput on a 1 MiB provider-like document, and the worst cases of
// hostile input (very deep, very wide), beside nlohmann's own parser into a std::map object.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "support/strict_json.hpp"

namespace {
using Clock = std::chrono::steady_clock;
using tovira::support::parse_strict_json;

// A discovery-like document padded with realistic members to about `bytes`.
std::string provider_document(std::size_t bytes) {
  std::string text =
      R"({"issuer":"https://id.example.com","authorization_endpoint":"https://id.example.com/auth",)"
      R"("token_endpoint":"https://id.example.com/token","code_challenge_methods_supported":["S256"],)"
      R"("claims_supported":[)";
  // Needs `bytes` of at least 200, or the unsigned subtraction wraps. An element takes under 100
  // bytes here, so the margin of 200 leaves room for the last one and the closing brackets.
  for (int i = 0; text.size() < bytes - 200; ++i)
    text += (i ? "," : "") + std::string(R"({"name":"claim_)") + std::to_string(i) +
            R"(","essential":false,"values":[1,2.5,"x\u00e9"],"note":"a provider extension"})";
  return text + "]}";
}

// The member names m0, m1 and so on are all distinct, so width is tested without duplicates.
std::string wide_object(std::size_t members, std::size_t bytes) {
  std::string text = "{";
  for (std::size_t i = 0; i < members; ++i)
    text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
  // The pad member adds 10 bytes around its text, so the result is `bytes` - 6: 1,048,570 for 1
  // MiB. If the members already fill the space, the pad is empty and the text may exceed `bytes`.
  std::size_t pad = bytes > text.size() + 16 ? bytes - text.size() - 16 : 0;
  return text + ",\"pad\":\"" + std::string(pad, 'p') + "\"}";
}

// Best of `rounds`, in milliseconds.
double best_ms(int rounds, const std::function<bool()>& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    // A wrong result is only reported and its time still counts, so the figures mean something
    // only when this stays silent.
    if (!run()) std::fprintf(stderr, "unexpected parse result\n");
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const auto provider = provider_document(1 << 20);
  const double mb = provider.size() / 1e6;
  double strict = best_ms(10, [&] { return parse_strict_json(provider).has_value(); });
  // The false turns exceptions off, so a failed parse comes back as a discarded value. Both
  // lambdas also drop their result inside the timed call, so freeing it is included.
  double plain =
      best_ms(10, [&] { return !nlohmann::json::parse(provider, nullptr, false).is_discarded(); });
  std::printf(
      "json: 1 MiB provider-like document: strict %.0f MB/s, nlohmann std::map DOM %.0f MB/s\n",
      mb / (strict / 1000), mb / (plain / 1000));

  // The brackets balance, so depth is the only reason to refuse this text; success here means no
  // value.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::printf("json: 100,000 deep (refused at 128): %.3f ms\n",
              best_ms(5, [&] { return !parse_strict_json(deep).has_value(); }));
  const auto wide = wide_object(95000, 1 << 20);
  std::printf("json: 1 MiB object with 95,000 members: %.1f ms\n",
              best_ms(5, [&] { return parse_strict_json(wide).has_value(); }));
  auto repeated = wide_object(90000, 980000);
  // Inserted before the closing brace, so the object ends with two members of the same name. The
  // parse is expected to accept them, and the reader to fail only when asked for that name.
  repeated.insert(repeated.size() - 1, R"(,"issuer":"a","issuer":"b")");
  std::printf("json: 0.98 MB provider document with 90,000 members: %.1f ms (reader %.1f ms)\n",
              best_ms(5, [&] { return parse_strict_json(repeated).has_value(); }), best_ms(5, [&] {
                // The arrow uses the parsed object without a check, so the parse must succeed. Its
                // time is part of the reader's figure.
                return !tovira::support::JsonObjectReader::parse(repeated)
                            ->required_string("issuer")
                            .has_value();
              }));
  return 0;
}
