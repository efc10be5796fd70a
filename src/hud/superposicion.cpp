/*
 * Runs the HUD overlay as a loop of passes: hilo() builds a HiloHud, makes its window with
 * iniciar(), and repeats pasada() until asked to stop. A pass collects games, preview, settings
 * and flags into an Entorno, and hud_a_mostrar() turns that into a layout without touching the
 * window. The pass then checks what is in front, scales the layout to the monitor, draws it, and
 * paints and shows the window. dibujado_ remembers the last drawing so that an unchanged layout is
 * redrawn only when its period ends, and mostrada_ tracks whether the window is up.
 */
#include "hud/superposicion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "hud/dibujo.hpp"
#include "hud/lectura.hpp"
#include "hud/lineas.hpp"
#include "mirilla/capas.hpp"
#include "mirilla/mirilla.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/ventana_activa.hpp"

namespace hud {

const Ajustes& refrescar_ajustes(CacheAjustes& c, bool cambiado, std::uint64_t ahora,
                                 const std::function<Ajustes()>& leer) {
    return superpuesta::refrescar_ajustes(c, cambiado, ahora, leer);
}

namespace {

bool contiene(const std::vector<std::string>& lista, const std::string& id) {
    return std::find(lista.begin(), lista.end(), id) != lista.end();
}

// The small HUD that still carries the warnings and the recorder's line when no layout is due.
std::optional<Eleccion> hud_pequeno(const Ajustes& a, const Elemento& replay, const Entorno& e, bool escritorio) {
    // An unset function counts as nothing to report, so an Entorno filled only in part still works
    // here.
    const auto textos = e.textos_replay ? e.textos_replay(replay.datos) : std::nullopt;
    const bool aviso = e.aviso && e.aviso();
    if (!textos && !aviso) return std::nullopt;
    // Built from the default layout, so the user's own colours and size play no part. With a
    // warning and no recorder texts the element list stays empty.
    Hud h = ajustes_por_defecto();
    h.posicion = "arriba_centro";
    h.elementos.clear();
    if (textos) {
        auto s = replay;
        // The section may be turned off in the settings; switching on the copy shows it here and
        // leaves the settings as they were.
        s.activo = true;
        h.elementos.push_back(std::move(s));
    }
    if (aviso) {
        h.tam = 22;
        h.color_fondo = "#2a0006";
        h.fondo = 85;
    } else {
        h.tam = 18;
    }
    // Forced only on the desktop: with a game running, escritorio is false and the small HUD still
    // has to pass the check of the window in front.
    return Eleccion{std::move(h), escritorio, a.pantalla};
}

}  // namespace

std::optional<Eleccion> hud_a_mostrar(const Ajustes& a, const std::optional<Hud>& prueba, const Entorno& e) {
    if (prueba) return Eleccion{*prueba, true, a.pantalla};

    const bool en_juego = !e.juegos.empty();
    std::optional<Hud> del_perfil;
    bool permitido = true;
    // Three cases: no value leaves the general settings in charge, an empty name forbids the
    // general layout, and a name picks the first saved layout that carries it. A name found
    // nowhere leaves del_perfil empty and permitido true, so the general settings apply again.
    if (en_juego && e.hud_perfil) {
        if (e.hud_perfil->empty()) {
            permitido = false;
        } else {
            for (const auto& g : a.guardados)
                if (g.nombre == *e.hud_perfil) {
                    del_perfil = g.hud;
                    break;
                }
        }
    }
    // This return also drops the small HUD, so warnings are not shown either; a layout named by
    // the profile gets past it.
    if (e.plus && !del_perfil && !e.extra_hud) return std::nullopt;
    const bool siempre_vale = a.siempre && permitido && (!e.plus || e.extra_hud);
    const auto replay = seccion_replay(a.hud.elementos);

    bool escritorio = false;
    if (!en_juego) {
        escritorio = contiene(replay.datos, "escritorio");
        // With only "escritorio" set the function goes on, but no branch below finds the layout
        // due without a game, so it ends in hud_pequeno().
        if (!escritorio && !siempre_vale) return std::nullopt;
    }

    if (!del_perfil) {
        bool debido = siempre_vale;
        if (a.activo && permitido) {
            // An absent list means every game, while an empty list means none. With the list {"a"}
            // and the games {"b", "a"} running, en_lista is true: one match is enough.
            const bool para_todos = !a.juegos && en_juego;
            const bool en_lista = a.juegos && std::any_of(e.juegos.begin(), e.juegos.end(),
                                                          [&](const std::string& id) { return contiene(*a.juegos, id); });
            debido = debido || para_todos || en_lista;
        }
        // A HUD hidden with the shortcut is not returned here but falls through to hud_pequeno(),
        // so the shortcut does not silence warnings.
        if (debido && !e.oculto) return Eleccion{a.hud, siempre_vale, a.pantalla};
    } else if (!e.oculto && (en_juego || siempre_vale)) {
        return Eleccion{completar_secciones(*del_perfil), siempre_vale, a.pantalla};
    }
    return hud_pequeno(a, replay, e, escritorio);
}

namespace {

template <class T>
T redondear_saturado(double v) {
    // Converting a double outside the range of T is undefined behaviour, so NaN and both limits
    // are settled before the cast. For example, -2.5 gives -3 as a signed value and 0 as an
    // unsigned one.
    const double r = std::round(v);  // halves away from zero
    if (std::isnan(r)) return 0;
    if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

}  // namespace

Hud escalar(const Hud& h, double f) {
    Hud r = h;
    if (f == 1.0) return r;
    // A size of 18 at 1.5 gives 27; a size of 10 at 0.5 would give 5 and is raised to 8.
    r.tam = std::max<std::uint32_t>(8, redondear_saturado<std::uint32_t>(h.tam * f));
    r.margen_x = redondear_saturado<std::int32_t>(h.margen_x * f);
    r.margen_y = redondear_saturado<std::int32_t>(h.margen_y * f);
    // A radius of zero or below is kept as it is instead of being scaled.
    if (h.radio > 0) r.radio = redondear_saturado<std::int32_t>(h.radio * f);
    return r;
}

plataforma::Punto posicion(const Hud& h, const plataforma::Rectangulo& m, std::int32_t ancho, std::int32_t alto) {
    // The sums are done in 64 bits because extreme margins or coordinates could overflow 32. With
    // izq 1920, der 3840 and a picture 400 wide, the centre is 1920 + (1920 - 400) / 2 = 2680; at
    // the right with a margin of 20, x is 3840 - 400 - 20 = 3420.
    const std::int64_t izq = m.x, arriba = m.y, der = m.derecha(), abajo = m.abajo();
    const std::int64_t mx = h.margen_x, my = h.margen_y;
    const std::int64_t centro = izq + (der - izq - ancho) / 2;
    std::int64_t x = izq + mx, y = arriba + my;
    const auto& p = h.posicion;
    if (p == "arriba_centro" || p == "abajo_centro") x = centro;
    else if (p == "arriba_der" || p == "abajo_der") x = der - ancho - mx;
    if (p == "abajo_izq" || p == "abajo_centro" || p == "abajo_der") y = abajo - alto - my;
    auto cabe = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max()));
    };
    return {cabe(x), cabe(y)};
}

