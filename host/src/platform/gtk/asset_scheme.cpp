/*
 * Answers WebKit's requests for the application's own scheme from an AssetServer. on_request runs
 * for each request, extracts the path and hands it to a GTask worker, which calls the server. The
 * finished answer returns through the task's callback, where finish() turns it into a WebKit
 * response. Ownership passes along with the data: the task holds the path, then the answer, and
 * the response stream finally holds the body.
 */
#include "platform/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "platform/gtk/app_origin.hpp"
#include "platform/gtk/gobject_ref.hpp"

namespace tovira::platform::gtk {

namespace {

// Allocated once per registration and shared by the requests, whose workers may call `serve` at
// the same time.
struct SchemeState {
  AssetServer serve;
};

// "tovira://localhost/a/b?q" -> "/a/b?q"; empty for another host.
std::string local_path(const char* uri) {
  GUri* parsed = g_uri_parse(escape_stray_percents(uri).c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return {};
  std::string path;
  const char* host = g_uri_get_host(parsed);
  // Host names are compared without regard to case. The scheme needs no check, as WebKit calls the
  // handler only for the scheme it was registered with.
  if (host && g_ascii_strcasecmp(host, std::string(kAppHost).c_str()) == 0) {
    path = g_uri_get_path(parsed);
    if (path.empty()) path = "/";
    if (const char* query = g_uri_get_query(parsed)) path += std::string("?") + query;
  }
  g_uri_unref(parsed);
  return path;
}

assets::AssetResponse not_found() {
  return {404, "text/plain", {}, "Not Found"};
}

void finish(WebKitURISchemeRequest* request, assets::AssetResponse answer) {
  // The body moves to the heap so that GBytes can use its buffer without copying. The free
  // function deletes the string when the last reference to the bytes goes, which may be long after
  // this function returns.
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GObjectRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream holds its own reference to the bytes, so this one can be dropped.
  g_bytes_unref(bytes);

  GObjectRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
  if (!answer.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Replacing the headers would otherwise hide the type from fetch() callers.
  if (!answer.content_type.empty()) {
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  }
  for (const auto& [name, value] : answer.headers) {
    // Appending rather than replacing lets the answer carry several headers with the same name.
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  // The URI is read before the worker starts, so the worker needs only a plain string and does not
  // touch the WebKit request.
  std::string path = local_path(webkit_uri_scheme_request_get_uri(request));
  auto* task_path = new std::string(std::move(path));

  // The task keeps a reference to the request until it is done. Its callback runs in the main
  // context that was current when the task was created, not on the worker thread, so WebKit is
  // called from the right thread.
  GTask* task = g_task_new(
      request, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        // Propagating the pointer hands the answer over to this callback, which must delete it
        // after finish() has moved out its contents.
        auto* answer =
            static_cast<assets::AssetResponse*>(g_task_propagate_pointer(G_TASK(result), nullptr));
        finish(WEBKIT_URI_SCHEME_REQUEST(source), std::move(*answer));
        delete answer;
      },
      nullptr);
  g_task_set_task_data(task, task_path, [](gpointer p) { delete static_cast<std::string*>(p); });
  // The state outlives every request: the context owns it and outlives its views.
  g_object_set_data(G_OBJECT(task), "tovira-scheme", state);
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer task_data, GCancellable*) {
    auto* state = static_cast<SchemeState*>(g_object_get_data(G_OBJECT(task), "tovira-scheme"));
    const auto& path = *static_cast<std::string*>(task_data);
    // An empty path stands for another host or an unparsable URI and gets a 404 without the server
    // being asked.
    auto* answer = new assets::AssetResponse(path.empty() ? not_found() : state->serve(path));
    // The destroy function covers the case where the answer is never collected by the callback.
    g_task_return_pointer(task, answer,
                          [](gpointer p) { delete static_cast<assets::AssetResponse*>(p); });
  });
  // The running task holds its own reference, so the creator's can go right away.
  g_object_unref(task);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, AssetServer serve) {
  auto* state = new SchemeState{std::move(serve)};
  const std::string scheme(kAppScheme);
  // The context takes over `state` and deletes it through the last argument when it lets go of the
  // registration.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tovira::platform::gtk
