#include "replay/tramos.hpp"

#include <algorithm>

namespace replay {

Tramos crear_tramos(std::size_t pistas_audio) {
    Tramos t;
    t.ultimos.resize(pistas_audio);
    return t;
}

}  // namespace replay

namespace replay::tramos {

namespace {

void anadir_sonido(Tramos& t, almacen::Muestra m) {
    const auto v = std::find_if(t.ventanas.begin(), t.ventanas.end(),
                                [&](const VentanaTramo& w) { return w.inicio <= m.tiempo && m.tiempo < w.fin; });
    if (v == t.ventanas.end()) return;
    m.tiempo -= v->desfase;
    if (const std::size_t i = std::size_t(m.pista) - 1; i < t.ultimos.size())
        t.ultimos[i] = t.ultimos[i] ? std::max(*t.ultimos[i], m.tiempo) : m.tiempo;
    t.muestras.push_back(std::move(m));
}

void anadir_video(Tramos& t, almacen::Muestra m) {
    if (t.pausado) return;
    if (t.esperar_clave) {
        if (!m.clave) return;
        std::int64_t desfase = 0;
        if (!t.ventanas.empty()) {
            const auto& previa = t.ventanas.back();
            desfase = std::max<std::int64_t>(m.tiempo - previa.fin, 0) + previa.desfase;
        }
        t.ventanas.push_back({m.tiempo, std::numeric_limits<std::int64_t>::max(), desfase});
        t.esperar_clave = false;
    }
    t.fin_max = std::max(t.fin_max, m.tiempo + m.duracion);
    m.tiempo -= t.ventanas.empty() ? 0 : t.ventanas.back().desfase;
    t.muestras.push_back(std::move(m));
}

}  // namespace

void anadir(Tramos& t, std::vector<almacen::Muestra> lote) {
    for (auto& m : lote) {
        if (m.pista >= 1) anadir_sonido(t, std::move(m));
        else anadir_video(t, std::move(m));
    }
}

}  // namespace replay::tramos
