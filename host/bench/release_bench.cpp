// The real packages over the local stack's https update endpoint: their sizes, and the time
// from an update check to a verified download, per installer kind.
//   release_bench RELEASES_DIR CA_FILE PUBKEY_FILE   (the local stack runs in mode "newer")
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/updater/updater.hpp"
#include "updater/fake_install_host.hpp"

namespace {
using namespace tovira::updater;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Must be at least 1, since the median and best are read from the list of times without an empty
// check.
constexpr int kRounds = 10;

// Drops the line ending, so the key is passed on without it. A file that cannot be opened gives an
// empty string.
std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Decimal megabytes. file_size throws when the package is missing, which ends the bench before any
// update check.
double mb(const fs::path& file) {
  return static_cast<double>(fs::file_size(file)) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RELEASES_DIR CA_FILE PUBKEY_FILE\n", argv[0]);
    return 2;
  }
  fs::path releases = argv[1];
  std::printf("release: package size .deb %.2f MB, AppImage %.2f MB\n",
              mb(releases / "0.16.0/tovira-desktop_0.16.0_amd64.deb"),
              mb(releases / "0.16.0/Tovira-0.16.0-x86_64.AppImage"));
  testing::FakeInstallHost host;
  // Each kind gets its own configuration and Updater, while the fake host is shared by both.
  for (const char* kind : {"deb", "appimage"}) {
    auto config = build_updater_config();
    config.endpoint_template = "https://localhost:5443/api/public/desktop/{{target}}/updater.json";
    // Lower than the 0.16.0 packages measured above, so that the check has an update to offer.
    config.current_version = "0.15.0";
    config.public_key = first_line(argv[3]);
    config.ca_file = argv[2];
    config.platform.bundle_type = kind;
    Updater updater(config, host);
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
      auto start = Clock::now();
      auto found = updater.check();
      // A failed check and a successful one that offers nothing both stop the bench, since there
      // would be no download to time. The error is tested first because only a successful result
      // can be asked for null.
      if (!found || found->is_null()) {
        std::fprintf(stderr, "check failed: %s\n",
                     found ? "no update offered" : found.error().c_str());
        return 1;
      }
      // download gets only a progress callback, not the release, so check has to run before it on
      // the same Updater.
      if (auto done = updater.download([](const tovira::Json&) {}); !done) {
        std::fprintf(stderr, "download failed: %s\n", done.error().c_str());
        return 1;
      }
      // Reached only after both steps succeeded, so a failed round never enters the figures.
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Sorting puts the best time first. With 10 rounds the median printed is ms[5], the sixth
    // smallest, rather than the mean of the middle two.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "release: %s check -> verified download over local https: median %.1f ms, best %.1f ms (%d "
        "rounds)\n",
        kind, ms[ms.size() / 2], ms.front(), kRounds);
  }
  return 0;
}
