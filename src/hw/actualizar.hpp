#pragma once
// A new hardware profile made the application's: scanned, completed with what earlier profiles
// and the user added, written to hw.json, cached and announced with the event "hw".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hw/escanear.hpp"

namespace puente {
class Despachador;
class Conexiones;
}  // namespace puente

namespace hw {

// Two " + " lists as one: the first's names, then the second's, without repeats, blanks or USB
// concentrators, at most six.
std::string unir_listas(std::string_view primera, std::string_view segunda);

// What the sensor service reads of the memory (timings in clock cycles).
struct RamSensores {
    bool ddr5 = false;
    std::uint32_t mts = 0;
    std::uint32_t cl = 0;
    std::uint32_t trcd = 0;
    std::uint32_t trp = 0;
    std::uint32_t tras = 0;
};
struct CpuSensores {
    std::string marca;  // the processor's maker as the service names it ("Intel")
    std::optional<RamSensores> ram;
};
struct DatosSensores {
    std::optional<CpuSensores> cpu;
};

// The sensor service's latest reading; none when the service is absent or does not answer.
class ServicioSensores {
public:
    virtual ~ServicioSensores() = default;
    virtual std::optional<DatosSensores> datos_sensores() = 0;
};

// The contribution round a new installation sends once it knows its hardware; started on a thread
// of its own, not waited for.
class Contribuciones {
public:
    virtual ~Contribuciones() = default;
    virtual void contribuir_primer_perfil() = 0;
};

struct Estado;

struct Vecinos {
    std::shared_ptr<Estado> estado;  // the area's own state, which the application owns
    std::shared_ptr<Maquina> maquina;
    std::shared_ptr<ServicioSensores> sensores;
    std::shared_ptr<Contribuciones> contribuciones;
};

// The memory the sensor service saw, over what the scan read from the firmware: its speed when
// plausible (on Intel, only when the two agree within 5 %), the kind when the scan had none, the
// four main timings when all are known.
void completar_memoria(Hw& p, bool intel, const RamSensores& m);

// One refresh at a time; a refresh that finds another running waits for it and announces its
// result instead of scanning again.
void actualizar(const Vecinos& v);

// hw_estado, hw_panel and hw_refrescar (which starts a refresh and answers at once); the
// capabilities the refresh uses are recorded.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace hw
