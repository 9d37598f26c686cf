#pragma once

#include <span>
#include <string_view>

#include "app/config.hpp"
#include "support/result.hpp"

namespace tovira::app {

// "*" matches any run of characters (none included); every other character matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// Allows a service operation when a grant names it and one of its patterns matches the label;
// otherwise "Command {operation} not allowed by ACL".
Status check_permission(std::span<const Grant> grants, std::string_view operation,
                        std::string_view window_label);

}  // namespace tovira::app
