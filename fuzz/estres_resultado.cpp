// One stress result (the in-progress file, an element of the history): any text is a record or
// an error; a record written out reads back to the same text, and its CSV keeps 14 fields on
// every sample line and 6 on every sensor line.
// fuzz-enlaza: kestrun_bench
#include <algorithm>

#include "bench/estres_csv.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace estres = bench::estres;
    auto r = estres::leer_resultado_de_texto(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    const std::string escrito = estres::escribir_resultado(*r);
    auto otra = estres::leer_resultado_de_texto(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(estres::escribir_resultado(*otra) == escrito);

    const std::string csv = estres::csv_de_resultado(*r);
    FUZZ_EXIGIR(csv.starts_with(estres::kCabeceraCsv) && csv.ends_with('\n'));
    std::size_t lineas = 0, bloque = 0;
    std::size_t inicio = 0;
    for (std::size_t p; (p = csv.find('\n', inicio)) != std::string::npos; inicio = p + 1, ++lineas) {
        const std::string_view linea(csv.data() + inicio, p - inicio);
        if (linea.empty()) {
            bloque = lineas;
            continue;
        }
        const auto comas = static_cast<std::size_t>(std::count(linea.begin(), linea.end(), ','));
        FUZZ_EXIGIR(comas + 1 == (bloque == 0 ? 14u : 6u));
    }
    FUZZ_EXIGIR(lineas == 1 + r->curva.size() + (r->sensores.empty() ? 0 : 2 + r->sensores.size()));
    return 0;
}
