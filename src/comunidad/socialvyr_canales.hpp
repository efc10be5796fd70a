#pragma once
// Finding a channel before it is followed: Twitch through the social script, Kick through its
// public channel API, YouTube through its oEmbed answer and the channel page; and the small text
// routines every followed-channels reader shares.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace socialvyr {

// The channel page is read this far and no further.
inline constexpr std::size_t kLimitePagina = 921'600;

// The three outside addresses: build settings, overridden at run time by KESTRUN_SOCIAL_URL,
// KESTRUN_SOCIAL_KICK_URL and KESTRUN_SOCIAL_YOUTUBE_URL. An empty script address asks nothing.
std::string direccion_script();
std::string direccion_kick();
std::string direccion_youtube();

// A followed channel as the lookup fills it.
struct Canal {
    std::string plataforma;
    std::string id;
    std::string nombre;
    bool avisos = true;
    std::optional<std::string> imagen;
    bool operator==(const Canal&) const = default;
};
void to_json(Json& j, const Canal& c);

// Twitch logins, Kick slugs and YouTube channel identifiers by their platform's rules; any other
// platform is never valid.
bool id_valido(std::string_view plataforma, std::string_view texto);

// A request with the followed channels' limits (15 s in all, 30 s to connect, the page cap),
// following up to 5 redirects or none.
nucleo::http::Peticion cliente_http(bool seguir_redirecciones);

// The script's address with one query (key and value percent-encoded), "" when it has none.
std::string url_script(std::string_view clave, std::string_view valor);
// The script's answer to a GET of `url` as JSON; none on any failure.
std::optional<Json> pedir_script(const std::string& url, std::chrono::milliseconds tiempo_total = std::chrono::seconds{15});

// Kick's channel answer as JSON, or the failing status (0: no answer or not JSON).
std::variant<Json, int> pedir_kick(std::string_view slug);

// A YouTube page at "/<camino>" read up to `limite` bytes, invalid UTF-8 replaced; none when the
// request failed or the body is empty. `camino` must already be percent-encoded.
std::optional<std::string> pagina_youtube(std::string_view camino, std::size_t limite);
// The same, but a page longer than `limite` is none: a check must not read a cut page as whole.
std::optional<std::string> pagina_youtube_entera(std::string_view camino, std::size_t limite,
                                                 std::chrono::milliseconds tiempo = std::chrono::seconds{15});

// What follows the first `marca` up to the next `fin`; none without the marker or the end.
std::optional<std::string> extraer_entre(std::string_view texto, std::string_view marca, char fin);

// "&amp;", "&quot;", "&#39;", "&lt;" and "&gt;" decoded, in that order.
std::string desescapar_html(std::string_view texto);

// The channel's identifier, name and picture as found in a channel page; none when the page
// names no valid channel identifier.
std::optional<Canal> canal_de_pagina(std::string_view pagina);

// The channel for one reference of a platform, or the sentence that says why it was not found,
// in the interface language. Blocking: one to three requests.
nucleo::Resultado<Canal> resolver_canal(std::string_view plataforma, std::string_view texto, std::string_view nombre);

}  // namespace socialvyr
