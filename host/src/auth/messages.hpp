/*
 * Holds the sign-in texts as compile-time constants, plus the helper that fills in their
 * placeholder. The constants are views over string literals, so they stay valid for the whole run
 * of the program. A text containing the placeholder is a pattern and needs with_detail before it
 * is shown; the others are complete messages as they stand.
 */
#pragma once

#include <string>
#include <string_view>

// The sign-in texts the user sees, in Brazilian Portuguese; "{}" is replaced by the lower
// layer's English description.
namespace tovira::auth::messages {

inline constexpr std::string_view kClientBuild = "Não foi possível preparar o login: {}";
inline constexpr std::string_view kDiscoveryTransport = "Não foi possível falar com a Brivon: {}";
inline constexpr std::string_view kDiscoveryStatus =
    "O login Brivon respondeu {}. Tente novamente.";
inline constexpr std::string_view kDiscoveryInvalid =
    "A configuração do login Brivon é inválida: {}";
inline constexpr std::string_view kIssuerMismatch =
    "O provedor de login não corresponde ao esperado.";
inline constexpr std::string_view kNoS256 = "O provedor de login não aceita PKCE S256.";

inline constexpr std::string_view kPortsBusy =
    "As portas locais do login estão ocupadas. Feche outro Tovira e tente novamente.";
inline constexpr std::string_view kBadAuthorizationUrl = "Endereço de login inválido: {}";
inline constexpr std::string_view kOpenerFailed = "Não foi possível abrir o navegador: {}";
inline constexpr std::string_view kLoginTimedOut = "O login demorou demais. Tente novamente.";
inline constexpr std::string_view kAcceptFailed = "Não foi possível receber o login: {}";
inline constexpr std::string_view kRefused = "O login Brivon foi recusado: {}";
inline constexpr std::string_view kNoCode = "O login não retornou um código.";
inline constexpr std::string_view kPageBadRequest = "Pedido inválido.";
inline constexpr std::string_view kPageBadPath = "Caminho inválido.";
inline constexpr std::string_view kPageStateMismatch = "O estado do login não confere.";

inline constexpr std::string_view kExchangeTransport = "Não foi possível concluir o login: {}";
// For a success status whose body could not be read or decoded; a refusal by status uses the two
// failure texts below.
inline constexpr std::string_view kTokenInvalid = "A resposta do login Brivon é inválida: {}";
inline constexpr std::string_view kExchangeFailed = "O login Brivon falhou: {}";
// Used when the refusal has no decodable OAuth error, so there is no detail to insert.
inline constexpr std::string_view kExchangeFailedBare = "O login Brivon falhou. Tente novamente.";
inline constexpr std::string_view kNoUser = "O login não retornou os dados da conta.";
inline constexpr std::string_view kRefreshTransport = "Não foi possível renovar a sessão: {}";
// A refused refresh shows this text whether or not the refresh token is still usable.
inline constexpr std::string_view kSessionExpired = "Sua sessão expirou. Entre novamente.";

inline constexpr std::string_view kVaultUnaddressable =
    "Não foi possível abrir o cofre do sistema: {}";
inline constexpr std::string_view kVaultWriteFailed = "Não foi possível guardar a sessão: {}";

// Puts the lower layer's description in place of "{}".
inline std::string with_detail(std::string_view pattern, std::string_view detail) {
  std::string out(pattern);
  // Only the first placeholder is replaced, and the inserted detail is not scanned again, so
  // braces inside an error text stay literal. A pattern without a placeholder comes back unchanged
  // and the detail is dropped. For example, "login: {}" with "timeout" gives "login: timeout".
  if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, detail);
  return out;
}

}  // namespace tovira::auth::messages
