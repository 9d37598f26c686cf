/*
 * Checks the credential store by writing, reading and removing secrets under a service name made
 * up for each test, first directly and then through the vault on top of it. The tests skip when no
 * session bus is announced.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <cstdlib>

#include "auth/vault.hpp"
#include "platform/gtk/secret_credential_store.hpp"
#include "support/base64url.hpp"
#include "support/crypto.hpp"
#include "support/runtime.hpp"

namespace tovira::platform {
namespace {

// Runs against the real Secret Service; needs a session bus with an unlocked keyring.
class SecretCredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  }
  // GoogleTest calls this after a skipped SetUp too, and after tests that stored nothing, so
  // removing must tolerate absent entries. Since the service name is random, no later run would
  // clear up what stays behind.
  void TearDown() override {
    store_->remove(service_, "brivon-refresh-token");
    store_->remove(service_, "other");
  }

  std::unique_ptr<CredentialStore> store_ = make_secret_credential_store();
  // A fresh service per run keeps the developer's own keyring untouched.
  std::string service_ =
      "com.brivon.tovira.test." + support::base64url_encode(support::random_bytes(6));
};

TEST_F(SecretCredentialStoreTest, AbsentUntilStoredThenOverwrittenThenRemoved) {
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), std::nullopt);

  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", "first").has_value());
  // The second value replaces the first, and its non-ASCII characters must come back unchanged.
  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", "sécond ✓").has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), "sécond ✓");
  EXPECT_EQ(store_->load(service_, "other"), std::nullopt);
  // A longer service name sharing the same prefix must not match.
  EXPECT_EQ(store_->load(service_ + ".x", "brivon-refresh-token"), std::nullopt);

  store_->remove(service_, "brivon-refresh-token");
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), std::nullopt);
  store_->remove(service_, "brivon-refresh-token");  // removing nothing is silent
}

// The store itself takes 2000 characters; the limit tested below belongs to the vault.
TEST_F(SecretCredentialStoreTest, KeepsLongTokensWhole) {
  std::string token(2000, 'r');
  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", token).has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), token);
}

// The vault's record limits hold over the real store too: what Windows could not keep is not
// kept here either, and nothing reaches the keyring.
TEST_F(SecretCredentialStoreTest, TheVaultRefusesATokenTheCredentialRecordCannotHold) {
  support::Runtime runtime(1, 1);
  auth::Vault vault(*store_, runtime.blocking_pool(), service_);
  // Blocks the test thread until the coroutine has finished on the runtime's executor, so the
  // keyring can be checked straight afterwards.
  auto store = [&](std::string token) {
    return asio::co_spawn(runtime.executor(), vault.store_refresh_token(std::move(token)),
                          asio::use_future)
        .get();
  };
  // The sizes fit two bytes per character: 2000 make 4000, over the limit, while 1280 make exactly
  // 2560 and are accepted.
  auto refused = store(std::string(2000, 'r'));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Não foi possível guardar a sessão: the secret is larger than 2560 bytes");
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), std::nullopt);
  ASSERT_TRUE(store(std::string(1280, 'r')).has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), std::string(1280, 'r'));
}

TEST_F(SecretCredentialStoreTest, AccountsAreSeparate) {
  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", "a").has_value());
  // Both are stored before either is read, so a store that ignored the account would show "b" for
  // the first.
  ASSERT_TRUE(store_->store(service_, "other", "b").has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), "a");
  EXPECT_EQ(store_->load(service_, "other"), "b");
}

}  // namespace
}  // namespace tovira::platform
