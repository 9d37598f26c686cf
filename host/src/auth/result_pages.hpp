#pragma once

#include <string>
#include <string_view>

namespace tovira::auth {

enum class PageLanguage { En, Es, Pt };

// The browser's first Accept-Language entry, when it is Spanish or English; else Portuguese.
PageLanguage page_language(std::string_view request_text);

std::string success_page(PageLanguage language);
std::string error_page(PageLanguage language, std::string_view message);

// Escapes "&", "<" and ">" (quotes are left alone).
std::string escape_html(std::string_view text);

}  // namespace tovira::auth
