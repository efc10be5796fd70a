/*
 * Lets the stress test draw and place its overlay with the HUD's own code. SuperposicionEstres
 * makes windows from the shared HUD state, turns the test's rows into HUD lines and picture, and
 * reports whether a window can be seen; CapaEstres owns one window and forwards the calls to it.
 */
#include "hud/superposicion_estres.hpp"

#include "bench/estres_hud.hpp"
#include "hud/dibujo.hpp"
#include "hud/estado.hpp"
#include "hud/superposicion.hpp"
#include "mirilla/capas.hpp"
#include "plataforma/capas.hpp"
#include "puente/conexiones.hpp"

namespace hud {

namespace {

namespace eh = bench::estres_hud;

class CapaEstres final : public eh::Capa {
public:
    explicit CapaEstres(std::unique_ptr<plataforma::VentanaCapa> v) : v_(std::move(v)) {}
    void atender_mensajes() override { v_->atender_mensajes(); }
    void pintar(std::int32_t x, std::int32_t y, std::uint32_t ancho, std::uint32_t alto, const eh::Mapa& m) override {
        // The sizes are limited before the cast so that a large one cannot turn negative:
        // 3000000000 becomes 2147483647.
        mirilla::pintar_capa(*v_, x, y, static_cast<std::int32_t>(std::min<std::uint32_t>(ancho, INT32_MAX)),
                   static_cast<std::int32_t>(std::min<std::uint32_t>(alto, INT32_MAX)), m.pixeles);
    }
    void mostrar() override { v_->mostrar(); }
    void ocultar() override { v_->ocultar(); }
    void encima() override { v_->encima(); }

private:
    std::unique_ptr<plataforma::VentanaCapa> v_;
};

class SuperposicionEstres final : public eh::Superposicion, public puente::DeArea {
public:
    explicit SuperposicionEstres(std::shared_ptr<Estado> e) : DeArea("hud"), e_(std::move(e)) {}
    // Made once and never replaced: the stress test is short.
    std::unique_ptr<eh::Capa> crear_ventana_capa(const std::string& clase) override {
        auto v = mirilla::crear_ventana_capa(e_->capas, clase);
        // Failure is passed on as null and not wrapped, because every method of CapaEstres
        // dereferences its window.
        if (!v) return nullptr;
        return std::make_unique<CapaEstres>(std::move(v));
    }

    std::optional<eh::Mapa> dibujar(std::uint32_t tam, std::uint8_t fondo,
                                    const std::vector<eh::FilaPantalla>& filas) override {
        Hud h;
        h.tam = tam;
        h.fondo = fondo;
        std::vector<Linea> lineas;
        lineas.reserve(filas.size());
        // A row without a colour of its own takes the layout's.
        for (const auto& f : filas) lineas.push_back({f.etiqueta, f.color.empty() ? h.color_valor : f.color, f.valor});
        // The hud:: prefix is needed: inside this class the plain name finds the member function
        // and hides the free one.
        auto im = hud::dibujar(h, lineas);
        if (!im) return std::nullopt;
        return eh::Mapa{static_cast<std::uint32_t>(im->ancho), static_cast<std::uint32_t>(im->alto),
                        std::move(im->pixeles)};
    }

    bool ventana_visible(std::uint32_t ventana, const plataforma::Rectangulo& r) override {
        return !ventana_tapada(ventana, r.x, r.y, r.ancho, r.alto);
    }

private:
    std::shared_ptr<Estado> e_;
};

}  // namespace

std::shared_ptr<eh::Superposicion> superposicion_estres(std::shared_ptr<Estado> e) {
    // crear_ventana_capa() dereferences the state, so a null one is replaced before the object is
    // built.
    if (!e) e = std::make_shared<Estado>();
    return std::make_shared<SuperposicionEstres>(std::move(e));
}

}  // namespace hud
