#include "mirilla/capas.hpp"

#include <algorithm>
#include <cmath>

#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/capas_juego.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace mirilla {

void fijar_excluir_capturas(Capas& c, bool excluir) {
    if (c.excluir_capturas.exchange(excluir, std::memory_order_acq_rel) != excluir)
        c.generacion_capturas.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

// An overlay window and its picture for the games: the overlay threads draw and show it as one
// window, and each pass it goes to the one place it is seen.
class VentanaDoble final : public plataforma::VentanaCapa {
public:
    VentanaDoble(Capas& c, std::unique_ptr<plataforma::VentanaCapa> v, std::unique_ptr<plataforma::ImagenJuego> i)
        : c_(c), ventana_(std::move(v)), imagen_(std::move(i)) {}

    std::uint32_t id() const override { return ventana_->id(); }
    void atender_mensajes() override {
        ventana_->atender_mensajes();
        aplicar();
    }
    void pintar(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto,
                std::span<const std::uint32_t> pixeles) override {
        ventana_->pintar(x, y, ancho, alto, pixeles);
        imagen_->pintar(x, y, ancho, alto, pixeles);
    }
    void mostrar() override {
        pedida_ = true;
        aplicar();
    }
    void ocultar() override {
        pedida_ = false;
        aplicar();
    }
    void encima() override {
        if (en_ventana_) ventana_->encima();
    }

private:
    void aplicar() {
        plataforma::capas_juego()->atender();
        const auto juego = pedida_ ? camino_de(c_) : std::nullopt;
        if (juego && juego->area) {
            if (en_ventana_) ventana_->ocultar();
            en_ventana_ = false;
            imagen_->mostrar(juego->pid, *juego->area);
            return;
        }
        imagen_->ocultar();
        if (pedida_ != en_ventana_) {
            if (pedida_) ventana_->mostrar();
            else ventana_->ocultar();
            en_ventana_ = pedida_;
        }
    }

    Capas& c_;
    std::unique_ptr<plataforma::VentanaCapa> ventana_;
    std::unique_ptr<plataforma::ImagenJuego> imagen_;
    bool pedida_ = false;
    bool en_ventana_ = false;
};

}  // namespace

bool dentro_del_juego(const Condiciones& c) {
    if (!c.conectado) return false;  // it would draw nothing: the window is the only way
    if (c.pedido || c.wayland) return true;
    return c.pantalla_completa && (c.compositor == false || c.evita_compositor);
}

std::optional<plataforma::VentanaDelante> camino_de(Capas& c) {
    std::lock_guard cerrojo(c.camino_m);
    const auto ahora = nucleo::reloj::monotono();
    if (c.camino.cuando && ahora >= *c.camino.cuando && ahora - *c.camino.cuando < std::chrono::seconds(1))
        return c.camino.juego;
    c.camino.cuando = ahora;
    c.camino.juego.reset();
    const auto e = plataforma::entorno();
    const auto sesion = e->variable("XDG_SESSION_TYPE");
    const auto wayland = e->variable("WAYLAND_DISPLAY");
    Condiciones k;
    k.wayland = (sesion && *sesion == "wayland") || (wayland && !wayland->empty());
    auto delante = plataforma::lista_ventanas()->delante();
    const auto juegos = plataforma::capas_juego();
    if (k.wayland && (!delante || !delante->area || delante->pid == 0 || !juegos->conectado(delante->pid))) {
        // A native Wayland game is no X window: the game that took the pictures last, over the
        // monitor the overlays are placed on.
        const auto pid = juegos->reciente();
        const auto m = plataforma::monitor_primario(plataforma::monitores()->lista());
        if (!pid || !m) return std::nullopt;
        delante = plataforma::VentanaDelante{0, *pid, m->area};
    }
    if (!delante || delante->pid == 0 || !delante->area) return std::nullopt;
    k.conectado = juegos->conectado(delante->pid);
    if (!k.conectado) return std::nullopt;  // the rest would not change the answer
    k.pedido = c.en_juego_pedido.load(std::memory_order_acquire);
    if (!k.pedido && !k.wayland) {
        k.pantalla_completa = monitor_de(delante, plataforma::monitores()->lista()).pantalla_completa;
        if (k.pantalla_completa) {
            k.evita_compositor = plataforma::lista_ventanas()->evita_compositor(delante->id);
            if (!k.evita_compositor) k.compositor = plataforma::ventanas_capa()->compositor();
        }
    }
    if (dentro_del_juego(k)) c.camino.juego = delante;
    return c.camino.juego;
}

