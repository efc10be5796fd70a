// A disc's ISO 9660 root as the emulator front end walks it: any bytes give a file's first
// sector, nothing, or a system, never a read outside the directory it read.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/discos.hpp"
#include "objetivo.hpp"

namespace d = emuvyr::discos;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto im = d::imagen_plana(d::fuente_de_memoria(std::vector<std::uint8_t>(datos, datos + largo)));
    const auto f = d::formato_sector(*im);
    if (auto desc = d::leer_descriptor_iso(*im, f)) {
        for (const char* nombre : {"SYSTEM.CNF", "UMD_DATA.BIN"})
            if (auto s = d::leer_de_raiz(*im, f, *desc, nombre)) FUZZ_EXIGIR(s->size() <= 2048);
    }
    for (bool cd : {false, true})
        if (auto s = d::sistema_de_disco(*im, cd))
            FUZZ_EXIGIR(*s == "gc_wii" || *s == "psp" || *s == "ps1" || *s == "ps2");
    return 0;
}
