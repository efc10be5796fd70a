// Marvel Rivals' benchmark results and the "key=value" lookup of its settings file: any text gives
// entries whose parts are trimmed, and a lookup never reaches past a line.
// fuzz-enlaza: kestrun_graficos
#include "graficos/graficos.hpp"
#include "nucleo/texto.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    for (const auto& [nombre, valor] : graficos::leer_benchmark(t)) {
        FUZZ_EXIGIR(nombre.find('\n') == std::string::npos);
        FUZZ_EXIGIR(valor.first.find('(') == std::string::npos);
        FUZZ_EXIGIR(nucleo::texto::recortar(valor.first) == valor.first);
        FUZZ_EXIGIR(nucleo::texto::recortar(valor.second) == valor.second);
    }
    for (const char* clave : {"AntiAliasingSuperSamplingMode", "SuperSamplingQuality", ""})
        if (auto v = graficos::valor_ini(t, clave)) FUZZ_EXIGIR(v->find('\n') == std::string::npos);
    const std::string sin = graficos::sin_marca_gpu(t);
    FUZZ_EXIGIR(sin.size() <= t.size() && t.ends_with(sin));
    return 0;
}
