/*
 * Turns the Epic launcher's own data into library entries. For installed games it walks the
 * manifest folder, has leer_manifiesto judge each file's text, and then adds the images of the
 * catalogue entry with the same app id. For owned games it converts the whole catalogue. Both ways
 * build the id as "epic:" plus the app id, so one game has the same id in both lists. A bad
 * manifest is logged and skipped without stopping the rest.
 */
#include "tiendas/epic.hpp"

#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "tiendas/epic_catalogo.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/texto_tienda.hpp"

namespace tiendas::epic {

namespace {

using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

// A manifest is a few kilobytes; anything near this is not one.
constexpr std::uintmax_t kTamanoMaximoManifiesto = 16u << 20;

// A missing member and one of another type both give the empty text, so callers test for one case
// only.
std::string texto(const Json& j, std::string_view clave) {
    auto it = j.find(clave);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// The three ids are encoded one by one and joined with "%3A", as in
// "apps/ns%3Aitem%3AApp?action=install". `accion` goes in unencoded, because it may carry further
// parameters such as "launch&silent=true".
std::string enlace(std::string_view espacio, std::string_view articulo, std::string_view app, std::string_view accion) {
    return "com.epicgames.launcher://apps/" + pieza_enlace(espacio) + "%3A" + pieza_enlace(articulo) + "%3A" +
           pieza_enlace(app) + "?action=" + std::string(accion);
}

// The launcher writes Windows paths; on this host they go through the drive table when they can.
std::string carpeta_local(const std::string& escrita) {
    // A path with no local counterpart is kept as written instead of being lost.
    auto local = plataforma::ruta_local(escrita);
    return local ? local->string() : escrita;
}

}  // namespace

std::optional<fs::path> carpeta_manifiestos() {
    auto v = plataforma::entorno()->variable("ProgramData");
    if (!v || v->empty()) return std::nullopt;
    auto base = plataforma::ruta_local(*v);
    if (!base) return std::nullopt;
    fs::path c = *base / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests";
    std::error_code ec;
    if (!fs::is_directory(c, ec)) return std::nullopt;
    return c;
}

// There are three outcomes: a failure for unusable text, a success holding nothing for a manifest
// to pass over, and a success holding the game. The caller logs only the first.
nucleo::Resultado<std::optional<Juego>> leer_manifiesto(std::string_view bytes) {
    if (!nucleo::utf8::es_valido(bytes)) return nucleo::fallo("no es UTF-8 válido");
    auto raiz = nucleo::json::analizar(bytes);
    if (!raiz) return raiz.error();
    if (!raiz->is_object()) return nucleo::fallo("no es un objeto JSON");
    const Json& m = *raiz;
    const std::string app = texto(m, "AppName");
    if (app.empty()) return std::optional<Juego>{};
    // Only a literal true rejects the manifest; a missing member counts as a complete
    // installation.
    if (auto it = m.find("bIsIncompleteInstall"); it != m.end() && it->is_boolean() && it->get<bool>()) return std::optional<Juego>{};
    // An add-on names another app as its main game: "B" with main game "A" is skipped, "A" with
    // "A" stays.
    if (const std::string principal = texto(m, "MainGameAppName"); !principal.empty() && principal != app)
        return std::optional<Juego>{};
    // The filter applies only when the list exists. An empty list rejects the manifest, a missing
    // one lets it through.
    if (auto it = m.find("AppCategories"); it != m.end() && it->is_array()) {
        bool juego = false;
        for (const auto& c : *it)
            if (c.is_string() && c.get_ref<const std::string&>() == "games") juego = true;
        if (!juego) return std::optional<Juego>{};
    }
    Juego j;
    j.id = "epic:" + app;
    j.tienda = Tienda::epic;
    j.id_tienda = app;
    j.nombre = texto(m, "DisplayName");
    if (std::string lugar = texto(m, "InstallLocation"); !lugar.empty()) j.carpeta = carpeta_local(lugar);
    // Signed and unsigned values are read apart, so a size above the signed range is not misread.
    // Zero and negative sizes leave `tamano` unset.
    if (auto it = m.find("InstallSize"); it != m.end() && it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            if (auto v = it->get<std::uint64_t>(); v > 0) j.tamano = v;
        } else if (auto v = it->get<std::int64_t>(); v > 0) {
            j.tamano = static_cast<std::uint64_t>(v);
        }
    }
    j.instalado = true;
    j.lanzador = Enlace{enlace(texto(m, "CatalogNamespace"), texto(m, "CatalogItemId"), app, "launch&silent=true")};
    return std::optional<Juego>(std::move(j));
}

std::vector<Juego> leer_instalados(Estado& estado) {
    std::vector<Juego> juegos;
    auto carpeta = carpeta_manifiestos();
    if (!carpeta) return juegos;
    std::error_code ec;
    // An error while advancing ends the walk, and the games read so far are still returned.
    for (fs::directory_iterator it(*carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const fs::path& ruta = it->path();
        if (ruta.extension() != ".item") continue;
        auto bytes = leer_archivo_lanzador(ruta, kTamanoMaximoManifiesto);
        if (!bytes) {
            nucleo::diag("tiendas", "manifiesto de Epic {} omitido: no se puede leer o es demasiado grande", ruta.string());
            continue;
        }
        auto leido = leer_manifiesto(*bytes);
        if (!leido) {
            nucleo::diag("tiendas", "manifiesto de Epic {} omitido: {}", ruta.string(), leido.mensaje());
            continue;
        }
        // A manifest that is not a finished game is skipped quietly.
        auto& j = *leido;
        if (!j) continue;
        // Asked again for each game, but the parsed list is reused while the catalogue file's
        // stamp stays the same. Without a catalogue the game goes in without images.
        if (auto cat = epic_catalogo::catalogo(estado)) {
            for (const auto& e : *cat) {
                if (e.id_app != j->id_tienda) continue;
                j->portada = e.portada;
                j->fondo = e.fondo;
                break;
            }
        }
        juegos.push_back(std::move(*j));
    }
    return juegos;
}

// Every catalogue entry is returned as not installed, even one that leer_instalados also lists;
// its link asks the launcher to install it.
std::vector<Juego> leer_propios(Estado& estado) {
    std::vector<Juego> juegos;
    auto cat = epic_catalogo::catalogo(estado);
    if (!cat) return juegos;
    for (const auto& e : *cat) {
        Juego j;
        j.id = "epic:" + e.id_app;
        j.tienda = Tienda::epic;
        j.id_tienda = e.id_app;
        j.nombre = e.titulo;
        j.portada = e.portada;
        j.fondo = e.fondo;
        j.instalado = false;
        j.lanzador = Enlace{enlace(e.espacio, e.id_articulo, e.id_app, "install")};
        juegos.push_back(std::move(j));
    }
    return juegos;
}

}  // namespace tiendas::epic
