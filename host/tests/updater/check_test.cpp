/*
 * Runs the updater's check against a local TLS server and compares what comes back: null, a
 * description of the update, or the error text. Each test registers answers under a path of its
 * own and builds a configuration that points there, so the cases can share one server. A small
 * tunnelling proxy and a socket that never answers cover the network paths that the server cannot.
 * The last test looks only at how a request's headers are put together.
 */
#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <thread>

#include "app/updater/transfer.hpp"
#include "app/updater/updater.hpp"
#include "updater/fake_install_host.hpp"
#include "updater/test_support.hpp"

namespace tovira::updater {
namespace {
using testing::FakeInstallHost;
using testing::TlsServer;

class CheckTest : public ::testing::Test {
 protected:
  // One server serves the whole suite, so each test has to use names that no other one registers.
  static void SetUpTestSuite() { server_ = new TlsServer; }
  static void TearDownTestSuite() { delete server_; }

  // {{target}} stays in the address for the updater to fill in: for the name "newer" and a Linux
  // platform it asks for /newer/linux/updater.json. The server's own CA is named as trusted,
  // without which each https request here would fail.
  UpdaterConfig config(const std::string& name, PlatformValues platform) {
    auto c = build_updater_config();
    c.endpoint_template = server_->url("/" + name + "/{{target}}/updater.json");
    c.current_version = "0.15.0";
    c.platform = std::move(platform);
    c.ca_file = server_->ca_file();
    return c;
  }
  Result<Json> check(const std::string& name, PlatformValues platform) {
    Updater updater(config(name, std::move(platform)), host_);
    return updater.check();
  }
  // Puts the two values into otherwise fixed JSON. The three closing braces end the platform's
  // entry, the "platforms" object and the manifest.
  static std::string manifest(const std::string& version, const std::string& platform) {
    return R"({"version":")" + version + R"(","notes":"New","pub_date":"2025-06-01T10:00:00Z",)" +
           R"("platforms":{")" + platform +
           R"(":{"url":"https://localhost/x","signature":"c2ln"}}})";
  }

  static inline TlsServer* server_ = nullptr;
  FakeInstallHost host_;
};

// The updater looks for "linux-x86_64-deb" first and then for "linux-x86_64", as the errors
// expected below spell out.
const PlatformValues kDeb{"linux", "x86_64", "deb"};

