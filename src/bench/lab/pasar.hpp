#pragma once
// One benchmark lab run: its options, the task that guards against a second run and may hand
// the screen to the potato interface, the runner that prepares the machine, samples the processor,
// runs the phases in their fixed order and tells a heat stop from a cancel, and the storing and
// answering of the result. Progress goes out only as the event "bench_progreso".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/estres_entorno.hpp"
#include "bench/frecuencia.hpp"
#include "bench/resultado_lab.hpp"
#include "bench/topologia.hpp"
#include "hw/hw.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace bench {
class Estado;
}

namespace bench::lab {

// The argument `opciones` of benchlab_pasar: an object, or an array of the seven values in order.
struct Opciones {
    bool cpu = false;
    bool ram = false;
    bool gpu = false;
    std::uint32_t repeticiones = 0;
    std::string etiqueta;
    std::optional<std::uint8_t> ventiladores;  // a fixed duty for the board fans, %
    bool dx12 = false;
};
// Strict: the first five keys are required, a wrong type or a repeated key refuses the record.
void from_json(const Json& j, Opciones& o);
nucleo::Resultado<Opciones> leer_opciones(const Json& j);

// 1 for 0, 3 above 3.
std::uint32_t repeticiones_efectivas(std::uint32_t pedidas);
// Without surrounding white space, its first 40 characters.
std::string etiqueta_cortada(std::string_view etiqueta);

inline constexpr std::size_t kMaxResultados = 50;

// The phases of a run, in their order.
enum class Fase : std::uint8_t { cpu, ram, gpu, dx12 };

// The share of the progress bar each phase takes, as fractions of `total`.
struct Pesos {
    float cpu = 0;
    float ram = 0;
    float gpu = 0;
    float dx12 = 0;
    float total = 1;
};
// `duracion`: the processor part's (fixed, per repetition) seconds.
Pesos calcular_pesos(const Opciones& o, std::uint32_t repeticiones, std::pair<float, float> duracion);

// What the processor sampler shares with the run; the sampler thread holds it too.
struct Muestreo {
    std::atomic<bool> parar{false};
    std::atomic<bool> calor{false};
    std::atomic<std::uint8_t> fase{0};
    ListaMuestras lista;
};

// One run, handed to each phase: the phases append to `lab` and report through `avisar`.
struct Contexto {
    Opciones opciones;  // repetitions and label already adjusted
    hw::Hw hw;
    estres::Entorno entorno;
    std::shared_ptr<Estado> estado;
    std::shared_ptr<Muestreo> muestreo;
    std::vector<NucleoFisico> nucleos;
    std::vector<Afinidad> dominios;
    std::vector<std::optional<Afinidad>> grupos;
    Pesos pesos;
    std::function<void(const std::string& fase, double avance)> avisar;
    Lab lab;
    // What the close needs from the phases.
    std::optional<std::string> fase_calor;  // the processor or memory test running at a heat stop
    std::uint64_t errores_cpu = 0;
    bool gpu_parada = false;        // a graphics scene run was stopped
    bool gpu_parada_calor = false;  // ... at a temperature limit
};

// The measuring phases. A phase this build does not measure is skipped as when its option is off.
class Fases {
public:
    virtual ~Fases() = default;
    virtual bool construida(Fase f) const = 0;
    // Runs one phase; a failing test leaves a warning or leaves its values out, it does not fail
    // the run.
    virtual void correr(Fase f, Contexto& c) = 0;
};
// The phases this build measures, on this machine.
std::shared_ptr<Fases> fases_del_lab(std::shared_ptr<Estado> estado);

// ---- what the run needs of other areas

// Collects the hardware inventory again and publishes it.
class Inventario {
public:
    virtual ~Inventario() = default;
    virtual void actualizar_inventario() = 0;
};

// The potato interface, which can show the run's progress while the main window is closed.
class PantallaPotato {
public:
    virtual ~PantallaPotato() = default;
    // Whether the screen can be handed over now (potato mode off, the main window open).
    virtual bool puede_tomar_pantalla() = 0;
    // Closes the chats and the main window and opens the interface for a benchmark.
    virtual void tomar_pantalla() = 0;
    // Ends the interface and re-creates the main window; safe to call on any way out.
    virtual void devolver_pantalla() = 0;
    // Forwards one progress report to the interface while it shows the run.
    virtual void avisar_bench(const std::string& fase, float avance) = 0;
};

// Whether results may be sent: sending on and the benchmark consent given.
class PermisoEnvio {
public:
    virtual ~PermisoEnvio() = default;
    virtual bool envio_bench_permitido() = 0;
};

// Starts the contribution sender on its own thread, now, skipping its usual wait.
class EnvioContribuciones {
public:
    virtual ~EnvioContribuciones() = default;
    virtual void enviar_en_hilo() = 0;
};

struct Vecinos {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<hw::Estado> hw;  // the profile a run is measured and stored with
    std::shared_ptr<Inventario> inventario;
    std::shared_ptr<estres::JuegoAbierto> juego;
    std::shared_ptr<PantallaPotato> potato;
    std::shared_ptr<PermisoEnvio> permiso;
    std::shared_ptr<EnvioContribuciones> envio;
    std::shared_ptr<Fases> fases;
    std::string version;  // the application's, stored in `kestrun`
};

// The runner: one run on this machine with the profile given.
nucleo::Resultado<Lab> pasar(const hw::Hw& h, const Opciones& o, const Vecinos& v);

// The whole task: refused while another benchmark runs; the result stored first in benchlab.json.
nucleo::Resultado<Lab> tarea_benchlab(const Opciones& o, const Vecinos& v);

// The one-shot view value: null, or [view, error text or null].
Json tomar_vista_al_volver(Estado& e);

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace bench::lab
