// The background pass that keeps the settings moving without the user: graphics values in and
// recorded, the local settings copy refreshed, then the push and the play history.
#include <mutex>

#include "configuracion/configuracion.hpp"
#include "configuracion/nube/ajustes_nube.hpp"
#include "nube/nube.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"

namespace configuracion {

namespace json = nucleo::json;

namespace {
constexpr std::int64_t kAnotarCada = 1800;
constexpr std::chrono::seconds kPrimera{20};
constexpr std::chrono::seconds kPausa{120};
}  // namespace

void pasada_sincronizar(const ServiciosNube& s, GraficosCompartidos& graficos, MemoriaHilo& memoria,
                        std::stop_token parada) {
    auto& nube = bloqueo_nube(*s.nube->ajustes);
    {
        std::lock_guard bloqueo(nube);
        if (!leer_general(*s.aplicar.estado).bienvenida) return;
        graficos.poner_pendientes_graficos();
    }
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    if (ahora >= memoria.ultima_anotacion + kAnotarCada) {
        memoria.ultima_anotacion = ahora;
        // Reads every installed game: the lock only around its record, so a choice the user
        // makes meanwhile does not wait for a large library.
        graficos.anotar_valores_graficos(nube, parada);
        if (parada.stop_requested()) return;
    }
    std::lock_guard bloqueo(nube);
    auto copia = archivos_de_copia(s.aplicar.procesadores);
    if (!copia) return;

    // Kept as a value: comparing trees costs a fraction of writing a large copy out as text.
    if (!memoria.ultima_copia || !json::iguales(*copia, *memoria.ultima_copia)) {
        if (auto ruta = nucleo::ruta_datos("configuracion.json")) {
            auto r = nucleo::escribir_atomico(*ruta, json::escribir(cabecera(*copia), json::Formato::bonito));
            if (r) memoria.ultima_copia = *copia;
            else nucleo::diag("configuracion", "{}", r.mensaje());
        }
    }

    if (!nube::local(*s.nube).token) return;
    // Nothing goes up, settings or play history, while a choice is pending.
    if (!sincronizar_con_nube(*s.nube, *s.aplicar.estado, std::move(*copia))) return;
    if (auto r = sincronizar_nube(*s.nube, false, s.aplicar.horas, s.aplicar.personajes, s.aplicar.aimvyr); !r)
        nucleo::diag("configuracion", "lo jugado no se pudo juntar con la nube: {}", r.mensaje());
}

void hilo_sincronizar(std::stop_token parada, const ServiciosNube& s, GraficosCompartidos& graficos) {
    MemoriaHilo memoria;
    if (!nucleo::reloj::esperar(parada, kPrimera)) return;
    for (;;) {
        pasada_sincronizar(s, graficos, memoria, parada);
        if (!nucleo::reloj::esperar(parada, kPausa)) return;
    }
}

}  // namespace configuracion
