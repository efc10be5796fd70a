// A CSO image as the emulator front end opens it: the header and index are checked against the
// file before the index is allocated, and every read gives at most one sector or "sector".
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/discos.hpp"
#include "objetivo.hpp"

namespace d = emuvyr::discos;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto im = d::imagen_cso(d::fuente_de_memoria(std::vector<std::uint8_t>(datos, datos + largo)));
    if (!im) return 0;
    const std::uint64_t sectores = std::min<std::uint64_t>(im->largo() / 2048 + 1, 64);
    for (std::uint64_t s = 0; s < sectores; ++s) {
        if (!im->buscar(d::Desde::inicio, static_cast<std::int64_t>(s * 2048 + s % 7))) continue;
        std::uint8_t b[4096];
        auto r = im->leer(b, sizeof b);
        if (r) FUZZ_EXIGIR(*r <= 2048);
        else FUZZ_EXIGIR(r.mensaje() == "sector");
    }
    (void)d::sistema_de_disco(*im, false);
    return 0;
}
