#pragma once
// The hardware profile: the one description of this machine that every area reads, its file
// hw.json, the cached copy, the user's panel types (paneles.json) and the event "hw".
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
class Conexiones;
}  // namespace puente

namespace hw {

struct Disco {
    std::string tipo;    // "NVMe", "SSD" or "HDD"
    std::string modelo;  // at most 60 characters
    std::uint32_t gb = 0;
    bool operator==(const Disco&) const = default;
};

struct Monitor {
    std::string codigo;  // maker and product code from the device id ("GSM597C"); paneles.json's key
    std::string modelo;
    std::string resolucion;
    std::uint32_t hz = 0;
    bool principal = false;
    double pulgadas = 0;
    std::string panel;
    bool operator==(const Monitor&) const = default;
};

struct Hw {
    std::uint64_t fecha = 0;
    std::string cpu_marca;
    std::string cpu_modelo;
    std::uint32_t cpu_nucleos = 0;
    std::uint32_t cpu_hilos = 0;
    std::string gpu_marca;
    std::string gpu_modelo;
    float gpu_vram_gb = 0;
    std::optional<std::uint32_t> gpu_w;
    std::string gpus;
    std::optional<bool> gpu_rebar;
    std::string gpu_sin_controlador;
    std::uint32_t ram_gb = 0;
    std::string ram_tipo;
    std::uint32_t ram_mts = 0;
    std::optional<std::uint32_t> ram_cl;
    std::string ram_tiempos;
    std::string ram_marca;
    std::string ram_modelo;
    std::uint32_t ram_modulos = 0;
    bool ram_mezclada = false;
    std::string so;
    std::string so_build;
    std::string sistema;
    std::uint32_t nvme_n = 0;
    std::uint32_t nvme_gb = 0;
    std::uint32_t ssd_n = 0;
    std::uint32_t ssd_gb = 0;
    std::uint32_t hdd_n = 0;
    std::uint32_t hdd_gb = 0;
    std::vector<Disco> discos;
    bool steam_deck = false;
    bool portatil = false;
    std::string pantalla;
    std::uint32_t pantalla_hz = 0;
    std::string pantalla_modelo;
    double pantalla_pulgadas = 0;
    std::string pantalla_panel;
    std::string teclado;
    std::string raton;
    std::string mandos;
    std::string cascos;
    std::string red_tipo;
    std::uint32_t red_enlace_mbps = 0;
    std::optional<float> red_bajada_mbps;
    std::optional<float> red_subida_mbps;
    std::optional<float> red_ping_ms;
    std::uint64_t red_fecha = 0;
    std::string pais;
    float memoria_virtual_gb = 0;
    bool memoria_virtual_auto = false;
    std::string pantallas;
    std::vector<Monitor> monitores;
    std::string placa_marca;
    std::string placa_modelo;
    std::string bios_version;
    std::string bios_fecha;
    bool tienda = false;
    std::string gpu_ensamblador;
    std::string gpu_ensamblador_modelo;
    std::string gpu_subsys;
};

// The record's JSON form, keys in field order; a float that is not finite is written as null
// (and read back as not a number). Texts are made valid UTF-8 on the way out.
void to_json(Json& j, const Disco& d);
void from_json(const Json& j, Disco& d);
void to_json(Json& j, const Monitor& m);
void from_json(const Json& j, Monitor& m);
void to_json(Json& j, const Hw& h);
void from_json(const Json& j, Hw& h);

// The one reader of the profile's JSON form: an object with the keys above (missing keys keep
// their defaults, unknown ones are skipped) or an array of the fields in order (a short one keeps
// the trailing defaults); a wrong type, an integer out of range or written with a fraction, a null
// outside the optional fields and a repeated key are errors. A float field's null is how the writer
// keeps a value that was not finite, and reads back as one.
nucleo::Resultado<Hw> registro_hw(const Json& j);

// The profile as hw.json holds it: pretty, two spaces.
std::string texto_hw(const Hw& h);

using Paneles = std::map<std::string, std::string>;

// The cached profile, one per application (in the area's state, hw/estado.hpp).
using Cache = nucleo::Cerrojo<std::optional<Hw>>;
struct Estado;
// The guard of the cached profile's lock; it tells whether a holder failed.
Cache::Guardia bloquear_hw(Estado& e);

std::optional<std::filesystem::path> ruta_hw();
std::optional<std::filesystem::path> ruta_paneles();

// A copy of the cached profile, read from hw.json the first time it parses; none otherwise.
std::optional<Hw> leer_hw(Estado& e);
// Broadcasts "hw" with the profile (or null) to every window.
void emitir_hw(const std::optional<Hw>& h);

// paneles.json; a missing or unusable file gives an empty map (a damaged one is set aside).
Paneles leer_paneles();
void aplicar_paneles(Hw& h, const Paneles& paneles);

// Stores (or, with an empty panel, removes) one monitor's panel type, applies the map to the
// cached profile and writes hw.json; answers the profile as hw_estado does.
Json cambiar_panel(Estado& e, const std::string& codigo, const std::string& panel);

// Writes hw.json; the caller holds the cache lock.
void guardar_hw(const Hw& h);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e);

}  // namespace hw
