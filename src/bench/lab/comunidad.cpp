#include "bench/lab/comunidad.hpp"

#include <cmath>
#include <map>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"

namespace bench {

namespace json = nucleo::json;

namespace {

// Plain floats through the lab record's rules (null read as 0).
struct Real {
    float& v;
};
struct Pares {
    std::vector<Par>& v;
};
void from_json(const Json& j, Real& r) { r.v = leer_real32(j); }
void from_json(const Json& j, Pares& p) { p.v = leer_pares(j); }

template <class T>
Json opcional(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, float>) return real32(*v);
    else return Json(*v);
}

using escritura::lista;
using escritura::Objeto;

Json ram_completa(const sensores::Ram& r) {
    Json j;
    Objeto{j}("ddr5", r.ddr5)("mts", r.mts)("cl", r.cl)("trcd", r.trcd)("trp", r.trp)("tras", r.tras)("trc", r.trc)(
        "trrds", r.trrds)("trrdl", r.trrdl)("tfaw", r.tfaw)("twtrs", r.twtrs)("twtrl", r.twtrl)("twr", r.twr)(
        "trfc", r.trfc)("cwl", r.cwl)("trtp", r.trtp)("gdm", r.gdm)("cmd2t", r.cmd2t);
    return j;
}

struct RamCompleta {
    std::optional<sensores::Ram>& v;
};
void from_json(const Json& j, RamCompleta& c) {
    if (j.is_null()) {
        c.v.reset();
        return;
    }
    sensores::Ram r;
    json::Lector{j}("ddr5", r.ddr5)("mts", r.mts)("cl", r.cl)("trcd", r.trcd)("trp", r.trp)("tras", r.tras)(
        "trc", r.trc)("trrds", r.trrds)("trrdl", r.trrdl)("tfaw", r.tfaw)("twtrs", r.twtrs)("twtrl", r.twtrl)(
        "twr", r.twr)("trfc", r.trfc)("cwl", r.cwl)("trtp", r.trtp)("gdm", r.gdm)("cmd2t", r.cmd2t)
        .fin();
    c.v = r;
}

}  // namespace

void to_json(Json& j, const CpuPrueba& v) { Objeto{j}("id", v.id)("un_nucleo", v.un_nucleo)("todos", v.todos); }
void from_json(const Json& j, CpuPrueba& v) { json::Lector{j}("id", v.id)("un_nucleo", v.un_nucleo)("todos", v.todos).fin(); }

void to_json(Json& j, const JuegoCache& v) { Objeto{j}("mb", v.mb)("un_nucleo", v.un_nucleo)("todos", v.todos); }
void from_json(const Json& j, JuegoCache& v) { json::Lector{j}("mb", v.mb)("un_nucleo", v.un_nucleo)("todos", v.todos).fin(); }

void to_json(Json& j, const ResCpu& v) {
    Objeto{j}("un_nucleo", v.un_nucleo)("todos", v.todos)("escala", real32(v.escala))("pruebas", lista(v.pruebas))(
        "variacion", real32(v.variacion))("errores", v.errores)("mhz_un_nucleo", opcional(v.mhz_un_nucleo))(
        "mhz_todos", opcional(v.mhz_todos))("limite", opcional(v.limite))("temp_max", opcional(v.temp_max))(
        "vatios_max", opcional(v.vatios_max))("mitades", v.mitades)("hibrido", v.hibrido)(
        "vcore_max", opcional(v.vcore_max))("ppt_max", opcional(v.ppt_max))("tdc_max", opcional(v.tdc_max))(
        "edc_max", opcional(v.edc_max))("vrm_max", opcional(v.vrm_max))(
        "juego_cache", v.juego_cache ? Json(*v.juego_cache) : Json(nullptr))("ppt_limite", opcional(v.ppt_limite));
}

void from_json(const Json& j, ResCpu& v) {
    Real escala{v.escala}, variacion{v.variacion};
    json::Lector{j}("un_nucleo", v.un_nucleo)("todos", v.todos)("escala", escala)("pruebas", v.pruebas)(
        "variacion", variacion)("errores", v.errores)("mhz_un_nucleo", v.mhz_un_nucleo)("mhz_todos", v.mhz_todos)(
        "limite", v.limite)("temp_max", v.temp_max)("vatios_max", v.vatios_max)("mitades", v.mitades)(
        "hibrido", v.hibrido)("vcore_max", v.vcore_max)("ppt_max", v.ppt_max)("tdc_max", v.tdc_max)(
        "edc_max", v.edc_max)("vrm_max", v.vrm_max)("juego_cache", v.juego_cache)("ppt_limite", v.ppt_limite)
        .fin();
}

