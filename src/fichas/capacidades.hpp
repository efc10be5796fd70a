#pragma once
// What the requirements commands need from areas above: this PC's hardware profile and the
// comparison of a PC with a game's requirements.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fichas/requisitos.hpp"
#include "fichas/trabajo_requisitos.hpp"

namespace requisitos {

// The parts of this PC's hardware record that requirements are compared with.
struct Hw {
    std::string cpu_modelo;
    std::string gpu_modelo;
    float ram_gb = 0;
    float gpu_vram_gb = 0;
    std::string pantalla;  // the main display's resolution, "2560x1440"
    std::uint32_t pantalla_hz = 0;
};

// This PC's hardware record; nothing before it has been read.
class Equipo {
public:
    virtual ~Equipo() = default;
    virtual std::optional<Hw> leer_hw() = 0;
};

}  // namespace requisitos

namespace comunidad {

// This PC reduced to the four numbers requirements name.
struct PerfilEquipo {
    std::optional<std::uint32_t> gpu;
    std::optional<std::uint32_t> cpu;
    float ram_gb = 0;
    float vram_gb = 0;
};

// One game's comparison: "recomendado", "minimo", "no" or "sin_datos", and the sets it used.
struct Detalle {
    std::string nivel;
    std::optional<requisitos::Req> minimo;
    std::optional<requisitos::Req> recomendado;
};

class Comparacion {
public:
    virtual ~Comparacion() = default;
    // The graphics score of a model name.
    virtual std::optional<std::uint32_t> puntuar_pieza(const std::string& modelo) = 0;
    // The processor score of a model name.
    virtual std::optional<std::uint32_t> puntuar_cpu(const std::string& modelo) = 0;
    virtual std::string veredicto_requisitos(const PerfilEquipo& perfil, const Entrada& entrada) = 0;
    // This PC against one game's stored requirements; nothing without a hardware record or an entry.
    virtual std::optional<Detalle> comparar_requisitos(const std::string& id) = 0;
};

}  // namespace comunidad

namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace requisitos {

struct Vecinos {
    std::shared_ptr<Equipo> equipo;
    std::shared_ptr<comunidad::Comparacion> comparacion;
    // The application's cards state, which holds the requirements cache.
    std::shared_ptr<fichas::Estado> estado;
};

// The levels of every cached game for this PC: game id → level. Empty without a hardware record.
Json niveles(Vecinos& v);
// One game's comparison as the page shows it, or null.
Json detalle(Vecinos& v, const std::string& id);

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace requisitos
