/*
 * Gives the updater tests temporary folders, file and base64 helpers, real minisign keys and a
 * local https server. Keys and server each own a TempDir and do their work by running the minisign
 * and openssl programs in it, so their files vanish with the object. The server hands out files
 * that already contain complete HTTP responses; a test first calls respond or respond_endlessly
 * for a path and then requests url() of that path.
 */
#include "updater/test_support.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

extern char** environ;

namespace tovira::updater::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tovira-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string must be writable and afterwards
  // holds the real folder name.
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty text, without an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool run(const std::string& command) {
  int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << command;
  return rc == 0;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

std::string base64(std::string_view bytes) {
  // The length from sodium includes a terminating NUL: 3 bytes need 5 characters here, and 4
  // remain after the resize.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string unbase64(std::string_view text) {
  // Decoded data is never longer than its base64 text, so the input length is enough room; n then
  // gives the real size.
  std::string out(text.size(), '\0');
  std::size_t n = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                    text.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(n);
  return out;
}

// Directory iteration has no defined order, so the names are sorted to make them comparable.
// Subfolders appear in the list as well as files.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(entry.path(), root).string());
  std::ranges::sort(out);
  return out;
}

MinisignKey::MinisignKey() {
  auto d = dir_.path().string();
  // -W makes a key without a password, so later signing needs no prompt.
  run("minisign -G -W -p '" + d + "/key.pub' -s '" + d + "/key.sec' >/dev/null 2>&1");
}

std::string MinisignKey::public_key_line() const {
  auto text = public_file_text();
  auto first = text.find('\n') + 1;
  return text.substr(first, text.find('\n', first) - first);
}

std::string MinisignKey::sign(std::string_view data, bool legacy,
                              std::string_view trusted_comment) const {
  auto d = dir_.path().string();
  write_bytes(dir_.path() / "data", data);
  // Removes the previous signature first; otherwise a failed run would return the old one. Data
  // and signature use fixed names in the key's folder, so calls on one key must not overlap.
  fs::remove(dir_.path() / "data.minisig");
  // The trusted comment goes into the shell command between single quotes and therefore must not
  // contain one.
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + d + "/key.sec' -m '" + d +
      "/data' -t '" + std::string(trusted_comment) + "' >/dev/null 2>&1 </dev/null");
  return base64(read_text(dir_.path() / "data.minisig"));
}

TlsServer::TlsServer() {
  auto d = "'" + dir_.path().string() + "'";
  // Makes a CA, then a server certificate signed by it. The subjectAltName entries must cover the
  // host in url(), or a client that checks host names would refuse the connection.
  run("cd " + d +
      " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
      " -subj /CN=tovira-test-ca -keyout ca.key -out ca.pem >/dev/null 2>&1"
      " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost"
      " -keyout leaf.key -out leaf.csr >/dev/null 2>&1"
      " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > leaf.ext"
      " && openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
      " -extfile leaf.ext -out leaf.pem >/dev/null 2>&1");
  // Must exist before the spawn, because the child changes into it and openssl resolves request
  // paths against its working folder.
  fs::create_directories(dir_.path() / "www");
  auto log = (dir_.path() / "server.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error joins the log, so this has to follow the action that opens the log as
  // descriptor 1.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, (dir_.path() / "www").c_str());
  auto leaf = (dir_.path() / "leaf.pem").string(), key = (dir_.path() / "leaf.key").string();
  // Port 0 lets the system pick a free port, so parallel runs do not collide. The actual number is
  // read from the log below.
  std::vector<std::string> args{"openssl", "s_server", "-HTTP", "-accept", "127.0.0.1:0",
                                "-cert",   leaf,       "-key",  key};
  std::vector<char*> argv;
  // The pointers refer into `args`, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  std::regex accept(R"(ACCEPT 127\.0\.0\.1:(\d+))");
  // A generous limit: openssl takes its time to start on a busy machine.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls the log until openssl prints its ACCEPT line. A failed spawn leaves pid_ at -1, which
  // ends the wait at once.
  while (port_ == 0 && pid_ > 0 && std::chrono::steady_clock::now() < give_up) {
    std::smatch m;
    auto text = read_text(log);
    if (std::regex_search(text, m, accept))
      port_ = std::stoi(m[1]);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(port_, 0) << "the test https server did not start";
}

// The order matters: ending the server closes its end of a pipe, so a writer blocked in write()
// gets an error. Only then are the members destroyed, writers_ before dir_, which joins the
// threads before their folder is removed.
TlsServer::~TlsServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string TlsServer::url(std::string_view path) const {
  return "https://localhost:" + std::to_string(port_) + std::string(path);
}

fs::path TlsServer::file_for(std::string_view path) const {
  // Drops the leading slash, since joining an absolute path would replace the folder. The path
  // must not be empty.
  return dir_.path() / "www" / std::string(path.substr(1));
}

// Each line in extra_headers must bring its own \r\n, because the next header is appended
// directly.
void TlsServer::respond(std::string_view path, int status, std::string_view body,
                        std::string_view extra_headers, bool chunked) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Test\r\nConnection: close\r\n";
  head += extra_headers;
  std::string text;
  if (chunked) {
    head += "Transfer-Encoding: chunked\r\n\r\n";
    // Splits the body into chunks with hexadecimal sizes: 2500 bytes become 3e8, 3e8 and 1f4. An
    // empty body yields just the closing zero chunk.
    for (std::size_t at = 0; at < body.size(); at += 1000) {
      auto part = body.substr(at, 1000);
      std::stringstream size;
      size << std::hex << part.size();
      text += size.str() + "\r\n" + std::string(part) + "\r\n";
    }
    text += "0\r\n\r\n";
  } else {
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    text = body;
  }
  write_bytes(file_for(path), head + text);
}

// Puts a named pipe where a response file would be, so the server reads whatever the thread
// writes, as it comes.
void TlsServer::respond_endlessly(std::string_view path, std::size_t limit) {
  auto file = file_for(path);
  fs::create_directories(file.parent_path());
  ::mkfifo(file.c_str(), 0600);
  ::signal(SIGPIPE, SIG_IGN);  // the server closes the pipe when the client gives up
  writers_.emplace_back([file, limit](std::stop_token stop) {
    int fd = -1;  // poll for the reader so that a test that never asks does not hang here
    while (fd < 0 && !stop.stop_requested()) {
      // With O_NONBLOCK, opening a pipe for writing fails until a reader has it open, which lets
      // the loop notice a stop request.
      fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // No descriptor means the stop came before any request. Otherwise the pipe is switched back to
    // blocking, so a full pipe makes write() wait instead of fail.
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    std::string block(64 * 1024, '{');
    bool ok = ::write(fd, head.data(), head.size()) > 0;
    // The limit is checked between blocks, so 100000 leads to two blocks, 131072 bytes.
    for (std::size_t sent = 0; ok && sent < limit; sent += block.size())
      ok = ::write(fd, block.data(), block.size()) > 0;
    ::close(fd);
  });
}

}  // namespace tovira::updater::testing
