#pragma once
// The sensor service as the application sees it: the records its replies are read into, and the
// client that asks it one request per connection over its local socket, starting it on demand and
// checking that the peer is the service before anything is sent.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The snapshot keeps the service's own diagnosis as a value, so the record needs the whole type.
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace sensores {

struct Limite {
    float valor = 0;
    float limite = 0;
};

struct Ram {
    bool ddr5 = false;
    std::uint32_t mts = 0;
    std::uint32_t cl = 0;
    std::uint32_t trcd = 0;
    std::uint32_t trp = 0;
    std::uint32_t tras = 0;
    std::uint32_t trc = 0;
    std::uint32_t trrds = 0;
    std::uint32_t trrdl = 0;
    std::uint32_t tfaw = 0;
    std::uint32_t twtrs = 0;
    std::uint32_t twtrl = 0;
    std::uint32_t twr = 0;
    std::uint32_t trfc = 0;
    std::uint32_t cwl = 0;
    std::uint32_t trtp = 0;
    bool gdm = false;
    bool cmd2t = false;
};

struct Nucleo {
    std::optional<float> vatios;
    std::optional<std::uint32_t> mhz;
    std::optional<std::uint32_t> mhz_efectivos;
};

struct Cpu {
    std::string marca;
    std::optional<float> temp;
    std::vector<float> temps;
    std::optional<float> vatios;
    std::vector<Nucleo> nucleos;
    std::optional<Ram> ram;
    std::optional<float> vcore;
    std::optional<float> vid;
    std::optional<float> amperios;
    std::optional<float> vrm_temp;
    std::optional<float> soc_v;
    std::optional<float> misc_v;
    std::optional<float> vddp;
    std::optional<float> vddg_iod;
    std::optional<float> vddg_ccd;
    std::optional<float> fclk;
    std::optional<float> uclk;
    std::optional<float> mclk;
    std::optional<Limite> ppt;
    std::optional<Limite> tdc;
    std::optional<Limite> edc;
    std::optional<float> pl1;
    std::optional<float> pl2;
    std::optional<float> tjmax;
};

struct Lectura {
    std::string nombre;
    float valor = 0;
};

struct Placa {
    std::string chip;
    std::vector<Lectura> temps;
    std::vector<Lectura> voltajes;
    std::vector<Lectura> ventiladores;
    bool control = false;  // the service can set the board's fan duty
};

// The reply to "leer".
struct Datos {
    std::uint32_t version = 0;
    bool pawnio = false;  // the kernel's processor sensor answers the service
    std::optional<std::string> bloqueado;
    std::optional<Cpu> cpu;
    std::vector<float> ram_temps;
    std::optional<Placa> placa;
    std::optional<Json> diagnostico;  // kept exactly as it came
};

struct Ventiladores {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::uint8_t> porcentaje;
    std::vector<std::string> canales;
};

struct Red {
    bool ok = false;
    std::optional<std::string> error;
    std::vector<std::optional<std::uint64_t>> recibido;  // per process asked, in the order asked
};

struct Escrituras {
    bool ok = false;
    std::optional<std::string> error;
    std::vector<std::string> carpetas;
    std::vector<std::string> archivos;
    std::vector<std::string> claves;
};

// The version of the service this application carries.
inline constexpr std::uint32_t kVersionIncluida = 17;

// One reader per record: the whole reply must be one value of that record, or the reply fails.
nucleo::Resultado<Datos> leer_datos(std::string_view respuesta);
nucleo::Resultado<Ventiladores> leer_ventiladores(std::string_view respuesta);
nucleo::Resultado<Red> leer_red(std::string_view respuesta);
nucleo::Resultado<Escrituras> leer_escrituras(std::string_view respuesta);

// The processor part with every key in order, empty and non-finite values as null.
Json cpu_a_json(const Cpu& c);
// The memory timings alone, as the benchmark records keep them.
void to_json(Json& j, const Ram& r);
void from_json(const Json& j, Ram& r);

// ---- the client ---------------------------------------------------------------------------

// Where the service listens and what the service manager calls it: the installed service's,
// unless the variables KESTRUN_SENSORES_SOCKET and KESTRUN_SENSORES_UNIDAD say otherwise.
struct Destino {
    std::filesystem::path socket = "/run/vornelle-kestrun/sensores.sock";
    std::string unidad = "vornelle-sensores.service";
};
Destino destino();

inline constexpr std::size_t kMaximoRespuesta = 4 * 1024 * 1024;

// Sends one request on a fresh connection and answers all the service wrote back; nothing on any
// failure (no service, a start within 5 s of the last attempt, a peer that is not the service's
// process, a failed write, an empty reply).
std::optional<std::string> pedir(std::string_view peticion);

std::optional<Datos> leer();
// At most the first 16 processes are sent; an empty list sends "red " as it is.
std::optional<Red> red(const std::vector<std::uint32_t>& procesos);
// poner false sends "ventiladores volver" whatever the percentage.
std::optional<Ventiladores> ventiladores(bool poner, std::uint8_t porcentaje);
std::optional<Escrituras> empezar_escrituras(const std::vector<std::uint32_t>& procesos);
std::optional<Escrituras> terminar_escrituras();

// The decimal texts of the first `cuantos` identifiers.
std::vector<std::string> textos_procesos(const std::vector<std::uint32_t>& procesos, std::size_t cuantos);

}  // namespace sensores
