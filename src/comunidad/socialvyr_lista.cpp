/*
 * Turns what a user pastes into a platform and channel identifier, and keeps the followed channels
 * in a JSON file in the social folder. reconocer separates links from bare names; links are split
 * into host, path and query and then read by the rules of their host. The add command runs
 * reconocer, then resolver_canal, then anadir_canal, and finally clears the last poll instant and
 * calls the callback. Changes to the list are a read, a change and a full rewrite under the mutex
 * from cerrojo_canales, so concurrent commands do not lose each other's edits.
 */
#include "comunidad/socialvyr_lista.hpp"

#include <algorithm>
#include <array>

#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "puente/despachador.hpp"

namespace socialvyr {

namespace {

constexpr const char* kArchivoCanales = "canales.json";
// These texts double as the keys handed to idioma::traducir, so rewording one also changes the key
// it is looked up by.
constexpr const char* kNoReconozco = "No reconozco ese canal. Pega el enlace o elige la plataforma y escribe su nombre";
constexpr const char* kYaSigues = "Ya sigues ese canal";
constexpr const char* kComoMucho = "Como mucho {n} canales";

// The hosts of the links users paste, without "www." or "m.": what they name, not where we ask.
constexpr std::string_view kHostTwitch = "twitch.tv";
constexpr std::string_view kHostKick = "kick.com";
constexpr std::string_view kHostYoutube = "youtube.com";
// In this short form the first path segment is the video identifier itself.
constexpr std::string_view kHostCorto = "youtu.be";

// First path segments that are site pages, not channels. The size must match the list: a larger
// one would leave empty entries at the end that match an empty string.
constexpr std::array<std::string_view, 34> kReservadas = {
    "videos",    "video",     "directory", "category",  "categories", "search",   "settings",
    "downloads", "p",         "u",         "jobs",      "turbo",      "store",    "subscriptions",
    "friends",   "inventory", "wallet",    "drops",     "following",  "moderator", "embed",
    "clip",      "clips",     "team",      "about",     "dashboard",  "login",    "signup",
    "privacy",   "terms",     "browse",    "community-guidelines", "privacy-policy", "terms-of-service",
};

// Ignores case because callers pass the segment as pasted, before it is lowered: "Videos" is
// refused like "videos".
bool reservada(std::string_view s) {
    return std::any_of(kReservadas.begin(), kReservadas.end(),
                       [&](std::string_view r) { return nucleo::texto::iguales_sin_mayusculas_ascii(r, s); });
}

struct Enlace {
    std::string host;
    std::vector<std::string> segmentos;
    std::string consulta;
};

// Expects a lowered host, so capitals are not listed. Bytes from 0x80 up let UTF-8 names through;
// the parameter must stay unsigned, or that comparison would fail where char is signed.
bool caracter_de_host(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c >= 0x80;
}

// The host (lower case, without user or port), the non-empty path segments and the query of an
// absolute address; none when it has no host or the host holds what no host may.
std::optional<Enlace> partir_enlace(std::string_view url) {
    const auto esquema = url.find("://");
    if (esquema == std::string_view::npos) return std::nullopt;
    auto resto = url.substr(esquema + 3);
    // The backslash ends the authority too, as browsers treat it in web addresses, so the host
    // found here is the one a browser would open.
    const auto fin_autoridad = std::min(resto.find_first_of("/?#\\"), resto.size());
    auto autoridad = resto.substr(0, fin_autoridad);
    resto = resto.substr(fin_autoridad);
    if (auto arroba = autoridad.rfind('@'); arroba != std::string_view::npos) autoridad = autoridad.substr(arroba + 1);
    if (auto dos = autoridad.rfind(':'); dos != std::string_view::npos) {
        const auto puerto = autoridad.substr(dos + 1);
        // An empty port passes, so "kick.com:" is read as "kick.com". A bracketed IPv6 address
        // ends in "]" after its last colon and is refused here.
        if (!std::all_of(puerto.begin(), puerto.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        autoridad = autoridad.substr(0, dos);
    }
    Enlace e;
    e.host = nucleo::texto::minusculas(autoridad);
    if (e.host.empty() || !std::all_of(e.host.begin(), e.host.end(), [](unsigned char c) { return caracter_de_host(c); }))
        return std::nullopt;
    // The fragment goes before the query is looked for; otherwise a '?' inside the fragment would
    // be taken as the start of the query.
    const auto fragmento = resto.find('#');
    if (fragmento != std::string_view::npos) resto = resto.substr(0, fragmento);
    std::string_view camino = resto;
    if (auto q = resto.find('?'); q != std::string_view::npos) {
        camino = resto.substr(0, q);
        e.consulta = std::string(resto.substr(q + 1));
    }
    std::size_t i = 0;
    while (i < camino.size()) {
        auto j = std::min(camino.find('/', i), camino.size());
        // Empty pieces are skipped, so "/a//b/" gives "a" and "b", and callers may rely on no
        // segment being empty.
        if (j > i) e.segmentos.emplace_back(camino.substr(i, j - i));
        i = j + 1;
    }
    return e;
}

// The first value of `clave` in a query, percent-decoded.
std::optional<std::string> valor_de_consulta(std::string_view consulta, std::string_view clave) {
    std::size_t i = 0;
    // The bound includes the size, so an empty query or a trailing '&' yields one last empty pair;
    // j + 1 then steps past the end and stops the loop.
    while (i <= consulta.size()) {
        auto j = std::min(consulta.find('&', i), consulta.size());
        const auto par = consulta.substr(i, j - i);
        const auto igual = par.find('=');
        // Without '=' the position is npos and substr takes the whole pair, so a bare key matches
        // and its value is decoded from an empty string.
        if (par.substr(0, igual) == clave)
            return nucleo::http::decodificar(igual == std::string_view::npos ? std::string_view{} : par.substr(igual + 1));
        i = j + 1;
    }
    return std::nullopt;
}

// Needs at least one segment, which de_enlace checks first. Handles, channel identifiers and old
// "user/" or "c/" names keep their case, and a video becomes "video/" plus its identifier, all
// left for resolver_canal to take further.
std::optional<Referencia> de_youtube(const Enlace& e) {
    const auto& s = e.segmentos;
    const std::string& primero = s[0];
    auto video = [&](const std::optional<std::string>& v) -> std::optional<Referencia> {
        if (!v || !id_video_valido(*v)) return std::nullopt;
        return Referencia{"youtube", "video/" + *v};
    };
    if (nucleo::texto::empieza_por(primero, "@")) return Referencia{"youtube", primero};
    if (primero == "channel") {
        if (s.size() < 2) return std::nullopt;
        return Referencia{"youtube", s[1]};
    }
    // A single segment is only useful as a handle, already handled above, or as "watch", whose
    // identifier sits in the query.
    if (s.size() == 1 && primero != "watch") return std::nullopt;
    // For "watch?v=abcdefghijk&t=5" the value is "abcdefghijk", 11 characters, and the result is
    // "video/abcdefghijk".
    if (primero == "watch") return video(valor_de_consulta(e.consulta, "v"));
    if (primero == "embed" || primero == "live" || primero == "v" || primero == "shorts")
        return video(s.size() >= 2 ? std::optional<std::string>(s[1]) : std::nullopt);
    if ((primero == "user" || primero == "c") && s.size() >= 2) return Referencia{"youtube", primero + "/" + s[1]};
    return std::nullopt;
}

std::optional<Referencia> de_enlace(std::string texto) {
    // partir_enlace needs "://" to find the host, so "twitch.tv/canal1" is completed before it is
    // split.
    if (!nucleo::texto::empieza_por(texto, "http://") && !nucleo::texto::empieza_por(texto, "https://"))
        texto = "https://" + texto;
    auto e = partir_enlace(texto);
    if (!e) return std::nullopt;
    std::string_view host = e->host;
    if (nucleo::texto::empieza_por(host, "www.")) host.remove_prefix(4);
    if (nucleo::texto::empieza_por(host, "m.")) host.remove_prefix(2);
    if (e->segmentos.empty()) return std::nullopt;
    std::size_t canal = 0;
    // In "twitch.tv/popout/canal1/chat" the channel is the second segment, so the index moves to
    // 1; "popout" alone names no channel.
    if (nucleo::texto::minusculas_ascii(e->segmentos[0]) == "popout") {
        if (e->segmentos.size() < 2) return std::nullopt;
        canal = 1;
    }
    std::optional<Referencia> r;
    if (host == kHostTwitch) {
        if (reservada(e->segmentos[canal])) return std::nullopt;
        r = Referencia{"twitch", nucleo::texto::minusculas(e->segmentos[canal])};
    } else if (host == kHostKick) {
        if (reservada(e->segmentos[0])) return std::nullopt;
        r = Referencia{"kick", nucleo::texto::minusculas(e->segmentos[0])};
    } else if (host == kHostCorto) {
        if (!id_video_valido(e->segmentos[0])) return std::nullopt;
        return Referencia{"youtube", "video/" + e->segmentos[0]};
    } else if (host == kHostYoutube) {
        return de_youtube(*e);
    } else {
        return std::nullopt;
    }
    // Only Twitch and Kick references get here, with r set; the YouTube branches have already
    // returned, as their forms such as "video/" are not final channel identifiers.
    if (!id_valido(r->plataforma, r->id)) return std::nullopt;
    return r;
}

// Accepts a channel as an object or as an array of values in field order. Absent fields keep their
// initial value, a wrong type throws, and leer_canales turns the exception into a load failure.
Canal canal_de_json(const Json& j) {
    Canal c;
    // Set explicitly so that an entry without this field reads as alerts off, whatever the type's
    // own default.
    c.avisos = false;
    auto texto = [](const Json& v, const char* campo) {
        if (!v.is_string()) throw std::runtime_error(std::string("\"") + campo + "\" is not a string");
        return v.get<std::string>();
    };
    auto poner = [&](std::size_t i, const Json& v) {
        switch (i) {
            case 0: c.plataforma = texto(v, "plataforma"); break;
            case 1: c.id = texto(v, "id"); break;
            case 2: c.nombre = texto(v, "nombre"); break;
            case 3:
                if (!v.is_boolean()) throw std::runtime_error("\"avisos\" is not a boolean");
                c.avisos = v.get<bool>();
                break;
            case 4:
                if (!v.is_null()) c.imagen = texto(v, "imagen");
                break;
        }
    };
    // The order is the array form's layout and must match the case numbers in poner: ["twitch",
    // "canal1", "Canal1", true] fills the first four and leaves the image unset.
    static constexpr std::array<const char*, 5> kCampos = {"plataforma", "id", "nombre", "avisos", "imagen"};
    if (j.is_array()) {
        if (j.size() > kCampos.size()) throw std::runtime_error("a channel holds at most five values");
        for (std::size_t i = 0; i < j.size(); ++i) poner(i, j[i]);
    } else if (j.is_object()) {
        for (std::size_t i = 0; i < kCampos.size(); ++i)
            if (auto it = j.find(kCampos[i]); it != j.end()) poner(i, *it);
    } else {
        throw std::runtime_error("a channel is neither an object nor an array");
    }
    return c;
}

nucleo::Fallo fallo_traducido(const char* texto) { return nucleo::fallo(idioma::traducir(texto)); }

}  // namespace

bool id_video_valido(std::string_view s) {
    return s.size() == 11 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
           });
}

// Checks the encoding before decoding, then walks code points instead of bytes, so letters outside
// ASCII are judged whole. It sets no length limit; reconocer has already applied kMaxTexto.
bool nombre_youtube_valido(std::string_view nombre) {
    if (nombre.empty() || !nucleo::utf8::es_valido(nombre)) return false;
    std::size_t i = 0;
    while (i < nombre.size()) {
        const char32_t c = nucleo::utf8::siguiente(nombre, i);
        if (c == U'_' || c == U'-' || c == U'.') continue;
        if (!nucleo::utf8::es_alfanumerico(c)) return false;
    }
    return true;
}

std::optional<Referencia> reconocer(std::string_view texto, std::string_view plataforma) {
    std::string_view t = nucleo::texto::recortar(texto);
    while (!t.empty() && t.back() == '/') t.remove_suffix(1);
    if (t.empty() || t.size() > kMaxTexto) return std::nullopt;
    // Trailing slashes are gone by now, so "canal1/" still counts as a bare name and only an inner
    // slash makes a link.
    if (t.find('/') != std::string_view::npos || t.find(".com") != std::string_view::npos ||
        t.find(".tv") != std::string_view::npos)
        return de_enlace(std::string(t));
    if (plataforma != "twitch" && plataforma != "kick" && plataforma != "youtube") return std::nullopt;
    while (!t.empty() && t.front() == '@') t.remove_prefix(1);
    if (plataforma == "youtube") {
        // The identifier is tried first and kept as typed; other valid names become handles.
        // Leading '@' signs were stripped above, so "@canal1" and "canal1" both give "@canal1".
        if (id_valido("youtube", t)) return Referencia{"youtube", std::string(t)};
        if (nombre_youtube_valido(t)) return Referencia{"youtube", "@" + std::string(t)};
        return std::nullopt;
    }
    Referencia r{std::string(plataforma), nucleo::texto::minusculas(t)};
    if (!id_valido(r.plataforma, r.id)) return std::nullopt;
    return r;
}

// One malformed entry fails the whole load, and the damaged file is set aside. Entries that parse
// but carry an invalid identifier are dropped one by one, and the next save makes that permanent.
std::vector<Canal> leer_canales(const fs::path& carpeta) {
    auto leidos = nucleo::cargar_con<std::vector<Canal>>(
                      carpeta / kArchivoCanales,
                      [](const Json& j) -> nucleo::Resultado<std::vector<Canal>> {
                          if (!j.is_array()) return nucleo::fallo("the channel list is not an array");
                          std::vector<Canal> r;
                          r.reserve(j.size());
                          try {
                              for (const auto& e : j) r.push_back(canal_de_json(e));
                          } catch (const std::exception& ex) {
                              return nucleo::fallo(ex.what());
                          }
                          return r;
                      },
                      nucleo::SiDanado::apartar)
                      .valor;
    std::erase_if(leidos, [](const Canal& c) { return !id_valido(c.plataforma, c.id); });
    return leidos;
}

// Takes no lock: the caller must hold cerrojo_canales from its read to this write, or another
// command's change could be overwritten.
void guardar_canales(const fs::path& carpeta, const std::vector<Canal>& canales) {
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    Json lista = Json::array();
    for (const auto& c : canales) lista.push_back(c);
    // A failed write is logged by the writer; the list keeps its previous contents.
    (void)nucleo::escribir_atomico(carpeta / kArchivoCanales, nucleo::json::escribir(lista));
}

std::mutex& cerrojo_canales(const fs::path& carpeta) { return nucleo::cerrojo_archivo(carpeta / kArchivoCanales); }

// Takes the lock itself, so the caller must not hold it: std::mutex is not recursive. Reading,
// checking and writing under one lock keeps two simultaneous adds from both passing the checks.
nucleo::Resultado<Canal> anadir_canal(const fs::path& carpeta, Canal canal) {
    std::lock_guard l(cerrojo_canales(carpeta));
    auto lista = leer_canales(carpeta);
    // Checked before the limit, so adding a followed channel again to a full list reports the
    // duplicate, not the limit.
    if (std::any_of(lista.begin(), lista.end(),
                    [&](const Canal& c) { return c.plataforma == canal.plataforma && c.id == canal.id; }))
        return fallo_traducido(kYaSigues);
    if (lista.size() >= kMaxCanales)
        return nucleo::fallo(idioma::traducir(kComoMucho, {{"n", std::to_string(kMaxCanales)}}));
    lista.push_back(canal);
    guardar_canales(carpeta, lista);
    return canal;
}

void registrar_comandos_canales(puente::Despachador& d, std::shared_ptr<Revision> revision,
                                std::function<void()> al_anadir) {
    d.asincrono("socialvyr_anadir", [revision, al_anadir](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        auto plataforma = ll.opcional<std::string>("plataforma");
        if (!plataforma) return plataforma.error();
        auto nombre = ll.opcional<std::string>("nombre");
        if (!nombre) return nombre.error();
        // Without a platform the empty string matches none of the known ones, so only links are
        // recognised.
        auto ref = reconocer(*texto, plataforma->value_or(""));
        if (!ref) return fallo_traducido(kNoReconozco);
        auto carpeta = ruta_social();
        if (!carpeta) return nucleo::fallo_sin_carpeta_datos(kArchivoCanales);
        // Runs before the list's lock is taken, so a slow lookup does not hold up the commands
        // that remove channels or switch alerts.
        auto canal = resolver_canal(ref->plataforma, ref->id, nombre->value_or(""));
        if (!canal) return canal.error();
        auto r = anadir_canal(*carpeta, std::move(*canal));
        if (!r) return r.error();
        {
            // Done only after a successful add: forgetting the last poll instant keeps a recent
            // poll from standing in for one that includes the new channel. The inner block
            // releases the lock before the callback runs.
            std::lock_guard l(revision->candado);
            revision->ultima.reset();
        }
        // Calling an empty std::function would throw, so the callback may be left out.
        if (al_anadir) al_anadir();
        return Json(*r);
    });
    // Shared path of removing and switching alerts: reads the key, then applies the given change
    // between load and save under one lock. The list is written back even when no channel matched,
    // and the answer is null either way.
    auto cambiar = [](puente::Llamada& ll, auto&& cambio) -> nucleo::Resultado<Json> {
        auto plataforma = ll.argumento<std::string>("plataforma");
        if (!plataforma) return plataforma.error();
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto carpeta = ruta_social();
        // Without a social folder there is no list to change, so this succeeds with null, whereas
        // adding reports a failure.
        if (!carpeta) return Json(nullptr);
        std::lock_guard l(cerrojo_canales(*carpeta));
        auto lista = leer_canales(*carpeta);
        cambio(lista, *plataforma, *id);
        guardar_canales(*carpeta, lista);
        return Json(nullptr);
    };
    d.sincrono("socialvyr_quitar", [cambiar](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        return cambiar(ll, [](std::vector<Canal>& lista, const std::string& p, const std::string& id) {
            std::erase_if(lista, [&](const Canal& c) { return c.plataforma == p && c.id == id; });
        });
    });
    d.sincrono("socialvyr_avisos", [cambiar](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        // Read before cambiar starts, so a bad value returns its error with the file untouched.
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        return cambiar(ll, [&](std::vector<Canal>& lista, const std::string& p, const std::string& id) {
            auto it = std::find_if(lista.begin(), lista.end(), [&](const Canal& c) { return c.plataforma == p && c.id == id; });
            // A channel no longer in the list is passed over without an error, for instance when
            // it was removed just before.
            if (it != lista.end()) it->avisos = *si;
        });
    });
}

}  // namespace socialvyr