// An HTTP proxy that only tunnels (CONNECT), as https traffic through a proxy goes; every
// tunnel is a connection of its own to 127.0.0.1.
class TunnelProxy {
 public:
  // Port 0 lets the system choose a free port, which url() reads back from the acceptor.
  TunnelProxy() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::jthread([this] {
      for (;;) {
        asio::ip::tcp::socket client(io_);
        asio::error_code ec;
        acceptor_.accept(client, ec);
        // The flag is read after accept returns, because the connection that wakes the thread at
        // the end is not a client to serve.
        if (ec || stopping_) return;
        tunnels_.emplace_back([client = std::move(client)]() mutable { tunnel(client); });
      }
    });
  }
  // The flag has to be set before the connection is made, or the accept thread could take it for a
  // client and block again. Once that thread is joined nothing adds tunnels any more, and
  // destroying the vector joins those that remain.
  ~TunnelProxy() {
    stopping_ = true;
    asio::error_code ec;
    asio::ip::tcp::socket wake(io_);
    wake.connect(acceptor_.local_endpoint(), ec);  // a blocked accept returns only for a peer
    thread_.join();
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
  }

 private:
  static void tunnel(asio::ip::tcp::socket& client) {
    asio::error_code ec;
    asio::streambuf head;
    asio::read_until(client, head, "\r\n\r\n", ec);
    std::string request(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
    // In "CONNECT localhost:4433 HTTP/1.1" the search starts after the first space and finds the
    // colon before 4433; stoi then stops at the next space. Other requests are dropped without an
    // answer.
    auto colon = request.find(':', request.find(' ') + 1);
    if (ec || !request.starts_with("CONNECT ") || colon == std::string::npos) return;
    auto port = static_cast<unsigned short>(std::stoi(request.substr(colon + 1)));
    asio::ip::tcp::socket server(client.get_executor());
    server.connect({asio::ip::address_v4::loopback(), port}, ec);
    if (ec) return;
    asio::write(client, asio::buffer(std::string("HTTP/1.1 200 Connection established\r\n\r\n")),
                ec);
    auto pump = [](asio::ip::tcp::socket& from, asio::ip::tcp::socket& to) {
      char buffer[16384];
      asio::error_code e;
      for (;;) {
        auto n = from.read_some(asio::buffer(buffer), e);
        if (e || !asio::write(to, asio::buffer(buffer, n), e) || e) break;
      }
      // Passes the end of the stream on but closes the sending side only, so the opposite
      // direction can still finish.
      to.shutdown(asio::ip::tcp::socket::shutdown_send, e);
    };
    // Both directions must run at once, as a TLS handshake goes back and forth. The thread is
    // declared after the sockets it uses and is therefore joined before they are destroyed.
    std::jthread up([&] { pump(client, server); });
    pump(server, client);
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  // Written by the destructor's thread and read by the accept thread.
  std::atomic<bool> stopping_ = false;
  std::vector<std::jthread> tunnels_;
  std::jthread thread_;
};

TEST_F(CheckTest, AnswersNullOrTheUpdateOrTheRightError) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    PlatformValues platform;
    std::string expected;  // "null", a version, or an error
  };
  // The version is judged before the platform: "equal-foreign" has no entry for this platform and
  // is still null, while the newer "foreign-only" is an error. 0.15.0-rc.1 sorts below 0.15.0.
  // "huge" is valid JSON after 2097152 spaces, so only its size can be the reason for refusal.
  const std::vector<Case> cases{
      {"no-content", 204, "", kDeb, "null"},
      {"equal", 200, manifest("0.15.0", "linux-x86_64-deb"), kDeb, "null"},
      {"lower", 200, manifest("0.14.9", "linux-x86_64-deb"), kDeb, "null"},
      {"pre-release", 200, manifest("0.15.0-rc.1", "linux-x86_64-deb"), kDeb, "null"},
      {"equal-foreign", 200, manifest("0.15.0", "darwin-aarch64"), kDeb, "null"},
      {"newer", 200, manifest("0.16.0", "linux-x86_64-deb"), kDeb, "0.16.0"},
      {"bare-platform", 200, manifest("1.0.0", "linux-x86_64"), kDeb, "1.0.0"},
      {"windows-only", 200, manifest("0.15.1", "windows-x86_64"), windows_platform_values(),
       "0.15.1"},
      {"foreign-only", 200, manifest("0.16.0", "darwin-aarch64"), kDeb,
       "None of the fallback platforms `linux-x86_64-deb`, `linux-x86_64` were found in the "
       "response `platforms` object"},
      {"windows-for-linux", 200, manifest("0.16.0", "windows-x86_64"), kDeb,
       "None of the fallback platforms `linux-x86_64-deb`, `linux-x86_64` were found in the "
       "response `platforms` object"},
      {"not-found", 404, "{}", kDeb, "Could not fetch a valid release JSON from the remote"},
      {"server-error", 500, manifest("9.0.0", "linux-x86_64"), kDeb,
       "Could not fetch a valid release JSON from the remote"},
      {"no-url", 200, R"({"version":"1.0.0","signature":"s"})", kDeb,
       "the `url` field was not set on the updater response"},
      {"wrong-type", 200, R"({"version":1})", kDeb,
       "the manifest member \"version\" must be a string"},
      {"huge", 200, std::string(2 * 1024 * 1024, ' ') + "{}", kDeb,
       "The update manifest is larger than the 1048576 bytes allowed"},
  };
  for (const auto& c : cases) {
    // Registered for both targets, since the case for Windows asks under another path than the
    // Linux ones.
    server_->respond("/" + c.name + "/linux/updater.json", c.status, c.body);
    server_->respond("/" + c.name + "/windows/updater.json", c.status, c.body);
    auto result = check(c.name, c.platform);
    std::string got = !result             ? result.error()
                      : result->is_null() ? "null"
                                          : (*result)["version"].get<std::string>();
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// A chunked answer does not announce its length, so the body has to be put together until the last
// chunk. The installer's address and signature appear only inside rawJson.
TEST_F(CheckTest, DescribesAnUpdateFromAChunkedAnswer) {
  auto body = manifest("0.16.0", "linux-x86_64-deb");
  server_->respond("/chunked/linux/updater.json", 200, body, "", /*chunked=*/true);
  auto result = check("chunked", kDeb);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->dump(), (Json{{"version", "0.16.0"},
                                  {"currentVersion", "0.15.0"},
                                  {"date", "2025-06-01T10:00:00Z"},
                                  {"body", "New"},
                                  {"rawJson", Json::parse(body)}})
                                .dump());
}

// The server offers 64 times the allowed size, and the result must be the error about size, not a
// parse error from a body cut short.
TEST_F(CheckTest, StopsAnEndlessManifest) {
  server_->respond_endlessly("/endless/linux/updater.json", 64 * 1024 * 1024);
  auto result = check("endless", kDeb);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The update manifest is larger than the 1048576 bytes allowed");
}

