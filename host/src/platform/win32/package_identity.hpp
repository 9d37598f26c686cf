#pragma once

namespace tovira::platform::win32 {

// Whether this process runs with a package identity (installed from an app package).
bool has_package_identity();

}  // namespace tovira::platform::win32
