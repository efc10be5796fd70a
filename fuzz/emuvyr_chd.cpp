// A compressed disc image as the emulator front end opens it: any bytes are an image or refused,
// the header's limits hold before anything is allocated, and reading any sector of an accepted
// image gives 2048 bytes or "sector", never a fault.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/chd.hpp"
#include "emuvyr/discos.hpp"
#include "objetivo.hpp"

namespace d = emuvyr::discos;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::vector<std::uint8_t> v(datos, datos + largo);
    auto f = d::fuente_de_memoria(v);
    if (auto c = emuvyr::chd::leer_cabecera(*f); c) {
        FUZZ_EXIGIR(c->tamano_hunk > 0 && c->tamano_hunk <= emuvyr::chd::kHunkMaximo);
        FUZZ_EXIGIR(c->hunks <= emuvyr::chd::kHunksMaximos);
    }
    auto im = d::imagen_chd(std::move(f));
    if (!im) return 0;
    const std::uint64_t sectores = im->largo() / 2048;
    for (std::uint64_t s : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{16}, sectores / 2, sectores - 1}) {
        if (s >= sectores) continue;
        if (!im->buscar(d::Desde::inicio, static_cast<std::int64_t>(s * 2048))) continue;
        std::uint8_t b[2048];
        auto r = im->leer(b, sizeof b);
        if (r) FUZZ_EXIGIR(*r <= sizeof b);
        else FUZZ_EXIGIR(r.mensaje() == "sector");
    }
    (void)d::sistema_de_disco(*im, false);
    return 0;
}
