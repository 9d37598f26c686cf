#pragma once

#include <string_view>

namespace tovira::assets {

// The content type a file is served with, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace tovira::assets
