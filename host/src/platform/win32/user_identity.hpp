#pragma once

#include <windows.h>

#include <string>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// The account of this process's token as a SID string ("S-1-5-21-…").
Result<std::wstring> current_user_sid();

// Whether the process with this id runs as the same account as this one.
bool process_runs_as_current_user(DWORD process_id);

}  // namespace tovira::platform::win32