std::unique_ptr<plataforma::VentanaCapa> crear_ventana_capa(Capas& c, const std::string& clase) {
    auto v = plataforma::ventanas_capa()->crear(clase);
    if (!v) return nullptr;
    if (auto imagen = plataforma::capas_juego()->crear())
        v = std::make_unique<VentanaDoble>(c, std::move(v), std::move(imagen));
    // X has no way to keep a window out of a capture of the screen, and the recorder captures the
    // screen: the overlay shows in recordings whatever the recorder was told.
    if (c.excluir_capturas.load(std::memory_order_acquire) && !c.dicho_capturas.exchange(true))
        nucleo::diag("mirilla", "no se pudo sacar de las capturas: X11 no permite excluir una ventana de una captura");
    return v;
}

void pintar_capa(plataforma::VentanaCapa& v, std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto,
                 std::span<const std::uint32_t> pixeles) {
    v.pintar(x, y, ancho, alto, pixeles);
}

bool renovar_ventana_capa(Capas& c, std::unique_ptr<plataforma::VentanaCapa>& ventana, std::uint32_t& generacion,
                          const std::string& clase) {
    const auto actual = c.generacion_capturas.load(std::memory_order_acquire);
    if (actual == generacion) return false;
    auto nueva = crear_ventana_capa(c, clase);
    if (!nueva) return false;
    generacion = actual;
    ventana = std::move(nueva);  // the old one goes with its own connection
    return true;
}

MonitorJuego monitor_de(const std::optional<plataforma::VentanaDelante>& delante,
                        const std::vector<plataforma::Monitor>& monitores) {
    MonitorJuego r;
    std::optional<plataforma::Monitor> m;
    if (delante && delante->area) m = plataforma::monitor_cercano(monitores, *delante->area);
    if (!m) m = plataforma::monitor_primario(monitores);
    if (!m) return r;
    r.rect = m->area;
    if (delante && delante->area) {
        const auto& a = *delante->area;
        r.pantalla_completa = a.x <= r.rect.x && a.y <= r.rect.y && a.derecha() >= r.rect.derecha() &&
                              a.abajo() >= r.rect.abajo();
    }
    return r;
}

MonitorJuego monitor_del_juego() {
    // The window manager's active window; the desktop itself never comes back as one.
    return monitor_de(plataforma::lista_ventanas()->delante(), plataforma::monitores()->lista());
}

double factor_escala(std::int32_t alto_visto, std::int32_t alto_modo) {
    if (alto_modo <= 0 || alto_visto <= 0) return 1.0;
    const double f = static_cast<double>(alto_visto) / alto_modo;
    if (std::abs(f - 1.0) < 0.05) return 1.0;
    return std::clamp(f, 0.25, 2.0);
}

bool juego_en_primer_plano(Capas& c, const std::vector<std::string>& juegos, const DeJuego& de_juego) {
    std::lock_guard cerrojo(c.primer_plano_m);
    auto& cache = c.primer_plano;
    auto delante = plataforma::lista_ventanas()->delante();
    const std::uint32_t ventana = delante ? delante->id : 0;
    if (cache.respuesta && cache.ventana == ventana && cache.juegos == juegos) return *cache.respuesta;

    auto calcular = [&](const std::optional<plataforma::VentanaDelante>& d) -> std::optional<bool> {
        // No window, or one that does not say whose it is: it cannot be told.
        if (!d || d->pid == 0) return true;
        const auto exe = plataforma::procesos()->ejecutable_de(d->pid);
        if (exe.terminado) return std::nullopt;
        if (!exe.ruta) return true;
        return de_juego(juegos, exe.ruta->string()).value_or(true);
    };
    auto respuesta = calcular(delante);
    if (!respuesta) {
        // The process ended between the window's read and its program's: the window in front
        // may already be another one.
        delante = plataforma::lista_ventanas()->delante();
        respuesta = calcular(delante);
    }
    if (!respuesta) return cache.respuesta.value_or(true);  // the last answer holds for this pass
    cache = {delante ? delante->id : 0, juegos, *respuesta};
    return *respuesta;
}

bool avisar_sin_compositor(Capas& c) {
    const auto hay = plataforma::ventanas_capa()->compositor();
    if (hay && !*hay && !c.dicho_compositor.exchange(true))
        nucleo::diag("mirilla", "sin compositor: la capa se ve opaca");
    return hay.value_or(true);
}

}  // namespace mirilla
