#pragma once
// Linking an account: the authorisation-code grant with PKCE (S256) and a state value. The user's
// browser opens the provider's page and comes back to a listener on the loopback address, which
// answers it with a small page; the code is then exchanged for tokens.
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"
#include "supabase/supabase.hpp"

namespace nube {

// "google", "onedrive", "dropbox" exactly; any other text (other letter cases too) is none.
std::optional<supabase::Proveedor> proveedor_por_nombre(std::string_view nombre);

}  // namespace nube

namespace nube::oauth {

using nucleo::Resultado;
using supabase::Proveedor;
using supabase::Token;

// `bytes` random bytes in the URL-safe base64 alphabet, without padding.
std::string aleatorio_base64(std::size_t bytes);
// The S256 code challenge of a verifier.
std::string reto_s256(std::string_view verificador);

// A query's parameters, percent-decoded with "+" as a space; a later name replaces an earlier.
std::map<std::string, std::string> leer_consulta(std::string_view consulta);
// The query text of a request's first line (what follows the first "?" of its target); none when
// the line is not valid UTF-8.
std::optional<std::string> consulta_de_linea(std::string_view linea);

// The address of the provider's authorisation page for one attempt.
std::string url_autorizacion(Proveedor p, std::string_view redireccion, std::string_view estado,
                             std::string_view reto);

// Answers one browser request, `leido` being what it sent (its first line counts), on the
// connected socket `conexion`. A query with "code=" or "error=" and this attempt's `estado` gets
// the success or the error page and is given back; with another state or none, a page that says
// the link is not this attempt's (nothing is given back: the wait goes on); anything else an
// empty 404.
std::optional<std::string> responder_visita(asio::ip::tcp::socket& conexion, std::string_view leido, std::string_view nombre,
                                            std::string_view estado);

// One whole attempt: listens on both loopback addresses of one port (or fails with the busy-ports
// sentence), opens the browser through the platform's opener, waits up to 300 s (polling every
// 120 ms) for the redirect with this attempt's state while reading every visit side by side, each
// within 5 s, and exchanges the code. Raising `cancelada` (the application's own flag) gives it
// up; it is cleared at the start. Blocks; run it on the blocking pool.
Resultado<Token> iniciar_sesion(Proveedor p, std::atomic<bool>& cancelada);

// Gives up the attempt that is waiting now on `cancelada` (nube_cancelar_conectar); the next
// attempt clears it.
void cancelar(std::atomic<bool>& cancelada);

// Gives the provider's grant back: Google's refresh (or access) token revoked, Dropbox's access
// token revoked, OneDrive's only forgotten. A failure is only logged. Blocks until done.
void revocar(Token t);

}  // namespace nube::oauth
