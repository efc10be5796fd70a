/*
 * Resolves a channel reference of Kick, YouTube or Twitch into a filled Canal, and carries the
 * requests and text checks this needs. resolver_canal picks the platform's routine; each one
 * validates or encodes the text before it enters an address, sends its request through the shared
 * limits of cliente_http and reads only the members it needs. A Kick or YouTube request that fails
 * ends in a translated sentence, while Twitch falls back to the bare login when the script gives
 * no usable answer. YouTube pages go through one bounded reader with two modes, cut at the limit
 * or refused beyond it.
 */
#include "comunidad/socialvyr_canales.hpp"

#include <algorithm>
#include <vector>

#include "idioma/idioma.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "social_config.hpp"

namespace socialvyr {

namespace {

constexpr const char* kNoEncontrado = "No se ha encontrado ese canal (o no hay internet)";
constexpr const char* kKickOcupado = "Kick no deja mirar ese canal ahora. Prueba más tarde";
constexpr const char* kNoTwitch = "No se ha encontrado ese canal de Twitch";

// A variable that is set but empty counts as unset, so it cannot blank a compiled address.
std::string variable_o(const char* nombre, const char* compilada) {
    if (auto v = plataforma::entorno()->variable(nombre); v && !v->empty()) return *v;
    return compilada;
}

// The callers append paths that begin with "/", so a final slash left here would be doubled.
std::string sin_barra(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

nucleo::Fallo no_encontrado() { return nucleo::fallo(idioma::traducir(kNoEncontrado)); }

bool es_https(const std::optional<std::string>& s) {
    return s && s->size() >= 8 && nucleo::texto::empieza_por(*s, "https://");
}

std::optional<std::string> texto_de(const Json& o, const char* clave) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(clave);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Folds ASCII letters only, which is enough here because one side has already passed as a Twitch
// login.
bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return baja(x) == baja(y);
           });
}

// Empty segments are dropped: "/user//x/" gives "user" and "x". The loop runs while i equals the
// size so that the last segment, which has no slash after it, is also closed.
std::vector<std::string_view> segmentos(std::string_view camino) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i <= camino.size()) {
        auto j = camino.find('/', i);
        if (j == std::string_view::npos) j = camino.size();
        if (j > i) r.push_back(camino.substr(i, j - i));
        i = j + 1;
    }
    return r;
}

// A handle or name typed by the user becomes one path segment of the page's address: nothing in
// it may climb, start a query or a fragment, or add a segment.
bool segmento_seguro(std::string_view s) {
    return !s.empty() && s.find("..") == std::string_view::npos && s.find_first_of("?#/\\") == std::string_view::npos;
}

// The reference as the encoded page path, or none when it is of no known form.
std::optional<std::string> camino_de_pagina(std::string_view camino) {
    // A bare channel identifier has no slash and would otherwise be taken for a handle or name, so
    // this test comes first.
    if (id_valido("youtube", camino)) return "channel/" + std::string(camino);
    const auto p = camino.find('/');
    if (p == std::string_view::npos) {
        if (!segmento_seguro(camino)) return std::nullopt;
        return nucleo::http::codificar(camino, "@");
    }
    const auto primero = camino.substr(0, p);
    const auto resto = camino.substr(p + 1);
    // Only the first slash splits the reference, so "c/a/b" leaves "a/b" as the rest and is
    // refused for its second slash.
    if ((primero != "channel" && primero != "user" && primero != "c") || !segmento_seguro(resto)) return std::nullopt;
    return std::string(primero) + "/" + nucleo::http::codificar(resto);
}

// The channel path oEmbed's author address names, or none.
std::optional<std::string> camino_de_autor(std::string_view url) {
    auto esquema = url.find("://");
    if (esquema == std::string_view::npos) return std::nullopt;
    auto resto = url.substr(esquema + 3);
    auto barra = resto.find('/');
    if (barra == std::string_view::npos) return std::nullopt;
    auto camino = resto.substr(barra);
    // With neither "?" nor "#" the search gives npos, and substr then keeps the whole path.
    camino = camino.substr(0, camino.find_first_of("?#"));
    const auto s = segmentos(camino);
    if (s.empty()) return std::nullopt;
    if (nucleo::texto::empieza_por(s[0], "@")) return std::string(s[0]);
    // Returned without its "channel/" prefix, which camino_de_pagina puts back once the identifier
    // proves valid.
    if (s[0] == "channel" && s.size() >= 2) return std::string(s[1]);
    if ((s[0] == "user" || s[0] == "c") && s.size() >= 2) return std::string(s[0]) + "/" + std::string(s[1]);
    return std::nullopt;
}

