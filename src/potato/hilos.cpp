// The short threads that fill the list at a potato start and look again at a session a restart
// resumed.
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/actualizar.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "potato/potato.hpp"

namespace potato {

void Modo::hilo_biblioteca() {
    const auto juegos = v_->juegos.lock();
    if (!juegos) return;  // the application is ending
    const auto datos = nucleo::carpeta_datos();
    // The saved list shows at once; the scan's follows when it ends.
    if (datos) {
        if (auto guardados = biblioteca::leer_biblioteca(*datos)) {
            {
                auto g = v_->biblioteca->mapa().bloquear();
                if (!g.envenenado() && g->empty())
                    for (const auto& j : *guardados) (*g)[j.id] = j;
            }
            enviar_juegos(*guardados);
        }
    }
    auto escaneados = biblioteca::actualizar_biblioteca(*juegos, datos);
    if (datos)
        if (auto r = biblioteca::guardar_biblioteca(*datos, escaneados); !r)
            nucleo::diag("potato", "{} sin guardar: {}", biblioteca::kArchivoBiblioteca, r.mensaje());
    {
        auto g = v_->biblioteca->mapa().bloquear();
        if (!g.envenenado()) {
            g->clear();
            for (const auto& j : escaneados) (*g)[j.id] = j;
        }
    }
    enviar_juegos(escaneados);
    biblioteca::devolver_ajustes_pendientes(*juegos);
}

bool Modo::arrancar_biblioteca() {
    auto yo = shared_from_this();
    return v_->hilos->arrancar("potato_biblioteca", [yo](std::stop_token) { yo->hilo_biblioteca(); });
}

bool Modo::arrancar_revisar_plus() {
    auto yo = shared_from_this();
    return v_->hilos->arrancar("potato_revisar_plus", [yo](std::stop_token parada) {
        // A game still running then is left to the watcher's game-closed path.
        if (nucleo::reloj::esperar(parada, yo->e_->tiempos.revisar) && yo->libre()) yo->iniciar_vuelta_de_plus();
    });
}

bool Modo::arrancar_revisar_temporal() {
    auto yo = shared_from_this();
    return v_->hilos->arrancar("potato_revisar_temporal", [yo](std::stop_token parada) {
        if (nucleo::reloj::esperar(parada, yo->e_->tiempos.revisar) && yo->libre()) yo->cerrar_temporal();
    });
}

}  // namespace potato
