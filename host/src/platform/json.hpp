#pragma once

#include <nlohmann/json.hpp>

namespace tovira {
// Ordered members: results and payloads keep the member order they are built with.
using Json = nlohmann::ordered_json;
}  // namespace tovira
