// Writes the command line it was started with to the file named by TOVIRA_RECORD_ARGS_TO:
// the raw text, then each argument as the C run time split it, all separated by NUL.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t path[1024];
  DWORD n = GetEnvironmentVariableW(L"TOVIRA_RECORD_ARGS_TO", path, 1024);
  if (n == 0 || n >= 1024) return 2;
  std::wstring out = GetCommandLineW();
  for (int i = 0; i < argc; ++i) out += std::wstring(1, L'\0') + argv[i];
  std::wstring temp = std::wstring(path) + L".part";
  FILE* f = _wfopen(temp.c_str(), L"wb");
  if (!f) return 3;
  fwrite(out.data(), sizeof(wchar_t), out.size(), f);
  fclose(f);
  // Appears whole or not at all for the test that waits for it.
  return MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
