#pragma once
// One running capture: the tool as a child process, the thread "presentmon" that counts its rows
// and the thread "memoria" that samples memory and temperatures, stopped together.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fps/csv.hpp"
#include "fps/medicion.hpp"
#include "fps/muestreo.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/programa_hijo.hpp"

namespace fps {

class CapturaEnMarcha final : public Medicion {
public:
    struct Piezas {
        std::filesystem::path herramienta;  // its name for the child; what runs is `programa`
        nucleo::Descriptor programa;        // the tool's file as it was checked
        std::vector<std::string> argumentos;
        std::shared_ptr<Entorno> entorno;
        std::shared_ptr<Memoria> memoria;
        std::shared_ptr<Sensores> sensores;
    };
    // Fails with a sentence when the tool cannot be started.
    static nucleo::Resultado<std::shared_ptr<CapturaEnMarcha>> iniciar(Piezas p);
    ~CapturaEnMarcha() override;

    // Ends the tool (forced when it does not leave within a few seconds) and both threads; no
    // child is left behind. Idempotent.
    void parar();

    TablaContadores& contadores() { return tabla_; }
    TablaContadores* contadores_en_vivo() override { return &tabla_; }
    // Wall-clock start, Unix seconds, for the capture's length.
    std::int64_t desde() const { return desde_; }
    Muestras muestras();

private:
    explicit CapturaEnMarcha(Piezas p) : piezas_(std::move(p)) {}

    Piezas piezas_;
    std::unique_ptr<plataforma::ProgramaHijo> hijo_;
    std::int64_t desde_ = 0;
    std::atomic<bool> en_marcha_{true};
    TablaContadores tabla_;
    RegistroMuestras registro_;
    std::jthread presentmon_;
    std::jthread memoria_;
    std::mutex parada_;
};

}  // namespace fps
