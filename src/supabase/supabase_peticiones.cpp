// Suggestions, the language request and the aim-trainer ranking ticket.
#include <algorithm>
#include <array>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "supabase/supabase.hpp"
#include "supabase/supabase_interno.hpp"

namespace supabase {

namespace {

// Limits applied by cutting, not refusing: an overlong text, contact, language or request is
// shortened before it is sent.
constexpr std::size_t kMaxTexto = 4000;
constexpr std::size_t kMaxContacto = 200;
constexpr std::size_t kMaxIdioma = 10;
constexpr std::size_t kMaxPedido = 70;

// Matched exactly and case-sensitively; a mode outside this list gets no ticket and causes no
// request.
constexpr std::array<std::string_view, 6> kModos{"rejilla", "flick", "micro", "orden", "seguimiento", "reaccion"};

}  // namespace

Resultado<void> enviar_sugerencia(Estado& e, std::string_view tipo, std::string_view texto, std::string_view contacto,
                                  std::string_view idioma) {
    auto t = nucleo::texto::recortar(texto);
    // Measured after trimming, so blanks around a two-letter text do not lift it to the minimum of
    // three.
    if (nucleo::utf8::caracteres(t) < 3) return nucleo::fallo("texto corto");
    auto c = nucleo::texto::recortar(contacto);
    Json fila = Json::object();
    // Without the user's consent to sending, no identifier travels with what they write.
    fila["instalacion"] = estado_envio(e).activado ? instalacion(e) : std::string();
    fila["version"] = version();
    // Every type other than "problema" is stored as "sugerencia", so callers cannot introduce a
    // third value.
    fila["tipo"] = tipo == "problema" ? "problema" : "sugerencia";
    fila["texto"] = nucleo::utf8::primeros(t, kMaxTexto);
    // A contact that is empty after trimming travels as JSON null, not as an empty text.
    fila["contacto"] = c.empty() ? Json(nullptr) : Json(nucleo::utf8::primeros(c, kMaxContacto));
    fila["idioma"] = nucleo::utf8::primeros(idioma, kMaxIdioma);
    return insertar("sugerencias", fila);
}

// Works in three steps: mark the request as running under the lock, send without the lock, then
// lock again to clear the mark and store the result.
Resultado<void> pedir_idioma(Estado& e, std::string_view pedido, std::string_view idioma) {
    auto p = nucleo::utf8::primeros(nucleo::texto::recortar(pedido), kMaxPedido);
    if (nucleo::utf8::caracteres(p) < 2) return nucleo::fallo("texto corto");
    {
        // Check and mark in one step, so two requests at once never both go out.
        BloqueoInstalacion b(e);
        // The saved setting stops repeats after a success; the flag stops a second request while
        // the first is still being sent.
        if (!ajustes(e).idioma_pedido.empty() || e.pidiendo_idioma) return nucleo::fallo("ya pedido");
        e.pidiendo_idioma = true;
    }
    auto r = enviar_sugerencia(e, "sugerencia", "Idioma pedido en la bienvenida: " + p, "", idioma);
    // A 409 conflict counts as done, so the request is saved below like an accepted one. The test
    // depends on the error text starting with "respuesta {status}".
    if (!r && r.mensaje().starts_with("respuesta 409")) r = nucleo::hecho();
    BloqueoInstalacion b(e);
    // Cleared before the result is looked at, so a failed send can be tried again.
    e.pidiendo_idioma = false;
    if (!r) return r;
    // Read again under the lock, after the send, so that settings changed meanwhile are not
    // overwritten with an old copy.
    auto a = ajustes(e);
    a.idioma_pedido = p;
    return guardar_ajustes(e, a);
}

std::string idioma_pedido(Estado& e) { return ajustes(e).idioma_pedido; }

// The limit is in bytes: 200 pass, 201 do not. Bytes from 0x80 up are accepted, so UTF-8 text
// passes.
bool ticket_valido(std::string_view ticket) {
    if (ticket.size() > 200) return false;
    return std::none_of(ticket.begin(), ticket.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly fall below 0x20
        // without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Returns nothing on every failure. Missing consent or an unknown mode ends silently before any
// request; failures from the request onwards leave one diagnostic line.
std::optional<std::string> ticket_aimvyr(bool compartido, std::string_view modo, std::optional<std::uint32_t> duracion) {
    if (!compartido) return std::nullopt;
    if (std::find(kModos.begin(), kModos.end(), modo) == kModos.end()) return std::nullopt;
    Json cuerpo = Json::object();
    cuerpo["p_modo"] = std::string(modo);
    cuerpo["p_duracion"] = duracion.value_or(0);
    std::string error;
    auto r = interno::publicar("rpc/aimvyr_ticket", cuerpo, false);
    if (!r) {
        error = r.mensaje();
    } else if (r->estado >= 400) {
        error = fmt::format("respuesta {}", r->estado);
    } else {
        auto j = nucleo::json::analizar(r->cuerpo);
        // The reply has to be a bare JSON string; an object or a string that fails ticket_valido
        // is reported as not valid.
        if (j && j->is_string() && ticket_valido(j->get_ref<const std::string&>())) return j->get<std::string>();
        error = "respuesta no válida";
    }
    nucleo::diag("aimvyr", "ticket: {}", error);
    return std::nullopt;
}

}  // namespace supabase