// Gathers a response body up to a fixed number of bytes and then asks for the transfer to end.
// With a limit of 10 and two pieces of 6 bytes it keeps 6, then 4, and returns false. The text
// never grows past the limit, so the subtraction in recibir cannot wrap around.
class HastaLimite final : public nucleo::http::Receptor {
public:
    explicit HastaLimite(std::size_t limite) : limite_(limite) {}
    bool recibir(std::string_view datos) override {
        const auto cabe = std::min(datos.size(), limite_ - texto.size());
        texto.append(datos.substr(0, cabe));
        return texto.size() < limite_;
    }
    std::string texto;

private:
    std::size_t limite_;
};

nucleo::Resultado<Canal> resolver_kick(std::string_view texto) {
    auto r = pedir_kick(texto);
    if (auto* estado = std::get_if<int>(&r)) {
        // These two statuses mean the service refused to answer, not that the channel is missing,
        // so they get their own sentence. Status 0, for no answer or no JSON, falls through to the
        // general one.
        if (*estado == 403 || *estado == 429) return nucleo::fallo(idioma::traducir(kKickOcupado));
        return no_encontrado();
    }
    const Json& j = std::get<Json>(r);
    Canal c;
    c.plataforma = "kick";
    c.id = std::string(texto);
    // A missing "user" becomes null, for which texto_de returns none: the name is then the slug
    // and there is no picture.
    const Json usuario = j.is_object() && j.contains("user") ? j["user"] : Json(nullptr);
    c.nombre = texto_de(usuario, "username").value_or(std::string(texto));
    if (auto f = texto_de(usuario, "profile_pic"); es_https(f)) c.imagen = f;
    return c;
}

nucleo::Resultado<Canal> resolver_youtube(std::string_view texto) {
    std::string camino(texto);
    // A video reference names no channel, so oEmbed is asked first for the author, whose path
    // replaces the reference. Both kinds then share the page lookup below, at a cost of two
    // requests for a video and one for the rest.
    if (texto.size() >= 6 && nucleo::texto::empieza_por(texto, "video/")) {
        const auto video = texto.substr(6);
        if (video.empty()) return no_encontrado();
        const std::string mirar = "https://www.youtube.com/watch?v=" + nucleo::http::codificar(video);
        auto p = cliente_http(true);
        // The watch address is itself a query value and is encoded again as a whole; its own "?"
        // and "=" would otherwise mix with those of the oEmbed query.
        p.url = direccion_youtube() + "/oembed?url=" + nucleo::http::codificar(mirar) + "&format=json";
        auto r = nucleo::http::enviar(p);
        if (!r || r->estado >= 400) return no_encontrado();
        auto j = nucleo::json::analizar(r->cuerpo);
        if (!j) return no_encontrado();
        auto autor = texto_de(*j, "author_url");
        if (!autor) return no_encontrado();
        auto c = camino_de_autor(*autor);
        if (!c) return no_encontrado();
        camino = *c;
    }
    auto codificado = camino_de_pagina(camino);
    if (!codificado) return no_encontrado();
    auto pagina = pagina_youtube(*codificado, kLimitePagina);
    if (!pagina) return no_encontrado();
    auto c = canal_de_pagina(*pagina);
    if (!c) return no_encontrado();
    return *c;
}

