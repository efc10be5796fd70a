/*
 * Answers calls from the library and save areas by passing them to the emulator area's own
 * functions. Most calls first lock the weak handle `v_`, which keeps the application's neighbours
 * alive until the call returns. Once that handle has expired, lists and paths come back empty and
 * a launch returns an error. emulador_abierto joins two sources, the sessions being watched and
 * the processes running now.
 */
#include "emuvyr/adaptadores/adaptadores.hpp"

#include <algorithm>
#include <variant>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/abiertos.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/movidos.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/procesos.hpp"

namespace emuvyr::adaptadores {

JuegosEmulados::JuegosEmulados(std::weak_ptr<const Vecinos> vecinos, std::shared_ptr<savevyr::Emuladores> rutas)
    : DeArea("emuvyr"), v_(std::move(vecinos)), rutas_(std::move(rutas)) {}

// The application is closing when its handle is gone: no games, no start.
std::vector<biblioteca::Juego> JuegosEmulados::juegos_emulados() {
    auto v = v_.lock();
    return v ? movidos::escanear(v) : std::vector<biblioteca::Juego>{};
}

nucleo::Resultado<void> JuegosEmulados::lanzar_emulado(const biblioteca::Juego& j) {
    auto v = v_.lock();
    if (!v) return nucleo::fallo_traducible("No se encuentra el emulador de este juego", {});
    return lanzar(v, j);
}

std::optional<std::string> JuegosEmulados::ruta_movida(const std::string& id, const std::string& original) {
    auto v = v_.lock();
    return v ? movidos::ruta_movida(*v->estado, id, original) : std::nullopt;
}

bool JuegosEmulados::emulador_abierto(const biblioteca::Juego& j) {
    const auto abiertas = sesiones_emulador();
    if (std::find(abiertas.begin(), abiertas.end(), j.id) != abiertas.end()) return true;
    // Started outside the library, the emulator may still be writing the game's saves.
    const auto* e = std::get_if<biblioteca::Ejecutable>(&j.lanzador);
    if (!e || e->ruta.empty()) return false;
    // The full path is compared, ignoring case for ASCII letters only, and processes without a
    // path are passed over. The game a process has loaded is not looked at, so the same emulator
    // running another game also counts as open.
    const std::string exe = e->ruta.string();
    for (const auto& p : plataforma::procesos()->listar_ejecutables())
        if (p.ruta && nucleo::texto::iguales_sin_mayusculas_ascii(p.ruta->string(), exe)) return true;
    return false;
}

// Goes straight to `rutas_` without locking `v_`, so the constructor needs a non-null `rutas`.
savevyr::RutasEmulador JuegosEmulados::rutas_emulador(const biblioteca::Juego& j) { return rutas_->rutas_emulador(j); }

std::vector<std::string> JuegosEmulados::sesiones_emulador() {
    auto v = v_.lock();
    return v ? sesiones_abiertas(*v->estado) : std::vector<std::string>{};
}

}  // namespace emuvyr::adaptadores