TEST_F(CheckTest, PassesOnTheClientsMessageWhenTheNetworkFails) {
  server_->respond("/untrusted/linux/updater.json", 204, "");
  auto untrusted = config("untrusted", kDeb);
  untrusted.ca_file.clear();  // the test CA is not in the system store
  auto refused = config("refused", kDeb);
  // Nothing is expected to listen on port 1, so the connection is refused at once.
  refused.endpoint_template = "https://127.0.0.1:1/{{target}}/updater.json";
  auto plain = config("plain", kDeb);
  plain.endpoint_template = "http://127.0.0.1:1/{{target}}/updater.json";
  struct Case {
    UpdaterConfig config;
    std::string fragment;
  };
  // Only a fragment is compared, because the rest of the wording belongs to the HTTP client and
  // may differ between its builds.
  for (const auto& [c, fragment] : {Case{untrusted, "certificate"}, Case{refused, "connect"},
                                    Case{plain, "does not use the `https` protocol"}}) {
    Updater updater(c, host_);
    auto result = updater.check();
    ASSERT_FALSE(result) << c.endpoint_template;
    EXPECT_NE(result.error().find(fragment), std::string::npos) << result.error();
  }
}

TEST_F(CheckTest, TheCallersTargetTimeOutAndProxyApply) {
  // The manifest has an entry for "linux-custom" alone, so the check succeeds only if the caller's
  // target is used both in the path and for the lookup in "platforms".
  server_->respond("/options/linux-custom/updater.json", 200, manifest("0.16.0", "linux-custom"));
  Updater updater(config("options", kDeb), host_);
  auto found = updater.check({.target = "linux-custom"});
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["version"], "0.16.0");

  auto through_proxy = updater.check({.proxy = "http://127.0.0.1:1", .target = "linux-custom"});
  ASSERT_FALSE(through_proxy);
  // The server itself is reachable, so an error that names port 1 shows that the proxy was really
  // tried.
  EXPECT_NE(through_proxy.error().find("port 1"), std::string::npos) << through_proxy.error();

  // A server that accepts the connection and never answers.
  asio::io_context io;
  // Nothing calls accept: the system completes the connection from the listen queue, and the
  // client then waits for a TLS answer that does not come.
  asio::ip::tcp::acceptor silent(io, {asio::ip::address_v4::loopback(), 0});
  auto stalled = config("stalled", kDeb);
  stalled.endpoint_template =
      "https://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/updater.json";
  Updater slow(stalled, host_);
  auto timed_out = slow.check({.timeout = std::chrono::milliseconds(200)});
  ASSERT_FALSE(timed_out);
  // libcurl words it by the stage it stopped in: "Operation timed out …" or, when the time ran
  // out during the TLS handshake (a loaded machine), "SSL connection timeout".
  const auto& why = timed_out.error();
  EXPECT_TRUE(why.find("timed out") != std::string::npos ||
              why.find("connection timeout") != std::string::npos)
      << why;
}

// Through a proxy, a redirect to another host opens a second tunnel: the proxy's answer to
// that CONNECT is not the final response, whatever the redirect's status was.
TEST_F(CheckTest, ARedirectToAnotherHostIsFollowedThroughAProxy) {
  server_->respond("/proxied/linux-custom/updater.json", 200, manifest("0.16.0", "linux-custom"));
  std::string moved_to = server_->url("/proxied/linux-custom/updater.json");
  // The same server under another host name, which is enough for the client to need a new tunnel.
  // 9 is the length of "localhost".
  moved_to.replace(moved_to.find("localhost"), 9, "127.0.0.1");
  server_->respond("/moving/linux-custom/updater.json", 302, "", "Location: " + moved_to + "\r\n");
  // Declared before the updater and so destroyed after it, when the proxy's destructor waits for
  // its tunnels.
  TunnelProxy proxy;
  Updater updater(config("moving", kDeb), host_);
  auto found = updater.check({.proxy = proxy.url(), .target = "linux-custom"});
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["version"], "0.16.0");
}

TEST(CheckRequest, AsksForJsonUnlessTheCallerChoseAnAcceptHeader) {
  auto plain = get_request("https://h/u", "application/json", {{"X-Trace", "1"}});
  EXPECT_EQ(plain.headers, (Headers{{"Accept", "application/json"}, {"X-Trace", "1"}}));
  // Header names are compared without regard to case, so the caller's "accept" replaces the
  // default and no second one is added.
  auto own = get_request("https://h/u", "application/json", {{"accept", "text/plain"}});
  EXPECT_EQ(own.headers, (Headers{{"accept", "text/plain"}}));
  // The download always asks for the installer's bytes.
  auto download = get_request("https://h/u", "application/octet-stream",
                              {{"accept", "text/plain"}, {"X-Trace", "1"}}, CallerAccept::Ignored);
  // With CallerAccept::Ignored only the caller's Accept header is dropped; the others still go
  // out.
  EXPECT_EQ(download.headers, (Headers{{"Accept", "application/octet-stream"}, {"X-Trace", "1"}}));
  EXPECT_EQ(build_updater_config().user_agent, "tovira-updater/0.15.0");
}

}  // namespace
}  // namespace tovira::updater
