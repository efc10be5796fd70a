/*
 * Puts the cloud sync behind the interfaces that the save engine and the clip library call. Pin
 * changes go through a queue drained by a single thread, while uploads, deletions and slot syncs
 * each start a thread of their own, and only when an account token exists. Those threads capture
 * shared pointers instead of the adapter, so the state they use outlives it if need be. Clip calls
 * run directly on the caller's thread and return their result.
 */
#include "nube/adaptadores/adaptadores.hpp"

#include <deque>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "nube/copias.hpp"
#include "nube/huecos.hpp"
#include "nube/indice.hpp"
#include "nube/restaurar.hpp"
#include "nucleo/diag.hpp"
#include "savevyr/adaptadores/adaptadores.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "supabase/supabase.hpp"

namespace nube::adaptadores {

// Shared by the adapter and its worker thread; m guards both the queue and the flag. While
// trabajando is true, the worker will look at the queue once more before leaving, so whoever adds
// a change then need not start a thread.
struct FijadasEnLaNube::Cola {
    struct Cambio {
        std::string id, archivo;
        bool fijar = false;
    };
    std::mutex m;
    std::deque<Cambio> pendientes;
    bool trabajando = false;  // a thread is taking them in order
};

FijadasEnLaNube::FijadasEnLaNube(std::shared_ptr<Estado> nube, std::shared_ptr<Hilos> hilos)
    : DeArea("nube"), nube_(std::move(nube)), hilos_(std::move(hilos)), cola_(std::make_shared<Cola>()) {}

// A pin followed at once by its undo shows the path: the first call raises the flag and starts the
// thread, the second only queues and returns, and the thread applies both in that order.
void FijadasEnLaNube::fijar_en_nube(const std::string& id, const std::string& archivo, bool fijar) {
    {
        std::lock_guard g(cola_->m);
        cola_->pendientes.push_back({id, archivo, fijar});
        if (cola_->trabajando) return;
        cola_->trabajando = true;
    }
    auto cola = cola_;
    const bool creado = hilos_->arrancar("nube_fijar", [n = nube_, cola](std::stop_token parada) {
        for (;;) {
            Cola::Cambio c;
            {
                std::lock_guard g(cola->m);
                // Finding the queue empty and lowering the flag happen under one lock. Otherwise a
                // change added in between would see a worker that is already leaving and stay
                // unattended. A stop request leaves the remaining changes queued.
                if (cola->pendientes.empty() || parada.stop_requested()) {
                    cola->trabajando = false;
                    return;
                }
                c = std::move(cola->pendientes.front());
                cola->pendientes.pop_front();
            }
            // Called without the lock, so new changes can be queued while this one is being
            // applied.
            nube::hilo_fijar(*n, c.id, c.archivo, c.fijar);
        }
    });
    if (!creado) {
        std::lock_guard g(cola_->m);
        // Lowered so that the next change tries a thread again; this one stays in the queue and
        // goes ahead of it.
        cola_->trabajando = false;
        nucleo::diag("nube", "fijada de {} sin anotar en la nube: no se pudo crear el hilo", id);
    }
}

// True means only that the upload thread started, not that the copy arrived. On false no thread
// runs, so nothing here touches respaldos->subidas.
bool CopiasEnLaNube::subir_a_nube(const biblioteca::Juego& j, const std::filesystem::path& copia,
                                  const std::vector<std::string>& fijadas) {
    // Without an account no thread is started at all.
    if (!nube::local(*nube_).token) return false;
    nube::CopiaNueva c{j.id, j.nombre, copia, fijadas};
    auto estado = estado_;
    auto respaldos = respaldos_;
    return hilos_->arrancar("nube_subir", [n = nube_, estado, respaldos, c = std::move(c)](std::stop_token) {
        nube::sincronizar_juego(*n, *estado, c, respaldos->subidas);
    });
}

void CopiasEnLaNube::sincronizar_huecos(const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) {
    if (!nube::local(*nube_).token) return;
    auto estado = estado_;
    if (!hilos_->arrancar("nube_huecos", [n = nube_, estado, j, borrado](std::stop_token) { nube::hilo_huecos(*n, *estado, j, borrado); }))
        nucleo::diag("nube", "huecos de {} sin sincronizar: no se pudo crear el hilo", j.id);
}

void CopiasEnLaNube::traer_huecos(const biblioteca::Juego& j) {
    if (!nube::local(*nube_).token) return;
    auto estado = estado_;
    // The weak pointer is what travels to the thread; it is locked there, and partidas then keeps
    // the game side alive until the slots have been brought.
    auto juego = juego_;
    if (!hilos_->arrancar("nube_traer", [n = nube_, estado, juego, j](std::stop_token) {
            // Gone only while the application closes: nothing is brought then.
            auto v = juego.lock();
            if (!v) return;
            savevyr::adaptadores::PartidasParaLaNube partidas(std::move(v));
            nube::hilo_traer_huecos(*n, *estado, partidas, j);
        }))
        nucleo::diag("nube", "huecos de {} sin traer de la nube: no se pudo crear el hilo", j.id);
}

void CopiasEnLaNube::borrar_en_nube(const std::string& id, const std::string& carpeta, const std::string& archivo) {
    if (!nube::local(*nube_).token) return;
    auto estado = estado_;
    supabase::Pendiente p{id, carpeta, archivo};
    if (!hilos_->arrancar("nube_borrar", [n = nube_, estado, p](std::stop_token) { nube::hilo_borrar_copia(*n, *estado, p); }))
        nucleo::diag("nube", "copia {} de {} sin borrar de la nube: no se pudo crear el hilo", archivo, id);
}

// Blocks until the upload ends. A clip uploaded without a share link is still a success, with an
// empty link.
nucleo::Resultado<replay::ClipSubido> ClipsEnLaNube::subir_clip(const std::filesystem::path& grabaciones,
                                                                 const std::filesystem::path& clip) {
    auto r = nube::subir_clip(*nube_, grabaciones, clip);
    if (!r) return r.error();
    return replay::ClipSubido{std::move(r->nube), std::move(r->enlace)};
}

nucleo::Resultado<std::vector<std::string>> ClipsEnLaNube::clips_en_nube() { return nube::clips_en_nube(*nube_); }

nucleo::Resultado<void> ClipsEnLaNube::borrar_clip(const std::filesystem::path& clip) {
    return nube::borrar_clip_de_nube(*nube_, clip);
}

// A name here does not prove an upload: without a usable companion file the answer is the clip's
// own file name.
std::optional<std::string> ClipsEnLaNube::leer_subido(const std::filesystem::path& clip) {
    return nube::leer_subido(clip);
}

nucleo::Resultado<void> ClipsEnLaNube::marcar_subido(const std::filesystem::path& clip, std::string_view nombre) {
    return nube::marcar_subido(clip, nombre);
}

}  // namespace nube::adaptadores
