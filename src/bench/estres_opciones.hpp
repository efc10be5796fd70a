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

// Declaration order is the key order of the copy kept in the result. The defaults fill the keys a
// caller leaves out.
struct Opciones {
    bool cpu = false;
    bool ram = false;
    bool gpu = false;
    bool potencia = false;
    std::uint32_t minutos = 30;  // 0 counts as 1, more than 1440 as 1440
    std::uint64_t parar_cpu = 1;  // error limits: 0 never, n after n errors
    std::uint64_t parar_ram = 1;
    std::uint64_t parar_gpu = 1;
    std::optional<std::uint8_t> ventiladores;  // absent: the board keeps its fans
    std::string preset;
    std::string etiqueta;
    std::vector<std::string> cpu_pruebas;
    bool cpu_grandes = false;
    std::uint32_t cpu_tanda = 20;
    std::string cpu_hilos = "todos";  // "todos", "n", "nucleo", "hilo"
    std::uint64_t cpu_n = 0;
    std::uint32_t cpu_salto = 60;
    std::string cpu_tipo = "todos";  // "todos", "p", "e"
    std::string cpu_carga = "fija";  // "fija", "variable", "saltos"
    std::uint8_t cpu_pct = 100;
    std::uint8_t cpu_min = 30;
    std::uint8_t cpu_max = 100;
    std::vector<std::string> ram_pruebas;
    std::uint8_t ram_pct = 85;
    std::uint64_t ram_hilos = 0;  // 0 automatic
    std::vector<std::string> gpu_tipos{"escena"};  // "escena", "calculo", "vram"
    std::string gpu_res = "1440p";
    bool gpu_pantalla_completa = false;
    std::string gpu_carga = "fija";
    std::uint8_t gpu_pct = 100;
    std::uint8_t gpu_min = 30;
    std::uint8_t gpu_max = 100;
    std::uint8_t gpu_vram = 80;
    std::optional<float> tope_w_cpu;
    std::optional<float> tope_w_gpu;
    std::string al_acabar = "nada";  // "nada", "suspender", "apagar"
    bool aviso = true;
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
