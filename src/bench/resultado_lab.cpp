#include "bench/resultado_lab.hpp"

#include <charconv>
#include <cmath>

namespace bench {

namespace json = nucleo::json;

namespace {

template <class T>
double real_corto(T v) {
    // The shortest decimal that reads back to the float, as a double, so the writer keeps it short.
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, fin, d);
    return d;
}

template <class T>
Json real(T v) {
    if (!std::isfinite(v)) return nullptr;
    if constexpr (std::is_same_v<T, float>) return real_corto(v);
    else return v;
}

template <class T>
Json opcional(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_floating_point_v<T>) return real(*v);
    else return Json(*v);
}

// Plain floats: a null written for a value that was not finite reads as 0, so one such value
// never makes a whole history unreadable.
template <class T>
T leer_real(const Json& j) {
    if (j.is_null()) return 0;
    if (!j.is_number()) throw json::ErrorJson("number expected");
    return static_cast<T>(j.get<double>());
}

struct Real32 {
    float& v;
};
struct Real64 {
    double& v;
};
struct Pares {
    std::vector<Par>& v;
};
struct Matriz {
    std::vector<std::vector<float>>& v;
};
struct Textos {
    std::vector<ParTexto>& v;
};

void from_json(const Json& j, Real32& r) { r.v = leer_real<float>(j); }
void from_json(const Json& j, Real64& r) { r.v = leer_real<double>(j); }
void from_json(const Json& j, Pares& p) { p.v = leer_pares(j); }
void from_json(const Json& j, Matriz& m) {
    if (!j.is_array()) throw json::ErrorJson("array expected");
    std::vector<std::vector<float>> r;
    r.reserve(j.size());
    for (const auto& fila : j) {
        if (!fila.is_array()) throw json::ErrorJson("array expected");
        auto& f = r.emplace_back();
        f.reserve(fila.size());
        for (const auto& c : fila) f.push_back(leer_real<float>(c));
    }
    m.v = std::move(r);
}
void from_json(const Json& j, Textos& t) {
    if (!j.is_array()) throw json::ErrorJson("array expected");
    std::vector<ParTexto> r;
    r.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string())
            throw json::ErrorJson("[text, text] expected");
        r.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    }
    t.v = std::move(r);
}

using escritura::lista;
// Written `Objeto{j}(...)`: with parentheses g++ reads the statement as a declaration of a new `j`.
using escritura::Objeto;

}  // namespace

Json real32(float v) { return real(v); }

namespace escritura {

Objeto& Objeto::piezas(const std::optional<Piezas>& p) { return (*this)("piezas", p ? Json(*p) : Json(nullptr)); }
Objeto& Objeto::avisos(const std::vector<Aviso>& a) { return (*this)("avisos", lista(a)); }
Objeto& Objeto::pruebas_gpu(const char* clave, const std::vector<GpuRes>& g) { return (*this)(clave, lista(g)); }
Objeto& Objeto::ajustes(const std::vector<ParTexto>& a) {
    Json j = Json::array();
    for (const auto& [nombre, valor] : a) j.push_back(Json::array({nombre, valor}));
    return (*this)("ajustes", std::move(j));
}

}  // namespace escritura
float leer_real32(const Json& j) { return leer_real<float>(j); }

Json pares_a_json(const std::vector<Par>& pares) {
    Json r = Json::array();
    for (const auto& [a, b] : pares) r.push_back(Json::array({Json(a), real(b)}));
    return r;
}

std::vector<Par> leer_pares(const Json& j) {
    if (!j.is_array()) throw json::ErrorJson("array expected");
    std::vector<Par> r;
    r.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_array() || e.size() != 2) throw json::ErrorJson("[integer, number] expected");
        std::uint32_t a = 0;
        json::leer_estricto(e[0], a);
        r.emplace_back(a, leer_real<float>(e[1]));
    }
    return r;
}

void to_json(Json& j, const Puntos& p) {
    Objeto{j}("total", opcional(p.total))("cpu", opcional(p.cpu))("ram", opcional(p.ram))("gpu", opcional(p.gpu))(
        "dx12", opcional(p.dx12));
}

void from_json(const Json& j, Puntos& p) {
    json::Lector{j}("total", p.total)("cpu", p.cpu)("ram", p.ram)("gpu", p.gpu)("dx12", p.dx12).fin();
}

void to_json(Json& j, const Piezas& p) {
    Objeto{j}("cpu_marca", p.cpu_marca)("cpu_modelo", p.cpu_modelo)("cpu_nucleos", p.cpu_nucleos)(
        "cpu_hilos", p.cpu_hilos)("gpu_marca", p.gpu_marca)("gpu_modelo", p.gpu_modelo)(
        "gpu_vram_gb", real(p.gpu_vram_gb))("gpu_w", opcional(p.gpu_w))("ram_gb", p.ram_gb)("ram_tipo", p.ram_tipo)(
        "ram_mts", p.ram_mts)("ram_mts_fabrica", opcional(p.ram_mts_fabrica))("ram_cl", opcional(p.ram_cl))(
        "ram_modulos", p.ram_modulos)("portatil", p.portatil);
}

void from_json(const Json& j, Piezas& p) {
    Real32 vram{p.gpu_vram_gb};
    json::Lector{j}("cpu_marca", p.cpu_marca)("cpu_modelo", p.cpu_modelo)("cpu_nucleos", p.cpu_nucleos)(
        "cpu_hilos", p.cpu_hilos)("gpu_marca", p.gpu_marca)("gpu_modelo", p.gpu_modelo)("gpu_vram_gb", vram)(
        "gpu_w", p.gpu_w)("ram_gb", p.ram_gb)("ram_tipo", p.ram_tipo)("ram_mts", p.ram_mts)(
        "ram_mts_fabrica", p.ram_mts_fabrica)("ram_cl", p.ram_cl)("ram_modulos", p.ram_modulos)("portatil", p.portatil)
        .fin();
}

