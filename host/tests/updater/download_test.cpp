/*
 * Tests drive an Updater through check, download and install against a local TLS server, and judge
 * it by the events it reports, the files left under a temp root and the calls a fake host records.
 * A test registers its responses, builds an updater with the fixture's helpers and has to run a
 * successful check first, because that gives the download its URL and signature. The server and
 * the signing key are shared by the suite; the temp root, fake host and event list are fresh for
 * each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/updater/updater.hpp"
#include "updater/fake_install_host.hpp"
#include "updater/test_support.hpp"

namespace tovira::updater {
namespace {
namespace fs = std::filesystem;
using testing::FakeInstallHost;
using testing::files_under;
using testing::MinisignKey;
using testing::TempDir;
using testing::TlsServer;

// The header makes the installer take this for a Debian package. The whole is 72 + 40000 = 40072
// bytes, between the 1000 and 1048576 byte limits used below.
const std::string kDebPackage =
    "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n" +
    std::string(40000, 'd');

// Lets a test compare outcomes as text: an unexpected success reads "success" in the failure
// message, and error() is called only on a failed status.
std::string error_of(const Status& status) {
  return status ? "success" : status.error();
}

class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Responses stay registered on this one server from test to test, so tests that need different
    // answers must use different paths.
    server_ = new TlsServer;
    key_ = new MinisignKey;
  }
  static void TearDownTestSuite() {
    delete server_;
    delete key_;
  }

  // Serves a manifest for `name` whose Linux entry points at `url` with `signature`.
  std::unique_ptr<Updater> updater_for(const std::string& name, const std::string& url,
                                       const std::string& signature,
                                       std::size_t max_download = 512 * 1024 * 1024,
                                       std::stop_token stop = {}) {
    Json manifest{{"version", "0.16.0"},
                  {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    server_->respond("/" + name + "/linux/updater.json", 200, manifest.dump());
    auto c = build_updater_config();
    // The manifest is served under /linux/, so the check reaches it only if the updater fills in
    // {{target}}.
    c.endpoint_template = server_->url("/" + name + "/{{target}}/updater.json");
    // Older than the 0.16.0 in the manifest, so a check finds an update.
    c.current_version = "0.15.0";
    c.public_key = key_->public_file_text();
    c.platform = {"linux", "x86_64", "deb"};
    // Keeps downloads and staged packages where files_under(temp_.path()) sees them.
    c.temp_root = temp_.path();
    c.ca_file = server_->ca_file();
    c.max_download_bytes = max_download;
    c.stop = std::move(stop);
    return std::make_unique<Updater>(c, host_);
  }
  // The updater after a successful check.
  std::unique_ptr<Updater> checked(const std::string& name, const std::string& url,
                                   const std::string& signature,
                                   std::size_t max_download = 512 * 1024 * 1024,
                                   std::stop_token stop = {}) {
    auto updater = updater_for(name, url, signature, max_download, std::move(stop));
    auto found = updater->check();
    // An error and a null result (no update) both fail here. This is EXPECT because a fatal
    // assertion cannot be used in a function that returns a value; the updater is returned either
    // way.
    EXPECT_TRUE(found && !found->is_null()) << (found ? found->dump() : found.error());
    return updater;
  }
  // The sink appends to this fixture's events_, so it must not outlive the test, and a loop that
  // records several downloads has to clear the list itself.
  EventSink recorder() {
    return [this](const Json& e) { events_.push_back(e); };
  }

  // Pointers, so that the server and the key are made in SetUpTestSuite and not during static
  // initialisation.
  static inline TlsServer* server_ = nullptr;
  static inline MinisignKey* key_ = nullptr;
  TempDir temp_;
  FakeInstallHost host_;
  std::vector<Json> events_;
};

TEST_F(DownloadTest, ReportsProgressInOrderThenInstallsTheVerifiedPackage) {
  for (bool chunked : {false, true}) {
    events_.clear();
    host_.calls.clear();
    auto name = chunked ? "/chunked.deb" : "/sized.deb";
    server_->respond(name, 200, kDebPackage, "Content-Type: application/octet-stream\r\n", chunked);
    auto updater =
        checked(chunked ? "chunked" : "sized", server_->url(name), key_->sign(kDebPackage));
    auto done = updater->download_and_install(recorder());
    ASSERT_TRUE(done) << done.error();

    ASSERT_GE(events_.size(), 3u);
    // A chunked response does not state its length up front, so contentLength is null instead of
    // 40072.
    Json length = chunked ? Json(nullptr) : Json(kDebPackage.size());
    EXPECT_EQ(events_.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", length}}}}));
    EXPECT_EQ(events_.back(), (Json{{"event", "Finished"}}));
    std::size_t received = 0;
    // Walks the events between Started and Finished. How the body is split is left open; only the
    // sum of the chunks has to come to 40072.
    for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
      EXPECT_EQ(events_[i]["event"], "Progress");
      EXPECT_EQ(events_[i]["data"].size(), 1u);
      received += events_[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, kDebPackage.size());

    // The package is opened before the clean-up and the exit, so a refused hand-off can leave the
    // program running.
    EXPECT_EQ(host_.calls,
              (std::vector<std::string>{"open tovira-desktop.deb", "cleanup", "exit 0"}));
    auto handed = host_.handed_files.back();
    // The file handed over lies two levels down: temp root, a "-updater-" folder, then the
    // package.
    EXPECT_EQ(handed.parent_path().parent_path(), temp_.path());
    EXPECT_NE(handed.parent_path().filename().string().find("-updater-"), std::string::npos);
    EXPECT_EQ(testing::read_text(handed), kDebPackage);
  }
}

TEST_F(DownloadTest, SeparateDownloadAndInstallUseTheVerifiedFile) {
  server_->respond("/split.deb", 200, kDebPackage);
  auto updater = checked("split", server_->url("/split.deb"), key_->sign(kDebPackage));
  // A successful check alone is not enough to install.
  EXPECT_EQ(updater->install().error(),
            "There is no verified update to install: download it first");
  ASSERT_TRUE(updater->download(recorder()));
  EXPECT_TRUE(host_.calls.empty());
  // Kept on disk, readable by the user alone, until it is installed.
  auto kept = files_under(temp_.path());
  // The folder and the file in it, the folder listed first.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(fs::status(temp_.path() / kept[0]).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(temp_.path() / kept[1]).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(testing::read_text(temp_.path() / kept[1]), kDebPackage);
  ASSERT_TRUE(updater->install());
  EXPECT_EQ(host_.calls.back(), "exit 0");
  // Only the staged package is left; the download went before the hand-off.
  auto left = files_under(temp_.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[1].ends_with("tovira-desktop.deb")) << left[1];
}

// Both ways of installing must notice that the check they started from has been replaced by a
// later one.
TEST_F(DownloadTest, ADownloadOvertakenByANewerCheckIsNeverInstalled) {
  const std::string kSuperseded =
      "A newer check for updates replaced this download: download the update again";
  server_->respond("/first.deb", 200, kDebPackage);
  for (bool separate : {true, false}) {
    auto name = separate ? std::string("overtaken") : std::string("overtaken-at-once");
    auto updater = checked(name, server_->url("/first.deb"), key_->sign(kDebPackage));
    bool checked_again = false;
    // The server answers one connection at a time: check again once the body is in.
    auto check_while_downloading = [&](const Json& event) {
      // On Finished the body has arrived but the download call has not returned, which is the
      // moment to slip in another check. The exchange sets the flag on first use, so the check
      // runs once.
      if (event["event"] != "Finished" || std::exchange(checked_again, true)) return;
      Json newer{
          {"version", "0.17.0"},
          {"platforms",
           {{"linux-x86_64", {{"url", server_->url("/second.deb")}, {"signature", "c2ln"}}}}}};
      server_->respond("/" + name + "/linux/updater.json", 200, newer.dump());
      EXPECT_TRUE(updater->check());
    };
    if (separate) {
      EXPECT_EQ(error_of(updater->download(check_while_downloading)), kSuperseded);
      // The overtaken file must not stay behind as something install() would accept.
      EXPECT_EQ(error_of(updater->install()),
                "There is no verified update to install: download it first");
    } else {
      EXPECT_EQ(error_of(updater->download_and_install(check_while_downloading)), kSuperseded);
    }
    EXPECT_TRUE(checked_again);
    EXPECT_TRUE(host_.calls.empty()) << name;
    EXPECT_TRUE(files_under(temp_.path()).empty()) << name;
  }
}

TEST_F(DownloadTest, AFailedHandOffRemovesTheDownloadAndTheStagedPackage) {
  server_->respond("/refused.deb", 200, kDebPackage);
  auto updater = checked("refused", server_->url("/refused.deb"), key_->sign(kDebPackage));
  ASSERT_TRUE(updater->download(recorder()));
  // Set after the download, since the host is first called during the install.
  host_.fail_with = "no handler for .deb files";
  EXPECT_EQ(updater->install().error(), "no handler for .deb files");
  EXPECT_TRUE(files_under(temp_.path()).empty());
  // A failed hand-off uses up the download, so trying again needs a new one.
  EXPECT_EQ(updater->install().error(),
            "There is no verified update to install: download it first");
}

// The program ending during a download stops it at once, and nothing is kept or run.
TEST_F(DownloadTest, AStopEndsADownloadUnderWay) {
  server_->respond_endlessly("/stopped.deb", 64 * 1024 * 1024);
  std::stop_source stop;
  // The limit is 512 MiB so that the stop, and not the size check, ends the download.
  auto updater = checked("stopped", server_->url("/stopped.deb"), key_->sign(kDebPackage),
                         512 * 1024 * 1024, stop.get_token());
  auto done = updater->download_and_install([&](const Json& e) {
    events_.push_back(e);
    // Asked from inside the sink, so the transfer is certain to be under way. Asking again on a
    // later Progress has no further effect.
    if (e["event"] == "Progress") stop.request_stop();
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), support::kCancelled);
  EXPECT_NE(events_.back()["event"], "Finished");
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(files_under(temp_.path()).empty());
}

TEST_F(DownloadTest, FailsWithoutWritingOrRunningAnything) {
  server_->respond("/good.deb", 200, kDebPackage);
  server_->respond("/missing.deb", 404, "gone");
  server_->respond("/big.deb", 200, kDebPackage);
  server_->respond_endlessly("/endless.deb", 64 * 1024 * 1024);
  auto good = key_->sign(kDebPackage);
  // A second key, for a well-formed signature over the right bytes that the configured public key
  // must still reject.
  MinisignKey stranger;
  struct Case {
    std::string name, url, signature;
    // "too-big" is refused with no event at all, before Started, while "endless" fails after some
    // Progress: the limit also holds for bytes as they arrive.
    std::size_t max_download;
    std::string error;
    // The last event expected; empty means the download failed before Started. The signature cases
    // end in Finished, so that event says the bytes have arrived, not that they are verified.
    std::string last_event;
  };
  const std::vector<Case> cases{
      {"http", "http://localhost:1/good.deb", good, 1 << 20,
       "the update download URL http://localhost:1/good.deb does not use the `https` protocol", ""},
      {"status", server_->url("/missing.deb"), good, 1 << 20,
       "Download request failed with status: 404 Not Found", ""},
      {"other-bytes", server_->url("/good.deb"), key_->sign(kDebPackage + "x"), 1 << 20,
       "The signature does not match the downloaded update", "Finished"},
      {"stranger", server_->url("/good.deb"), stranger.sign(kDebPackage), 1 << 20,
       "The signature was made with key ", "Finished"},
      {"not-base64", server_->url("/good.deb"), "not base64!", 1 << 20,
       "The signature could not be decoded as base64: ", "Finished"},
      {"too-big", server_->url("/big.deb"), good, 1000,
       "The update is larger than the 1000 bytes allowed", ""},
      {"endless", server_->url("/endless.deb"), good, 1 << 20,
       "The update is larger than the 1048576 bytes allowed", "Progress"},
  };
  for (const auto& c : cases) {
    events_.clear();
    auto updater = checked(c.name, c.url, c.signature, c.max_download);
    auto result = updater->download_and_install(recorder());
    ASSERT_FALSE(result) << c.name;
    // Only the start is compared, because some messages go on with details such as a key or a
    // decoding error.
    EXPECT_TRUE(result.error().starts_with(c.error)) << c.name << ": " << result.error();
    EXPECT_EQ(events_.empty() ? "" : events_.back()["event"].get<std::string>(), c.last_event)
        << c.name;
    EXPECT_TRUE(files_under(temp_.path()).empty()) << c.name;
    EXPECT_TRUE(host_.calls.empty()) << c.name;
  }
}

TEST_F(DownloadTest, ABuildThatWasNotPackagedDownloadsNothing) {
  server_->respond("/unpackaged.deb", 200, kDebPackage);
  for (std::string bundle : {"unknown", ""}) {
    events_.clear();
    // Built by hand because updater_for always sets the bundle type to "deb".
    auto c = build_updater_config();
    c.endpoint_template = server_->url("/unpackaged/{{target}}/updater.json");
    server_->respond("/unpackaged/linux/updater.json", 200,
                     Json{{"version", "0.16.0"},
                          {"platforms",
                           {{"linux-x86_64",
                             {{"url", server_->url("/unpackaged.deb")},
                              {"signature", key_->sign(kDebPackage)}}}}}}
                         .dump());
    c.current_version = "0.15.0";
    c.public_key = key_->public_file_text();
    c.platform = {"linux", "x86_64", bundle};
    c.temp_root = temp_.path();
    c.ca_file = server_->ca_file();
    Updater updater(c, host_);
    auto found = updater.check();
    ASSERT_TRUE(found && !found->is_null()) << bundle;  // offered all the same
    // Both entry points take a sink and return the same type, so one loop covers them. The refusal
    // has to come before the first event.
    for (auto step : {&Updater::download, &Updater::download_and_install}) {
      auto result = (updater.*step)(recorder());
      ASSERT_FALSE(result) << bundle;
      EXPECT_EQ(result.error(),
                "This build of Tovira cannot install updates: it was not packaged.");
    }
    EXPECT_TRUE(events_.empty()) << bundle << ": " << Json(events_).dump();
    EXPECT_TRUE(files_under(temp_.path()).empty()) << bundle;
    EXPECT_TRUE(host_.calls.empty()) << bundle;
  }
}

TEST_F(DownloadTest, NeedsACheckThatFoundAnUpdate) {
  // Uses updater_for and not checked, so no check has run when the download is asked for.
  auto updater = updater_for("none", server_->url("/good.deb"), "");
  EXPECT_EQ(updater->download(recorder()).error(),
            "There is no update to download: check for an update first");
  server_->respond("/current/linux/updater.json", 200, R"({"version":"0.15.0"})");
  auto c = build_updater_config();
  c.endpoint_template = server_->url("/current/{{target}}/updater.json");
  c.ca_file = server_->ca_file();
  Updater current(c, host_);
  // The check itself must succeed although the manifest lists no platforms; the download after it
  // still has to fail.
  ASSERT_TRUE(current.check());
  EXPECT_FALSE(current.download_and_install(recorder()));
  EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace tovira::updater
