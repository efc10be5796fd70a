// conector.json: any text is the connector watch's settings or refused, and settings written out
// read back the same.
// fuzz-enlaza: kestrun_hw
#include "hw/conector.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    conector::Ajustes a;
    try {
        a = j->get<conector::Ajustes>();
    } catch (const std::exception&) {
        return 0;
    }
    const Json escrito = conector::escribir_ajustes(a);
    auto otra = escrito.get<conector::Ajustes>();
    FUZZ_EXIGIR(nucleo::json::escribir(conector::escribir_ajustes(otra)) == nucleo::json::escribir(escrito));
    FUZZ_EXIGIR(escrito.size() == 4 && escrito.begin().key() == "activo");
    return 0;
}
