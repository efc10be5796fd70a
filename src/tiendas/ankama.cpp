/*
 * Builds library games from the release.json files found two folder levels down, by game and then
 * by release. escanear_ankama drives it: leer_ankama collects the usable releases, and
 * juegos_ankama turns each into a game, looking at the whole list to decide on its name. Unusable
 * releases are skipped one by one, so one bad file does not end the scan.
 */
#include "tiendas/ankama.hpp"

#include "nucleo/json.hpp"

namespace tiendas {

namespace ankama {
namespace {

// A missing key and a value that is not a string both give an empty text, which the fallbacks in
// leer_release rely on.
std::string texto_de(const Json& j, const char* clave) {
    auto it = j.find(clave);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

bool verdadero(const Json& j, const char* clave) {
    auto it = j.find(clave);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::optional<Lectura> leer_release(std::string_view json, std::string_view carpeta_juego) {
    auto j = nucleo::json::analizar(json);
    if (!j || !j->is_object()) return std::nullopt;
    auto lugar = j->find("location");
    if (lugar == j->end() || !lugar->is_string()) return std::nullopt;
    if (verdadero(*j, "isInstalling")) return std::nullopt;
    Lectura l;
    l.ubicacion = lugar->get<std::string>();
    auto& v = l.version;
    v.juego = texto_de(*j, "gameUid");
    if (v.juego.empty()) v.juego = lanzador::texto_valido(carpeta_juego);
    v.nombre = texto_de(*j, "gameName");
    if (v.nombre.empty()) v.nombre = v.juego;
    v.rama = texto_de(*j, "name");
    v.actualizando = verdadero(*j, "isUpdating");
    const std::string version = texto_de(*j, "version");
    const std::string repositorio = texto_de(*j, "repositoryVersion");
    // Both must be known to differ: "1.0" against "1.1" is out of step, "1.0" against a missing
    // value is not.
    v.desfasada = !version.empty() && !repositorio.empty() && version != repositorio;
    return l;
}

}  // namespace ankama

std::optional<fs::path> carpeta_zaap() { return lanzador::bajo_variable("APPDATA", "zaap"); }

fs::path ruta_repositorios_zaap(const fs::path& zaap) { return zaap / "repositories" / "production"; }

// The path is returned only if the file exists, because juegos_ankama takes any value as a
// launcher it can start.
std::optional<fs::path> ruta_ankama() {
    auto p = lanzador::bajo_variable("LOCALAPPDATA", "Programs\\Ankama Launcher\\Ankama Launcher.exe");
    if (p && lanzador::es_archivo(*p)) return p;
    return std::nullopt;
}

std::vector<VersionAnkama> leer_ankama(const fs::path& produccion) {
    std::vector<VersionAnkama> v;
    for (const auto& juego : lanzador::listar(produccion, lanzador::Tipo::carpetas)) {
        for (const auto& release : lanzador::listar(juego, lanzador::Tipo::carpetas)) {
            auto texto = lanzador::leer_texto(release / "release.json");
            if (!texto) continue;
            // The game folder's name goes along as the fallback for a release without "gameUid".
            auto l = ankama::leer_release(*texto, juego.filename().string());
            if (!l) continue;
            auto ubicacion = lanzador::ruta_de(l->ubicacion);
            if (!ubicacion || !lanzador::es_carpeta(*ubicacion)) continue;
            // leer_release leaves this field empty; it is filled here, once the folder is known to
            // exist.
            l->version.ubicacion = *ubicacion;
            v.push_back(std::move(l->version));
        }
    }
    return v;
}

std::optional<biblioteca::Juego> juegos_ankama(const std::vector<VersionAnkama>& todas,
                                               const std::optional<fs::path>& lanzador_ankama,
                                               const VersionAnkama& version, const lanzador::BuscarPrograma& buscar) {
    // The count includes `version` itself when it comes from `todas`, so 2 means that another
    // release of the same game is installed.
    std::size_t mismas = 0;
    for (const auto& o : todas) mismas += o.juego == version.juego ? 1 : 0;
    std::string nombre = version.nombre;
    // With "main" and "beta" of a game named X installed, the names are "X" and "X (beta)"; with
    // "beta" alone it stays "X".
    if (mismas >= 2 && version.rama != "main" && version.rama != "dofus3") nombre += " (" + version.rama + ")";

    biblioteca::Juego j;
    // The launcher wins whenever it is given and runs from its own folder; a program found by
    // `buscar` runs from the release's folder.
    if (lanzador_ankama) {
        j.lanzador = biblioteca::Ejecutable{*lanzador_ankama, lanzador::carpeta_de(*lanzador_ankama), {}};
    } else if (auto programa = buscar(version.ubicacion)) {
        j.lanzador = biblioteca::Ejecutable{*programa, version.ubicacion, {}};
    } else {
        return std::nullopt;
    }
    // The branch is part of the id, so two releases of one game stay separate entries: "x-main"
    // and "x-beta".
    j.id_tienda = version.juego + "-" + version.rama;
    j.id = "ankama:" + j.id_tienda;
    j.tienda = biblioteca::Tienda::ankama;
    j.nombre = std::move(nombre);
    j.carpeta = version.ubicacion.string();
    j.instalado = true;
    return j;
}

std::vector<biblioteca::Juego> escanear_ankama(const lanzador::BuscarPrograma& buscar) {
    std::vector<biblioteca::Juego> v;
    auto zaap = carpeta_zaap();
    if (!zaap) return v;
    const auto versiones = leer_ankama(ruta_repositorios_zaap(*zaap));
    const auto programa = ruta_ankama();
    // The full list goes into every call, as the branch suffix depends on the other releases.
    for (const auto& ver : versiones)
        if (auto j = juegos_ankama(versiones, programa, ver, buscar)) v.push_back(std::move(*j));
    return v;
}

}  // namespace tiendas
