#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/fake/fake_backend.hpp"
#include "platform/gtk/json_settings_store.hpp"
#include "support/settings_text.hpp"
#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

constexpr const char* kFile = "desktop-settings.json";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A settings store and the process restarts around it: the real files in a folder, or the
// fake's world (whose saved copy is its disk).
class StoreUnderTest {
 public:
  virtual ~StoreUnderTest() = default;
  virtual SettingsStore& store() = 0;
  // Drops the in-memory copy, as a new process would start without it.
  virtual void restart() = 0;
};

class RealStore : public StoreUnderTest {
 public:
  RealStore() : store_(std::make_unique<JsonSettingsStore>(dir_.path() + "/app")) {}
  SettingsStore& store() override { return *store_; }
  void restart() override { store_ = std::make_unique<JsonSettingsStore>(dir_.path() + "/app"); }

 private:
  TempDir dir_;
  std::unique_ptr<JsonSettingsStore> store_;
};

class FakeStore : public StoreUnderTest {
 public:
  FakeStore() : world_(std::make_shared<fake::FakeWorld>()) { restart(); }
  SettingsStore& store() override { return *backend_.settings; }
  void restart() override {
    world_->settings_memory.clear();
    backend_ = fake::make_fake_backend(world_);
  }

 private:
  std::shared_ptr<fake::FakeWorld> world_;
  Backend backend_;
};

class SettingsStoreContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "fake")
      under_ = std::make_unique<FakeStore>();
    else
      under_ = std::make_unique<RealStore>();
  }
  SettingsStore& store() { return under_->store(); }
  std::unique_ptr<StoreUnderTest> under_;
};

TEST_P(SettingsStoreContract, MissingFileReadsAsEmpty) {
  EXPECT_TRUE(store().open(kFile));
  EXPECT_EQ(store().get(kFile, "locale"), std::nullopt);
}

TEST_P(SettingsStoreContract, UnsavedChangesAreLostAndSavedOnesKept) {
  ASSERT_TRUE(store().set(kFile, "locale", "en"));
  EXPECT_EQ(store().get(kFile, "locale"), Json("en")) << "one in-memory copy";
  under_->restart();
  EXPECT_EQ(store().get(kFile, "locale"), std::nullopt);
  ASSERT_TRUE(store().set(kFile, "locale", "es"));
  ASSERT_TRUE(store().save(kFile));
  under_->restart();
  EXPECT_EQ(store().get(kFile, "locale"), Json("es"));
}

TEST_P(SettingsStoreContract, EverySaveKeepsKeysItDoesNotKnow) {
  ASSERT_TRUE(store().set(kFile, "future", {{"nested", {1, "two", nullptr}}}));
  ASSERT_TRUE(store().set(kFile, "searchShortcut", nullptr));
  ASSERT_TRUE(store().save(kFile));
  under_->restart();
  ASSERT_TRUE(store().set(kFile, "locale", "en"));
  ASSERT_TRUE(store().save(kFile));
  under_->restart();
  EXPECT_EQ(store().get(kFile, "future"), Json({{"nested", {1, "two", nullptr}}}));
  EXPECT_EQ(store().get(kFile, "searchShortcut"), Json(nullptr)) << "null is a value";
  EXPECT_EQ(store().get(kFile, "locale"), Json("en"));
}

