// How one library game or emulated game becomes a catalogue record, and the store cloud-save
// folders as save-path templates.
#include <algorithm>
#include <array>

#include "biblioteca/juegos/catalogo.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/nombres.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/epic_catalogo.hpp"
#include "tiendas/exe_principal.hpp"
#include "tiendas/steam.hpp"

namespace catalogo {

namespace {

using nucleo::texto::iguales_sin_mayusculas_ascii;

// Tools, servers and extras that are never a game's record; searched inside the normalised name.
constexpr std::array<std::string_view, 10> kPalabrasExcluidas = {
    "steamworks", "redistributable", "battleye", "easyanticheat", "steamvr",
    "wallpaperengine", "soundtrack", "dedicatedserver", "sdk", "benchmark"};

// Measured in bytes. An id of exactly 120 still gets a record, one of 121 does not.
constexpr std::size_t kMaxIdTienda = 120;
// Caps the Steam cloud rules of one game; the Epic branch adds one entry at most.
constexpr std::size_t kMaxRutas = 10;

std::string nombre_normalizado(std::string_view nombre) { return nucleo::identidad::normalizar_nombre_seguido(nombre); }

bool empieza_sin_mayusculas(std::string_view t, std::string_view prefijo) {
    return t.size() >= prefijo.size() && iguales_sin_mayusculas_ascii(t.substr(0, prefijo.size()), prefijo);
}

std::string texto_de_ruta(const fs::path& p) {
    // A path that is not valid text is not sent at all.
    std::string t = p.string();
    return nucleo::utf8::es_valido(t) ? t : std::string();
}

}  // namespace

// An empty path stays empty, which callers read as "nothing known". The template is tried first
// because it keeps the part below the root usable on another PC; the anonymiser is the fallback
// for a path under no known root.
std::string ruta_para_enviar(const savevyr::bd::TablaMarcadores& marcadores, std::string_view ruta,
                             std::string_view carpeta_juego) {
    if (ruta.empty()) return {};
    if (auto p = savevyr::bd::ruta_a_plantilla(marcadores, ruta, carpeta_juego)) return *p;
    return supabase::anonimizar(ruta);
}

namespace {

// A segment that could lead out of its folder. Windows drops trailing dots and spaces from a
// name, so "...", ". ." and ".. " all resolve like ".."; a name with ".." inside is refused as
// well, since no save folder needs one and a consumer may read it as a step up.
bool sube(std::string_view s) {
    // This test alone refuses "..", "..." and a name such as "Game..".
    if (s.find("..") != std::string_view::npos) return true;
    // Catches what the first test misses, such as ". .": nothing but dots and spaces, with at
    // least one dot. A segment of spaces only passes.
    return s.find_first_not_of(". ") == std::string_view::npos && s.find('.') != std::string_view::npos;
}

}  // namespace

// Brings a store's template to one form, or gives none when it is unusable. For example,
// "<winAppData>\..\LocalLow\Studio\" becomes "<winAppData>/../LocalLow/Studio/", then
// "<home>/AppData/LocalLow/Studio/", and the segment pass drops the trailing slash.
std::optional<std::string> limpiar_plantilla(std::string_view texto) {
    std::string t(texto);
    std::replace(t.begin(), t.end(), '\\', '/');
    // This has to come before the segment check, which refuses every "..": without the rewrite, a
    // LocalLow folder reached through its sibling would be lost. Both placeholders sit directly
    // under AppData, so one step up is the same folder for either.
    for (std::string_view prefijo : {"<winLocalAppData>/../", "<winAppData>/../"})
        if (empieza_sin_mayusculas(t, prefijo)) t = "<home>/AppData/" + t.substr(prefijo.size());
    std::vector<std::string> segmentos;
    std::size_t i = 0;
    // The bound includes the size itself, so a text ending in "/" gets one last pass with an empty
    // segment, which is dropped. Empty text also takes one pass and leaves no segments.
    while (i <= t.size()) {
        auto fin = t.find('/', i);
        if (fin == std::string::npos) fin = t.size();
        std::string s = t.substr(i, fin - i);
        if (!s.empty() && s != ".") segmentos.push_back(std::move(s));
        i = fin + 1;
    }
    std::string r;
    for (const auto& s : segmentos) {
        if (sube(s)) return std::nullopt;
        if (!r.empty()) r += '/';
        r += s;
    }
    if (r.empty() || iguales_sin_mayusculas_ascii(r, "<base>") || iguales_sin_mayusculas_ascii(r, "<base>/*") ||
        r.front() != '<' || r.find('/') == std::string::npos)
        return std::nullopt;
    return r;
}

// No table and an app missing from it both give an empty list. The rules are returned as a copy.
std::vector<tiendas::ReglaNube> info_steam(const DatosTiendas& datos, std::uint32_t appid) {
    if (!datos.tabla_steam) return {};
    auto it = datos.tabla_steam->find(appid);
    if (it == datos.tabla_steam->end()) return {};
    return it->second.reglas_nube;
}

// Each source is optional: without Steam's folder or Epic's catalogue the matching maps stay
// empty, and records are still built, only with less in them.
DatosTiendas datos_tiendas(tiendas::Estado& tiendas) {
    DatosTiendas d;
    d.carpeta_steam = tiendas::steam::carpeta_steam();
    d.marcadores = savevyr::bd::tabla_marcadores(savevyr::bd::marcadores_ruta());
    if (d.carpeta_steam) {
        const auto apps = tiendas::steam::info_app(tiendas, *d.carpeta_steam);
        d.tabla_steam = tiendas::steam::tabla_apps(tiendas, *d.carpeta_steam);
        if (const auto& tabla = d.tabla_steam) {
            for (const auto& app : apps) {
                auto it = tabla->find(app.id);
                if (it == tabla->end()) continue;
                // Keyed by the decimal text because registro_juego looks the app up by the game's
                // store id, which is a string.
                d.steam[std::to_string(app.id)] = AppCatalogo{it->second.carpeta, it->second.exes};
            }
        }
    }
    if (auto cat = tiendas::epic_catalogo::catalogo(tiendas)) {
        for (const auto& e : *cat) {
            if (!e.carpeta_nube) continue;
            // A cloud folder that cannot be turned into a template is left out, so that game's
            // record simply has no save path.
            if (auto t = tiendas::epic_catalogo::carpeta_nube_a_plantilla(*e.carpeta_nube)) d.epic[e.id_app] = *t;
        }
    }
    return d;
}

// Builds the record in three steps: refuse what is not a store game, describe the folder and main
// program, then add the cloud-save templates. It changes datos.vistos, so calling it twice for one
// game with the same datos gives a record only the first time.
std::optional<Registro> registro_juego(const biblioteca::Juego& juego, DatosTiendas& datos) {
    using biblioteca::Tienda;
    if (juego.tienda == Tienda::sinlauncher || juego.tienda == Tienda::emuvyr || juego.id.starts_with("sinlauncher:") ||
        juego.id_tienda.empty() || juego.id_tienda.size() > kMaxIdTienda)
        return std::nullopt;
    // Used for filtering only; the record carries the name as the library has it. A name that
    // normalises to nothing is refused.
    const std::string normal = nombre_normalizado(juego.nombre);
    if (normal.empty()) return std::nullopt;
    for (auto palabra : kPalabrasExcluidas)
        if (normal.find(palabra) != std::string::npos) return std::nullopt;

    const std::string tienda = biblioteca::nombre_tienda(juego.tienda);
    Registro r;
    r.clave = tienda + ":" + juego.id_tienda;
    // Claimed after the filters, so a refused entry does not use up the key for a later one that
    // passes.
    if (!datos.vistos.insert(r.clave).second) return std::nullopt;

    // Real folders become templates of this machine's roots before they are sent.
    std::string carpeta, exe;
    if (juego.instalado && juego.carpeta) {
        const fs::path local = fs::path(*juego.carpeta);
        carpeta = texto_de_ruta(local);
        if (auto e = tiendas::buscar_exe_principal(local)) exe = nucleo::texto::minusculas(texto_de_ruta(*e));
        // Needs the real folder as its third argument, so it must run before carpeta itself is
        // turned into a template on the next line. Lower-casing again also covers the
        // placeholder's letters.
        if (!exe.empty()) exe = nucleo::texto::minusculas(ruta_para_enviar(datos.marcadores, exe, carpeta));
        carpeta = ruta_para_enviar(datos.marcadores, carpeta, "");
    }
    if (juego.tienda == Tienda::steam) {
        if (auto it = datos.steam.find(juego.id_tienda); it != datos.steam.end()) {
            // Steam's data only fills gaps: what was found in the installed folder wins.
            if (carpeta.empty()) carpeta = it->second.carpeta;
            if (exe.empty()) {
                // The first launch program that is not generic is taken, in appinfo order.
                auto e = std::find_if(it->second.exes.begin(), it->second.exes.end(),
                                      [](const std::string& x) { return !savevyr::bd::es_exe_generico(x); });
                if (e != it->second.exes.end()) exe = *e;
            }
        }
    }
    // Needed for a program found on disk, which has not been through this test yet. The field is
    // still sent, as an empty string.
    if (savevyr::bd::es_exe_generico(exe)) exe.clear();

    r.objeto = Json::object();
    r.objeto["name"] = juego.nombre;
    r.objeto["store"] = tienda;
    r.objeto["store_id"] = juego.id_tienda;
    r.objeto["install_dir"] = carpeta;
    r.objeto["main_exe"] = exe;

    Json rutas = Json::array();
    if (juego.tienda == Tienda::steam && datos.carpeta_steam) {
        // An id that does not read as a 32-bit number gets no save paths, but the record is still
        // made.
        if (auto appid = nucleo::texto::leer_u32(juego.id_tienda)) {
            for (const auto& raiz : info_steam(datos, *appid)) {
                if (!raiz.windows) continue;
                auto t = tiendas::steam::plantilla_regla_nube(raiz, std::nullopt);
                if (t) t = limpiar_plantilla(*t);
                if (!t) continue;
                // Compared with the last added template only: A, A, B gives A, B, while A, B, A
                // stays three entries.
                if (!rutas.empty() && rutas.back()["template"] == *t) continue;
                if (rutas.size() == kMaxRutas) break;
                Json e = Json::object();
                e["template"] = *t;
                e["origin"] = "steam_cloud";
                rutas.push_back(std::move(e));
            }
        }
    } else if (juego.tienda == Tienda::epic) {
        if (auto it = datos.epic.find(juego.id_tienda); it != datos.epic.end()) {
            if (auto t = limpiar_plantilla(it->second)) {
                Json e = Json::object();
                e["template"] = *t;
                e["origin"] = "epic_cloud";
                rutas.push_back(std::move(e));
            }
        }
    }
    // The key is absent, not an empty array, when no template was found.
    if (!rutas.empty()) r.objeto["save_paths"] = std::move(rutas);
    return r;
}

// Unlike registro_juego this applies no filter and does not touch the set of seen keys. Fields
// missing from the community record become null, and an id that is not a string becomes empty
// text.
Registro registro_emulado(const Json& comunidad) {
    auto campo = [&](const char* clave) -> Json {
        if (!comunidad.is_object()) return nullptr;
        auto it = comunidad.find(clave);
        return it == comunidad.end() ? Json(nullptr) : *it;
    };
    const Json id = campo("id_tienda");
    const std::string id_tienda = id.is_string() ? id.get<std::string>() : std::string();
    Registro r;
    r.clave = "emuvyr:" + id_tienda;
    r.objeto = Json::object();
    r.objeto["name"] = campo("juego");
    r.objeto["store"] = "emuvyr";
    r.objeto["store_id"] = id_tienda;
    r.objeto["install_dir"] = "";
    r.objeto["main_exe"] = "";
    for (const char* clave : {"console", "serial", "region", "official_name"}) r.objeto[clave] = campo(clave);
    return r;
}

}  // namespace catalogo
