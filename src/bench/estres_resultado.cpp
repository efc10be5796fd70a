#include "bench/estres_resultado.hpp"

#include "hw/hw.hpp"
#include "nucleo/diag.hpp"

namespace bench {

namespace json = nucleo::json;

namespace {

using escritura::lista;
using escritura::Objeto;

// An optional float: null when absent or not finite.
Json f32(const std::optional<float>& v) { return v ? real32(*v) : Json(nullptr); }

template <class T>
Json o_nulo(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json escribir_whea(const std::optional<whea::Whea>& w) {
    if (!w) return nullptr;
    Json j;
    Objeto{j}("total", w->total)("procesador", w->procesador)("memoria", w->memoria)("pcie", w->pcie)(
        "driver", w->driver);
    return j;
}

// Any JSON value; null is no options.
struct OpcionesEstres {
    std::optional<Json>& v;
};

void from_json(const Json& j, OpcionesEstres& o) {
    if (j.is_null()) o.v.reset();
    else o.v = j;
}

}  // namespace

void to_json(Json& j, const Parte& p) {
    Objeto{j}("errores", p.errores)("de_windows", p.de_windows)("hecho", p.hecho)("parar", p.parar);
}

void from_json(const Json& j, Parte& p) {
    json::Lector{j}("errores", p.errores)("de_windows", p.de_windows)("hecho", p.hecho)("parar", p.parar).fin();
}

void to_json(Json& j, const Punto& p) {
    Objeto{j}("s", p.s)("ct", f32(p.ct))("cw", f32(p.cw))("cm", f32(p.cm))("gt", f32(p.gt))("gh", f32(p.gh))(
        "gw", f32(p.gw))("gm", f32(p.gm))("rt", f32(p.rt))("cu", f32(p.cu))("gu", f32(p.gu))("ru", f32(p.ru))(
        "vu", f32(p.vu))("e", p.e);
}

void from_json(const Json& j, Punto& p) {
    json::Lector{j}("s", p.s)("ct", p.ct)("cw", p.cw)("cm", p.cm)("gt", p.gt)("gh", p.gh)("gw", p.gw)("gm", p.gm)(
        "rt", p.rt)("cu", p.cu)("gu", p.gu)("ru", p.ru)("vu", p.vu)("e", p.e)
        .fin();
}

void to_json(Json& j, const Fila& f) {
    Objeto{j}("grupo", f.grupo)("nombre", f.nombre)("n", o_nulo(f.n))("unidad", f.unidad)("ahora", f32(f.ahora))(
        "min", f32(f.min))("max", f32(f.max));
}

void from_json(const Json& j, Fila& f) {
    json::Lector{j}("grupo", f.grupo)("nombre", f.nombre)("n", f.n)("unidad", f.unidad)("ahora", f.ahora)(
        "min", f.min)("max", f.max)
        .fin();
}

void to_json(Json& j, const Memorias& m) {
    Objeto{j}("ram_gb", f32(m.ram_gb))("ram_total_gb", f32(m.ram_total_gb))("vram_gb", f32(m.vram_gb))(
        "vram_total_gb", f32(m.vram_total_gb));
}

void from_json(const Json& j, Memorias& m) {
    json::Lector{j}("ram_gb", m.ram_gb)("ram_total_gb", m.ram_total_gb)("vram_gb", m.vram_gb)(
        "vram_total_gb", m.vram_total_gb)
        .fin();
}

void to_json(Json& j, const Estres& e) {
    auto parte = [](const std::optional<Parte>& p) { return p ? Json(*p) : Json(nullptr); };
    Objeto{j}("fecha", e.fecha)("kestrun", e.kestrun)("os", e.os)("preset", e.preset)("etiqueta", e.etiqueta)(
        "potencia", e.potencia)("minutos", e.minutos)("segundos", e.segundos)("fin", e.fin)(
        "detalle", o_nulo(e.detalle))("calor_temp", f32(e.calor_temp))("cpu", parte(e.cpu))("ram", parte(e.ram))(
        "gpu", parte(e.gpu))("whea", escribir_whea(e.whea))("ventiladores", e.ventiladores)(
        "cpu_modelo", e.cpu_modelo)("gpu_modelo", e.gpu_modelo)("ram_texto", e.ram_texto)(
        "instrucciones", e.instrucciones)("hilos", e.hilos)("ram_gb", f32(e.ram_gb))(
        "opciones", e.opciones ? *e.opciones : Json(nullptr))("sitios_de", o_nulo(e.sitios_de))(
        "sitios", Json(e.sitios))
        .avisos(e.avisos)("curva", lista(e.curva))(
        "cpu_temp_max", f32(e.cpu_temp_max))("cpu_vatios_max", f32(e.cpu_vatios_max))(
        "cpu_mhz_media", f32(e.cpu_mhz_media))("vcore_max", f32(e.vcore_max))("ram_temp_max", f32(e.ram_temp_max))(
        "gpu_temp_max", f32(e.gpu_temp_max))("gpu_hotspot_max", f32(e.gpu_hotspot_max))(
        "gpu_vatios_max", f32(e.gpu_vatios_max))("gpu_mhz_media", f32(e.gpu_mhz_media))(
        "gpu_fps_media", f32(e.gpu_fps_media))("gpu_tflops_media", f32(e.gpu_tflops_media))(
        "sensores", lista(e.sensores));
}

void from_json(const Json& j, Estres& e) {
    OpcionesEstres o{e.opciones};
    json::Lector{j}("fecha", e.fecha)("kestrun", e.kestrun)("os", e.os)("preset", e.preset)("etiqueta", e.etiqueta)(
        "potencia", e.potencia)("minutos", e.minutos)("segundos", e.segundos)("fin", e.fin)("detalle", e.detalle)(
        "calor_temp", e.calor_temp)("cpu", e.cpu)("ram", e.ram)("gpu", e.gpu)("whea", e.whea)(
        "ventiladores", e.ventiladores)("cpu_modelo", e.cpu_modelo)("gpu_modelo", e.gpu_modelo)(
        "ram_texto", e.ram_texto)("instrucciones", e.instrucciones)("hilos", e.hilos)("ram_gb", e.ram_gb)(
        "opciones", o)("sitios_de", e.sitios_de)("sitios", e.sitios)("avisos", e.avisos)("curva", e.curva)(
        "cpu_temp_max", e.cpu_temp_max)("cpu_vatios_max", e.cpu_vatios_max)("cpu_mhz_media", e.cpu_mhz_media)(
        "vcore_max", e.vcore_max)("ram_temp_max", e.ram_temp_max)("gpu_temp_max", e.gpu_temp_max)(
        "gpu_hotspot_max", e.gpu_hotspot_max)("gpu_vatios_max", e.gpu_vatios_max)("gpu_mhz_media", e.gpu_mhz_media)(
        "gpu_fps_media", e.gpu_fps_media)("gpu_tflops_media", e.gpu_tflops_media)("sensores", e.sensores)
        .fin();
}

namespace estres {

void escribir_resultado(const Estres& r, std::string& salida) {
    salida += json::escribir(Json(r), json::Formato::compacto);
}

std::string escribir_resultado(const Estres& r) { return json::escribir(Json(r), json::Formato::compacto); }

std::string escribir_lista(const std::vector<Estres>& lista) {
    return json::escribir(escritura::lista(lista), json::Formato::compacto);
}

void escribir_punto(Json& objeto, const Punto& p) { json::anadir_nueva(objeto, "punto", Json(p)); }

void escribir_memorias(Json& objeto, const Memorias& m) { json::anadir_nueva(objeto, "memorias", Json(m)); }

nucleo::Resultado<Estres> leer_resultado(const Json& j) { return json::a_registro<Estres>(j); }

nucleo::Resultado<Estres> leer_resultado_de_texto(std::string_view texto) {
    // The curve by its key, or as a field of a record written as an array.
    static constexpr json::TopeLista kTopes[] = {{"curva", kMaxCurva}, {"*", kMaxCurva}};
    bool recortada = false;
    auto j = json::analizar(texto, kTopes, &recortada);
    if (!j) return j.error();
    if (recortada) nucleo::diag("bench", "un resultado de estrés trae más de {} muestras: se leen esas", kMaxCurva);
    return json::a_registro<Estres>(*j);
}

Estres copiar_resultado(const Estres& r) { return r; }

std::string texto_ram(const hw::Hw& h) {
    std::vector<std::string> partes;
    if (h.ram_gb != 0) partes.push_back(std::to_string(h.ram_gb) + " GB");
    if (!h.ram_tipo.empty() && h.ram_mts != 0)
        partes.push_back(h.ram_tipo + "-" + std::to_string(h.ram_mts));
    else if (!h.ram_tipo.empty())
        partes.push_back(h.ram_tipo);
    else if (h.ram_mts != 0)
        partes.push_back(std::to_string(h.ram_mts) + " MT/s");
    if (h.ram_cl) partes.push_back("CL" + std::to_string(*h.ram_cl));
    std::string r;
    for (const auto& p : partes) r += (r.empty() ? "" : " ") + p;
    return r;
}

}  // namespace estres

}  // namespace bench
