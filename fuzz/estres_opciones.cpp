// A stress test's options as the page hands them over and as the result keeps their copy: any
// text is options or an error, and options written out read back to the same text, every cap
// finite or null.
// fuzz-enlaza: kestrun_bench
#include <cmath>

#include "bench/estres_opciones.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto r = nucleo::json::registro_de_texto<bench::estres::Opciones>(texto);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    const Json escrito = *r;
    for (const char* tope : {"tope_w_cpu", "tope_w_gpu"})
        FUZZ_EXIGIR(escrito.at(tope).is_null() || std::isfinite(escrito.at(tope).get<double>()));
    auto otra = nucleo::json::a_registro<bench::estres::Opciones>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(Json(*otra).dump() == escrito.dump());
    const auto e = bench::estres::efectivas(*r);
    FUZZ_EXIGIR(!(e.ram && e.potencia) && !(e.recorrido && e.potencia));
    return 0;
}
