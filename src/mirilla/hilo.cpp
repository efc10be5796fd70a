#include "mirilla/hilo.hpp"

#include <algorithm>
#include <stdexcept>

#include "nucleo/reloj.hpp"

namespace mirilla {

const Ajustes& refrescar_ajustes(CacheAjustes& c, bool cambiada, std::uint64_t ahora, const std::function<Ajustes()>& leer) {
    const std::uint64_t pasado = ahora >= c.leido ? ahora - c.leido : 0;
    if (cambiada || !c.ajustes || pasado > kRelecturaAjustes) {
        c.ajustes = leer();
        c.leido = ahora;
    }
    return *c.ajustes;
}

std::optional<Mirilla> mirilla_a_mostrar(const std::optional<Mirilla>& prueba, const Contexto& c) {
    if (prueba) return prueba;
    if (c.juegos.empty() || c.oculta) return std::nullopt;
    const Ajustes& a = c.ajustes();
    if (const auto nombre = c.perfil()) {
        // The profile's "none" hides the crosshair in this game whatever the settings say.
        if (nombre->empty()) return std::nullopt;
        for (const auto& g : a.guardadas)
            if (g.nombre == *nombre) return g.mirilla;
    }
    if (c.plus && !c.extra) return std::nullopt;
    if (a.juegos) {
        const bool elegido = std::any_of(c.juegos.begin(), c.juegos.end(), [&](const std::string& id) {
            return std::find(a.juegos->begin(), a.juegos->end(), id) != a.juegos->end();
        });
        if (!elegido) return std::nullopt;
    }
    if (!a.activa) return std::nullopt;
    return a.mirilla;
}

HiloMirilla::HiloMirilla(VecinosHilo v) : v_(std::move(v)) {
    if (!v_.estado || !v_.capas || !v_.entorno || !v_.uso_cambiado || !v_.leer)
        throw std::logic_error("the crosshair overlay lacks a neighbour");
}

bool HiloMirilla::iniciar() {
    // Read before the window is made: a change while it is being made replaces it at once.
    generacion_ = v_.capas->generacion_capturas.load(std::memory_order_acquire);
    ventana_ = crear_ventana_capa(*v_.capas, kClaseMirilla);
    if (!ventana_) return false;
    avisar_sin_compositor(*v_.capas);
    return true;
}

void HiloMirilla::mantener_atajo(bool querido) {
    using namespace std::chrono_literals;
    const auto ahora = nucleo::reloj::monotono();
    // The keeper registers when it learns of a change of use; while the shortcut is wanted it is
    // asked again every 5 seconds, since another program may have let it go.
    if (querido_ != querido) {
        querido_ = querido;
        v_.estado->atajo_querido.store(querido, std::memory_order_release);
        atajo_intento_ = ahora;
        v_.uso_cambiado();
    } else if (querido && ahora - atajo_intento_ >= 5s) {
        atajo_intento_ = ahora;
        v_.uso_cambiado();
    }
}

std::optional<std::chrono::milliseconds> HiloMirilla::pasada() {
    auto& e = *v_.estado;
    auto& entorno = *v_.entorno;
    ventana_->atender_mensajes();
    // The recorder keeps the user's choice; every overlay follows it within a pass.
    fijar_excluir_capturas(*v_.capas, entorno.fuera_de_captura());
    if (renovar_ventana_capa(*v_.capas, ventana_, generacion_, kClaseMirilla)) mostrada_.reset();

    const auto juegos = entorno.juegos_abiertos();
    for (const auto& id : juegos)
        if (std::find(juegos_antes_.begin(), juegos_antes_.end(), id) == juegos_antes_.end()) {
            e.oculta.store(false, std::memory_order_release);
            break;
        }
    juegos_antes_ = juegos;

    std::optional<Mirilla> prueba = *e.prueba.bloquear();
    if (prueba && entorno.principal_oculta()) prueba.reset();
    mantener_atajo(prueba.has_value() || !juegos.empty());
    if (!prueba && juegos.empty()) {
        if (mostrada_) ventana_->ocultar();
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
        return refrescar_ajustes(cache_, e.cambiada.exchange(false, std::memory_order_acq_rel), fecha_ahora(), v_.leer);
    };
    const auto eleccion = mirilla_a_mostrar(prueba, c);
    const bool mostrar =
        eleccion && (prueba || (delante.pantalla_completa &&
                                juego_en_primer_plano(*v_.capas, juegos, [&](const std::vector<std::string>& ids,
                                                                             const std::string& exe) {
                                    return entorno.de_juego(ids, exe);
                                })));
    if (!mostrar) {
        if (mostrada_) ventana_->ocultar();
        mostrada_.reset();
        return prueba ? kPasadaMostrada : kPasadaOculta;
    }
    if (!mostrada_ || distinta(mostrada_->mirilla, *eleccion) || !(mostrada_->rect == delante.rect)) {
        dibujar(*ventana_, *eleccion, delante.rect);
        ++dibujos_;
        if (!mostrada_) ventana_->mostrar();
        ventana_->encima();
        mostrada_ = Mostrada{*eleccion, delante.rect};
    } else if (++pasadas_ % kPasadasEncima == 0) {
        ventana_->encima();
    }
    return kPasadaMostrada;
}

void hilo(std::stop_token parada, VecinosHilo v) {
    const auto estado = v.estado;
    HiloMirilla h(std::move(v));
    if (!h.iniciar()) return;
    while (!parada.stop_requested())
        if (!estado->despertador.esperar(parada, h.pasada().value_or(kReposo))) break;
}

}  // namespace mirilla
