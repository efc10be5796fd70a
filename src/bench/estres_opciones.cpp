#include "bench/estres_opciones.hpp"

#include <algorithm>
#include <cmath>

#include "nucleo/json.hpp"

namespace bench::estres {

namespace json = nucleo::json;

namespace {

Json tope(const std::optional<float>& v) { return v && std::isfinite(*v) ? real32(*v) : Json(nullptr); }

}  // namespace

void to_json(Json& j, const Opciones& o) {
    escritura::Objeto{j}("cpu", o.cpu)("ram", o.ram)("gpu", o.gpu)("potencia", o.potencia)("minutos", o.minutos)(
        "parar_cpu", o.parar_cpu)("parar_ram", o.parar_ram)("parar_gpu", o.parar_gpu)(
        "ventiladores", o.ventiladores ? Json(*o.ventiladores) : Json(nullptr))("preset", o.preset)(
        "etiqueta", o.etiqueta)("cpu_pruebas", Json(o.cpu_pruebas))("cpu_grandes", o.cpu_grandes)(
        "cpu_tanda", o.cpu_tanda)("cpu_hilos", o.cpu_hilos)("cpu_n", o.cpu_n)("cpu_salto", o.cpu_salto)(
        "cpu_tipo", o.cpu_tipo)("cpu_carga", o.cpu_carga)("cpu_pct", o.cpu_pct)("cpu_min", o.cpu_min)(
        "cpu_max", o.cpu_max)("ram_pruebas", Json(o.ram_pruebas))("ram_pct", o.ram_pct)("ram_hilos", o.ram_hilos)(
        "gpu_tipos", Json(o.gpu_tipos))("gpu_res", o.gpu_res)("gpu_pantalla_completa", o.gpu_pantalla_completa)(
        "gpu_carga", o.gpu_carga)("gpu_pct", o.gpu_pct)("gpu_min", o.gpu_min)("gpu_max", o.gpu_max)(
        "gpu_vram", o.gpu_vram)("tope_w_cpu", tope(o.tope_w_cpu))("tope_w_gpu", tope(o.tope_w_gpu))(
        "al_acabar", o.al_acabar)("aviso", o.aviso);
}

void from_json(const Json& j, Opciones& o) {
    json::Lector{j}("cpu", o.cpu)("ram", o.ram)("gpu", o.gpu)("potencia", o.potencia)("minutos", o.minutos)(
        "parar_cpu", o.parar_cpu)("parar_ram", o.parar_ram)("parar_gpu", o.parar_gpu)(
        "ventiladores", o.ventiladores)("preset", o.preset)("etiqueta", o.etiqueta)("cpu_pruebas", o.cpu_pruebas)(
        "cpu_grandes", o.cpu_grandes)("cpu_tanda", o.cpu_tanda)("cpu_hilos", o.cpu_hilos)("cpu_n", o.cpu_n)(
        "cpu_salto", o.cpu_salto)("cpu_tipo", o.cpu_tipo)("cpu_carga", o.cpu_carga)("cpu_pct", o.cpu_pct)(
        "cpu_min", o.cpu_min)("cpu_max", o.cpu_max)("ram_pruebas", o.ram_pruebas)("ram_pct", o.ram_pct)(
        "ram_hilos", o.ram_hilos)("gpu_tipos", o.gpu_tipos)("gpu_res", o.gpu_res)(
        "gpu_pantalla_completa", o.gpu_pantalla_completa)("gpu_carga", o.gpu_carga)("gpu_pct", o.gpu_pct)(
        "gpu_min", o.gpu_min)("gpu_max", o.gpu_max)("gpu_vram", o.gpu_vram)("tope_w_cpu", o.tope_w_cpu)(
        "tope_w_gpu", o.tope_w_gpu)("al_acabar", o.al_acabar)("aviso", o.aviso)
        .fin();
}

Efectivas efectivas(const Opciones& o) {
    Efectivas e;
    e.potencia = o.potencia;
    e.cpu = o.cpu || o.potencia;
    e.ram = o.ram && !o.potencia;
    e.gpu = o.gpu || o.potencia;
    e.recorrido = !o.potencia && (o.cpu_hilos == "nucleo" || o.cpu_hilos == "hilo");
    return e;
}

std::uint32_t minutos_efectivos(std::uint32_t minutos) { return std::clamp<std::uint32_t>(minutos, 1, 1440); }

std::vector<Punto> reducir_curva(const std::vector<Punto>& muestras) {
    const std::size_t n = muestras.size();
    if (n <= 720) return muestras;
    std::size_t c = n / 720;
    if (n % 720 == 0) c -= 1;
    std::vector<Punto> r;
    r.reserve((n - 1) / (c + 1) + 2);
    for (std::size_t i = 0; i < n; i += c + 1) r.push_back(muestras[i]);
    if (!(muestras.back() == r.back())) r.push_back(muestras.back());
    return r;
}

}  // namespace bench::estres
