#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/hand_over_listener.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/services.hpp"
#include "support/unique_fd.hpp"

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
//
// The running instance answers on a thread of its own, so a busy main loop never loses the
// name; only the second-launch handler runs on the main thread, through `main`.
class UnixSingleInstance : public SingleInstance {
 public:
  // `main`: the main thread's queue. `runtime_dir`: the user's runtime folder, empty when there
  // is none.
  explicit UnixSingleInstance(std::shared_ptr<MainQueue> main,
                              std::string runtime_dir = runtime_dir_from_environment());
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
  void serve(support::UniqueFd listening, Handler handler);

  std::shared_ptr<MainQueue> main_;
  std::string runtime_dir_;
  std::string bound_path_;  // the socket file this instance made, removed when it ends
  std::optional<ino_t> bound_inode_;
  std::unique_ptr<HandOverListener> listener_;  // while this is the running instance
};

}  // namespace tovira::platform::gtk
