#pragma once
// What a stress test is asked to do: the options the page hands over, what they amount to (which
// parts are loaded, the power-draw mode), and the two small routines both halves of a run use,
// the curve thinning and the memory text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/estres_resultado.hpp"
#include "nucleo/json_fwd.hpp"

namespace bench::estres {

// Declaration order is the key order of the copy kept in the result.
struct Opciones {
    bool cpu = false;
    bool ram = false;
    bool gpu = false;
    bool potencia = false;
    std::uint32_t minutos = 0;  // 0 counts as 1, more than 1440 as 1440
    std::uint64_t parar_cpu = 0;  // error limits: 0 never
    std::uint64_t parar_ram = 0;
    std::uint64_t parar_gpu = 0;
    std::optional<std::uint8_t> ventiladores;  // absent: the board keeps its fans
    std::string preset;
    std::string etiqueta;
    std::vector<std::string> cpu_pruebas;
    bool cpu_grandes = false;
    std::uint32_t cpu_tanda = 0;
    std::string cpu_hilos;  // "todos", "n", "nucleo", "hilo"
    std::uint64_t cpu_n = 0;
    std::uint32_t cpu_salto = 0;
    std::string cpu_tipo;   // "todos", "p", "e"
    std::string cpu_carga;  // "fija", "variable", "saltos"
    std::uint8_t cpu_pct = 0;
    std::uint8_t cpu_min = 0;
    std::uint8_t cpu_max = 0;
    std::vector<std::string> ram_pruebas;
    std::uint8_t ram_pct = 0;
    std::uint64_t ram_hilos = 0;  // 0 automatic
    std::vector<std::string> gpu_tipos;  // "escena", "calculo", "vram"
    std::string gpu_res;
    bool gpu_pantalla_completa = false;
    std::string gpu_carga;
    std::uint8_t gpu_pct = 0;
    std::uint8_t gpu_min = 0;
    std::uint8_t gpu_max = 0;
    std::uint8_t gpu_vram = 0;
    std::optional<float> tope_w_cpu;
    std::optional<float> tope_w_gpu;
    std::string al_acabar;
    bool aviso = false;
};

// The copy kept in the result: every key in declaration order, a cap that is not finite as null.
void to_json(Json& j, const Opciones& o);
// The strict reading of that copy (an object or the array of its fields; every key optional).
void from_json(const Json& j, Opciones& o);

// What the options amount to for one run.
struct Efectivas {
    bool cpu = false;
    bool ram = false;
    bool gpu = false;
    bool potencia = false;
    bool recorrido = false;  // one worker visiting the cores ("nucleo" or "hilo")
};
Efectivas efectivas(const Opciones& o);

// 0 → 1, above 1440 → 1440.
std::uint32_t minutos_efectivos(std::uint32_t minutos);

// At most 721 points: every (c+1)-th sample from the first, plus the last one when it differs.
std::vector<Punto> reducir_curva(const std::vector<Punto>& muestras);

}  // namespace bench::estres
