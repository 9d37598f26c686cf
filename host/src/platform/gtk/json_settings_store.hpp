#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Named JSON object files in one folder, each loaded once and kept in memory.
class JsonSettingsStore : public SettingsStore {
 public:
  explicit JsonSettingsStore(std::string folder) : folder_(std::move(folder)) {}

  Status initialize() override { return {}; }
  Status open(std::string_view file) override;
  std::optional<Json> get(std::string_view file, std::string_view key) override;
  Status set(std::string_view file, std::string_view key, Json value) override;
  Status save(std::string_view file) override;

 private:
  Result<Json*> loaded(std::string_view file);  // caller holds mutex_
  std::string path_of(std::string_view file) const;

  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, Json, std::less<>> files_;
};

}  // namespace tovira::platform::gtk
