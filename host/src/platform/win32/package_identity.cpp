#include "platform/win32/package_identity.hpp"

#include <windows.h>

namespace tovira::platform::win32 {

bool has_package_identity() {
  // mingw-w64's headers do not declare it; looked up so that a system without it reads as
  // unpackaged.
  using GetFullName = LONG(WINAPI*)(UINT32*, PWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto get = kernel ? reinterpret_cast<GetFullName>(reinterpret_cast<void*>(
                          GetProcAddress(kernel, "GetCurrentPackageFullName")))
                    : nullptr;
  if (!get) return false;
  UINT32 length = 0;
  // Without an identity the call answers APPMODEL_ERROR_NO_PACKAGE; with one it asks for room.
  return get(&length, nullptr) == ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace tovira::platform::win32
