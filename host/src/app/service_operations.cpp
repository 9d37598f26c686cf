/*
 * Answers the service calls that pages make. handle first asks check_permission, then splits the
 * operation's name and passes it on: events to handle_event, window dragging to the framework,
 * updates to the updater callback, which takes over the reply. Each other route replies here, and
 * an unknown name gets a "not found" error.
 */
#include "app/service_operations.hpp"

#include "app/events.hpp"
#include "app/permissions.hpp"

namespace tovira::app {
namespace {

// The object test comes first because args may be any JSON value, and contains and at need an
// object.
Result<std::string> string_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args.at(key).is_string())
    return fail(std::string("missing or invalid `") + key + "`");
  return args.at(key).get<std::string>();
}

// A missing payload is sent as null and is not an error.
Json payload_of(const Json& args) {
  return args.is_object() && args.contains("payload") ? args.at("payload") : Json(nullptr);
}

}  // namespace

// The framework and the grants are kept by reference, so both must outlive this object.
ServiceOperations::ServiceOperations(platform::Framework& framework,
                                     const std::vector<Grant>& grants, UpdaterOperation updater)
    : framework_(framework), grants_(grants), updater_(std::move(updater)) {}

Result<Json> ServiceOperations::handle_event(std::string_view op,
                                             const platform::Invocation& invocation) {
  if (op == "listen" || op == "unlisten") return Json(nullptr);  // the page keeps its listeners
  auto event = string_arg(invocation.args, "event");
  if (!event) return fail(event.error());
  Status sent;
  if (op == "emit") {
    sent = emit_event_to_all(framework_, *event, payload_of(invocation.args));
  } else {
    // Operations other than listen, unlisten and emit need a target as well as an event.
    auto target = string_arg(invocation.args, "target");
    if (!target) return fail(target.error());
    sent = emit_event(framework_, *target, *event, payload_of(invocation.args));
  }
  return sent ? Result<Json>(nullptr) : fail(sent.error());
}

void ServiceOperations::handle(platform::Invocation invocation, platform::Reply reply) {
  if (auto allowed = check_permission(grants_, invocation.name, invocation.window_label); !allowed)
    return reply(fail(allowed.error()));

  std::string_view name = invocation.name;
  name.remove_prefix(kServicePrefix.size());
  // "plugin:event|emit" gives the service "event" and the operation "emit"; without a bar the
  // whole rest is the service and the operation is empty.
  auto bar = name.find('|');
  auto service = name.substr(0, bar);
  auto op = bar == std::string_view::npos ? std::string_view{} : name.substr(bar + 1);

  if (service == "event") return reply(handle_event(op, invocation));
  if (service == "window" && op == "start_dragging") {
    auto status = framework_.start_dragging(invocation.window_label);
    return reply(status ? Result<Json>(nullptr) : fail(status.error()));
  }
  if (service == "updater") return updater_(op, std::move(invocation), std::move(reply));
  reply(fail("Command " + invocation.name + " not found"));
}

}  // namespace tovira::app
