/*
 * Finds the save folder for a written file by comparing path components, so the file itself never
 * has to exist. Mapeo prepares the roots and exclusions once; carpeta then drops excluded files,
 * picks the deepest root that holds the file and counts how many components below that root the
 * save folder lies. vigilar_carpeta is the same work for a single file. raices_vigiladas supplies
 * the standard roots and is the one function here that reads the disk.
 */
#include "savevyr/observar/carpeta_escrita.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "nucleo/texto.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/rutas.hpp"

namespace savevyr::observar {

namespace {

// Publisher folders of user folders: a save folder inside one of them sits a level deeper.
constexpr std::array<std::string_view, 21> kCarpetasEditores = {
    "my games",       "rockstar games", "klei",         "paradox interactive", "electronic arts",
    "square enix",    "bioware",        "ubisoft",      "bethesda softworks",  "cd projekt red",
    "eidos montreal", "sega",           "bandai namco", "capcom",              "2k games",
    "techland",       "warner bros. interactive entertainment", "activision", "codemasters", "kalypso media",
    "thq nordic"};

std::vector<std::string> componentes(const fs::path& p) {
    std::vector<std::string> r;
    for (const auto& c : p) {
        auto t = c.string();
        // A path that ends in a separator iterates to an empty last component. Dropping it lets a
        // root written with a trailing separator still match as a prefix.
        if (!t.empty()) r.push_back(std::move(t));
    }
    return r;
}

std::vector<std::string> en_minusculas(std::vector<std::string> v) {
    for (auto& t : v) t = nucleo::texto::minusculas(t);
    return v;
}

// The comparison is exact against a lower-case table, so the caller lower-cases first.
bool es_editor(std::string_view minusculas) {
    return std::find(kCarpetasEditores.begin(), kCarpetasEditores.end(), minusculas) != kCarpetasEditores.end();
}

}  // namespace

std::optional<fs::path> vigilar_carpeta(const fs::path& archivo, const std::vector<Raiz>& raices,
                                        const std::vector<fs::path>& excluidas, const std::vector<std::string>& patrones) {
    return Mapeo(raices, excluidas, patrones).carpeta(archivo);
}

Mapeo::Mapeo(std::vector<Raiz> raices, const std::vector<fs::path>& excluidas, std::vector<std::string> patrones)
    : raices_(std::move(raices)), patrones_(std::move(patrones)) {
    // componentes_ runs parallel to raices_: carpeta uses one index for both, so they must keep
    // the same length and order.
    for (const auto& r : raices_) componentes_.push_back(en_minusculas(componentes(r.ruta)));
    for (const auto& e : excluidas) excluidas_.push_back(rutas::normalizar_ruta(e.string()));
}

std::optional<fs::path> Mapeo::carpeta(const fs::path& archivo) const {
    const auto normal = rutas::normalizar_ruta(archivo.string());
    for (const auto& e : excluidas_)
        if (rutas::ruta_dentro_de(normal, e)) return std::nullopt;
    const auto todos = componentes(archivo);
    if (todos.empty() || !archivo.has_filename()) return std::nullopt;
    if (rutas::excluido(patrones_, archivo.filename().string(), false)) return std::nullopt;

    const auto minusculas = en_minusculas(todos);
    const Raiz* elegida = nullptr;
    std::size_t largo = 0;
    for (std::size_t i = 0; i < raices_.size(); ++i) {
        const auto& c = componentes_[i];
        // Whole components are compared, so a root ending in "Saves" does not claim a file under
        // "Saves2".
        if (c.size() > minusculas.size() || !std::equal(c.begin(), c.end(), minusculas.begin())) continue;
        // The deepest wins; of equal depth, the later one.
        if (!elegida || c.size() >= largo) {
            elegida = &raices_[i];
            largo = c.size();
        }
    }
    if (!elegida) return std::nullopt;

    // Taken from the components in their original case; the lower-case copy has the same count, so
    // largo cuts both at the same place.
    const std::vector<std::string> resto(todos.begin() + static_cast<std::ptrdiff_t>(largo), todos.end());
    if (resto.empty()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < resto.size(); ++i)
        if (rutas::excluido(patrones_, resto[i], true)) return std::nullopt;

    // The number of components below the root that lead to the save folder, itself included. Under
    // a user root, "My Games/Foo/a.dat" gives 2 and the result ends in "My Games/Foo", while
    // "Foo/a.dat" gives 1.
    std::size_t profundidad = 0;
    switch (elegida->tipo) {
        case TipoRaiz::Usuario:
            profundidad = es_editor(nucleo::texto::minusculas(resto[0])) ? 2 : 1;
            break;
        case TipoRaiz::Empresa:
            profundidad = 2;
            break;
        case TipoRaiz::Instalacion: {
            auto it = std::find_if(resto.begin(), resto.end(), [](const std::string& c) {
                return nucleo::texto::minusculas(c).find("save") != std::string::npos;
            });
            if (it == resto.end()) return std::nullopt;
            // Counts up to and including the first component containing "save":
            // "data/SaveGames/slot1/a.dat" matches at index 1, giving depth 2 and
            // "data/SaveGames". If only the file name matches, the depth equals the component
            // count and the check below rejects it.
            profundidad = 1 + static_cast<std::size_t>(it - resto.begin());
            break;
        }
    }
    // The save folder must hold the file, not be it.
    if (profundidad >= resto.size()) return std::nullopt;
    // Noise names are looked for only down to the save folder itself, not in its subfolders, and
    // not at all inside an install folder.
    if (elegida->tipo != TipoRaiz::Instalacion)
        for (std::size_t i = 0; i < profundidad; ++i)
            if (bd::es_carpeta_ruido_exacta(nucleo::texto::minusculas(resto[i]))) return std::nullopt;

    fs::path r = elegida->ruta;
    for (std::size_t i = 0; i < profundidad; ++i) r /= resto[i];
    return r;
}

std::vector<Raiz> raices_vigiladas() {
    const auto m = bd::marcadores_ruta();
    std::vector<Raiz> candidatas;
    auto valor = [&](std::string_view nombre) -> std::optional<fs::path> {
        auto v = bd::valor_marcador(m.pares, nombre);
        // An empty marker counts as missing; otherwise an empty home would yield relative roots
        // such as "Saved Games".
        if (!v || v->empty()) return std::nullopt;
        return fs::path(*v);
    };
    for (const char* nombre : {"<winDocuments>", "<winAppData>", "<winLocalAppData>"})
        if (auto v = valor(nombre)) candidatas.push_back({*v, TipoRaiz::Usuario});
    if (auto casa = valor("<home>")) {
        candidatas.push_back({*casa / "Saved Games", TipoRaiz::Usuario});
        candidatas.push_back({*casa / "AppData" / "LocalLow", TipoRaiz::Empresa});
    }
    std::vector<Raiz> r;
    for (auto& c : candidatas) {
        // With an error code, a folder that is missing or can't be read is dropped as a candidate
        // instead of throwing.
        std::error_code ec;
        // A link to a folder is not watched: its writes would be reported under another path.
        if (fs::symlink_status(c.ruta, ec).type() == fs::file_type::directory) r.push_back(std::move(c));
    }
    return r;
}

}  // namespace savevyr::observar
