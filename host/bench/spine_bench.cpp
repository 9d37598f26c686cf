// Prints: the embedded asset table's stored and content sizes, Brotli decompression throughput
// over the whole table, the time to serve each file of the main page's first load, and the time
// to dispatch a main-thread command.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "app/application.hpp"
#include "assets/asset_table.hpp"
#include "assets/embedded_table.hpp"
#include "platform/fake/fake_backend.hpp"

using namespace tovira;
using Clock = std::chrono::steady_clock;

// Decompresses the whole table 20 times in a row. The rate counts bytes of content, not stored
// bytes: 5,000,000 bytes of content done 20 times in 0.5 s prints 200.0 MB/s.
static void table_figures() {
  size_t stored = 0, content = 0;
  for (const auto& a : assets::embedded_assets()) {
    stored += a.compressed.size();
    content += a.size;
  }
  std::printf("asset table: %zu entries, %zu bytes stored, %zu bytes of content\n",
              assets::embedded_assets().size(), stored, content);
  const int rounds = 20;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i)
    for (const auto& a : assets::embedded_assets()) (void)assets::decompress(a);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("asset decompression: %.1f MB/s\n", rounds * content / seconds / 1e6);
}

// Times each call of f on its own, so one slow call does not shift the result as it would a mean.
// For an even count it takes the upper of the two middle samples: index 100 of 200. rounds must be
// at least 1, or there is no sample to read.
template <class F>
static double median_us(int rounds, F&& f) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    f();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::ranges::sort(samples);
  return samples[samples.size() / 2];
}

// What the main page asks for before its first paint: the page and the files it names.
static void first_page_figures() {
  assets::AssetTable table(assets::embedded_assets(), {});
  auto page = table.serve("/index.html").body;
  std::vector<std::string> paths{"/index.html"};
  // The raw string needs its own delimiter because the pattern itself contains a parenthesis
  // followed by a quote, which would end a plain one. Group 1 leaves the quotes out, so
  // src="/assets/a.js" gives /assets/a.js. A file named twice in the page is timed and counted
  // twice.
  std::regex named(R"re("(/assets/[^"]+\.(?:js|css))")re");
  for (std::sregex_iterator it(page.begin(), page.end(), named), end; it != end; ++it)
    paths.push_back((*it)[1]);
  double total = 0;
  for (const auto& path : paths) {
    auto* asset = table.resolve(path);
    double serve = median_us(200, [&] { (void)table.serve(path); });
    double decode = median_us(200, [&] { (void)assets::decompress(*asset); });
    // Adds up medians, so the total is a typical time for the files one after another, not one
    // measured pass.
    total += serve;
    std::printf("  serve %-44s %7zu bytes  %8.1f us (of it decompression %8.1f us)\n", path.c_str(),
                asset->size, serve, decode);
  }
  std::printf("main page's first-load files: %zu, served in %.1f us in all\n", paths.size(), total);
}

static void dispatch_figures() {
  auto world = std::make_shared<platform::fake::FakeWorld>();
  app::LaunchInfo launch{{"bench"}, "/", assets::embedded_assets(), false, ""};
  auto built = app::build_application(
      [&](const platform::BackendOptions&) { return platform::fake::make_fake_backend(world); },
      std::move(launch));
  // std::get throws if build_application gave an exit code, so no figure is printed for a program
  // that did not start.
  auto& app = *std::get<std::unique_ptr<app::AppContext>>(built);
  auto& fw = static_cast<platform::fake::FakeFramework&>(*app.backend.framework);
  fw.run([&] { app::on_ready(app); });
  std::vector<double> samples;
  for (int i = 0; i < 20000; ++i) {
    auto start = Clock::now();
    fw.invoke("main", "take_pending_desktop_document", Json::object(), [](Result<Json>) {});
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // With 20000 samples the median is index 10000 and p99 is index 19800, which leaves 199 samples
  // above it.
  std::ranges::sort(samples);
  std::printf("main-thread command dispatch: median %.2f us, p99 %.2f us\n",
              samples[samples.size() / 2], samples[samples.size() * 99 / 100]);
}

int main() {
  table_figures();
  first_page_figures();
  dispatch_figures();
}