nucleo::Resultado<Canal> resolver_twitch(std::string_view plataforma, std::string_view texto, std::string_view nombre) {
    // The login goes into the script's query only once it is known to be a login.
    if (!id_valido("twitch", texto)) return nucleo::fallo(idioma::traducir(kNoTwitch));
    Canal c;
    c.plataforma = std::string(plataforma);
    c.id = std::string(texto);
    // The caller's name is trusted for its capitals alone: "GameFan" is kept for the login
    // "gamefan", while any other name gives way to the login.
    const bool nombre_vale = igual_sin_mayusculas(nombre, texto);
    std::optional<Json> j;
    if (auto url = url_script("canal", texto); !url.empty()) j = pedir_script(url);
    // An unreachable script or an answer without "canal" does not refuse the channel. Only an
    // explicit null below says that it does not exist.
    if (!j || !j->is_object() || !j->contains("canal")) {
        c.nombre = nombre_vale ? std::string(nombre) : std::string(texto);
        return c;
    }
    const Json& canal = (*j)["canal"];
    if (canal.is_null()) return nucleo::fallo(idioma::traducir(kNoTwitch));
    c.nombre = std::string(texto);
    if (auto n = texto_de(canal, "n")) {
        const auto limpio = nucleo::texto::recortar(*n);
        // The length is counted in characters, not bytes. An empty or longer name leaves the login
        // in place.
        if (!limpio.empty() && nucleo::utf8::caracteres(limpio) <= 60) c.nombre = std::string(limpio);
    }
    if (auto f = texto_de(canal, "f"); es_https(f)) c.imagen = f;
    return c;
}

}  // namespace

// This address is used whole and gets at most a query, so it keeps a final slash; the next two
// have paths appended and lose theirs.
std::string direccion_script() { return variable_o("KESTRUN_SOCIAL_URL", kSocialUrl); }
std::string direccion_kick() { return sin_barra(variable_o("KESTRUN_SOCIAL_KICK_URL", kSocialKickUrl)); }
std::string direccion_youtube() { return sin_barra(variable_o("KESTRUN_SOCIAL_YOUTUBE_URL", kSocialYoutubeUrl)); }

void to_json(Json& j, const Canal& c) {
    j = Json::object();
    j["plataforma"] = c.plataforma;
    j["id"] = c.id;
    j["nombre"] = c.nombre;
    j["avisos"] = c.avisos;
    j["imagen"] = c.imagen ? Json(*c.imagen) : Json(nullptr);
}

bool id_valido(std::string_view plataforma, std::string_view texto) {
    // The ranges are ASCII, so each byte of an accented letter fails them. An accepted text
    // therefore holds no slash, dot, colon or space.
    auto solo = [&](bool guion) {
        return std::all_of(texto.begin(), texto.end(), [&](unsigned char ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   (guion && ch == '-');
        });
    };
    if (plataforma == "twitch") return !texto.empty() && texto.size() <= 25 && solo(false);
    if (plataforma == "kick") return !texto.empty() && texto.size() <= 40 && solo(true);
    if (plataforma == "youtube") return texto.size() == 24 && nucleo::texto::empieza_por(texto, "UC") && solo(true);
    return false;
}

nucleo::http::Peticion cliente_http(bool seguir_redirecciones) {
    nucleo::http::Peticion p;
    p.tiempo_total = std::chrono::seconds{15};
    p.tiempo_conexion = std::chrono::seconds{30};
    p.redirecciones = seguir_redirecciones ? 5 : 0;
    p.tamano_maximo = kLimitePagina;
    return p;
}

std::string url_script(std::string_view clave, std::string_view valor) {
    auto base = direccion_script();
    if (base.empty()) return "";
    // A configured address may already carry a query: one ending in "?k=1" is continued with "&",
    // one without "?" starts its query here.
    base += base.find('?') == std::string::npos ? '?' : '&';
    return base + nucleo::http::codificar(clave) + "=" + nucleo::http::codificar(valor);
}

std::optional<Json> pedir_script(const std::string& url, std::chrono::milliseconds tiempo_total) {
    if (url.empty()) return std::nullopt;
    auto p = cliente_http(true);
    p.url = url;
    // Replaces the shared total set by cliente_http, for answers that need longer than the usual
    // limit.
    p.tiempo_total = tiempo_total;
    auto r = nucleo::http::enviar(p);
    if (!r || r->estado >= 400) return std::nullopt;
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return std::nullopt;
    return std::move(*j);
}

std::variant<Json, int> pedir_kick(std::string_view slug) {
    // The slug is checked before anything is sent. The 0 returned here is the same value as for no
    // answer, so callers cannot tell the two apart.
    if (!id_valido("kick", slug)) return 0;
    auto p = cliente_http(true);
    p.url = direccion_kick() + "/api/v2/channels/" + nucleo::http::codificar(slug);
    p.cabeceras = {{"Accept", "application/json"}};
    auto r = nucleo::http::enviar(p);
    if (!r) return 0;
    if (r->estado >= 400) return r->estado;
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return 0;
    return std::move(*j);
}

