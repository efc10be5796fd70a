// The clip export's argument as the page sends it: any JSON text gives the record or a sentence,
// the record's volumes and times are what the text held, and the cut chosen from a small clip
// for it is a run of video samples starting on a key frame.
// fuzz-enlaza: kestrun_replay_editor
#include <cmath>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/editor/exportar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto e = replay::editor::leer_exportar(*j);
    if (!e) {
        FUZZ_EXIGIR(!e.mensaje().empty());
        return 0;
    }
    const auto elegidas = replay::editor::pistas_elegidas(e->pistas, 3);
    FUZZ_EXIGIR(elegidas.size() <= 3);
    for (const auto& x : elegidas) FUZZ_EXIGIR(x.ganancia >= 0 && x.ganancia <= 2 && x.indice < 3);

    std::vector<replay::almacen::Muestra> m(90);
    for (std::size_t i = 0; i < m.size(); ++i) {
        m[i].tiempo = static_cast<std::int64_t>(i) * 333'333 + 50'000'000;
        m[i].clave = i % 30 == 0 ? 1 : 0;
        m[i].pista = i % 7 == 3 ? 1 : 0;
    }
    auto c = replay::editor::elegir_corte(m, e->desde, e->hasta);
    if (!c) return 0;
    FUZZ_EXIGIR(!(e->desde >= e->hasta));
    FUZZ_EXIGIR(!c->video.empty());
    FUZZ_EXIGIR(m[c->video.front()].clave == 1 && m[c->video.front()].tiempo == c->inicio);
    for (std::size_t k = 1; k < c->video.size(); ++k) FUZZ_EXIGIR(c->video[k] > c->video[k - 1]);
    for (std::size_t i : c->video) FUZZ_EXIGIR(m[i].pista == 0);
    return 0;
}
