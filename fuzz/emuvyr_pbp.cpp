// A PBP file as the front end probes it: any bytes are a PlayStation disc packed for the PSP, a
// PSP game or no PBP at all, and the probe's cached answer is the same the second time.
// fuzz-enlaza: kestrun_emuvyr
#include "carpeta.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("emuvyr_pbp", {"datos"});
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz / "datos"));
    const fs::path ruta = raiz / "EBOOT.PBP";
    fuzz::poner(ruta, fuzz::texto(datos, largo));
    emuvyr::Estado e;
    const auto s = emuvyr::sistema_de_pbp(e, ruta);
    if (s) FUZZ_EXIGIR(*s == "ps1" || *s == "psp");
    FUZZ_EXIGIR(emuvyr::sistema_de_pbp(e, ruta) == s);
    nucleo::tomar_danados();
    return 0;
}
