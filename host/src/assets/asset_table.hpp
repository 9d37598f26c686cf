#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_response.hpp"
#include "assets/content_policy.hpp"
#include "assets/embedded_table.hpp"
#include "support/result.hpp"

namespace tovira::assets {

// The web client's files as the local origin serves them: look-up with the page fallbacks,
// Brotli decompression, content types and the content policy on pages.
class AssetTable {
 public:
  AssetTable(std::span<const EmbeddedAsset> assets, std::vector<PolicyDirective> policy);

  // Exact path, then "{path}.html", then "{path}/index.html", then "/index.html".
  // The query string and fragment are not part of the look-up.
  const EmbeddedAsset* resolve(std::string_view request_path) const;

  // `nonces` are those of scripts the host injects into pages, if any.
  AssetResponse serve(std::string_view request_path,
                      std::span<const std::string> nonces = {}) const;

  std::span<const EmbeddedAsset> assets() const { return assets_; }

 private:
  const EmbeddedAsset* find(std::string_view path) const;

  std::span<const EmbeddedAsset> assets_;
  std::vector<PolicyDirective> policy_;
};

Result<std::string> decompress(const EmbeddedAsset& asset);

}  // namespace tovira::assets
