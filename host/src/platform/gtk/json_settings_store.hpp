#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Named JSON object files in one folder, each loaded once and kept in memory. A file that is
// there but cannot be read as an object reads as empty; before the first save replaces it,
// it is kept beside it as "<name>.unreadable" (the latest such file wins). Saves are durable
// when they return: a temporary file in the same folder, flushed, renamed over the file, and
// the folder flushed.
class JsonSettingsStore : public SettingsStore {
 public:
  explicit JsonSettingsStore(std::string folder) : folder_(std::move(folder)) {}

  Status initialize() override { return {}; }
  Status open(std::string_view file) override;
  std::optional<Json> get(std::string_view file, std::string_view key) override;
  Status set(std::string_view file, std::string_view key, Json value) override;
  Status save(std::string_view file) override;

 private:
  struct Loaded {
    Json contents;
    bool unreadable = false;  // the file on disk still holds what could not be read
  };
  Result<Loaded*> loaded(std::string_view file);  // caller holds mutex_
  std::string path_of(std::string_view file) const;

  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, Loaded, std::less<>> files_;
};

}  // namespace tovira::platform::gtk
