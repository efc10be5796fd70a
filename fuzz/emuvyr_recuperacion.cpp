// The recovery of a capture cut short reading a planted .respaldo/indice.json (the backups folder
// may be a synced one): whatever the index says, nothing outside the game's state folder is
// written, and no file outside the working folder is read into it.
// fuzz-enlaza: kestrun_emuvyr_partidas
#include <fstream>
#include <sstream>

#include "carpeta.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "objetivo.hpp"
#include "savevyr/rutas.hpp"

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void escribir(const fs::path& p, std::string_view d) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(d.data(), static_cast<std::streamsize>(d.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("emuvyr_recuperacion", {});
    const fs::path estados = raiz / "emu" / "states";
    const fs::path carpeta = raiz / "copias" / "Juego" / "Estados automáticos";
    std::error_code ec;
    fs::remove_all(raiz / "emu", ec);
    fs::remove_all(raiz / "copias", ec);
    escribir(raiz / "secreto", "secreto");
    escribir(raiz / "emu" / "retroarch.cfg", "cfg");
    escribir(carpeta / ".respaldo" / "0123456789abcdef", "respaldo");
    escribir(carpeta / ".respaldo" / "en_curso.json", R"({"fecha":1750000000})");
    escribir(carpeta / ".respaldo" / "indice.json", fuzz::texto(datos, largo));
    fs::create_directories(estados);
    const emuvyr::partidas::Lugares lugares{{savevyr::rutas::normalizar_ruta(estados.string())}, {estados}};
    emuvyr::Estado area;
    (void)emuvyr::partidas::respaldar_estado(area, carpeta, {}, "emuvyr:nes:0", lugares);
    FUZZ_EXIGIR(leer(raiz / "secreto") == "secreto");
    FUZZ_EXIGIR(leer(raiz / "emu" / "retroarch.cfg") == "cfg");
    // Only the states folder and the game's own folders may have gained anything.
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
        const auto rel = e.path().lexically_relative(raiz).string();
        FUZZ_EXIGIR(rel == "secreto" || rel == "emu" || rel == "copias" || rel.starts_with("emu/states") ||
                    rel == "emu/retroarch.cfg" || rel.starts_with("copias/Juego"));
        if (rel.starts_with("emu/states/") && e.is_regular_file()) FUZZ_EXIGIR(leer(e.path()) == "respaldo");
    }
    return 0;
}
