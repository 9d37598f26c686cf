// The vault over the real Credential Manager (wine's, when run under wine64).
#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "auth/vault.hpp"
#include "platform/win32/credential_manager_store.hpp"
#include "platform/win32/wide.hpp"
#include "win32_test_support.hpp"

namespace tovira {
namespace {

using platform::win32::CredentialManagerStore;
using platform::win32::widen;

constexpr std::string_view kService = "com.brivon.tovira.wintest";
const std::wstring kTarget = L"brivon-refresh-token.com.brivon.tovira.wintest";

// Runs the vault's coroutines to completion on a private context.
class VaultOverCredentialManager : public ::testing::Test {
 protected:
  void TearDown() override { CredDeleteW(kTarget.c_str(), CRED_TYPE_GENERIC, 0); }

  template <class T>
  T run(asio::awaitable<T> task) {
    auto future = asio::co_spawn(io_, std::move(task), asio::use_future);
    io_.restart();
    io_.run();
    return future.get();
  }

  std::optional<std::string> load() { return run(vault_.load_refresh_token()); }
  Status store(std::string token) { return run(vault_.store_refresh_token(std::move(token))); }
  void remove() { run(vault_.delete_refresh_token()); }

  // Writes a credential directly, bypassing the store.
  static void write_raw(DWORD type, const std::string& blob) {
    CREDENTIALW c{};
    c.Type = type;
    c.TargetName = const_cast<wchar_t*>(kTarget.c_str());
    c.UserName = const_cast<wchar_t*>(L"brivon-refresh-token");
    c.CredentialBlobSize = static_cast<DWORD>(blob.size());
    c.CredentialBlob = reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()));
    c.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&c, 0)) << GetLastError();
  }

  static bool generic_entry_exists() {
    CREDENTIALW* c = nullptr;
    if (!CredReadW(kTarget.c_str(), CRED_TYPE_GENERIC, 0, &c)) return false;
    CredFree(c);
    return true;
  }

  asio::io_context io_;
  asio::thread_pool pool_{1};
  CredentialManagerStore store_;
  auth::Vault vault_{store_, pool_, std::string(kService)};
};

TEST_F(VaultOverCredentialManager, RoundTripsOverwritesAndRemovesARefreshToken) {
  EXPECT_EQ(load(), std::nullopt);
  remove();  // nothing stored: silent

  ASSERT_TRUE(store("rt-1.ção-🔑"));
  EXPECT_EQ(load(), "rt-1.ção-🔑");
  ASSERT_TRUE(store("rt-2"));
  EXPECT_EQ(load(), "rt-2");

  remove();
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_FALSE(generic_entry_exists());
}

// The entry belongs to the user, not to the process: another process reads what this one wrote.
TEST_F(VaultOverCredentialManager, AnotherProcessReadsTheStoredTokenUntilItIsRemoved) {
  auto read_elsewhere = [] {
    test::TempFolder folder;
    test::Child probe(test::test_program(L"tovira_win32_probe.exe"),
                      L"load-token com.brivon.tovira.wintest \"" + folder.path().wstring() + L"\"");
    EXPECT_EQ(probe.wait(30), 0u);
    return test::wait_for_file(folder.path() / L"token", 1).value_or("no answer");
  };
  ASSERT_TRUE(store("rt-across-processes"));
  EXPECT_EQ(read_elsewhere(), "token:rt-across-processes");
  remove();
  EXPECT_EQ(read_elsewhere(), "absent");
}

TEST_F(VaultOverCredentialManager, WritesTheRecordFieldByField) {
  ASSERT_TRUE(store("tok-é"));
  CREDENTIALW* raw = nullptr;
  ASSERT_TRUE(CredReadW(kTarget.c_str(), CRED_TYPE_GENERIC, 0, &raw)) << GetLastError();
  std::unique_ptr<CREDENTIALW, decltype(&CredFree)> c(raw, &CredFree);

  EXPECT_EQ(std::wstring(c->TargetName), kTarget);
  EXPECT_EQ(c->Type, 1u);     // CRED_TYPE_GENERIC
  EXPECT_EQ(c->Persist, 3u);  // CRED_PERSIST_ENTERPRISE
  EXPECT_EQ(c->Flags, 0u);
  EXPECT_EQ(std::wstring(c->UserName), L"brivon-refresh-token");
  EXPECT_TRUE(c->TargetAlias == nullptr || c->TargetAlias[0] == L'\0');
  ASSERT_NE(c->Comment, nullptr);
  EXPECT_GT(wcslen(c->Comment), 0u);
  EXPECT_LE(wcslen(c->Comment), 256u);
  EXPECT_EQ(c->AttributeCount, 0u);
  // UTF-16 little-endian, no terminating zero.
  std::string blob(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize);
  EXPECT_EQ(blob, std::string("t\0o\0k\0-\0\xE9\0", 10));
}

struct SizeCase {
  const char* name;
  std::string token;
  bool stored;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class VaultSizeLimit : public VaultOverCredentialManager,
                       public ::testing::WithParamInterface<SizeCase> {};

// The blob holds at most 2560 bytes: 1280 UTF-16 code units, whatever the UTF-8 length.
// Wine's CredWriteW stores larger blobs where Windows refuses them, so under wine these cases
// show that the vault's own check refuses them before any write.
TEST_P(VaultSizeLimit, StoresUpTo1280CodeUnitsAndRefusesMore) {
  ASSERT_TRUE(store("previous"));
  auto stored = store(GetParam().token);
  if (GetParam().stored) {
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(load(), GetParam().token);
  } else {
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().starts_with("Não foi possível guardar a sessão: "))
        << stored.error();
    EXPECT_EQ(load(), "previous");  // a refused token changes nothing
  }
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

INSTANTIATE_TEST_SUITE_P(Tokens, VaultSizeLimit,
                         ::testing::Values(SizeCase{"ascii1280", std::string(1280, 'a'), true},
                                           SizeCase{"ascii1281", std::string(1281, 'a'), false},
                                           SizeCase{"ascii2000", std::string(2000, 'a'), false},
                                           // one code point outside the BMP is two code units
                                           SizeCase{"pairs640", repeat("🔑", 640), true},
                                           SizeCase{"pairs641", repeat("🔑", 641), false},
                                           // three UTF-8 bytes, one code unit
                                           SizeCase{"bmp1280", repeat("€", 1280), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VaultOverCredentialManager, ReadsBrokenBlobsAsAbsent) {
  write_raw(CRED_TYPE_GENERIC, std::string("a\0b", 3));  // odd size
  EXPECT_EQ(load(), std::nullopt);
  write_raw(CRED_TYPE_GENERIC, std::string("\x00\xD8"
                                           "a\0",
                                           4));  // unpaired high surrogate
  EXPECT_EQ(load(), std::nullopt);
  write_raw(CRED_TYPE_GENERIC, std::string("o\0k\0", 4));
  EXPECT_EQ(load(), "ok");  // the same path reads a sound blob
}

// Wine stores CRED_TYPE_DOMAIN_PASSWORD records too, so this runs the same on both systems.
TEST_F(VaultOverCredentialManager, IgnoresACredentialOfAnotherTypeUnderTheSameTarget) {
  write_raw(CRED_TYPE_DOMAIN_PASSWORD, std::string("x\0", 2));
  EXPECT_EQ(load(), std::nullopt);
  CredDeleteW(kTarget.c_str(), CRED_TYPE_DOMAIN_PASSWORD, 0);
}

}  // namespace
}  // namespace tovira
