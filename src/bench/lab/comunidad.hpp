#pragma once
// The older benchmark history (bench.json): its runs, their parts, the scores that compare them,
// the reader and the writer the contribution pass uses.
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/resultado_lab.hpp"
#include "hw/sensores.hpp"

namespace bench {

struct CpuPrueba {
    std::string id;
    std::uint32_t un_nucleo = 0;
    std::uint32_t todos = 0;
    bool operator==(const CpuPrueba&) const = default;
};

struct JuegoCache {
    std::uint32_t mb = 0;
    std::uint32_t un_nucleo = 0;
    std::uint32_t todos = 0;
    bool operator==(const JuegoCache&) const = default;
};

struct ResCpu {
    std::uint32_t un_nucleo = 0;
    std::uint32_t todos = 0;
    float escala = 0;
    std::vector<CpuPrueba> pruebas;
    float variacion = 0;
    std::uint64_t errores = 0;
    std::optional<std::uint32_t> mhz_un_nucleo;
    std::optional<std::uint32_t> mhz_todos;
    std::optional<float> limite;
    std::optional<float> temp_max;
    std::optional<float> vatios_max;
    std::uint32_t mitades = 0;
    bool hibrido = false;
    std::optional<float> vcore_max;
    std::optional<float> ppt_max;
    std::optional<float> tdc_max;
    std::optional<float> edc_max;
    std::optional<float> vrm_max;
    std::optional<JuegoCache> juego_cache;
    std::optional<float> ppt_limite;
    bool operator==(const ResCpu&) const = default;
};

struct RamReal {
    std::optional<std::uint32_t> mts;
    std::optional<std::uint32_t> cl;
    std::optional<std::uint32_t> trcd;
    std::optional<std::uint32_t> trp;
    std::optional<std::uint32_t> tras;
    std::optional<sensores::Ram> completos;
};

struct ResRam {
    std::uint32_t puntos = 0;
    float lectura = 0;
    float escritura = 0;
    float copia = 0;
    float latencia = 0;
    std::vector<Par> caches;
    float variacion = 0;
    std::optional<RamReal> real;
    std::optional<float> temp_max;
    std::optional<float> fclk;
    std::optional<float> uclk;
};

struct Enlace {
    std::uint32_t version = 0;
    std::uint32_t lineas = 0;
    std::uint32_t version_max = 0;
    std::uint32_t lineas_max = 0;
    bool operator==(const Enlace&) const = default;
};

struct ResGpu {
    std::uint32_t version = 0;
    std::uint32_t puntos = 0;
    float fps = 0;
    float fps_bajos = 0;
    std::optional<float> fps_4k;
    std::optional<float> fps_4k_bajos;
    float variacion = 0;
    std::uint64_t errores = 0;
    std::string adaptador;
    std::string driver;
    std::string tipo;
    std::string medida;
    std::optional<std::uint32_t> mhz;
    std::optional<std::uint32_t> mhz_memoria;
    std::optional<float> temp_max;
    std::optional<float> vatios_max;
    std::optional<float> consumo_max;
    std::optional<float> uso;
    std::optional<float> hotspot_max;
    std::optional<float> vram_temp_max;
    std::optional<float> voltaje_max;
    std::optional<std::uint32_t> ventilador_max;
    std::optional<Enlace> pcie;
    std::vector<std::string> frenos;
    bool operator==(const ResGpu&) const = default;
};

struct Resultado {
    std::uint64_t fecha = 0;
    std::uint32_t version = 0;
    std::string kestrun;
    std::string cpu_modelo;
    std::uint64_t hilos = 0;
    std::string ram_texto;
    std::optional<ResCpu> cpu;
    std::optional<ResRam> ram;
    std::optional<ResGpu> gpu;
    std::vector<Aviso> avisos;
    bool valida = false;
    std::optional<Piezas> piezas;
    bool enviada = false;
    bool no_mejora = false;
    bool mejor = false;
};

void to_json(Json& j, const CpuPrueba& v);
void from_json(const Json& j, CpuPrueba& v);
void to_json(Json& j, const JuegoCache& v);
void from_json(const Json& j, JuegoCache& v);
void to_json(Json& j, const ResCpu& v);
void from_json(const Json& j, ResCpu& v);
void to_json(Json& j, const RamReal& v);
void from_json(const Json& j, RamReal& v);
void to_json(Json& j, const ResRam& v);
void from_json(const Json& j, ResRam& v);
void to_json(Json& j, const Enlace& v);
void from_json(const Json& j, Enlace& v);
void to_json(Json& j, const ResGpu& v);
void from_json(const Json& j, ResGpu& v);
void to_json(Json& j, const Resultado& v);
void from_json(const Json& j, Resultado& v);

std::optional<std::filesystem::path> ruta_resultados();

namespace comunidad {

// One comparable score: present, the test version it belongs to, and its value.
struct Puntuacion {
    bool hay = false;
    std::uint32_t clave = 0;
    double valor = 0;
};
// Processor, memory, graphics and total, in that order.
std::array<Puntuacion, 4> puntos_resultado(const Resultado& r);

// The lock of bench.json, the one the settings merge takes; taken after benchlab.json's when both are.
std::unique_lock<std::mutex> bloqueo_resultados();

// Never fails: no folder, no file or a damaged file give an empty list. `mejor` recomputed.
std::vector<Resultado> leer_resultados();
void marcar_mejores(std::vector<Resultado>& lista);
void guardar_resultados(const std::vector<Resultado>& lista);

}  // namespace comunidad

}  // namespace bench
