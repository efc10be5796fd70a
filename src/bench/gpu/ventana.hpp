#pragma once
// The GPU benchmark window: one window showing the scene rendered as fast as the card allows, the
// frame loop of the benchmark and stress variants, and the lines their parent reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gpu/opciones.hpp"
#include "bench/gpu/vigia.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

union SDL_Event;
struct SDL_Window;

namespace bench_gpu {

// What the frame loop needs of the scene.
class Escenario {
public:
    virtual ~Escenario() = default;
    // Records and submits one frame (under the device lock shared with the presentation thread).
    virtual EnvioFotograma dibujar(float t, bool tick, float avance) = 0;
    virtual std::uint32_t leer_errores() = 0;
    // The card as the frame watchdog waits on it.
    virtual std::shared_ptr<DispositivoVigilado> dispositivo() = 0;
    virtual bool marcas() const = 0;
    virtual double periodo_ns() const = 0;
    virtual std::uint32_t gemas() const = 0;
    // Hands a new window size to the presentation thread.
    virtual void publicar_tamano(std::uint32_t ancho, std::uint32_t alto) = 0;
};

// Owned by the event handler on the main thread for the life of the event loop.
struct EstadoVentana {
    Opciones opciones;
    Carga carga;
    bool pantalla_completa = false;
    bool aceptar_cpu = false;  // the tests' software card
    std::function<void(std::string_view)> escribir = imprimir_linea;

    std::unique_ptr<Escenario> escena;
    std::uint32_t ancho_publicado = 0, alto_publicado = 0;
    std::unique_ptr<Vigia> vigia;  // after the scene: it goes first
    std::vector<RegistroFotograma> registros;
    std::optional<nucleo::reloj::Mono::time_point> inicio, ultimo_tic, ultimo_informe;
    std::uint64_t fotogramas_informe = 0;
    float ultimo_avance = 0.0f;
    // When the measured passes began and how long each lasts: past the warm-up once the card has
    // completed frames, and longer for a card too slow to fill a pass with frames.
    std::optional<double> medida_desde;
    double pasada = 0.0;
    bool calentado = false;  // the warm-up's time has passed
    bool terminado = false;

    // At most one final line in the life of the process; the loop exits after it.
    void final(std::string_view linea);
};

// The scene is in place: its info line is written and the run may start.
void escena_lista(EstadoVentana& estado, std::unique_ptr<Escenario> escena, const std::string& linea_info);

// The event handler: the close request or Escape cancels the run; a size change goes to
// cambiar_tamano. True when the loop is to exit.
bool atender_evento(EstadoVentana& estado, const SDL_Event& evento, SDL_Window* ventana);

// A window size change; a minimised window (0 by 0) and an unchanged size are ignored.
void cambiar_tamano(EstadoVentana& estado, std::uint32_t ancho, std::uint32_t alto);

// One step of the frame loop, run each time the window system has nothing pending. True when the
// loop is to exit.
bool paso_fotograma(EstadoVentana& estado);

// The mode's entry: runs the event loop until a final line or the window's end. An error when the
// window system cannot be reached; otherwise whether a final line was written.
nucleo::Resultado<bool> ejecutar(const std::vector<std::string>& args);

}  // namespace bench_gpu
