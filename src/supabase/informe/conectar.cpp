/*
 * Turns measured processes into reports, either for a finished capture or for games that closed
 * while the capture goes on. Both paths end in the free function informe::crear_informe with the
 * same neighbours, which conectar hands over at start-up. A capture that goes on shares its
 * process table with the counting, so that table is touched only under its lock.
 */
#include "supabase/informe/conectar.hpp"

#include <algorithm>
#include <mutex>

#include "fps/captura.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "puente/despachador.hpp"
#include "supabase/informe/semana.hpp"

namespace informe {

// Works in three steps: copy names and paths under the lock, match them to games without it, then
// take the matching processes out under the lock again. An unreadable library counts as an empty
// one.
void InformeDeSesiones::informar_juegos_cerrados(const std::vector<std::string>& cerrados,
                                                 const std::vector<std::string>& medidos,
                                                 std::shared_ptr<fps::CapturaEnMarcha> captura) {
    if (!captura) return;
    const auto juegos = v_.biblioteca->copia().value_or(std::vector<biblioteca::Juego>{});
    auto& tabla = captura->contadores();
    // Which processes belong to a closed game is decided on a copy of their names: the search in
    // the game folders must not hold up the counting.
    std::vector<std::pair<std::uint32_t, fps::Estadisticas>> nombres;
    {
        std::lock_guard g(tabla.cerrojo);
        for (const auto& [pid, e] : tabla.procesos) {
            fps::Estadisticas copia;
            copia.nombre = e.nombre;
            copia.ruta = e.ruta;
            nombres.emplace_back(pid, std::move(copia));
        }
    }
    std::vector<std::uint32_t> salen;
    for (const auto& [pid, e] : nombres) {
        auto juego = juego_del_proceso(e, juegos, medidos);
        if (juego && std::find(cerrados.begin(), cerrados.end(), juego->id) != cerrados.end()) salen.push_back(pid);
    }
    std::map<std::uint32_t, fps::Estadisticas> procesos;
    double transcurrido_ms = 0;
    {
        std::lock_guard g(tabla.cerrojo);
        for (auto pid : salen) {
            auto it = tabla.procesos.find(pid);
            // The lock was released in between, so a process may have left the table since it was
            // copied.
            if (it == tabla.procesos.end()) continue;
            transcurrido_ms = std::max(transcurrido_ms, it->second.total_ms);
            // The figures are moved out and the entry erased under one lock, so the running
            // capture does not report them a second time.
            procesos.emplace(pid, std::move(it->second));
            tabla.procesos.erase(it);
        }
    }
    if (procesos.empty()) return;
    // The duration is that of the longest-measured process, cut to whole seconds: 90500 ms gives
    // 90.
    informe::crear_informe(v_, std::move(procesos), medidos, captura->muestras(), captura->desde(),
                           static_cast<std::int64_t>(transcurrido_ms / 1000.0), true, true);
}

// Here the duration and the choice to announce come from the finished capture itself.
void InformeDeSesiones::crear_informe(fps::MedidaTerminada m) {
    informe::crear_informe(v_, std::move(m.procesos), std::move(m.juegos), m.muestras, m.desde, m.duracion, m.anunciar,
                           false);
}

std::shared_ptr<InformeDeSesiones> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    c.anotar("supabase/informe", "graficos", v.graficos);
    c.anotar("supabase/informe", "contribucion", v.contribucion);
    c.anotar("supabase/informe", "hilos", v.hilos);
    c.anotar("supabase/informe", "juegos_en_marcha", v.juegos);
    // Only reads: the switches' writers hold the file's lock, this answer needs none.
    d.sincrono("informe_estado", [](puente::Llamada&) -> nucleo::Resultado<Json> { return estado(); });
    // The move must stay last, since the anotar calls above still read the members of `v`.
    return std::make_shared<InformeDeSesiones>(std::move(v));
}

}  // namespace informe
