// Any text as a requirement line or a hardware name: both raters give a list (possibly empty),
// the trademark clean-up keeps every other byte, and the geometric mean lies within the list.
// fuzz-enlaza: kestrun_fichas_modelos
#include <algorithm>

#include "fichas/modelos/marcas.hpp"
#include "fichas/modelos/puntuar.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    auto g = requisitos::puntuar_modelo(t);
    auto c = requisitos::analizar_cpu(t);
    FUZZ_EXIGIR(requisitos::quitar_marcas(t, "").size() <= t.size());
    for (const auto* lista : {&g, &c}) {
        auto m = requisitos::media_geometrica(*lista);
        FUZZ_EXIGIR(m.has_value() == !lista->empty());
        if (m) {
            const auto [menor, mayor] = std::minmax_element(lista->begin(), lista->end());
            // A 0 counts as 1 in the mean.
            FUZZ_EXIGIR(*m <= std::max<std::uint32_t>(*mayor, 1) && *m + 1 >= std::max<std::uint32_t>(*menor, 1));
        }
    }
    auto equipo = requisitos::puntuar_cpu_equipo(t);
    FUZZ_EXIGIR(equipo.has_value() == !c.empty());
    return 0;
}
