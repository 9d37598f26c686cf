#include "auth/callback_request.hpp"

#include <map>

#include "auth/messages.hpp"
#include "auth/result_pages.hpp"
#include "support/crypto.hpp"
#include "support/form_encoding.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace tovira::auth {
namespace {

constexpr std::string_view kOk = "200 OK";
constexpr std::string_view kBadRequest = "400 Bad Request";
constexpr std::string_view kNotFound = "404 Not Found";

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string request_target(std::string_view text) {
  auto line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r') && line.size() < text.size()) line.remove_suffix(1);
  auto next_piece = [&line]() {
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && !is_space(line[end])) ++end;
    auto piece = line.substr(0, end);
    line.remove_prefix(end);
    return piece;
  };
  next_piece();  // any method is served alike
  return std::string(next_piece());
}

// The values of the keys that matter; a repeated key keeps its last value.
std::map<std::string, std::string, std::less<>> callback_parameters(const support::Url& url) {
  std::map<std::string, std::string, std::less<>> found;
  for (auto& [key, value] : support::form_decode(url.query().value_or(""))) {
    if (key == "code" || key == "state" || key == "error" || key == "error_description")
      found[key] = std::move(value);
  }
  return found;
}

CallbackVerdict ending(PageLanguage language, std::string_view page_message,
                       std::string attempt_message) {
  return {kBadRequest, error_page(language, page_message), fail(std::move(attempt_message))};
}

}  // namespace

CallbackVerdict judge_callback_request(std::string_view raw, std::string_view expected_state) {
  std::string text = support::utf8_lossy(raw);
  auto language = page_language(text);
  auto url = support::Url::parse("http://127.0.0.1" + request_target(text));
  if (!url) return {kBadRequest, error_page(language, messages::kPageBadRequest), std::nullopt};
  if (url->path() != "/callback")
    return {kNotFound, error_page(language, messages::kPageBadPath), std::nullopt};

  auto params = callback_parameters(*url);
  // Any page in the browser or local process can reach the port, so only a request carrying
  // the attempt's state may end it; providers send the state back with errors too. Wrong
  // guesses no longer end the attempt, so the comparison must not leak how much was right.
  auto state = params.find("state");
  if (state == params.end() || !support::equal_in_constant_time(state->second, expected_state))
    return {kBadRequest, error_page(language, messages::kPageStateMismatch), std::nullopt};
  if (auto error = params.find("error"); error != params.end()) {
    auto description = params.find("error_description");
    const std::string& message = description != params.end() ? description->second : error->second;
    return ending(language, message, messages::with_detail(messages::kRefused, message));
  }
  auto code = params.find("code");
  if (code == params.end())
    return ending(language, messages::kNoCode, std::string(messages::kNoCode));
  return {kOk, success_page(language), std::move(code->second)};
}

}  // namespace tovira::auth
