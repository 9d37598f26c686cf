/*
 * Serves the embedded web files from a table of brotli-compressed assets. A request path is
 * resolved to an entry, unpacked anew for each request and given its content type. Pages also get
 * a content policy composed from the table's directives, the caller's nonces and the page's own
 * script hashes.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "assets/content_type.hpp"

namespace tovira::assets {
namespace {

std::string_view strip_query(std::string_view path) {
  auto end = path.find_first_of("?#");
  return end == std::string_view::npos ? path : path.substr(0, end);
}

std::vector<std::string> split_hashes(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    auto sp = text.find(' ');
    auto word = text.substr(0, sp);
    // Repeated spaces give empty words, which are dropped.
    if (!word.empty()) out.emplace_back(word);
    if (sp == std::string_view::npos) break;
    text.remove_prefix(sp + 1);
  }
  return out;
}

}  // namespace

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets, std::vector<PolicyDirective> policy)
    : assets_(assets), policy_(std::move(policy)) {}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  // A binary search, so the table must be sorted by path in ascending order.
  auto it = std::ranges::lower_bound(assets_, path, {}, &EmbeddedAsset::path);
  return it != assets_.end() && it->path == path ? &*it : nullptr;
}

const EmbeddedAsset* AssetTable::resolve(std::string_view request_path) const {
  std::string path(strip_query(request_path));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  // For "/notes?x=1" this tries "/notes", "/notes.html" and "/notes/index.html" in turn. If none
  // exists the main page is served, so an unknown path gets that page rather than a 404.
  for (const auto& candidate : {path, path + ".html", path + "/index.html"})
    if (auto* a = find(candidate)) return a;
  return find("/index.html");
}

Result<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // Passed in as the room available and returned as the bytes written, so output shorter than the
  // recorded size is also an error.
  size_t size = out.size();
  auto rc = BrotliDecoderDecompress(asset.compressed.size(),
                                    reinterpret_cast<const uint8_t*>(asset.compressed.data()),
                                    &size, reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size)
    return fail("could not decompress " + std::string(asset.path));
  return out;
}

AssetResponse AssetTable::serve(std::string_view request_path,
                                std::span<const std::string> nonces) const {
  const EmbeddedAsset* asset = resolve(request_path);
  // Reached only when the table has no "/index.html" to fall back on.
  if (!asset) return {404, "text/plain", {}, "Not Found"};
  auto body = decompress(*asset);
  if (!body) return {500, "text/plain", {}, body.error()};

  AssetResponse response{200, std::string(content_type_for(asset->path)), {}, std::move(*body)};
  if (asset->path.ends_with(".html")) {
    auto hashes = split_hashes(asset->script_hashes);
    response.headers.emplace_back("Content-Security-Policy",
                                  compose_policy(policy_, nonces, hashes));
  }
  return response;
}

}  // namespace tovira::assets
