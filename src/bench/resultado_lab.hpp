#pragma once
// The record of one finished lab run, and its parts that other benchmark records embed.
// Every key is optional on reading; plain floats that were not finite come back as 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json.hpp"

namespace bench {

using Par = std::pair<std::uint32_t, float>;          // [threads or KiB, value]
using ParTexto = std::pair<std::string, std::string>;  // [name, value]

struct Puntos {
    std::optional<std::uint32_t> total;
    std::optional<std::uint32_t> cpu;
    std::optional<std::uint32_t> ram;
    std::optional<std::uint32_t> gpu;
    std::optional<std::uint32_t> dx12;
    bool operator==(const Puntos&) const = default;
};

struct Piezas {
    std::string cpu_marca;
    std::string cpu_modelo;
    std::uint32_t cpu_nucleos = 0;
    std::uint32_t cpu_hilos = 0;
    std::string gpu_marca;
    std::string gpu_modelo;
    float gpu_vram_gb = 0;
    std::optional<std::uint32_t> gpu_w;
    std::uint32_t ram_gb = 0;
    std::string ram_tipo;
    std::uint32_t ram_mts = 0;
    std::optional<std::uint32_t> ram_mts_fabrica;
    std::optional<std::uint32_t> ram_cl;
    std::uint32_t ram_modulos = 0;
    bool portatil = false;
    bool operator==(const Piezas&) const = default;
};

struct Dato {
    std::string id;
    double valor = 0;
    float ruido = 0;
    std::string unidad;
    bool menos_mejor = false;
    bool operator==(const Dato&) const = default;
};

struct NucleoLab {
    std::uint32_t n = 0;
    std::uint8_t clase = 0;
    float puntos = 0;
    std::optional<std::uint32_t> mhz;
    bool operator==(const NucleoLab&) const = default;
};

struct GpuRes {
    std::string id;
    float fps = 0;
    float fps_1 = 0;
    std::optional<float> fps_01;
    std::optional<std::uint32_t> mhz;
    std::optional<float> vatios;
    bool operator==(const GpuRes&) const = default;
};

struct Aviso {
    std::string id;
    std::optional<float> n;
    std::optional<float> m;
    std::optional<std::string> texto;
    bool operator==(const Aviso&) const = default;
};

struct Lab {
    std::uint64_t fecha = 0;
    std::uint32_t version = 0;
    std::uint32_t version_gpu = 0;
    std::string kestrun;
    std::string os;
    std::string etiqueta;
    std::uint32_t repeticiones = 0;
    std::string cpu_modelo;
    std::string gpu_modelo;
    std::uint64_t hilos = 0;
    std::string ram_texto;
    std::optional<Piezas> piezas;
    std::string instrucciones;
    Puntos puntos;
    std::vector<Dato> datos;
    std::vector<Par> escalado;
    std::vector<NucleoLab> nucleos;
    std::vector<std::vector<float>> entre_nucleos;
    std::vector<Par> curva;
    std::vector<Par> ancho_hilos;
    std::vector<GpuRes> gpu;
    std::vector<GpuRes> dx12;
    std::vector<Par> curva_gpu;
    std::vector<ParTexto> ajustes;
    std::vector<Aviso> avisos;
    bool valida = false;
    bool enviada = false;
    bool no_mejora = false;
    bool mejor = false;
    bool operator==(const Lab&) const = default;
};

// Plain floats: written in their shortest 32-bit form (null when not finite), read from any
// number, null as 0.
Json real32(float v);
float leer_real32(const Json& j);

void to_json(Json& j, const Puntos& p);
void from_json(const Json& j, Puntos& p);
void to_json(Json& j, const Piezas& p);
void from_json(const Json& j, Piezas& p);
void to_json(Json& j, const Dato& d);
void from_json(const Json& j, Dato& d);
void to_json(Json& j, const NucleoLab& n);
void from_json(const Json& j, NucleoLab& n);
void to_json(Json& j, const GpuRes& g);
void from_json(const Json& j, GpuRes& g);
void to_json(Json& j, const Aviso& a);
void from_json(const Json& j, Aviso& a);
void to_json(Json& j, const Lab& l);
void from_json(const Json& j, Lab& l);

// The writers' pieces, shared by every benchmark record.
namespace escritura {

// Keys are appended in order; none repeats, so no search is needed.
class Objeto {
public:
    explicit Objeto(Json& j) : j_(j) { j_ = Json::object(); }
    template <class V>
    Objeto& operator()(const char* clave, V&& valor) {
        nucleo::json::anadir_nueva(j_, clave, Json(std::forward<V>(valor)));
        return *this;
    }
    // The pieces every benchmark record writes alike, each under its one key: the machine's parts
    // ("piezas", null when absent), the warnings ("avisos"), a list of graphics tests under the
    // key given ("gpu" or "dx12") and the settings pairs ("ajustes").
    Objeto& piezas(const std::optional<Piezas>& p);
    Objeto& avisos(const std::vector<Aviso>& a);
    Objeto& pruebas_gpu(const char* clave, const std::vector<GpuRes>& g);
    Objeto& ajustes(const std::vector<ParTexto>& a);

private:
    Json& j_;
};

template <class T>
Json lista(const std::vector<T>& v) {
    Json r = Json::array();
    for (const auto& e : v) r.push_back(Json(e));
    return r;
}

}  // namespace escritura

// A list of pairs, each [unsigned 32-bit, float]; the reader's and the writer's form.
Json pares_a_json(const std::vector<Par>& pares);
std::vector<Par> leer_pares(const Json& j);

namespace lab {

Lab resultado_por_defecto();
nucleo::Resultado<Lab> leer_resultado(const Json& j);
// A list of results in compact JSON, the answer of the history commands.
std::string escribir_resultado(const std::vector<Lab>& lista);
// The same machine: processor, graphics card and memory type, memory size and laptop or not.
bool mismas_piezas(const Piezas& a, const Piezas& b);

}  // namespace lab

}  // namespace bench
