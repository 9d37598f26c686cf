#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tovira::updater::testing {

// A fresh folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);
// Runs a shell command; fails the test (and returns false) on a non-zero exit.
bool run(const std::string& command);
std::vector<std::uint8_t> bytes_of(std::string_view text);
std::string base64(std::string_view bytes);
std::string unbase64(std::string_view text);
// Every file below `root`, relative to it.
std::vector<std::string> files_under(const std::filesystem::path& root);

// A minisign key pair made by the real tool for this test run only.
class MinisignKey {
 public:
  MinisignKey();
  std::string public_file_text() const { return read_text(dir_.path() / "key.pub"); }
  // The key line alone (base64 of "Ed", key id and key).
  std::string public_key_line() const;
  // The base64 text of the .minisig file that `minisign -S` writes for `data`.
  std::string sign(std::string_view data, bool legacy = false,
                   std::string_view trusted_comment = "tovira test") const;

 private:
  TempDir dir_;
};

// An https server on 127.0.0.1 (openssl s_server -HTTP) serving files that each hold a whole
// HTTP response, with a throwaway CA made at start.
class TlsServer {
 public:
  TlsServer();
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::string url(std::string_view path) const;
  std::string ca_file() const { return (dir_.path() / "ca.pem").string(); }

  // Serves `body` at `path` with a Content-Length, or chunked.
  void respond(std::string_view path, int status, std::string_view body,
               std::string_view extra_headers = "", bool chunked = false);
  // Serves a body that never ends (it stops after `limit` bytes, or when the client leaves).
  void respond_endlessly(std::string_view path, std::size_t limit);

 private:
  std::filesystem::path file_for(std::string_view path) const;
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::vector<std::jthread> writers_;
};

}  // namespace tovira::updater::testing
