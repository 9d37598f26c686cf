#pragma once

#include <functional>
#include <string_view>

#include "app/config.hpp"
#include "platform/framework.hpp"

namespace tovira::app {

inline constexpr std::string_view kServicePrefix = "plugin:";

// Handles a granted operation of the update service; replies once.
using UpdaterOperation =
    std::function<void(std::string_view operation, platform::Invocation, platform::Reply)>;

// The platform services' own operations that pages may call, behind the permission set.
class ServiceOperations {
 public:
  ServiceOperations(platform::Framework& framework, const std::vector<Grant>& grants,
                    UpdaterOperation updater);

  // Checks the permission first: a refusal never reaches a handler.
  void handle(platform::Invocation invocation, platform::Reply reply);

 private:
  Result<Json> handle_event(std::string_view op, const platform::Invocation& invocation);

  platform::Framework& framework_;
  const std::vector<Grant>& grants_;
  UpdaterOperation updater_;
};

}  // namespace tovira::app
