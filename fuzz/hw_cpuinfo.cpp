// /proc/cpuinfo: any text gives one processor's name and maker, each one line.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto p = plataforma::leer_cpuinfo(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(p.nombre.find('\n') == std::string::npos && p.marca.find('\n') == std::string::npos);
    FUZZ_EXIGIR(p.nombre.size() <= largo * 3 && p.marca.size() <= largo * 3);
    return 0;
}