namespace {

// Reads up to `limite` bytes, one more when a longer page must be told apart from a whole one.
std::optional<std::string> leer_pagina(std::string_view camino, std::size_t limite, bool entera,
                                       std::chrono::milliseconds tiempo) {
    if (limite == 0) return std::nullopt;
    auto p = cliente_http(true);
    p.url = direccion_youtube() + "/" + std::string(camino);
    p.tiempo_total = tiempo;
    p.cabeceras = {{"Cookie", "SOCS=CAI"}, {"Accept-Language", "en"}};
    // The extra byte shows whether the page went on. With a limit of 921600, a page of exactly
    // that size does not fill 921601 and counts as whole; one more byte fills it and the page is
    // refused.
    const std::size_t tope = entera ? limite + 1 : limite;
    HastaLimite receptor(tope);
    p.receptor = &receptor;
    // The receptor stops the transfer at its bound: past it nothing more is downloaded.
    p.tamano_maximo = std::size_t{1} << 40;
    auto r = nucleo::http::enviar(p);
    // Stopping at the bound ends the transfer early: what was read up to there is the page.
    const bool lleno = receptor.texto.size() >= tope;
    if (entera && lleno) return std::nullopt;
    // Short of the bound the transfer should have ended by itself, so its result decides: a broken
    // download or an error answer must not pass for a page.
    if (!lleno && (!r || r->estado >= 400)) return std::nullopt;
    if (receptor.texto.empty()) return std::nullopt;
    // A cut at the bound can fall inside a multi-byte character; the replacement keeps the
    // returned text valid UTF-8.
    return nucleo::utf8::con_sustitucion(receptor.texto);
}

}  // namespace

std::optional<std::string> pagina_youtube(std::string_view camino, std::size_t limite) {
    return leer_pagina(camino, limite, false, std::chrono::seconds{15});
}

std::optional<std::string> pagina_youtube_entera(std::string_view camino, std::size_t limite,
                                                 std::chrono::milliseconds tiempo) {
    return leer_pagina(camino, limite, true, tiempo);
}

std::optional<std::string> extraer_entre(std::string_view texto, std::string_view marca, char fin) {
    const auto i = texto.find(marca);
    if (i == std::string_view::npos) return std::nullopt;
    const auto desde = i + marca.size();
    const auto j = texto.find(fin, desde);
    if (j == std::string_view::npos) return std::nullopt;
    return std::string(texto.substr(desde, j - desde));
}

std::string desescapar_html(std::string_view texto) {
    std::string s = nucleo::texto::reemplazar_todo(texto, "&amp;", "&");
    s = nucleo::texto::reemplazar_todo(s, "&quot;", "\"");
    s = nucleo::texto::reemplazar_todo(s, "&#39;", "'");
    s = nucleo::texto::reemplazar_todo(s, "&lt;", "<");
    return nucleo::texto::reemplazar_todo(s, "&gt;", ">");
}

std::optional<Canal> canal_de_pagina(std::string_view pagina) {
    auto id = extraer_entre(pagina, R"("externalId":")", '"');
    // The canonical link is tried only when the first marker is absent. An "externalId" that is
    // present but invalid ends in none below, without a second attempt.
    if (!id) id = extraer_entre(pagina, R"(<link rel="canonical" href="https://www.youtube.com/channel/)", '"');
    if (!id || !id_valido("youtube", *id)) return std::nullopt;
    Canal c;
    c.plataforma = "youtube";
    c.id = *id;
    auto titulo = extraer_entre(pagina, R"(<meta property="og:title" content=")", '"');
    // A page without a title still gives a channel, named by its identifier.
    c.nombre = titulo ? desescapar_html(*titulo) : *id;
    if (auto imagen = extraer_entre(pagina, R"(<meta property="og:image" content=")", '"'); es_https(imagen)) c.imagen = imagen;
    return c;
}

nucleo::Resultado<Canal> resolver_canal(std::string_view plataforma, std::string_view texto, std::string_view nombre) {
    if (plataforma == "kick") {
        if (!id_valido("kick", texto)) return no_encontrado();
        return resolver_kick(texto);
    }
    if (plataforma == "youtube") return resolver_youtube(texto);
    // Whatever is neither "kick" nor "youtube" is looked up as a Twitch login, and the result
    // keeps the platform text it was given.
    return resolver_twitch(plataforma, texto, nombre);
}

}  // namespace socialvyr