std::chrono::milliseconds periodo_refresco(const Hud& h) {
    return std::chrono::milliseconds{std::clamp<std::uint32_t>(h.intervalo_ms, 250, 5000)};
}

bool ventana_tapada(std::uint32_t ventana, std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto) {
    return plataforma::lista_ventanas()->tapada(ventana, {x, y, ancho, alto});
}

bool principal_oculta(VentanaPrincipal& v) {
    const auto p = v.principal();
    return p.existe && p.visible == false;
}

namespace {

VecinosHilo comprobados(VecinosHilo v) {
    if (!v.estado || !v.juegos || !v.delante || !v.ventana || !v.lecturas || !v.grabador || !v.uso_cambiado)
        throw std::logic_error("the HUD overlay lacks a neighbour");
    return v;
}

}  // namespace

// capa_ is built from v_.estado, so v_ must stay declared before capa_ and comprobados() must
// throw on a null state before it is dereferenced.
HiloHud::HiloHud(VecinosHilo v) : v_(comprobados(std::move(v))), capa_(v_.estado->capas, mirilla::kClaseHud) {}

bool HiloHud::iniciar() { return capa_.iniciar(); }

// Forgetting the last drawing makes the next appearance read and draw afresh instead of bringing
// back an old picture.
void HiloHud::ocultar() {
    if (mostrada_) capa_.ventana().ocultar();
    mostrada_ = false;
    dibujado_.reset();
    v_.estado->bateria_en_pantalla.store(false, std::memory_order_release);
}

