#pragma once
// The tray's Chromecast entry on top of what the TV area lends the tray: its text follows the
// cast and choosing it stops the cast or sends to the saved device; failures become a
// notification titled "TVvyr".
#include <memory>
#include <optional>
#include <string>

#include "app/bandeja.hpp"
#include "plataforma/notificaciones.hpp"
#include "puente/conexiones.hpp"
#include "tvvyr/cast/sesion.hpp"

namespace app::bandeja {

// The TV entry stays whatever `resto` answers (a stand-in while the TV area's own is not built).
class TvConCast final : public Tv, public puente::Proveedor {
public:
    TvConCast(std::shared_ptr<Tv> resto, std::shared_ptr<tvvyr::web::Estado> web) : resto_(std::move(resto)), web_(std::move(web)) {}
    std::optional<std::string> texto_tv() override { return resto_->texto_tv(); }
    nucleo::Resultado<void> alternar_tv() override { return resto_->alternar_tv(); }
    std::optional<std::string> texto_cast() override { return tvvyr::cast::elementos_bandeja_cast(); }
    nucleo::Resultado<void> alternar_cast() override {
        if (auto m = tvvyr::cast::enviar_desde_bandeja(web_)) return nucleo::fallo(*m);
        return nucleo::hecho();
    }
    std::string_view area() const override { return "tvvyr"; }
    bool sin_construir() const override {
        const auto* p = dynamic_cast<const puente::Proveedor*>(resto_.get());
        return p && p->sin_construir();
    }
    void avisar(const std::string& texto) override { (void)plataforma::notificaciones()->mostrar("TVvyr", texto); }

private:
    std::shared_ptr<Tv> resto_;
    std::shared_ptr<tvvyr::web::Estado> web_;
};

}  // namespace app::bandeja
