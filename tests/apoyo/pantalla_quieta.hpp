#pragma once
// A still screen for the tests that stream, in place of the host's.
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "plataforma/captura_pantalla.hpp"

namespace apoyo {

// A still grey screen. Nothing new ever comes, so the video thread makes its frames only as the
// test moves the clock, and it never moves the clock itself.
class PantallaQuieta final : public plataforma::CapturaPantalla {
public:
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo&) override {
        return std::unique_ptr<plataforma::DuplicadoPantalla>(std::make_unique<Copia>());
    }

private:
    class Copia final : public plataforma::DuplicadoPantalla {
    public:
        plataforma::Rectangulo area() const override { return {0, 0, kAncho, kAlto}; }
        plataforma::Adquisicion adquirir(int espera_ms) override {
            if (primera_) {
                primera_ = false;
                return {true, false, false};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms));
            return {};
        }
        plataforma::ImagenPantalla imagen() override { return {pixeles_.data(), kAncho * 4, kAncho, kAlto}; }
        const plataforma::PunteroPantalla& puntero() const override { return puntero_; }

    private:
        bool primera_ = true;
        std::vector<std::uint8_t> pixeles_ = std::vector<std::uint8_t>(std::size_t(kAncho) * kAlto * 4, 0x80);
        plataforma::PunteroPantalla puntero_;
    };
    static constexpr std::int32_t kAncho = 320, kAlto = 240;
};

}  // namespace apoyo