void to_json(Json& j, const RamReal& v) {
    Objeto{j}("mts", opcional(v.mts))("cl", opcional(v.cl))("trcd", opcional(v.trcd))("trp", opcional(v.trp))(
        "tras", opcional(v.tras))("completos", v.completos ? ram_completa(*v.completos) : Json(nullptr));
}

void from_json(const Json& j, RamReal& v) {
    RamCompleta completos{v.completos};
    json::Lector{j}("mts", v.mts)("cl", v.cl)("trcd", v.trcd)("trp", v.trp)("tras", v.tras)("completos", completos).fin();
}

void to_json(Json& j, const ResRam& v) {
    Objeto{j}("puntos", v.puntos)("lectura", real32(v.lectura))("escritura", real32(v.escritura))(
        "copia", real32(v.copia))("latencia", real32(v.latencia))("caches", pares_a_json(v.caches))(
        "variacion", real32(v.variacion))("real", v.real ? Json(*v.real) : Json(nullptr))(
        "temp_max", opcional(v.temp_max))("fclk", opcional(v.fclk))("uclk", opcional(v.uclk));
}

void from_json(const Json& j, ResRam& v) {
    Real lectura{v.lectura}, escritura{v.escritura}, copia{v.copia}, latencia{v.latencia}, variacion{v.variacion};
    Pares caches{v.caches};
    json::Lector{j}("puntos", v.puntos)("lectura", lectura)("escritura", escritura)("copia", copia)(
        "latencia", latencia)("caches", caches)("variacion", variacion)("real", v.real)("temp_max", v.temp_max)(
        "fclk", v.fclk)("uclk", v.uclk)
        .fin();
}

void to_json(Json& j, const Enlace& v) {
    Objeto{j}("version", v.version)("lineas", v.lineas)("version_max", v.version_max)("lineas_max", v.lineas_max);
}
void from_json(const Json& j, Enlace& v) {
    json::Lector{j}("version", v.version)("lineas", v.lineas)("version_max", v.version_max)("lineas_max", v.lineas_max)
        .fin();
}

void to_json(Json& j, const ResGpu& v) {
    Objeto{j}("version", v.version)("puntos", v.puntos)("fps", real32(v.fps))("fps_bajos", real32(v.fps_bajos))(
        "fps_4k", opcional(v.fps_4k))("fps_4k_bajos", opcional(v.fps_4k_bajos))("variacion", real32(v.variacion))(
        "errores", v.errores)("adaptador", v.adaptador)("driver", v.driver)("tipo", v.tipo)("medida", v.medida)(
        "mhz", opcional(v.mhz))("mhz_memoria", opcional(v.mhz_memoria))("temp_max", opcional(v.temp_max))(
        "vatios_max", opcional(v.vatios_max))("consumo_max", opcional(v.consumo_max))("uso", opcional(v.uso))(
        "hotspot_max", opcional(v.hotspot_max))("vram_temp_max", opcional(v.vram_temp_max))(
        "voltaje_max", opcional(v.voltaje_max))("ventilador_max", opcional(v.ventilador_max))(
        "pcie", v.pcie ? Json(*v.pcie) : Json(nullptr))("frenos", Json(v.frenos));
}

void from_json(const Json& j, ResGpu& v) {
    Real fps{v.fps}, fps_bajos{v.fps_bajos}, variacion{v.variacion};
    json::Lector{j}("version", v.version)("puntos", v.puntos)("fps", fps)("fps_bajos", fps_bajos)("fps_4k", v.fps_4k)(
        "fps_4k_bajos", v.fps_4k_bajos)("variacion", variacion)("errores", v.errores)("adaptador", v.adaptador)(
        "driver", v.driver)("tipo", v.tipo)("medida", v.medida)("mhz", v.mhz)("mhz_memoria", v.mhz_memoria)(
        "temp_max", v.temp_max)("vatios_max", v.vatios_max)("consumo_max", v.consumo_max)("uso", v.uso)(
        "hotspot_max", v.hotspot_max)("vram_temp_max", v.vram_temp_max)("voltaje_max", v.voltaje_max)(
        "ventilador_max", v.ventilador_max)("pcie", v.pcie)("frenos", v.frenos)
        .fin();
}

