#pragma once
// The record a stress test leaves (`Estres`), its parts, and the pieces the live states reuse.
// One JSON rule set for every writer and reader: every key written in declaration order, absent
// and non-finite optional floats as null, floats in their shortest 32-bit form; on reading every
// key is optional, unknown keys are skipped, and a wrong type refuses the whole record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/fila_sensor.hpp"
#include "bench/resultado_lab.hpp"
#include "hw/whea.hpp"
#include "nucleo/json.hpp"

namespace hw {
struct Hw;
}

namespace bench {

// One tested part: processor, memory or graphics card.
struct Parte {
    std::uint64_t errores = 0;
    std::uint64_t de_windows = 0;  // of those, how many the system recorded too
    std::uint64_t hecho = 0;       // work units completed
    std::uint64_t parar = 0;       // error limit: 0 none, 1 the first error
};

// One sample of the curve; a reading not available at that second is absent.
struct Punto {
    std::uint64_t s = 0;  // seconds since the start
    std::optional<float> ct;
    std::optional<float> cw;
    std::optional<float> cm;
    std::optional<float> gt;
    std::optional<float> gh;
    std::optional<float> gw;
    std::optional<float> gm;
    std::optional<float> rt;
    std::optional<float> cu;
    std::optional<float> gu;
    std::optional<float> ru;
    std::optional<float> vu;
    std::uint64_t e = 0;  // errors so far
    bool operator==(const Punto&) const = default;
};

struct Estres {
    std::uint64_t fecha = 0;  // start, Unix seconds: the result's key and its CSV file's name
    std::string kestrun;
    std::string os;
    std::string preset;
    std::string etiqueta;
    bool potencia = false;
    std::uint32_t minutos = 0;
    std::uint64_t segundos = 0;
    std::string fin;  // "completa", "cancelada", "calor", ..., "cuelgue" while it has not ended
    std::optional<std::string> detalle;
    std::optional<float> calor_temp;
    std::optional<Parte> cpu;
    std::optional<Parte> ram;
    std::optional<Parte> gpu;
    std::optional<whea::Whea> whea;
    std::string ventiladores;
    std::string cpu_modelo;
    std::string gpu_modelo;
    std::string ram_texto;
    std::string instrucciones;
    std::uint64_t hilos = 0;
    std::optional<float> ram_gb;
    std::optional<Json> opciones;
    std::optional<std::string> sitios_de;
    std::vector<std::uint64_t> sitios;
    std::vector<Aviso> avisos;
    std::vector<Punto> curva;
    std::optional<float> cpu_temp_max;
    std::optional<float> cpu_vatios_max;
    std::optional<float> cpu_mhz_media;
    std::optional<float> vcore_max;
    std::optional<float> ram_temp_max;
    std::optional<float> gpu_temp_max;
    std::optional<float> gpu_hotspot_max;
    std::optional<float> gpu_vatios_max;
    std::optional<float> gpu_mhz_media;
    std::optional<float> gpu_fps_media;
    std::optional<float> gpu_tflops_media;
    std::vector<Fila> sensores;
};

void to_json(Json& j, const Parte& p);
void from_json(const Json& j, Parte& p);
void to_json(Json& j, const Punto& p);
void from_json(const Json& j, Punto& p);
void to_json(Json& j, const Fila& f);
void from_json(const Json& j, Fila& f);
void to_json(Json& j, const Memorias& m);
void from_json(const Json& j, Memorias& m);
void to_json(Json& j, const Estres& e);
void from_json(const Json& j, Estres& e);

namespace estres {

// One record in compact JSON, appended to `salida`.
void escribir_resultado(const Estres& r, std::string& salida);
std::string escribir_resultado(const Estres& r);
// A list of records in compact JSON: the history commands' answer.
std::string escribir_lista(const std::vector<Estres>& lista);

// The live states' `punto` and `memorias`, added to the object the caller is writing.
void escribir_punto(Json& objeto, const Punto& p);
void escribir_memorias(Json& objeto, const Memorias& m);

// One record from a JSON value (an object, or the array of its fields); the error says which
// key was refused.
nucleo::Resultado<Estres> leer_resultado(const Json& j);
// The longest test (1440 minutes) at one sample a second: no record's curve holds more. A text
// whose curve is longer is read up to this many samples.
inline constexpr std::size_t kMaxCurva = 1440 * 60 + 1;
// One record from a whole text: only white space may follow it.
nucleo::Resultado<Estres> leer_resultado_de_texto(std::string_view texto);

// A copy that owns its texts and lists.
Estres copiar_resultado(const Estres& r);

// The memory as the results describe it: size, type with speed, latency, joined by blanks
// ("64 GB DDR5-6000 CL30"); each part left out when the profile does not know it.
std::string texto_ram(const hw::Hw& h);

}  // namespace estres

}  // namespace bench
