// Drives the sign-in commands for e2e/auth: the "browser" is whoever reads the OPEN line.
// Prints only the authorization URL, the user view and whether a token exists; never a token.
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <iostream>
#include <string_view>

#include "auth/auth_commands.hpp"
#include "auth/vault.hpp"
#include "build_config.hpp"
#include "platform/gtk/secret_credential_store.hpp"

namespace {

using namespace tovira;

// Stands in for the desktop's browser launcher by writing the address to standard output.
// std::endl flushes at once, so a reader on a pipe gets the address while the login is still
// waiting for its answer.
class StdoutOpener : public platform::Opener {
 public:
  Status initialize() override { return {}; }
  Status open_url(std::string_view url) override {
    std::cout << "OPEN " << url << std::endl;
    return {};
  }
};

using Command = asio::awaitable<Result<Json>> (*)(auth::AuthContext&);

// Starts the command's coroutine on the runtime's executor and blocks the calling thread until it
// ends, so the context outlives the coroutine. An exception thrown inside the coroutine comes out
// of get() here.
Result<Json> run(auth::AuthContext& context, Command command) {
  return asio::co_spawn(context.runtime.executor(), command(context), asio::use_future).get();
}

int report(const Result<Json>& result) {
  if (!result) {
    std::cout << "ERROR " << result.error() << std::endl;
    return 1;
  }
  std::cout << "RESULT " << result->dump() << std::endl;
  return 0;
}

bool stored(platform::CredentialStore& store) {
  return store.load(build::kAppId, auth::kRefreshTokenAccount).has_value();
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "";
  support::Runtime runtime(2, 4);
  auth::AuthState state;
  StdoutOpener opener;
  auto store = platform::make_secret_credential_store();
  auth::AuthContext context{state, runtime, opener, *store, build::kAppId};

  if (mode == "login") return report(run(context, auth::desktop_auth_login));
  if (mode == "restore") {
    // The session has to be restored before a token is asked for; if it fails, its exit code is
    // returned and no TOKEN line appears.
    if (int rc = report(run(context, auth::desktop_auth_session)); rc != 0) return rc;
    auto token = run(context, auth::desktop_auth_access_token);
    // A failed token request also prints "absent" and still exits 0, so the caller has to read the
    // line and not the exit code.
    std::cout << "TOKEN " << (token && token->is_string() ? "present" : "absent") << std::endl;
    return 0;
  }
  if (mode == "logout") {
    int rc = report(run(context, auth::desktop_auth_logout));
    // Printed even when the logout failed, while the exit code stays that of the logout.
    std::cout << "STORED " << (stored(*store) ? "present" : "absent") << std::endl;
    return rc;
  }
  if (mode == "stored") {
    std::cout << "STORED " << (stored(*store) ? "present" : "absent") << std::endl;
    return 0;
  }
  std::cerr << "usage: tovira_auth_e2e_driver login|restore|logout|stored\n";
  // Exit code 2 tells a wrong mode from a command that ran and failed, which gives 1.
  return 2;
}
