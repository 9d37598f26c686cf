#pragma once

#include <glib.h>

#include <map>
#include <memory>
#include <string>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// One instance per user and application id, held by an abstract Unix socket. Later launches
// connect, hand over their arguments and working directory, and exit.
class UnixSingleInstance : public SingleInstance {
 public:
  UnixSingleInstance() = default;
  ~UnixSingleInstance() override;
  UnixSingleInstance(const UnixSingleInstance&) = delete;
  UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

  Status initialize() override { return {}; }
  Result<bool> acquire(std::string_view app_id, std::vector<std::string> args, std::string cwd,
                       Handler on_second_launch) override;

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

  int listener_ = -1;
  guint listener_source_ = 0;
  Handler handler_;
  std::map<int, Connection> connections_;
};

}  // namespace tovira::platform::gtk