TEST_P(SettingsStoreContract, FilesAreSeparate) {
  ASSERT_TRUE(store().set(kFile, "locale", "en"));
  ASSERT_TRUE(store().save(kFile));
  EXPECT_EQ(store().get("other.json", "locale"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreContract, ::testing::Values("fake", "json_files"),
                         [](const auto& info) { return info.param; });

struct UnreadableCase {
  std::string name;
  std::string contents;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreadableSettings : public ::testing::TestWithParam<UnreadableCase> {};

// The file reads as empty, and the first save keeps its bytes beside it before replacing it.
TEST_P(UnreadableSettings, ReadAsEmptyAndKeptBesideOnTheFirstSave) {
  const auto& c = GetParam();
  TempDir dir;
  std::string path = dir.path() + "/app/" + kFile;
  write_text(path, c.contents);
  JsonSettingsStore store(dir.path() + "/app");
  ASSERT_TRUE(store.open(kFile));
  EXPECT_EQ(store.get(kFile, "locale"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(path + ".unreadable")) << "reading changes nothing";

  ASSERT_TRUE(store.set(kFile, "locale", "es"));
  ASSERT_TRUE(store.save(kFile));
  ASSERT_TRUE(std::filesystem::exists(path + ".unreadable"));
  EXPECT_EQ(read_text(path + ".unreadable"), c.contents);
  EXPECT_EQ(support::parse_settings_text(read_text(path)), Json({{"locale", "es"}}));

  ASSERT_TRUE(store.set(kFile, "locale", "en"));
  ASSERT_TRUE(store.save(kFile));
  EXPECT_EQ(read_text(path + ".unreadable"), c.contents) << "kept once, not overwritten";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableSettings,
    ::testing::Values(
        UnreadableCase{"not_json", R"({"locale": "es", "stickyNotes": [)"},
        UnreadableCase{"empty", ""}, UnreadableCase{"array", R"([{"locale": "es"}])"},
        UnreadableCase{"two_documents", R"({"locale": "es"} {})"},
        UnreadableCase{"too_deep", "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}"},
        UnreadableCase{"too_long",
                       "{\"a\":\"" + std::string(support::kMaxSettingsFileBytes, 'x') + "\"}"},
        UnreadableCase{"bad_utf8", "{\"locale\":\"\xff\xfe\"}"}),
    [](const auto& info) { return info.param.name; });

TEST(UnreadableSettingsKept, TheLatestUnreadableFileWins) {
  TempDir dir;
  std::string path = dir.path() + "/app/" + kFile;
  for (std::string garbage : {"first {", "second {"}) {
    write_text(path, garbage);
    JsonSettingsStore store(dir.path() + "/app");
    ASSERT_TRUE(store.set(kFile, "locale", "en"));
    ASSERT_TRUE(store.save(kFile));
    EXPECT_EQ(read_text(path + ".unreadable"), garbage);
  }
  JsonSettingsStore readable(dir.path() + "/app");
  ASSERT_TRUE(readable.set(kFile, "locale", "es"));
  ASSERT_TRUE(readable.save(kFile));
  EXPECT_EQ(read_text(path + ".unreadable"), "second {") << "a readable file is not kept";
}

// How long one save of about this size takes here, so the kills below fall inside saves on a
// fast release build and on a slow sanitizer build alike.
std::chrono::microseconds measured_save_time(const std::string& folder, auto&& filler_for) {
  JsonSettingsStore store(folder);
  constexpr int kSaves = 20;
  auto start = std::chrono::steady_clock::now();
  for (std::int64_t v = 1; v <= kSaves; ++v) {
    (void)store.set(kFile, "filler", filler_for(v));
    (void)store.save(kFile);
  }
  auto spent = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(spent / kSaves);
}

// Waits for `count` saves announced on `fd`; false after 30 s without one.
bool wait_for_saves(int fd, int count) {
  for (int i = 0; i < count; ++i) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    if (poll(&ready, 1, 30000) != 1 || read(fd, &byte, 1) != 1) return false;
  }
  return true;
}

// Saves killed at random moments: the file is always a whole old or new version, with the keys
// the program does not know. Each kill comes after 0 to 2 finished saves of that process, at a
// random point of the next one (or of its start-up and load).
TEST(SettingsSaveCrash, KilledSavesLeaveOneWholeVersion) {
  // In memory when the machine has it: a kill does not drop written pages, so the disk's flush
  // waits only slow the test down, and the kills then fall on the writes and the rename.
  TempDir dir("/dev/shm");
  const std::string folder = dir.path() + "/app";
  const std::string path = folder + "/" + kFile;
  const Json unknown = {{"kept", true}, {"list", {1, 2, 3}}};
  write_text(path, Json({{"unknownKey", unknown}, {"version", 0}, {"filler", ""}}).dump());
  auto filler_for = [](std::int64_t version) {
    return std::string(static_cast<std::size_t>(2000 + version * 7919 % 60000),
                       static_cast<char>('a' + version % 26));
  };
  const auto save_time = measured_save_time(dir.path() + "/timing", filler_for);

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> saves_before(0, 2);
  std::uniform_int_distribution<std::int64_t> pause_us(0, save_time.count() * 3 / 2);
  std::set<std::int64_t> versions_seen;
  constexpr int kKills = 220;
  for (int kill_no = 0; kill_no < kKills; ++kill_no) {
    int saved[2];
    ASSERT_EQ(pipe(saved), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A fresh process: load, then save new versions until killed, announcing each save.
      close(saved[0]);
      JsonSettingsStore store(folder);
      for (std::int64_t v = 1 + std::int64_t{kill_no} * 100000;; ++v) {
        (void)store.set(kFile, "version", v);
        (void)store.set(kFile, "filler", filler_for(v));
        if (!store.save(kFile)) _exit(3);
        (void)!write(saved[1], "s", 1);
      }
    }
    close(saved[1]);
    bool announced = wait_for_saves(saved[0], saves_before(random));
    usleep(static_cast<useconds_t>(pause_us(random)));
    kill(child, SIGKILL);
    close(saved[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "a save failed in the child";
    ASSERT_TRUE(announced) << "the child stopped saving before kill " << kill_no;

    auto contents = support::parse_settings_text(read_text(path));
    ASSERT_TRUE(contents) << "after kill " << kill_no << ": " << contents.error();
    ASSERT_EQ((*contents)["unknownKey"], unknown) << "after kill " << kill_no;
    auto version = (*contents)["version"].get<std::int64_t>();
    ASSERT_EQ((*contents)["filler"], version == 0 ? "" : filler_for(version))
        << "after kill " << kill_no;
    versions_seen.insert(version);
  }
  // Many kills must have landed after some saves, or the test proves nothing.
  EXPECT_GT(versions_seen.size(), static_cast<std::size_t>(kKills / 4));
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
