#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "assets/asset_response.hpp"

namespace tovira::platform::gtk {

using AssetServer = std::function<assets::AssetResponse(std::string_view path)>;

// Serves the asset table as "tovira://localhost": registers the scheme as secure and
// CORS-enabled and answers each request from a worker thread, so decompression never
// holds up the main loop. `serve` must be callable from any thread.
void register_asset_scheme(WebKitWebContext* context, AssetServer serve);

}  // namespace tovira::platform::gtk