void to_json(Json& j, const Resultado& v) {
    Objeto{j}("fecha", v.fecha)("version", v.version)("kestrun", v.kestrun)("cpu_modelo", v.cpu_modelo)(
        "hilos", v.hilos)("ram_texto", v.ram_texto)("cpu", v.cpu ? Json(*v.cpu) : Json(nullptr))(
        "ram", v.ram ? Json(*v.ram) : Json(nullptr))("gpu", v.gpu ? Json(*v.gpu) : Json(nullptr))
        .avisos(v.avisos)("valida", v.valida)
        .piezas(v.piezas)("enviada", v.enviada)("no_mejora", v.no_mejora)("mejor", v.mejor);
}

void from_json(const Json& j, Resultado& v) {
    json::Lector{j}("fecha", v.fecha)("version", v.version)("kestrun", v.kestrun)("cpu_modelo", v.cpu_modelo)(
        "hilos", v.hilos)("ram_texto", v.ram_texto)("cpu", v.cpu)("ram", v.ram)("gpu", v.gpu)("avisos", v.avisos)(
        "valida", v.valida)("piezas", v.piezas)("enviada", v.enviada)("no_mejora", v.no_mejora)("mejor", v.mejor)
        .fin();
}

std::optional<std::filesystem::path> ruta_resultados() { return nucleo::ruta_datos("bench.json"); }

namespace comunidad {

std::array<Puntuacion, 4> puntos_resultado(const Resultado& r) {
    std::array<Puntuacion, 4> p{};
    if (r.cpu && r.cpu->un_nucleo != 0 && r.cpu->todos != 0)
        p[0] = {true, r.version,
                std::sqrt(static_cast<double>(r.cpu->un_nucleo) * static_cast<double>(r.cpu->todos) / 9.85)};
    if (r.ram && r.ram->puntos != 0) p[1] = {true, r.version, static_cast<double>(r.ram->puntos)};
    if (r.gpu && r.gpu->puntos != 0) p[2] = {true, r.gpu->version, static_cast<double>(r.gpu->puntos)};
    if (p[0].hay && p[1].hay && p[2].hay) {
        const double total = 1000.0 * std::pow(p[0].valor / 1000.0, 0.35) * std::pow(p[1].valor / 1000.0, 0.15) *
                             std::sqrt(p[2].valor / 1000.0);
        p[3] = {true, static_cast<std::uint32_t>(r.version * 1000u + r.gpu->version), total};
    }
    return p;
}

void marcar_mejores(std::vector<Resultado>& lista) {
    // (category, key) → (position, value); the earlier run keeps a tie.
    std::map<std::pair<std::size_t, std::uint32_t>, std::pair<std::size_t, double>> mejores;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (!lista[i].valida) continue;
        const auto p = puntos_resultado(lista[i]);
        for (std::size_t c = 0; c < p.size(); ++c) {
            if (!p[c].hay) continue;
            auto [it, nuevo] = mejores.try_emplace({c, p[c].clave}, i, p[c].valor);
            if (!nuevo && p[c].valor > it->second.second) it->second = {i, p[c].valor};
        }
    }
    for (auto& r : lista) r.mejor = false;
    for (const auto& [clave, m] : mejores) lista[m.first].mejor = true;
}

std::unique_lock<std::mutex> bloqueo_resultados() {
    static std::mutex sin_carpeta;
    auto ruta = bench::ruta_resultados();
    return std::unique_lock<std::mutex>(ruta ? nucleo::cerrojo_archivo(*ruta) : sin_carpeta);
}

std::vector<Resultado> leer_resultados() {
    auto ruta = bench::ruta_resultados();
    if (!ruta) return {};
    auto cargado = nucleo::cargar_con<std::vector<Resultado>>(
        *ruta, [](const Json& j) { return json::a_registro<std::vector<Resultado>>(j); }, nucleo::SiDanado::apartar);
    marcar_mejores(cargado.valor);
    return std::move(cargado.valor);
}

void guardar_resultados(const std::vector<Resultado>& resultados) {
    auto ruta = bench::ruta_resultados();
    if (!ruta) return;
    (void)nucleo::guardar_json(*ruta, lista(resultados), json::Formato::bonito);
}

}  // namespace comunidad

}  // namespace bench
