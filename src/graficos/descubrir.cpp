// Which settings file of a game to read, and which reader reads it.
#include <algorithm>
#include <array>

#include "graficos/graficos.hpp"
#include "nucleo/texto.hpp"

namespace graficos {

namespace {

using nucleo::texto::minusculas;

// Finds a game's settings file on disk and hands it to the reader that its name calls for. One
// path goes from the game's folder through its Saved folders to the newest GameUserSettings.ini;
// the other tries given files in order, then registry keys, and stops at the first result. Folder
// listing does not throw on a file system error: listada tells whether the folder could be opened,
// and an error midway just ends the list early.
std::vector<fs::directory_entry> entradas_de(const fs::path& carpeta, bool& listada) {
    std::vector<fs::directory_entry> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    listada = !ec;
    for (fs::directory_iterator fin; !ec && it != fin; it.increment(ec)) r.push_back(*it);
    return r;
}

// Compared with lower-cased folder names, so entries must be in lower case.
constexpr std::array<std::string_view, 8> kVariantesTienda = {"steam", "epic",  "egs",  "epicgames",
                                                             "wingdk", "xbox", "gog", "microsoft"};

}  // namespace

// The underscore matters: "Saved" and "Saved_Beta" match, "SavedGames" does not.
bool es_carpeta_saved(const fs::path& entrada) {
    const std::string n = minusculas(entrada.filename().string());
    return n == "saved" || n.starts_with("saved_");
}

// Gives nothing both when the folder cannot be opened and when no file is found below it.
std::optional<fs::path> buscar_gameusersettings(const fs::path& carpeta) {
    bool listada = false;
    const auto entradas = entradas_de(carpeta, listada);
    if (!listada) return std::nullopt;
    std::vector<fs::path> configs;
    for (const auto& e : entradas)
        if (es_carpeta_saved(e.path())) configs.push_back(e.path() / "Config");
    // Store folders, one level deeper as in "Steam/Saved/Config", are tried only when there is no
    // Saved folder directly inside.
    if (configs.empty())
        for (const auto& e : entradas) {
            const std::string n = minusculas(e.path().filename().string());
            if (std::find(kVariantesTienda.begin(), kVariantesTienda.end(), n) == kVariantesTienda.end()) continue;
            bool sub_listada = false;
            for (const auto& s : entradas_de(e.path(), sub_listada))
                if (es_carpeta_saved(s.path())) configs.push_back(s.path() / "Config");
        }
    std::vector<fs::path> candidatos;
    for (const auto& c : configs) {
        bool config_listada = false;
        // A Config folder that does not exist simply lists as empty, so it needs no test
        // beforehand.
        for (const auto& plataforma : entradas_de(c, config_listada)) {
            fs::path ruta = plataforma.path() / "GameUserSettings.ini";
            std::error_code ec;
            if (fs::is_regular_file(ruta, ec)) candidatos.push_back(std::move(ruta));
        }
    }
    if (candidatos.empty()) return std::nullopt;
    mas_recientes_primero(candidatos);
    return candidatos.front();
}

// The order of archivos is the priority, and the registry is reached only if no file gives a
// result. lecturas may be null, which means a full read.
std::optional<AjustesGraficos> leer_engine_ini(const std::vector<fs::path>& archivos, const std::vector<std::string>& claves,
                                               Lecturas* lecturas) {
    for (const auto& ruta : archivos) {
        if (!ruta.has_filename()) continue;
        const std::string nombre = minusculas(ruta.filename().string());
        std::optional<AjustesGraficos> r;
        if (nombre == "gameusersettings.ini") {
            const bool solo_valores = lecturas && lecturas->solo_valores;
            r = leer_con(ruta, solo_valores ? leer_gameusersettings_valores : leer_gameusersettings, lecturas);
            // Engine.ini is taken from the same folder and only adds to a full read; without it
            // the result stands as it is.
            if (r && !(lecturas && lecturas->solo_valores))
                if (auto engine = leer_texto_bom(ruta.parent_path() / "Engine.ini")) completar_con_engine_ini(*r, *engine);
        } else if (nombre.ends_with("systemsettings.ini")) {
            // Matched by ending, because the game's name may come before it.
            r = leer_con(ruta, leer_systemsettings, lecturas);
        } else if (nombre == "user.settings" || nombre == "dx12user.settings") {
            // The listed file only points to the folder; archivo_witcher3 chooses which file there
            // is read.
            if (auto elegido = archivo_witcher3(ruta.parent_path())) r = leer_con(*elegido, leer_witcher3, lecturas);
        } else if (nombre == "video.txt") {
            r = leer_con(ruta, leer_video_txt, lecturas);
        }
        if (r) return r;
    }
    static constexpr std::string_view kPrefijo = "HKCU\\Software\\";
    for (const auto& clave : claves) {
        if (clave.size() < kPrefijo.size() || !std::string_view(clave).starts_with(kPrefijo)) continue;
        const std::string_view resto = std::string_view(clave).substr(kPrefijo.size());
        // Splits at the first backslash after the prefix: "Studio\Game" gives "Studio" and "Game".
        // A key with a single part is skipped.
        const std::size_t barra = resto.find('\\');
        if (barra == std::string_view::npos) continue;
        if (auto r = leer_unity(resto.substr(0, barra), resto.substr(barra + 1))) return r;
    }
    return std::nullopt;
}

// Only builds the path; whether the folder exists is left to the caller.
std::optional<fs::path> buscar_configs_locales() {
    auto local = carpeta_local();
    if (!local) return std::nullopt;
    return *local / "Marvel" / "Saved";
}

// Sections are ignored and the first matching line wins. Spaces around key and value are trimmed,
// but the key's case must match.
std::optional<std::string> valor_ini(std::string_view texto, std::string_view clave) {
    std::size_t i = 0;
    // The position may equal the size, after a final newline or with empty text; that pass sees
    // one empty line.
    while (i <= texto.size()) {
        const std::size_t fin = texto.find('\n', i);
        std::string_view l = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        const std::size_t igual = l.find('=');
        if (igual != std::string_view::npos && nucleo::texto::recortar(l.substr(0, igual)) == clave)
            return std::string(nucleo::texto::recortar(l.substr(igual + 1)));
        // Needed before the step below: npos + 1 wraps to 0 and the search would start over
        // forever.
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return std::nullopt;
}

// Removes at most one brand, only at the start and with its space; other text comes back
// unchanged.
std::string sin_marca_gpu(std::string_view texto) {
    for (std::string_view marca : {"AMD ", "NVIDIA ", "Intel "})
        if (texto.starts_with(marca)) return std::string(texto.substr(marca.size()));
    return std::string(texto);
}

}  // namespace graficos
