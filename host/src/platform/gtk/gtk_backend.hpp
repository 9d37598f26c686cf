#pragma once

#include "platform/backend.hpp"

namespace tovira::platform::gtk {

// Every Linux implementation, wired together. Nothing touches the display until the
// framework is initialised.
Backend make_gtk_backend(const BackendOptions& options);

}  // namespace tovira::platform::gtk
