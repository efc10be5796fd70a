#pragma once
// The watch of the graphics card's 16-pin power connector: its settings (conector.json), its
// state for the front end, the commands that show and change them, and the thread that reads
// the connector's sensors from the hardware monitor's shared memory and warns the player.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hw/alerta_conector.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
class Conexiones;
}  // namespace puente

namespace hw {
struct Estado;
}

namespace conector {

struct Ultimo {
    std::int64_t fecha = 0;  // UNIX seconds of the notification
    std::string nivel;
    std::string corto;
};

struct Ajustes {
    bool activo = true;
    bool cargada = true;  // also watch a card under load outside games
    bool sonido = true;   // beep on danger
    std::optional<Ultimo> ultimo;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);
Json escribir_ajustes(const Ajustes& a);

inline constexpr const char* kArchivo = "conector.json";

enum class Estado { sin_grafica, apagado, esperando, vigilando, sin_hwinfo, sin_sensores };
std::string nombre_estado(Estado e);

// What one application remembers of the watch: its state for the front end and its settings as
// last read or saved. Part of the hardware area's state.
struct Memoria {
    nucleo::Cerrojo<Estado> estado{Estado::sin_grafica};
    nucleo::Cerrojo<std::optional<Ajustes>> ajustes;
    // Without a data folder there is no file lock to take.
    std::mutex cambios;
};

// The first call reads conector.json (defaults when it is missing or unusable); later calls
// answer from memory.
Ajustes leer_ajustes(Memoria& m);
// Writes the file, replaces the cached settings and announces them ("conector_ajustes"). A write
// that fails answers its error and keeps the old settings.
[[nodiscard]] nucleo::Resultado<Ajustes> guardar_ajustes(Memoria& m, const Ajustes& a);
// Read, change and save as one step, so two writers never undo each other's change.
[[nodiscard]] nucleo::Resultado<Ajustes> cambiar_ajustes(Memoria& m, const std::function<void(Ajustes&)>& cambio);
Estado estado(Memoria& m);

// A text of card names joined with "+": true when any of them carries the 16-pin connector.
bool grafica_con_conector(std::string_view nombres);

// Whether a game, a benchmark run or a stress test runs now.
class Actividad {
public:
    virtual ~Actividad() = default;
    virtual bool jugando_o_midiendo() = 0;
};

// What one tick learns from the hardware monitor's readings.
struct Medidas {
    std::vector<std::pair<std::string, float>> pines;  // shown label, amperes
    std::optional<double> voltaje_min;
    std::optional<double> temp_max;
    std::optional<double> total_max;
    bool alguna() const { return !pines.empty() || voltaje_min || temp_max || total_max; }
};
Medidas clasificar(const std::vector<gpu_extra::LecturaHwinfo>& lecturas);
// The alert condition of one tick's measures, if any.
std::optional<Alerta> condicion(const Medidas& m);

// The watch between ticks; `paso` runs one tick and answers how long to sleep.
class Vigia {
public:
    // `hw`: the application's hardware state (the profile the card is read from, the watch's memory).
    Vigia(std::shared_ptr<hw::Estado> hw, std::shared_ptr<Actividad> actividad, gpu_extra::Origen origen);
    std::chrono::milliseconds paso();

private:
    void notificar(const Alerta& a);

    std::shared_ptr<hw::Estado> hw_;
    std::shared_ptr<Actividad> actividad_;
    gpu_extra::Origen origen_;
    std::optional<std::chrono::steady_clock::time_point> carga_hasta_;
    int avisos_ = 0;
    bool aviso_mostrado_ = false;
    int ticks_alerta_ = 0;
    int ticks_calma_ = 0;
    std::optional<Alerta> anterior_;
    std::optional<std::string> nivel_notificado_;
    bool peligro_notificado_ = false;
};

// The beep: the desktop's error sound three times.
void pitar();

// conector_estado, conector_ajustes, conector_cambiar.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Memoria> memoria);

}  // namespace conector
