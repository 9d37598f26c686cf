#pragma once

#include <glib.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// One instance per user and application id, held by a Unix socket. Later launches connect,
// hand over their arguments and working directory, and exit.
//
// The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR, which only its owner may
// enter), so no other user can take or block the name. Without a usable runtime folder it is
// an abstract socket whose name holds the user id; anyone may bind that one first, so a
// holder that is another user's, or that does not answer within a short time, is left alone
// and this launch runs on its own. In the runtime folder a stale or silent holder's name is
// taken over. Start-up never waits longer than the hand-over time-out.
class UnixSingleInstance : public SingleInstance {
 public:
  // `runtime_dir`: the user's runtime folder, empty when there is none.
  explicit UnixSingleInstance(std::string runtime_dir = runtime_dir_from_environment());
  ~UnixSingleInstance() override;
  UnixSingleInstance(const UnixSingleInstance&) = delete;
  UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

  Status initialize() override { return {}; }
  Result<bool> acquire(std::string_view app_id, std::vector<std::string> args, std::string cwd,
                       Handler on_second_launch) override;

  // $XDG_RUNTIME_DIR when it names an absolute folder, else empty.
  static std::string runtime_dir_from_environment();
  // Where the socket of `app_id` lives: a path in the runtime folder when it is the current
  // user's and closed to others, else empty (the abstract name is used).
  static std::string socket_path(const std::string& runtime_dir, std::string_view app_id);

 private:
  struct Connection {
    int fd = -1;
    guint source = 0;
    std::string received;
  };
  static gboolean on_listener(gint fd, GIOCondition, gpointer self);
  static gboolean on_connection(gint fd, GIOCondition, gpointer self);
  void accept_one();
  void drop(int fd);
  void listen_on(int fd, Handler handler);

  std::string runtime_dir_;
  std::string bound_path_;  // the socket file this instance made, removed when it ends
  std::optional<ino_t> bound_inode_;
  int listener_ = -1;
  guint listener_source_ = 0;
  Handler handler_;
  std::map<int, Connection> connections_;
};

}  // namespace tovira::platform::gtk
