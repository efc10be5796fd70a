#pragma once
// Where contributions go and how they get there: the server descriptor (which address takes the
// envelope and which kinds of record it wants), read afresh before every pass from the first of
// three addresses that answers, and the sending of one envelope over the backend's table and the
// script web app. Everything here blocks: never on the interface thread.
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/json.hpp"

namespace supabase {
struct Estado;
}

namespace contribuir {

struct Servidor {
    std::string url;  // https, on an allowed host
    bool hardware = false;
    bool partidas = false;
    bool bench = true;
    bool operator==(const Servidor&) const = default;
};

// The base address named `nombre` under "direcciones" of the remote configuration: an absolute
// https address with a host, trimmed, ending in "/"; nothing otherwise.
std::optional<std::string> direcciones_remotas(supabase::Estado& envio, std::string_view nombre);

// One GET of a JSON document (10 s, redirects as the client follows them, at most 8 MiB);
// nothing on any failure.
std::optional<Json> pedir_json(const std::string& url);

// The checks of a descriptor document; nothing when it fails any.
std::optional<Servidor> comprobar_servidor(const Json& documento);
// Whether an https address names one of the allowed hosts or a subdomain of an allowed domain.
bool host_permitido(std::string_view url);

// Whether this build or its settings name any descriptor or script address: without one nothing
// the user agrees to share can be sent, so nothing is asked.
bool hay_servidor();

// The descriptor: the web site's, the repository's, the remote configuration's address, in that
// order; the first that answers decides. None answering: the built-in one.
std::optional<Servidor> leer_servidor(supabase::Estado& envio);

// The verdict of the script web app's answer body: nothing for success, else the failure text.
std::optional<std::string> respuesta_script(std::string_view cuerpo);

// Sends the envelope over both transports as the remote switches allow (at least one runs);
// nothing when either accepted it, else the failure text.
std::optional<std::string> enviar_lote(supabase::Estado& envio, const std::string& url, Json sobre);

}  // namespace contribuir
