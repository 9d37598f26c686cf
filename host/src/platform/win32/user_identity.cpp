/*
 * Finds out which account a process runs as from the user SID in its access token. Both public
 * functions get their data from token_user(); one turns the SID into text, the other compares two
 * SIDs.
 */
#include "platform/win32/user_identity.hpp"

#include <sddl.h>

#include <vector>

#include "platform/win32/unique_handle.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {
namespace {

// The TOKEN_USER of a process's token, in a buffer that owns the SID it points to.
Result<std::vector<BYTE>> token_user(HANDLE process) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw))
    return fail("Could not open the process token: " + last_error_text());
  UniqueHandle token(raw);
  DWORD size = 0;
  // This call is meant to fail: with no buffer it only stores the needed size, and a size still 0
  // afterwards is the real error.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
    return fail("Could not read the process token: " + last_error_text());
  return buffer;
}

// The SID lies inside the same buffer, so the pointer is good only while `user` lives and is not
// resized.
PSID sid_of(std::vector<BYTE>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

Result<std::wstring> current_user_sid() {
  auto user = token_user(GetCurrentProcess());
  if (!user) return fail(user.error());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid_of(*user), &text))
    return fail("Could not name the user account: " + last_error_text());
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

bool process_runs_as_current_user(DWORD process_id) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return false;
  auto theirs = token_user(process.get());
  auto ours = token_user(GetCurrentProcess());
  // If either token cannot be read the answer is false, the same as for a different account.
  return theirs && ours && EqualSid(sid_of(*theirs), sid_of(*ours));
}

}  // namespace tovira::platform::win32
