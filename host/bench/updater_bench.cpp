// Download-and-verify throughput of a signed 50 MB update from a local https server.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "app/updater/minisign.hpp"
#include "app/updater/updater.hpp"
#include "updater/fake_install_host.hpp"
#include "updater/test_support.hpp"

namespace {
using namespace tovira::updater;
using tovira::Json;
using Clock = std::chrono::steady_clock;

// Decimal megabytes, so that dividing by 1e6 gives exactly 50 in the rates below.
constexpr std::size_t kArtifactBytes = 50 * 1000 * 1000;
constexpr int kRounds = 5;

// The fixed seed gives the same bytes in every run, and pseudo-random content leaves nothing for
// compression to shorten. Each byte is the low byte of one 64-bit draw.
std::string artifact() {
  std::string data(kArtifactBytes, '\0');
  std::mt19937_64 random(42);
  for (auto& c : data) c = static_cast<char>(random());
  return data;
}

// Anonymous resident memory in MB: what the process itself holds, not mapped files.
double anonymous_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The kernel gives this value in kB: "RssAnon: 51200 kB" becomes 50. stod skips the blanks
  // before the number and stops at the unit.
  while (std::getline(status, line))
    if (line.starts_with("RssAnon:")) return std::stod(line.substr(8)) / 1024;
  return 0;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  testing::TlsServer server;
  testing::MinisignKey key;
  testing::FakeInstallHost host;
  const auto data = artifact();
  const auto signature = key.sign(data);
  server.respond("/artifact.bin", 200, data);
  // The version must be higher than the running one, or check finds no update and the bench ends.
  Json manifest{
      {"version", "99.0.0"}, {"url", server.url("/artifact.bin")}, {"signature", signature}};
  server.respond("/bench/linux/updater.json", 200, manifest.dump());

  auto config = build_updater_config();
  config.endpoint_template = server.url("/bench/{{target}}/updater.json");
  config.public_key = key.public_file_text();
  config.ca_file = server.ca_file();
  Updater updater(config, host);
  // The check must come first: download takes no release of its own and works on the one found
  // here.
  if (auto found = updater.check(); !found || found->is_null()) {
    std::fprintf(stderr, "check failed: %s\n", found ? "no update" : found.error().c_str());
    return 1;
  }

  auto public_key = parse_public_key(config.public_key);
  auto bytes = testing::bytes_of(data);
  // Times the signature check alone on the same bytes, to show its share of the download figure.
  auto verify_start = Clock::now();
  for (int i = 0; i < kRounds; ++i)
    if (!verify_minisign(*public_key, signature, bytes)) return 1;
  double verify_s = seconds_since(verify_start) / kRounds;

  double best = 0, total = 0, held_mb = 0;
  std::size_t events = 0;
  for (int i = 0; i < kRounds; ++i) {
    double before_mb = anonymous_mb();
    auto start = Clock::now();
    auto done = updater.download([&](const Json&) { ++events; });
    double s = seconds_since(start);
    // Taken after download returns, so it shows what is still held and not the peak. The largest
    // growth of the rounds is kept, and a fall counts as 0.
    held_mb = std::max(held_mb, anonymous_mb() - before_mb);
    if (!done) {
      std::fprintf(stderr, "download failed: %s\n", done.error().c_str());
      return 1;
    }
    // The mean is all bytes over all seconds, not a mean of rates: five rounds in 2.5 s give 100
    // MB/s.
    total += s;
    best = std::max(best, kArtifactBytes / 1e6 / s);
  }
  std::printf(
      "updater: 50 MB download and verify over https: %.1f MB/s mean, %.1f MB/s best "
      "(%d rounds, %zu events per download)\n",
      kArtifactBytes / 1e6 * kRounds / total, best, kRounds, events / kRounds);
  std::printf("updater: anonymous memory held after a verified 50 MB download: %.1f MB\n", held_mb);
  std::printf("updater: minisign verify alone (BLAKE2b-512 + Ed25519): %.1f MB/s\n",
              kArtifactBytes / 1e6 / verify_s);
  return 0;
}
