#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/gtk/launch_message.hpp"
#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace tovira::platform::gtk {

// Serves the single-instance socket on a thread of its own, so that a later launch is answered
// however long the main loop is busy. It accepts only this user's processes, reads each
// launch's message, hands it to `deliver` and closes the connection, which tells the launch
// that it was handed over and may end. Stopped and joined when destroyed.
class HandOverListener {
 public:
  // Runs on the listener thread. False refuses the launch (this instance is ending): the launch
  // is told so and does not count on this instance.
  using Deliver = std::function<bool(LaunchMessage)>;

  // `listening`: a bound, listening, non-blocking socket.
  static Result<std::unique_ptr<HandOverListener>> start(support::UniqueFd listening,
                                                         Deliver deliver);
  ~HandOverListener();
  HandOverListener(const HandOverListener&) = delete;
  HandOverListener& operator=(const HandOverListener&) = delete;

 private:
  HandOverListener(support::UniqueFd listening, support::UniqueFd wake, Deliver deliver);
  void serve();  // the listener thread; the connections it reads live on its stack only

  const support::UniqueFd listening_;
  const support::UniqueFd wake_;  // an eventfd: readable once the owner wants the thread to end
  const Deliver deliver_;
  std::thread thread_;
};

// Whether the process at the other end of a connected Unix socket runs as this user.
bool peer_is_current_user(int fd);

// The single-instance reply byte that refuses a launch; a plain close accepts it.
inline constexpr char kLaunchRefused = 'R';

}  // namespace tovira::platform::gtk
