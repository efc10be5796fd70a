/*
 * Runs the overlay as a series of passes, each of which decides which crosshair is due, whether it
 * may be seen now, and whether the window needs drawing again. `mirilla_a_mostrar` takes the first
 * decision from a `Contexto` of plain values and functions, without touching the window.
 * `mostrada_` remembers the crosshair and monitor on screen and is empty while nothing is shown.
 * Each pass returns the wait before the next.
 */
#include "mirilla/hilo.hpp"

#include <algorithm>
#include <stdexcept>

#include "nucleo/reloj.hpp"

namespace mirilla {

const Ajustes& refrescar_ajustes(CacheAjustes& c, bool cambiada, std::uint64_t ahora, const std::function<Ajustes()>& leer) {
    return superpuesta::refrescar_ajustes(c, cambiada, ahora, leer);
}

std::optional<Mirilla> mirilla_a_mostrar(const std::optional<Mirilla>& prueba, const Contexto& c) {
    if (prueba) return prueba;
    if (c.juegos.empty() || c.oculta) return std::nullopt;
    // Asked for only at this point because the overlay's function takes the `cambiada` flag: a
    // change that comes during a preview or while hidden stays raised until the settings are
    // needed.
    const Ajustes& a = c.ajustes();
    if (const auto nombre = c.perfil()) {
        // The profile's "none" hides the crosshair in this game whatever the settings say.
        if (nombre->empty()) return std::nullopt;
        // A match is shown without looking at the extra, the chosen games or `activa`. A name no
        // longer in the list falls through to the ordinary settings.
        for (const auto& g : a.guardadas)
            if (g.nombre == *nombre) return g.mirilla;
    }
    if (c.plus && !c.extra) return std::nullopt;
    // Without a list every game counts; an empty list matches none.
    if (a.juegos) {
        const bool elegido = std::any_of(c.juegos.begin(), c.juegos.end(), [&](const std::string& id) {
            return std::find(a.juegos->begin(), a.juegos->end(), id) != a.juegos->end();
        });
        if (!elegido) return std::nullopt;
    }
    if (!a.activa) return std::nullopt;
    return a.mirilla;
}

namespace {

VecinosHilo comprobados(VecinosHilo v) {
    if (!v.estado || !v.capas || !v.entorno || !v.uso_cambiado || !v.leer)
        throw std::logic_error("the crosshair overlay lacks a neighbour");
    return v;
}

}  // namespace

// `v_` has to be initialised before `capa_`, which dereferences one of the pointers checked here.
HiloMirilla::HiloMirilla(VecinosHilo v) : v_(comprobados(std::move(v))), capa_(*v_.capas, kClaseMirilla) {}

bool HiloMirilla::iniciar() { return capa_.iniciar(); }

std::optional<std::chrono::milliseconds> HiloMirilla::pasada() {
    auto& e = *v_.estado;
    auto& entorno = *v_.entorno;
    // Forgetting what was shown makes this pass draw and show the window afresh.
    if (capa_.atender(entorno.fuera_de_captura())) mostrada_.reset();

    const auto juegos = entorno.juegos_abiertos();
    // Done before `oculta` is read for the context below, so a game that starts shows its
    // crosshair in this same pass.
    if (capa_.juego_nuevo(juegos)) e.oculta.store(false, std::memory_order_release);

    std::optional<Mirilla> prueba = *e.prueba.bloquear();
    if (prueba && entorno.principal_oculta()) prueba.reset();
    // Ahead of the early return, so the shortcut is also given up when the last game closes.
    capa_.mantener_atajo(prueba.has_value() || !juegos.empty(), e.atajo_querido, v_.uso_cambiado);
    if (!prueba && juegos.empty()) {
        if (mostrada_) capa_.ventana().ocultar();
        mostrada_.reset();
        return std::nullopt;
    }

    const auto delante = monitor_del_juego();
    Contexto c;
    c.juegos = juegos;
    c.oculta = e.oculta.load(std::memory_order_acquire);
    c.plus = entorno.plus();
    c.extra = !c.plus || entorno.extra_mirilla();
    c.perfil = [&] { return entorno.mirilla_del_perfil(); };
    c.ajustes = [&]() -> const Ajustes& {
        // Reads and clears the flag in one step, so a change arriving just after raises it again
        // for the next pass instead of being lost.
        return refrescar_ajustes(cache_, e.cambiada.exchange(false, std::memory_order_acq_rel), fecha_ahora(), v_.leer);
    };
    const auto eleccion = mirilla_a_mostrar(prueba, c);
    // A preview is shown over any window; a game's crosshair only while that game is in front.
    const bool mostrar =
        eleccion && (prueba || capa_.juego_delante(delante, juegos, [&](const std::vector<std::string>& ids,
                                                                       const std::string& exe) {
            return entorno.de_juego(ids, exe);
        }));
    auto& ventana = capa_.ventana();
    if (!mostrar) {
        if (mostrada_) ventana.ocultar();
        mostrada_.reset();
        return prueba ? kPasadaMostrada : kPasadaOculta;
    }
    if (!mostrada_ || distinta(mostrada_->mirilla, *eleccion) || !(mostrada_->rect == delante.rect)) {
        // Painted before the window is shown, so an old picture does not flash up. When crosshair
        // and monitor are unchanged, drawing is skipped.
        dibujar(ventana, *eleccion, delante.rect);
        ++dibujos_;
        if (!mostrada_) ventana.mostrar();
        ventana.encima();
        mostrada_ = Mostrada{*eleccion, delante.rect};
    } else if (capa_.toca_encima()) {
        ventana.encima();
    }
    return kPasadaMostrada;
}

void hilo(std::stop_token parada, VecinosHilo v) {
    // Kept apart because `v` is moved away on the next line, while the wait still needs the
    // wake-up object inside.
    const auto estado = v.estado;
    HiloMirilla h(std::move(v));
    if (!h.iniciar()) return;
    superpuesta::pasar_hasta(parada, estado->despertador, [&] { return h.pasada(); });
}

}  // namespace mirilla
