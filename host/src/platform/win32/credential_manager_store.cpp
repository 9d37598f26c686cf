/*
 * Keeps secrets in the Windows Credential Manager. The service and account are turned into one
 * target name, which together with the generic type identifies the credential for reading, writing
 * and deleting. The auth helpers define the record's texts and the blob's encoding; the code here
 * only moves them through the Win32 calls.
 */
#include "platform/win32/credential_manager_store.hpp"

#include <windows.h>

#include <wincred.h>

#include <memory>

#include "auth/windows_credential.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {
namespace {

Result<std::wstring> target_of(std::string_view service, std::string_view account) {
  return widen(auth::credential_target_name(service, account));
}

// CREDENTIALW wants mutable wchar_t pointers; on Windows wchar_t is 16 bits wide like char16_t.
// The result points into `s`, so the string must outlive its use.
wchar_t* w(const std::u16string& s) {
  return const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(s.c_str()));
}

struct CredFreer {
  void operator()(CREDENTIALW* c) const { CredFree(c); }
};

}  // namespace

std::optional<std::string> CredentialManagerStore::load(std::string_view service,
                                                        std::string_view account) {
  auto target = target_of(service, account);
  if (!target) return std::nullopt;
  CREDENTIALW* raw = nullptr;
  // A missing credential and a failed read look the same to the caller: empty.
  if (!CredReadW(target->c_str(), CRED_TYPE_GENERIC, 0, &raw)) return std::nullopt;
  std::unique_ptr<CREDENTIALW, CredFreer> credential(raw);
  // The blob size counts bytes, not UTF-16 units, and a null blob becomes an empty view. The view
  // borrows memory that `credential` frees on return, so decoding has to happen before that.
  std::string_view blob(reinterpret_cast<const char*>(credential->CredentialBlob),
                        credential->CredentialBlob ? credential->CredentialBlobSize : 0);
  return auth::decode_credential_blob(blob);
}

Status CredentialManagerStore::store(std::string_view service, std::string_view account,
                                     std::string_view secret) {
  auto record = auth::make_credential_record(service, account, secret);
  if (!record) return fail(record.error());
  CREDENTIALW credential{};
  credential.Flags = 0;
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = w(record->target_name);
  credential.Comment = w(record->comment);
  credential.CredentialBlobSize = static_cast<DWORD>(record->blob.size());
  credential.CredentialBlob = reinterpret_cast<BYTE*>(record->blob.data());
  // Survives logoff, and can follow a roaming user to other computers.
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.AttributeCount = 0;
  credential.Attributes = nullptr;
  credential.TargetAlias = record->target_alias.empty() ? nullptr : w(record->target_alias);
  credential.UserName = w(record->user_name);
  // Replaces a credential that already has this target name and type. `record` owns the texts and
  // blob pointed to, so it must live until this call returns.
  if (!CredWriteW(&credential, 0)) return fail(last_error_text());
  return {};
}

void CredentialManagerStore::remove(std::string_view service, std::string_view account) {
  if (auto target = target_of(service, account))
    (void)CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0);
}

}  // namespace tovira::platform::win32
