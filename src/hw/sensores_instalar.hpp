#pragma once
// The advanced sensors as the user sees them: the status built from one "leer", its cache, and
// installing or removing the sensor service with administrator rights.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hw/actualizar.hpp"
#include "hw/sensores.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace gpu_extra {
struct Memoria;
}  // namespace gpu_extra

namespace puente {
class Despachador;
class Conexiones;
}  // namespace puente

namespace sensores_instalar {

struct EstadoSensores {
    bool tienda = false;
    bool compatible = true;
    bool activo = false;
    bool pawnio = false;
    std::optional<std::uint32_t> version;
    std::uint32_t incluida = sensores::kVersionIncluida;
    bool actualizar = false;
    std::optional<std::string> bloqueado;
    std::optional<sensores::Cpu> cpu;
    bool ventiladores = false;
};
Json a_json(const EstadoSensores& e);

// The status from one snapshot (none: the service did not answer).
EstadoSensores de_datos(const std::optional<sensores::Datos>& d, bool tienda);

// The service program the application carries, and the SHA-256 it must have (hex).
struct Imagen {
    std::filesystem::path ruta;
    std::string sha256;
};

// What the commands need of the rest of the application.
class Entorno {
public:
    virtual ~Entorno() = default;
    // The application cannot install services (a sandboxed package).
    virtual bool tienda() = 0;
    // The main window is shown and not minimised, or there is none to ask.
    virtual bool principal_a_la_vista() = 0;
    virtual Imagen imagen() = 0;
};

// The last status built, one per application (part of the hardware area's state).
struct Guardado {
    std::mutex m;
    std::optional<EstadoSensores> estado;
};

// A fresh status from one "leer", kept in `guardado`.
EstadoSensores estado(Guardado& guardado, bool tienda);
// The last status built, if any.
std::optional<EstadoSensores> estado_guardado(Guardado& guardado);

// The fixed script the administrator's shell runs: it copies the image into the system's folder
// for the program (only root may write there, and it refuses a folder on the way that is a link
// or not root's alone: exit 5), checks its digest there (exit 3 when it differs, nothing
// installed) and runs that copy with the mode. Its arguments follow it, never inside it, and none
// of them is a place to write.
const char* guion_elevado();
// The arguments of /bin/sh for one run: "-c", the script, "sh", then the image, the digest and
// the mode.
std::vector<std::string> argumentos_elevados(const Imagen& imagen, const std::string& modo);

// Runs the image with "--instalar" or "--desinstalar" as the administrator and turns its end into
// the user's sentence.
nucleo::Resultado<void> lanzar_elevado(Entorno& e, const std::string& modo);
// Both make the next reading ask the service again (`lecturas`: where the last answer is kept).
nucleo::Resultado<EstadoSensores> activar(Entorno& e, Guardado& guardado, gpu_extra::Memoria& lecturas);
nucleo::Resultado<EstadoSensores> quitar(Entorno& e, Guardado& guardado, gpu_extra::Memoria& lecturas);

// The memory the service read, for the hardware refresh.
std::shared_ptr<hw::ServicioSensores> servicio_sensores(std::shared_ptr<gpu_extra::Memoria> lecturas);

// sensores_avanzados, sensores_avanzados_activar and sensores_avanzados_quitar.
void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<Entorno> e,
              std::shared_ptr<Guardado> guardado, std::shared_ptr<gpu_extra::Memoria> lecturas);

}  // namespace sensores_instalar
