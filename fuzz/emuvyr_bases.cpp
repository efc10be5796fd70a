// The emulator names base file (emuvyr_bases-style records by game id): any text is a table of
// records or an empty one (a damaged file set aside), and a table written back reads the same.
// fuzz-enlaza: kestrun_emuvyr
#include "carpeta.hpp"
#include "emuvyr/bases.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("emuvyr_bases", {"datos"});
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz / "datos"));
    const fs::path ruta = raiz / "datos" / "base.json";
    fuzz::poner(ruta, fuzz::texto(datos, largo));
    const auto base = emuvyr::nombres::leer_base(ruta);
    Json j = base;
    fuzz::poner(ruta, nucleo::json::escribir(j));
    FUZZ_EXIGIR(emuvyr::nombres::leer_base(ruta) == base);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(raiz / "datos", ec))
        if (e.path() != ruta) fs::remove_all(e.path(), ec);
    nucleo::tomar_danados();
    return 0;
}
