#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services.hpp"
#include "platform/win32/unique_handle.hpp"

namespace tovira::platform::win32 {

// Names of the per-session objects of one application and user account: a mutex in the
// session's own namespace decides who runs, a named pipe carries a later launch's arguments.
struct InstanceNames {
  std::wstring mutex;
  std::wstring pipe;
};
Result<InstanceNames> instance_names(std::string_view app_id);

// One instance per application, user and logon session. The first launch holds the mutex and
// listens on the pipe (owner-only, local clients only); a later launch hands over its
// arguments and working folder there and answers false. A holder that does not answer in time
// (hung, or not ours) never keeps the program from starting.
class PipeSingleInstance : public SingleInstance {
 public:
  // The second-launch handler is delivered through `post` (the framework's hop to the main
  // thread); without one it runs on the listener thread.
  using Post = std::function<void(std::function<void()>)>;
  explicit PipeSingleInstance(Post post = {}) : post_(std::move(post)) {}
  ~PipeSingleInstance() override;
  PipeSingleInstance(const PipeSingleInstance&) = delete;
  PipeSingleInstance& operator=(const PipeSingleInstance&) = delete;

  Status initialize() override { return {}; }
  Result<bool> acquire(std::string_view app_id, std::vector<std::string> args, std::string cwd,
                       Handler on_second_launch) override;

 private:
  Status hand_over(const std::wstring& pipe, const std::string& message);
  Status listen(const std::wstring& pipe);
  void serve();
  void serve_one();

  Post post_;
  Handler handler_;
  UniqueHandle mutex_;
  UniqueHandle pipe_;
  UniqueHandle stop_;
  std::thread listener_;
};

}  // namespace tovira::platform::win32
