// "bench_ajustes.json" as the community nickname reader takes it: any text is a record or refused,
// and a record written back reads as the same record.
// fuzz-enlaza: kestrun_contribuir
#include <string>

#include "contribuir/ajustes.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = nucleo::json::registro_de_texto<contribuir::Ajustes>(fuzz::texto(datos, largo));
    if (!r) return 0;
    const std::string escrito = nucleo::json::escribir(Json(*r));
    auto otra = nucleo::json::registro_de_texto<contribuir::Ajustes>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *r);
    return 0;
}
