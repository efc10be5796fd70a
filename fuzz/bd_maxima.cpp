// bd_publica_maxima.json, the newest database version installed here: any file reads as a version
// (0 when it holds none), raising it reads back what was written, and it is never lowered.
// fuzz-enlaza: kestrun_savevyr_bd
#include <filesystem>
#include <limits>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "savevyr/bd/actualizar.hpp"

namespace fs = std::filesystem;
namespace bdv = savevyr::bd_vornelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("bd_maxima", {});
    fuzz::poner(raiz / bdv::kArchivoMaxima, fuzz::texto(datos, largo));
    const std::int64_t antes = bdv::leer_maxima(raiz);
    FUZZ_EXIGIR(bdv::leer_maxima(raiz) == antes);
    bdv::subir_maxima(raiz, antes == std::numeric_limits<std::int64_t>::min() ? antes : antes - 1);
    FUZZ_EXIGIR(bdv::leer_maxima(raiz) == antes);
    if (antes == std::numeric_limits<std::int64_t>::max()) return 0;
    bdv::subir_maxima(raiz, antes + 1);
    FUZZ_EXIGIR(bdv::leer_maxima(raiz) == antes + 1);
    return 0;
}
