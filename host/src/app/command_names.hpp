/*
 * Lists the commands as constant data, from which the command list is built and calls are decoded.
 * The thread of a row decides whether its body is looked up among the main-thread or the async
 * bodies. Moving a command to the other thread therefore means moving its body too, or it answers
 * as not found.
 */
#pragma once

#include <array>
#include <string_view>

#include "app/command_args.hpp"

namespace tovira::app {

// The wire shape of one command: name, thread and explicit arguments in reading order.
struct CommandShape {
  std::string_view name;
  CommandThread thread;
  std::array<ArgSpec, 2> args;
  // How many slots of `args` are in use, at most 2. The unused slots are still ArgSpec values with
  // an empty name, so readers must stop at this count.
  std::size_t arg_count;
};

// Argument order decides which error comes first: open_sticky_note called with neither key
// complains about workspaceId.
inline constexpr std::array<CommandShape, 17> kCommandShapes{{
    {"close_sticky_note", CommandThread::Main, {}, 0},
    {"set_sticky_note_pinned", CommandThread::Async, {{{"pinned", ArgType::Boolean}}}, 1},
    {"open_sticky_note",
     CommandThread::Async,
     {{{"workspaceId", ArgType::String}, {"documentId", ArgType::String}}},
     2},
    {"open_desktop_document",
     CommandThread::Main,
     {{{"workspaceId", ArgType::String}, {"documentId", ArgType::String}}},
     2},
    {"take_pending_desktop_document", CommandThread::Main, {}, 0},
    {"clear_pending_desktop_document", CommandThread::Main, {}, 0},
    {"set_desktop_autostart", CommandThread::Async, {{{"enabled", ArgType::Boolean}}}, 1},
    {"set_search_shortcut", CommandThread::Async, {{{"accelerator", ArgType::StringOrNull}}}, 1},
    {"show_desktop_search", CommandThread::Async, {}, 0},
    {"hide_desktop_search", CommandThread::Main, {}, 0},
    {"sync_desktop_locale", CommandThread::Async, {{{"locale", ArgType::String}}}, 1},
    {"get_desktop_settings", CommandThread::Main, {}, 0},
    {"desktop_auth_login", CommandThread::Async, {}, 0},
    {"desktop_auth_session", CommandThread::Async, {}, 0},
    {"desktop_auth_access_token", CommandThread::Async, {}, 0},
    {"desktop_auth_refresh", CommandThread::Async, {}, 0},
    {"desktop_auth_logout", CommandThread::Async, {}, 0},
}};

}  // namespace tovira::app
