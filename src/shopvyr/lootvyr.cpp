/*
 * Keeps the offers, the user's marks, settings and hidden ids as JSON files in one folder, and
 * works out what to show from them. The offer list is narrowed in steps: expired offers go first,
 * then those of hidden stores, then the ones hidden one by one, and the unseen count is taken from
 * what remains. Marks, settings and hidden ids are changed by a read, a callback and a write under
 * the lock of their file. An offer's id gives the folder name of its card and images, and its
 * reduced name is compared with the library.
 */
#include "shopvyr/lootvyr.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "fichas/imagenes.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/fechas.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/ankama.hpp"
#include "tiendas/gameforge.hpp"
#include "tiendas/lanzador_archivos.hpp"
#include "tiendas/riot.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/tiendas.hpp"
#include "tiendas/wargaming.hpp"

namespace lootvyr {

namespace {

// An absent text is written as null, so the key is still present in the object.
Json opcional(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Plain range comparisons do not depend on the locale and are defined for negative chars, so the
// bytes of an accented letter simply count as not alphanumeric.
bool alnum_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool digito(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The Epic slug with a trailing "-" + six hex digits (one of them decimal) cut.
std::optional<std::string_view> slug_epic_sin_sufijo(std::string_view id) {
    if (!id.starts_with("epic:")) return std::nullopt;
    auto resto = id.substr(5);
    // "epic:my-game-1a2b3c" gives "my-game". Asking for a decimal digit keeps endings that are
    // real words written in hex letters: "my-facade" stays whole.
    if (resto.size() >= 7 && resto[resto.size() - 7] == '-') {
        auto suf = resto.substr(resto.size() - 6);
        if (std::all_of(suf.begin(), suf.end(), hex) && std::any_of(suf.begin(), suf.end(), digito))
            resto = resto.substr(0, resto.size() - 7);
    }
    return resto;
}

// Damaged lists and settings are set aside and listed for the front end, never overwritten.
template <class T, class Convertir>
T cargar_o(const fs::path& ruta, Convertir&& convertir, T defecto = T{}) {
    return nucleo::cargar_con<T>(ruta, std::forward<Convertir>(convertir), nucleo::SiDanado::apartar, std::move(defecto))
        .valor;
}

// All or nothing: one element that is not a text refuses the whole list. Passing over it would
// give the callers a shortened list, which the next change would write back over the file.
nucleo::Resultado<std::vector<std::string>> a_textos(const Json& j) {
    if (!j.is_array()) return nucleo::fallo("no es una lista");
    if (j.size() > kMaxTextos) return nucleo::fallo("demasiados elementos");
    std::vector<std::string> v;
    v.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_string()) return nucleo::fallo("un elemento no es un texto");
        v.push_back(e.get<std::string>());
    }
    return v;
}

nucleo::Resultado<void> guardar(const fs::path& ruta, const std::string& texto) {
    std::error_code ec;
    // The error code is there to keep this call from throwing. If the folder could not be made,
    // the write below fails and its result is what the caller sees.
    fs::create_directories(ruta.parent_path(), ec);
    return nucleo::escribir_atomico(ruta, texto);
}

Json textos_json(const std::vector<std::string>& v) {
    Json j = Json::array();
    for (const auto& t : v) j.push_back(t);
    return j;
}

bool contiene(const std::vector<std::string>& v, std::string_view t) { return std::find(v.begin(), v.end(), t) != v.end(); }

// The overload with an error code does not throw, so a path that cannot be examined counts as
// absent.
bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

// ---- records --------------------------------------------------------------------------------------

void to_json(Json& j, const Oferta& o) {
    j = Json::object();
    j["id"] = o.id;
    j["nombre"] = o.nombre;
    j["tienda"] = o.tienda;
    j["enlace"] = o.enlace;
    j["fin"] = opcional(o.fin);
    j["portada"] = opcional(o.portada);
    j["fuente"] = o.fuente;
}

void from_json(const Json& j, Oferta& o) {
    if (!j.is_object() && !j.is_array()) throw nucleo::json::ErrorJson("an entry is an object or an array");
    // Reading goes into a fresh record that is moved out at the end, so an exception half way
    // leaves the caller's offer as it was.
    Oferta v;
    nucleo::json::Lector{j}("id", v.id)("nombre", v.nombre)("tienda", v.tienda)("enlace", v.enlace)("fin", v.fin)(
        "portada", v.portada)("fuente", v.fuente)
        .fin();
    o = std::move(v);
}

void to_json(Json& j, const Ficha& f) {
    j = Json::object();
    j["oferta"] = f.oferta;
    j["appid"] = f.appid ? Json(*f.appid) : Json(nullptr);
    j["descripcion"] = f.descripcion;
    j["generos"] = textos_json(f.generos);
    j["desarrolladores"] = textos_json(f.desarrolladores);
    requisitos::escribir_req(j, "minimo", f.minimo);
    requisitos::escribir_req(j, "recomendado", f.recomendado);
    j["completa"] = f.completa;
}

void from_json(const Json& j, Ficha& f) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("a card is an object");
    Ficha v;
    nucleo::json::Lector{j}("oferta", v.oferta)("appid", v.appid)("descripcion", v.descripcion)("generos", v.generos)(
        "desarrolladores", v.desarrolladores)("minimo", v.minimo)("recomendado", v.recomendado)("completa", v.completa)
        .fin();
    f = std::move(v);
}

std::optional<fs::path> carpeta_gratis() {
    auto d = nucleo::carpeta_datos();
    if (!d) return std::nullopt;
    return *d / "gratis";
}

// ---- names --------------------------------------------------------------------------------------

std::string nombre_tienda(std::string_view t) {
    static constexpr std::pair<std::string_view, std::string_view> kTabla[] = {
        {"Steam", "steam"}, {"Epic Games", "epic"}, {"GOG", "gog"}, {"Ubisoft", "ubisoft"},
        {"EA", "ea"},       {"Amazon Prime Gaming", "amazon"},      {"itch.io", "itch"},
    };
    for (auto [nombre, clave] : kTabla)
        if (t == nombre) return std::string(clave);
    // The comparison above is exact, capitals included, so a store name spelled another way also
    // ends here.
    return "otra";
}

bool vigilable(std::string_view k) { return k == "steam" || k == "epic" || k == "gog" || k == "ubisoft"; }

// Makes the folder name from the store key and the part of the id after its first colon:
// "epic:Some_Game-1a2b3c" from "Epic Games" gives "epic-some-game-1a2b3c". The result must keep
// passing carpeta_valida, or referencia_imagen stops finding the offer's images.
std::string carpeta_oferta(const Oferta& o) {
    std::string_view resto = o.id;
    if (auto c = resto.find(':'); c != std::string_view::npos) resto = resto.substr(c + 1);
    std::string slug;
    for (char c : resto) {
        // The cut at 80 comes before the hyphens are trimmed, so a slug cut right after a hyphen
        // does not end in one.
        if (slug.size() == 80) break;
        slug += alnum_ascii(c) ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '-';
    }
    auto a = slug.find_first_not_of('-');
    // A slug made only of hyphens becomes empty, and the folder is then just the store key and its
    // hyphen, such as "epic-".
    slug = a == std::string::npos ? std::string() : slug.substr(a, slug.find_last_not_of('-') - a + 1);
    return nombre_tienda(o.tienda) + "-" + slug;
}

bool carpeta_valida(std::string_view c) {
    if (!imagenes::id_valido(c)) return false;
    // The first hyphen is the separator because none of the store keys contains one; later hyphens
    // belong to the slug.
    auto guion = c.find('-');
    if (guion == std::string_view::npos) return false;
    auto clave = c.substr(0, guion);
    static constexpr std::string_view kClaves[] = {"steam", "epic", "gog", "ubisoft", "ea", "amazon", "itch", "otra"};
    if (std::find(std::begin(kClaves), std::end(kClaves), clave) == std::end(kClaves)) return false;
    // The slug never starts or ends with a hyphen; it is empty only for an id with nothing to keep.
    auto slug = c.substr(guion + 1);
    return slug.empty() || (slug.front() != '-' && slug.back() != '-');
}

std::string clave_reducida(std::string_view nombre) { return nucleo::identidad::normalizar_nombre_simple(nombre); }

// The store key is part of the mark, so the same title offered by Steam and by GOG carries two
// separate marks. Stores that fall under "otra" share one per title.
std::string clave_marca(const Oferta& o) { return nombre_tienda(o.tienda) + ":" + clave_reducida(o.nombre); }

// A second key to compare with library names, taken from the slug for offers whose displayed name
// differs from the installed one. It is not given when empty, since an empty key would equal the
// reduced form of other names with nothing to keep.
std::optional<std::string> alternativa_epic(std::string_view id) {
    auto s = slug_epic_sin_sufijo(id);
    if (!s) return std::nullopt;
    auto r = clave_reducida(*s);
    if (r.empty()) return std::nullopt;
    return r;
}

// Gives words to search for instead of a key to compare: "epic:my-game-1a2b3c" becomes "my game".
std::optional<std::string> busqueda_epic(std::string_view id) {
    auto s = slug_epic_sin_sufijo(id);
    if (!s) return std::nullopt;
    std::string t(*s);
    std::replace(t.begin(), t.end(), '-', ' ');
    if (nucleo::texto::recortar(t).empty()) return std::nullopt;
    return t;
}

std::optional<std::int64_t> fin_oferta(const Oferta& o) {
    if (!o.fin) return std::nullopt;
    // A date that cannot be read gives nothing, just like an offer without one, and
    // leer_lista_vigente then judges the offer by the age of the list.
    return nucleo::fechas::segundos_rfc3339(*o.fin);
}

std::optional<std::uint64_t> appid_de_id(std::string_view id) {
    if (!id.starts_with("steam:")) return std::nullopt;
    auto r = id.substr(6);
    // One leading plus sign is accepted, so "steam:+440" gives 440. It has to go before the digit
    // check, which would refuse it.
    if (r.starts_with('+')) r.remove_prefix(1);
    if (r.empty() || !std::all_of(r.begin(), r.end(), digito)) return std::nullopt;
    std::uint64_t v = 0;
    // The text is known to be digits only, so what can still fail here is a number too large for
    // 64 bits.
    auto [p, ec] = std::from_chars(r.data(), r.data() + r.size(), v);
    if (ec != std::errc{} || p != r.data() + r.size()) return std::nullopt;
    return v;
}

// ---- files ----------------------------------------------------------------------------------------

Json leer_archivo_reintentando(const fs::path& ruta) {
    // Stays null when the load hands over no document. leer_ofertas and lista_vieja both test for
    // an object first, so they take that as having nothing to read.
    Json j = nullptr;
    static constexpr nucleo::json::TopeLista kTopes[] = {{"ofertas", kMaxOfertas}};
    nucleo::cargar(
        ruta,
        [&](Json& v) {
            j = std::move(v);
            return nucleo::hecho();
        },
        nucleo::SiDanado::apartar, kTopes);
    return j;
}

std::vector<std::string> leer_textos(const fs::path& ruta) { return cargar_o<std::vector<std::string>>(ruta, a_textos); }

std::vector<std::string> leer_ocultos(const fs::path& gratis) { return leer_textos(gratis / kOcultos); }

std::vector<Oferta> leer_ofertas(const Json& doc) {
    std::vector<Oferta> v;
    if (!doc.is_object()) return v;
    auto it = doc.find("ofertas");
    if (it == doc.end() || !it->is_array()) return v;
    std::set<std::string, std::less<>> carpetas;
    for (const auto& e : *it) {
        // The cap counts offers already accepted, so broken or repeated entries before this point
        // do not use it up.
        if (v.size() == kMaxOfertas) break;
        Oferta o;
        try {
            o = e.get<Oferta>();
        } catch (const std::exception&) {
            // One entry that does not convert is passed over without losing the rest of the list.
            continue;
        }
        if (nucleo::texto::recortar(o.id).empty() || nucleo::texto::recortar(o.nombre).empty()) continue;
        // Repeats are found by folder and not by id, because two offers with the same folder would
        // share one card and one set of images. The first in the file stays: ids "epic:a_b" and
        // "epic:a-b" of the same store both give "epic-a-b".
        if (!carpetas.insert(carpeta_oferta(o)).second) continue;
        v.push_back(std::move(o));
    }
    return v;
}

std::vector<Oferta> leer_lista(const fs::path& gratis) { return leer_ofertas(leer_archivo_reintentando(gratis / kLista)); }

Vieja lista_vieja(const fs::path& gratis) {
    Json doc = leer_archivo_reintentando(gratis / kLista);
    if (!doc.is_object()) return {};
    auto it = doc.find("actualizado");
    if (it == doc.end() || !it->is_string()) return {};
    auto t = nucleo::fechas::segundos_rfc3339(it->get<std::string>());
    if (!t) return {};
    // Compared as a difference that cannot overflow, whatever the file claims.
    auto ahora = nucleo::reloj::segundos_utc();
    // The first test makes sure the date is in the past, so the unsigned difference is the true
    // distance: with ahora at 100 and the date at -50 it is 150. A date in the future does not
    // make the list old.
    bool vieja = *t < ahora && static_cast<std::uint64_t>(ahora) - static_cast<std::uint64_t>(*t) > kSegundosVieja;
    return {vieja, *t};
}

std::vector<Oferta> leer_lista_vigente(const fs::path& gratis) {
    // The clock is read once, so all the offers are judged against the same instant.
    auto ahora = nucleo::reloj::segundos_utc();
    bool vieja = lista_vieja(gratis).vieja;
    std::vector<Oferta> v;
    for (auto& o : leer_lista(gratis)) {
        auto fin = fin_oferta(o);
        // An offer with a readable end is dropped once that second is reached: with ahora at 1000,
        // an end of 1000 goes and 1001 stays. An offer without one is kept only while the list
        // itself is not old.
        if (fin ? *fin <= ahora : vieja) continue;
        v.push_back(std::move(o));
    }
    return v;
}

// The hidden stores are kept in the settings as store keys such as "epic", so the offer's store
// name has to be turned into its key before comparing.
std::vector<Oferta> ofertas_visibles(const fs::path& gratis) {
    auto ocultas = leer_ajustes(gratis).ocultas;
    auto v = leer_lista_vigente(gratis);
    std::erase_if(v, [&](const Oferta& o) { return contiene(ocultas, nombre_tienda(o.tienda)); });
    return v;
}

// Here the hidden items are offer ids from their own file, not the store keys of the settings; the
// two similar names are easy to mix up.
std::vector<Oferta> ofertas_mostradas(const fs::path& gratis) {
    auto ocultos = leer_ocultos(gratis);
    auto v = ofertas_visibles(gratis);
    std::erase_if(v, [&](const Oferta& o) { return contiene(ocultos, o.id); });
    return v;
}

// Counts over the offers shown, not over the seen file, so hidden or expired offers do not raise
// the number and old seen ids without an offer do no harm.
std::int64_t contar_sin_ver(const fs::path& gratis) {
    auto vistas = leer_textos(gratis / kVistas);
    std::int64_t n = 0;
    for (const auto& o : ofertas_mostradas(gratis))
        if (!contiene(vistas, o.id)) ++n;
    return n;
}

Ajustes leer_ajustes(const fs::path& gratis) {
    return cargar_o<Ajustes>(gratis / kAjustes, [](const Json& j) -> nucleo::Resultado<Ajustes> {
        if (!j.is_object()) return nucleo::fallo("no es un objeto");
        Ajustes a;
        try {
            nucleo::json::Lector{j}("avisos", a.avisos)("abrir_en", a.abrir_en).fin();
        } catch (const std::exception& e) {
            // Turning the exception into a failure lets the loader treat the file as damaged and
            // give the default settings, instead of the exception reaching the caller.
            return nucleo::fallo(e.what());
        }
        // This list is read apart from the others so that a_textos applies its cap and its check
        // of the elements. When it is missing or null, no store is hidden.
        if (auto it = j.find("ocultas"); it != j.end() && !it->is_null()) {
            auto t = a_textos(*it);
            if (!t) return t.error();
            a.ocultas = std::move(*t);
        }
        return a;
    });
}

std::string escribir_ajustes(const Ajustes& a) {
    Json j = Json::object();
    j["avisos"] = a.avisos;
    j["abrir_en"] = a.abrir_en;
    j["ocultas"] = textos_json(a.ocultas);
    return nucleo::json::escribir(j);
}

Marcas leer_marcas(const fs::path& gratis) {
    return cargar_o<Marcas>(gratis / kMarcas, [](const Json& j) -> nucleo::Resultado<Marcas> {
        if (!j.is_object()) return nucleo::fallo("no es un objeto");
        Marcas m;
        for (const auto& [k, v] : j.items()) {
            if (!v.is_boolean()) return nucleo::fallo(fmt::format("la marca «{}» no es un valor lógico", k));
            // A file past the cap keeps the first keys; the writer never makes one.
            if (m.size() < kMaxMarcas) m[k] = v.get<bool>();
        }
        return m;
    });
}

std::string escribir_marcas(const Marcas& m) {
    Json j = Json::object();
    for (const auto& [k, v] : m) j[k] = v;
    return nucleo::json::escribir(j);
}

// Stores the user's answer only where detection does not already give it. Obtained and detected
// needs no mark, so an old one is erased; obtained but not detected stores true, and detected but
// denied by the user stores false.
void poner_marca(Marcas& marcas, const std::string& clave, bool obtenido, bool detectado) {
    if (obtenido && detectado) {
        marcas.erase(clave);
        return;
    }
    auto it = marcas.find(clave);
    // At the cap the marks already present can still change, but a new key is not added.
    if (it != marcas.end()) it->second = obtenido;
    else if (marcas.size() < kMaxMarcas) marcas.emplace(clave, obtenido);
}

nucleo::Resultado<void> cambiar_marcas(const fs::path& gratis, const std::function<void(Marcas&)>& cambio) {
    auto ruta = gratis / kMarcas;
    // The lock is held from the read to the write. Without it, two changes at once could start
    // from the same marks and the second write would lose the first. The callback also runs under
    // it, so it should be short.
    std::lock_guard cerrojo(nucleo::cerrojo_archivo(ruta));
    auto m = leer_marcas(gratis);
    cambio(m);
    return guardar(ruta, escribir_marcas(m));
}

nucleo::Resultado<void> cambiar_ajustes(const fs::path& gratis, const std::function<void(Ajustes&)>& cambio) {
    auto ruta = gratis / kAjustes;
    // The settings follow the same order as the marks: the lock is taken before reading, so that
    // the callback works on the latest saved state.
    std::lock_guard cerrojo(nucleo::cerrojo_archivo(ruta));
    auto a = leer_ajustes(gratis);
    cambio(a);
    return guardar(ruta, escribir_ajustes(a));
}

nucleo::Resultado<void> cambiar_ocultos(const fs::path& gratis,
                                        const std::function<void(std::vector<std::string>&)>& cambio) {
    auto ruta = gratis / kOcultos;
    std::lock_guard cerrojo(nucleo::cerrojo_archivo(ruta));
    auto v = leer_ocultos(gratis);
    cambio(v);
    return guardar(ruta, nucleo::json::escribir(textos_json(v)));
}

// A card that is missing, unreadable or of the wrong shape gives nothing in each case. It is read
// directly and not through cargar_o, so a failed conversion here does not set the file aside.
std::optional<Ficha> leer_ficha(const fs::path& carpeta) {
    auto b = nucleo::leer_bytes(carpeta / kFicha);
    if (b.estado != nucleo::Carga::leido) return std::nullopt;
    auto j = nucleo::json::analizar(b.datos);
    if (!j) return std::nullopt;
    try {
        return j->get<Ficha>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

nucleo::Resultado<void> escribir_ficha(const fs::path& carpeta, const Ficha& f) {
    Json j = f;
    return guardar(carpeta / kFicha, nucleo::json::escribir(j));
}

std::optional<std::string> referencia_imagen(const fs::path& gratis, std::string_view carpeta, std::string_view nombre) {
    // The folder name is joined to a path and repeated in the reference, so it is checked before
    // the disk is touched.
    if (!carpeta_valida(carpeta)) return std::nullopt;
    auto p = imagenes::buscar_imagen_guardada(gratis / std::string(carpeta), nombre);
    if (!p) return std::nullopt;
    // The name comes from the file found, with its real extension: a file "portada.jpg" in
    // "epic-my-game" gives "_gratis/epic-my-game/portada.jpg".
    return fmt::format("_gratis/{}/{}", carpeta, p->filename().string());
}

// ---- the library and the stores' applications -------------------------------------------------------

bool ya_en_biblioteca(const Oferta& o, std::optional<std::uint64_t> appid, const std::vector<biblioteca::Juego>& juegos) {
    auto tienda = nombre_tienda(o.tienda);
    // "otra" gathers different unknown stores under one key, so an equal key would not mean the
    // same store.
    if (tienda == "otra") return false;
    auto nombre = clave_reducida(o.nombre);
    auto alternativa = alternativa_epic(o.id);
    std::optional<std::string> id_steam;
    if (tienda == "steam") {
        // The number in the offer's own id comes first; the caller's appid is used only when the
        // id has none.
        auto a = appid_de_id(o.id);
        if (!a) a = appid;
        if (a) id_steam = std::to_string(*a);
    }
    for (const auto& j : juegos) {
        if (biblioteca::nombre_tienda(j.tienda) != tienda) continue;
        if (id_steam && *id_steam == j.id_tienda) return true;
        auto suyo = clave_reducida(j.nombre);
        // Names with nothing left after reduction would all be equal, hence the check for an empty
        // one. The Epic alternative below needs no such check, because alternativa_epic does not
        // return an empty key.
        if (!nombre.empty() && nombre == suyo) return true;
        if (alternativa && *alternativa == suyo) return true;
    }
    return false;
}

std::optional<EnlaceApp> abrir_en_tienda(const Oferta& o) {
    if (o.tienda == "Epic Games") {
        static constexpr std::string_view kWeb = "https://store.epicgames.com/";
        if (!o.enlace.starts_with(kWeb)) return std::nullopt;
        // Putting the slash back lets the search for "/p/" work both for an address with
        // "p/my-game" right after the domain and for one with a language before it, as in
        // "es-ES/p/my-game".
        std::string resto = "/" + o.enlace.substr(kWeb.size());
        auto p = resto.find("/p/");
        if (p == std::string::npos) return std::nullopt;
        std::string slug;
        // Copying stops at the first other character, so a query or a further path segment stays
        // out of the link: "my-game?lang=es" gives "my-game".
        for (char c : std::string_view(resto).substr(p + 3)) {
            if (!alnum_ascii(c) && c != '_' && c != '-') break;
            slug += c;
        }
        if (slug.empty()) return std::nullopt;
        return EnlaceApp{"epic", "com.epicgames.launcher://store/p/" + slug};
    }
    if (o.tienda == "Steam") {
        auto cifras = [](std::string_view s) {
            std::string d;
            for (char c : s) {
                if (!digito(c)) break;
                d += c;
            }
            return d;
        };
        std::string d = o.id.starts_with("steam:") ? cifras(std::string_view(o.id).substr(6)) : "";
        if (d.empty()) {
            static constexpr std::string_view kApp = "https://store.steampowered.com/app/";
            if (auto p = o.enlace.find(kApp); p != std::string::npos) d = cifras(std::string_view(o.enlace).substr(p + kApp.size()));
        }
        if (d.empty()) return std::nullopt;
        return EnlaceApp{"steam", "steam://store/" + d};
    }
    return std::nullopt;
}

bool ruta_registro_existe(std::string_view clave, std::initializer_list<std::string_view> valores) {
    for (const auto& k : tiendas::lanzador::en_ambas_vistas(clave)) {
        auto v = tiendas::primer_valor_registro(k, valores);
        // A registry view that has none of the values is passed over, so a launcher registered in
        // only one of the two views is still found.
        if (!v) continue;
        auto p = tiendas::lanzador::ruta_de(*v);
        return p && existe(*p);
    }
    return false;
}

// Checks each launcher by its own trace on this PC and returns the keys in the fixed order of the
// checks. The checks look at the disk and the registry on every call, so a launcher installed
// later appears the next time.
std::vector<std::string> lanzadores_instalados() {
    namespace l = tiendas::lanzador;
    auto bajo = [](std::string_view var, std::string_view resto) { return l::bajo_variable(var, resto); };
    auto existe_en = [](const std::optional<fs::path>& p) { return p && existe(*p); };
    std::vector<std::string> v;
    auto si = [&](bool cond, const char* id) {
        if (cond) v.emplace_back(id);
    };
    si(tiendas::steam::carpeta_steam().has_value(), "steam");
    si(existe_en(bajo("ProgramData", "Epic\\EpicGamesLauncher")), "epic");
    si(ruta_registro_existe("SOFTWARE\\GOG.com\\GalaxyClient\\paths", {"client"}), "gog");
    si(ruta_registro_existe("SOFTWARE\\Ubisoft\\Launcher", {"InstallDir"}), "ubisoft");
    si(ruta_registro_existe("SOFTWARE\\Electronic Arts\\EA Desktop", {"ClientPath", "DesktopAppPath"}), "ea");
    // Either trace is enough: the shared data folder or the program in its usual place.
    si(existe_en(bajo("ProgramData", "Battle.net")) || existe_en(bajo("ProgramFiles(x86)", "Battle.net\\Battle.net.exe")),
       "battlenet");
    si(existe_en(bajo("LOCALAPPDATA", "Amazon Games\\App")), "amazon");
    si(ruta_registro_existe("SOFTWARE\\Rockstar Games\\Launcher", {"InstallFolder"}), "rockstar");
    si(tiendas::leer_riot().has_value(), "riot");
    {
        // This key belongs to the current user. The handle is tested before the value is read, and
        // the path before it is used, so a missing step just leaves the launcher out.
        auto k = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software\\Cognosphere\\HYP\\1_0");
        auto t = k ? k.texto("InstallPath") : std::nullopt;
        auto p = t ? l::ruta_de(*t) : std::nullopt;
        // The folder must still exist, so a registry entry left behind by an uninstall does not
        // count.
        si(p && l::es_carpeta(*p), "hoyoplay");
    }
    {
        auto c = tiendas::carpeta_wargaming();
        si(c && l::es_archivo(*c / "wgc.exe"), "wargaming");
    }
    si(tiendas::ruta_ankama().has_value(), "ankama");
    si(tiendas::leer_gameforge().has_value(), "gameforge");
    return v;
}

}  // namespace lootvyr