void to_json(Json& j, const Dato& d) {
    Objeto{j}("id", d.id)("valor", real(d.valor))("ruido", real(d.ruido))("unidad", d.unidad)(
        "menos_mejor", d.menos_mejor);
}

void from_json(const Json& j, Dato& d) {
    Real64 valor{d.valor};
    Real32 ruido{d.ruido};
    json::Lector{j}("id", d.id)("valor", valor)("ruido", ruido)("unidad", d.unidad)("menos_mejor", d.menos_mejor).fin();
}

void to_json(Json& j, const NucleoLab& n) {
    Objeto{j}("n", n.n)("clase", n.clase)("puntos", real(n.puntos))("mhz", opcional(n.mhz));
}

void from_json(const Json& j, NucleoLab& n) {
    Real32 puntos{n.puntos};
    json::Lector{j}("n", n.n)("clase", n.clase)("puntos", puntos)("mhz", n.mhz).fin();
}

void to_json(Json& j, const GpuRes& g) {
    Objeto{j}("id", g.id)("fps", real(g.fps))("fps_1", real(g.fps_1))("fps_01", opcional(g.fps_01))(
        "mhz", opcional(g.mhz))("vatios", opcional(g.vatios));
}

void from_json(const Json& j, GpuRes& g) {
    Real32 fps{g.fps};
    Real32 fps_1{g.fps_1};
    json::Lector{j}("id", g.id)("fps", fps)("fps_1", fps_1)("fps_01", g.fps_01)("mhz", g.mhz)("vatios", g.vatios).fin();
}

void to_json(Json& j, const Aviso& a) {
    Objeto{j}("id", a.id)("n", opcional(a.n))("m", opcional(a.m))("texto", opcional(a.texto));
}

void from_json(const Json& j, Aviso& a) { json::Lector{j}("id", a.id)("n", a.n)("m", a.m)("texto", a.texto).fin(); }

void to_json(Json& j, const Lab& l) {
    Json matriz = Json::array();
    for (const auto& fila : l.entre_nucleos) {
        Json f = Json::array();
        for (float c : fila) f.push_back(real(c));
        matriz.push_back(std::move(f));
    }
    Objeto{j}("fecha", l.fecha)("version", l.version)("version_gpu", l.version_gpu)("kestrun", l.kestrun)("os", l.os)(
        "etiqueta", l.etiqueta)("repeticiones", l.repeticiones)("cpu_modelo", l.cpu_modelo)(
        "gpu_modelo", l.gpu_modelo)("hilos", l.hilos)("ram_texto", l.ram_texto)
        .piezas(l.piezas)("instrucciones", l.instrucciones)("puntos", Json(l.puntos))("datos", lista(l.datos))(
            "escalado", pares_a_json(l.escalado))("nucleos", lista(l.nucleos))("entre_nucleos", std::move(matriz))(
            "curva", pares_a_json(l.curva))("ancho_hilos", pares_a_json(l.ancho_hilos))
        .pruebas_gpu("gpu", l.gpu)
        .pruebas_gpu("dx12", l.dx12)("curva_gpu", pares_a_json(l.curva_gpu))
        .ajustes(l.ajustes)
        .avisos(l.avisos)("valida", l.valida)("enviada", l.enviada)("no_mejora", l.no_mejora)("mejor", l.mejor);
}

void from_json(const Json& j, Lab& l) {
    Pares escalado{l.escalado};
    Matriz entre{l.entre_nucleos};
    Pares curva{l.curva};
    Pares ancho{l.ancho_hilos};
    Pares curva_gpu{l.curva_gpu};
    Textos ajustes{l.ajustes};
    json::Lector{j}("fecha", l.fecha)("version", l.version)("version_gpu", l.version_gpu)("kestrun", l.kestrun)(
        "os", l.os)("etiqueta", l.etiqueta)("repeticiones", l.repeticiones)("cpu_modelo", l.cpu_modelo)(
        "gpu_modelo", l.gpu_modelo)("hilos", l.hilos)("ram_texto", l.ram_texto)("piezas", l.piezas)(
        "instrucciones", l.instrucciones)("puntos", l.puntos)("datos", l.datos)("escalado", escalado)(
        "nucleos", l.nucleos)("entre_nucleos", entre)("curva", curva)("ancho_hilos", ancho)("gpu", l.gpu)(
        "dx12", l.dx12)("curva_gpu", curva_gpu)("ajustes", ajustes)("avisos", l.avisos)("valida", l.valida)(
        "enviada", l.enviada)("no_mejora", l.no_mejora)("mejor", l.mejor)
        .fin();
}

namespace lab {

Lab resultado_por_defecto() { return Lab{}; }

nucleo::Resultado<Lab> leer_resultado(const Json& j) {
    if (!j.is_object() && !j.is_array()) return nucleo::fallo("Lab: object expected");
    return json::a_registro<Lab>(j);
}

std::string escribir_resultado(const std::vector<Lab>& lista) {
    Json r = Json::array();
    for (const auto& l : lista) r.push_back(Json(l));
    return json::escribir(r, json::Formato::compacto);
}

bool mismas_piezas(const Piezas& a, const Piezas& b) {
    return a.cpu_modelo == b.cpu_modelo && a.gpu_modelo == b.gpu_modelo && a.ram_tipo == b.ram_tipo &&
           a.ram_gb == b.ram_gb && a.portatil == b.portatil;
}

}  // namespace lab

}  // namespace bench
