#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "assets/asset_table.hpp"

namespace tovira::app {

// The asset table as the asset scheme's worker threads reach it. The table is made once the
// configuration is read, after the backend; a request may still be answered on a worker while
// the program ends, so both are held by shared ownership.
class AssetSource {
 public:
  void set(std::shared_ptr<const assets::AssetTable> table) { table_.store(std::move(table)); }

  assets::AssetResponse serve(std::string_view path) const {
    auto table = table_.load();
    return table ? table->serve(path) : assets::AssetResponse{503, "text/plain", {}, "starting"};
  }

 private:
  std::atomic<std::shared_ptr<const assets::AssetTable>> table_;
};

}  // namespace tovira::app
