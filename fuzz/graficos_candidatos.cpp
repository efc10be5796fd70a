// The learned places of a game's settings (one per line: file paths, then after an empty line
// registry key texts), tried against a small tree holding one settings file: any list gives that
// file's record or none, and never a read outside what the list names.
// fuzz-enlaza: kestrun_graficos
#include <string>
#include <vector>

#include "carpeta.hpp"
#include "graficos/graficos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto& base = fuzz::carpeta("graficos_candidatos", {"Juego/Saved/Config/Windows"});
    static const bool escrito = [&] {
        fuzz::poner(base / "Juego/Saved/Config/Windows/GameUserSettings.ini", "sg.ShadowQuality=2\nResolutionSizeX=1\nResolutionSizeY=1\n");
        return true;
    }();
    (void)escrito;
    std::vector<std::filesystem::path> archivos;
    std::vector<std::string> claves;
    bool en_claves = false;
    std::string_view t = fuzz::texto(datos, largo);
    while (!t.empty()) {
        const std::size_t fin = t.find('\n');
        const std::string_view linea = t.substr(0, fin);
        if (linea.empty()) en_claves = true;
        else if (en_claves) claves.emplace_back(linea);
        // Relative lines stay inside the run's tree.
        else if (linea.find('\0') == std::string_view::npos) archivos.push_back(base / std::string(linea));
        if (fin == std::string_view::npos) break;
        t.remove_prefix(fin + 1);
    }
    auto r = graficos::leer_engine_ini(archivos, claves);
    if (r) {
        FUZZ_EXIGIR(r->motor == "Unreal Engine");
        FUZZ_EXIGIR(r->resolucion == "1x1");
    }
    return 0;
}
