#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gtk/secret_credential_store.hpp"
#include "support/base64url.hpp"
#include "support/crypto.hpp"

namespace tovira::platform {
namespace {

// Runs against the real Secret Service; needs a session bus with an unlocked keyring.
class SecretCredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  }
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
  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", "sécond ✓").has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), "sécond ✓");
  EXPECT_EQ(store_->load(service_, "other"), std::nullopt);
  EXPECT_EQ(store_->load(service_ + ".x", "brivon-refresh-token"), std::nullopt);

  store_->remove(service_, "brivon-refresh-token");
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), std::nullopt);
  store_->remove(service_, "brivon-refresh-token");  // removing nothing is silent
}

TEST_F(SecretCredentialStoreTest, KeepsLongTokensWhole) {
  std::string token(2000, 'r');
  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", token).has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), token);
}

TEST_F(SecretCredentialStoreTest, AccountsAreSeparate) {
  ASSERT_TRUE(store_->store(service_, "brivon-refresh-token", "a").has_value());
  ASSERT_TRUE(store_->store(service_, "other", "b").has_value());
  EXPECT_EQ(store_->load(service_, "brivon-refresh-token"), "a");
  EXPECT_EQ(store_->load(service_, "other"), "b");
}

}  // namespace
}  // namespace tovira::platform
