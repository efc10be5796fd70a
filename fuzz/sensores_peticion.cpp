// The sensor service's request parser: any bytes give a verb or none, never a fault, and what it
// takes stays inside the service's bounds.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/servicio_sensores.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace ss = plataforma::servicio_sensores;
    auto p = ss::interpretar(fuzz::texto(datos, largo));
    if (p.verbo == ss::Verbo::desconocido) return 0;
    FUZZ_EXIGIR(largo <= ss::kMaximoPeticion);
    FUZZ_EXIGIR(p.procesos.size() <= ss::kMaximoRed);
    if (p.verbo == ss::Verbo::escrituras_empezar) FUZZ_EXIGIR(p.procesos.size() <= ss::kMaximoEscrituras);
    for (auto pid : p.procesos) FUZZ_EXIGIR(pid >= 5);
    if (p.verbo == ss::Verbo::ventiladores_poner) FUZZ_EXIGIR(p.porcentaje >= 50 && p.porcentaje <= 100);
    return 0;
}