plataforma::Rectangulo HiloHud::monitor(const std::string& pantalla, const plataforma::Rectangulo& del_juego) {
    using namespace std::chrono_literals;
    if (pantalla.empty()) return del_juego;
    const auto ahora = nucleo::reloj::monotono();
    // The list is kept for two seconds because this runs on every pass that shows something; a
    // monitor just connected or moved can go unnoticed for that long.
    if (!monitores_ || ahora - monitores_leidos_ >= 2s) {
        monitores_ = plataforma::monitores()->lista();
        monitores_leidos_ = ahora;
    }
    for (const auto& m : *monitores_)
        if (m.nombre == pantalla) return m.area;
    return del_juego;  // not connected: the game's monitor
}

namespace {

// Settings that may put the HUD on the desktop without a game: always on, or the recorder's line
// asked for there; what that shows follows the recorder and the warnings, which wake no one.
bool en_escritorio(const Ajustes& a) {
    return a.siempre || contiene(seccion_replay(a.hud.elementos).datos, "escritorio");
}

}  // namespace

std::optional<std::chrono::milliseconds> HiloHud::pasada() {
    auto& e = *v_.estado;
    // When this reports true, the record of the drawing and the shown flag are both dropped, so
    // the pass paints and shows the window again even if the layout is the same.
    if (capa_.atender(v_.grabador->hud_fuera_de_captura())) {
        dibujado_.reset();
        mostrada_ = false;
    }

    // Every game that was not running at the last pass brings the HUD back.
    auto juegos = v_.juegos->juegos_abiertos();
    if (capa_.juego_nuevo(juegos)) e.oculto.store(false, std::memory_order_release);

    // Copies the preview and releases the lock at the end of the statement, so drawing never holds
    // it.
    std::optional<Hud> prueba = *e.prueba.bloquear();
    if (prueba && principal_oculta(*v_.ventana)) prueba.reset();

    // Uses the settings from the previous read, as the refresh comes below; on the first pass the
    // cache is empty and this is false.
    const bool siempre = cache_.ajustes && cache_.ajustes->activo && cache_.ajustes->siempre;
    e.capas.en_juego_pedido.store(cache_.ajustes && cache_.ajustes->en_juego, std::memory_order_release);
    capa_.mantener_atajo(prueba || !juegos.empty() || siempre, e.atajo_querido, v_.uso_cambiado);

    // Taking and clearing the flag in one step, before the read, means a change raised during the
    // read is kept for the next pass.
    const auto& ajustes =
        refrescar_ajustes(cache_, e.cambiado.exchange(false, std::memory_order_acq_rel), fecha_ahora(), v_.leer);
    Entorno entorno;
    entorno.juegos = juegos;
    if (!juegos.empty()) entorno.hud_perfil = v_.delante->hud_del_perfil();
    entorno.plus = v_.delante->plus();
    entorno.extra_hud = !entorno.plus || v_.delante->extra_hud();
    // Read after juego_nuevo() may have cleared it, so a new game brings the HUD back in this same
    // pass.
    entorno.oculto = e.oculto.load(std::memory_order_acquire);
    entorno.aviso = [&] { return v_.delante->alerta_conector() || leer_alerta_temp(e).has_value(); };
    entorno.textos_replay = [&](const std::vector<std::string>& datos) { return textos_replay(datos, *v_.grabador); };
    const auto eleccion = hud_a_mostrar(ajustes, prueba, entorno);
    if (!eleccion) {
        ocultar();
        if (!prueba && juegos.empty() && !en_escritorio(ajustes)) return std::nullopt;
        return kPasadaOculta;
    }

    const auto delante = mirilla::monitor_del_juego();
    // A preview or a forced choice skips the question of which window is in front.
    const bool mostrar = prueba || eleccion->forzado ||
                         capa_.juego_delante(delante, juegos, [&](const std::vector<std::string>& ids, const std::string& exe) {
                             return v_.delante->de_juego(ids, exe);
                         });
    if (!mostrar) {
        ocultar();
        return kPasadaOculta;
    }

    const auto rect = monitor(eleccion->pantalla, delante.rect);
    const auto ahora = nucleo::reloj::monotono();
    // A new layout or monitor area redraws at once; otherwise the picture stays for its period.
    // With an interval of 1000 ms, a pass 400 ms after the drawing keeps it and one at 1000 ms
    // draws again.
    const bool igual = dibujado_ && !hud_distinto(dibujado_->hud, eleccion->hud) && dibujado_->rect == rect &&
                       std::chrono::duration_cast<std::chrono::milliseconds>(ahora - dibujado_->cuando) <
                           periodo_refresco(eleccion->hud);
    if (!igual) {
        const bool con_baterias = std::any_of(eleccion->hud.elementos.begin(), eleccion->hud.elementos.end(),
                                              [](const Elemento& s) { return s.activo && s.id == "bateria"; });
        const auto datos = leer_datos(e, Fuentes{*v_.lecturas, v_.baterias.get()}, con_baterias);
        // Stores the unscaled layout, because the next pass compares it with an unscaled choice.
        // It is stored before drawing, so a layout that gives no picture is not tried again on
        // every pass.
        dibujado_ = Dibujo{eleccion->hud, rect, ahora};
        const Hud l = escalar(eleccion->hud, mirilla::escala_monitor(rect));
        const auto imagen = dibujar(l, lineas(l, datos, *v_.grabador));
        if (!imagen) {
            // Unlike ocultar(), this keeps dibujado_, so the next attempt waits for the period.
            if (mostrada_) capa_.ventana().ocultar();
            mostrada_ = false;
            v_.estado->bateria_en_pantalla.store(false, std::memory_order_release);
        } else {
            const auto p = posicion(l, rect, imagen->ancho, imagen->alto);
            mirilla::pintar_capa(capa_.ventana(), p.x, p.y, imagen->ancho, imagen->alto, imagen->pixeles);
            // Shown only after painting, so the window does not appear without its picture.
            if (!mostrada_) capa_.ventana().mostrar();
            mostrada_ = true;
            v_.estado->bateria_en_pantalla.store(con_baterias, std::memory_order_release);
        }
    }
    if (capa_.toca_encima()) capa_.ventana().encima();
    return mostrada_ ? kPasadaMostrada : kPasadaOculta;
}

void hilo(std::stop_token parada, VecinosHilo v) {
    // Copied before v is moved away, since the loop still needs the state's despertador.
    const auto estado = v.estado;
    HiloHud h(std::move(v));
    if (!h.iniciar()) return;
    superpuesta::pasar_hasta(parada, estado->despertador, [&] { return h.pasada(); });
}

}  // namespace hud
