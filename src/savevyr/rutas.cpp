/*
 * Classifies paths and names as text: whether one path lies under another, whether a name fits a
 * wildcard, whether it is noise to leave out, and whether it looks like a save. Names are put in
 * lower case before they meet the tables, so table entries must be lower case too. ruta_dentro_de
 * expects both sides already normalised, while dentro_de_alguna normalises them itself.
 */
#include "savevyr/rutas.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace savevyr::rutas {

namespace {

// Compared with the whole folder name: "cache" is noise, "mycache" is not. The declared size must
// equal the number of entries, since a larger one would leave empty strings at the end.
constexpr std::array<std::string_view, 36> kCarpetasRuido = {
    "logs", "log", "crashes", "crashdumps", "crashlogs", "crash logs", "crashreportclient", "crash reports",
    "crashreports", "dumps", "cache", "caches", "shadercache", "shader cache", "shadercaches", "pipelinecache",
    "gpucache", "code cache", "webcache", "httpcache", "persistentdownloaddir", "benchmarkdata", "benchmarks",
    "screenshots", "temp", "tmp", "d3dscache", "dxcache", "glcache", "nv_cache", "shaders cache", "shader_cache",
    "psocache", "pso cache", "mod", "mods"};

// Written without the dot. A spare empty entry here would turn any file name ending in a dot into
// noise.
constexpr std::array<std::string_view, 28> kExtensionesRuido = {
    "log", "dmp", "mdmp", "tmp", "temp", "etl", "crash", "pdb", "lnk", "url", "ushaderprecache",
    "upipelinecache", "ushaderbytecode", "shadercache", "pipelinecache", "dxvk-cache", "vkpipelinecache",
    "psocache", "pipelinemarkerfile", "d3d12pipelinecachewindows", "d3d12warmupcachewindows",
    "vkpipelinecachewindows", "vkpipelinecacheheaderwindows", "vkwarmupcachewindows", "mp4", "mkv", "webm", "avi"};

bool comodin(std::u32string_view p, std::u32string_view n) {
    while (!p.empty()) {
        char32_t c = p.front();
        p.remove_prefix(1);
        if (c == U'*') {
            // Tries every length for the run, from nothing to the whole rest: with "a*c" and
            // "abbc" the star settles on "bb". The <= is what lets a final star take everything.
            for (std::size_t i = 0; i <= n.size(); ++i)
                if (comodin(p, n.substr(i))) return true;
            return false;
        }
        if (n.empty()) return false;
        if (c != U'?' && n.front() != c) return false;
        n.remove_prefix(1);
    }
    return n.empty();
}

}  // namespace


bool ruta_dentro_de(std::string_view ruta, std::string_view base) {
    return !base.empty() && nucleo::identidad::dentro_de(ruta, base, '\\');
}

bool dentro_de_alguna(const std::filesystem::path& ruta, const std::vector<std::filesystem::path>& carpetas) {
    auto n = normalizar_ruta(ruta.string());
    for (const auto& c : carpetas)
        if (ruta_dentro_de(n, normalizar_ruta(c.string()))) return true;
    return false;
}

bool coincide_comodin(std::string_view patron, std::string_view nombre) {
    auto p = nucleo::utf8::a_u32(patron);
    auto n = nucleo::utf8::a_u32(nombre);
    return comodin(p, n);
}

bool excluido(const std::vector<std::string>& patrones, std::string_view nombre, bool es_carpeta) {
    auto n = nucleo::texto::minusculas(nombre);
    for (const auto& p : patrones)
        if (coincide_comodin(p, n)) return true;
    // Folders stop here, so one named "old.log" is not judged by its extension.
    if (es_carpeta) return std::find(kCarpetasRuido.begin(), kCarpetasRuido.end(), n) != kCarpetasRuido.end();
    auto punto = n.rfind('.');
    if (punto != std::string::npos) {
        std::string_view ext(n.data() + punto + 1, n.size() - punto - 1);
        if (std::find(kExtensionesRuido.begin(), kExtensionesRuido.end(), ext) != kExtensionesRuido.end()) return true;
    }
    return n.size() >= 5 && n.starts_with("crash") && n.ends_with(".txt");
}

bool parece_partida(const std::filesystem::path& ruta) {
    const std::string n = nucleo::texto::minusculas(ruta.filename().string());
    // Digits alone must follow the prefix, and at least one: "SGTA50001" passes, while "sgta" and
    // "sgta50001.bak" do not pass this test.
    for (std::string_view prefijo : {"sgta", "srdr"})
        if (n.size() > prefijo.size() && n.starts_with(prefijo) &&
            std::all_of(n.begin() + static_cast<std::ptrdiff_t>(prefijo.size()), n.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    for (std::string_view prefijo : {"gta3sf", "gtavcsf", "gtasasf"})
        if (n.starts_with(prefijo)) return true;
    if (auto punto = n.rfind('.'); punto != std::string::npos) {
        // The last extension alone counts: "a.sav.bak" is judged as "bak".
        std::string_view e(n.data() + punto + 1, n.size() - punto - 1);
        for (std::string_view x : {"sav", "save", "savegame", "sl2", "ess", "fos", "rvdata2", "rpgsave", "rmmzsave",
                                   "slot", "profile", "progress"})
            if (e == x) return true;
    }
    for (std::string_view x : {"savegame", "savedata", "save_", "save-", "slot"})
        if (n.find(x) != std::string::npos) return true;
    return false;
}

}  // namespace savevyr::rutas
