#include "bench/lab/comunidad.hpp"

#include <array>
#include <cmath>
#include <map>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"

namespace bench {

namespace json = nucleo::json;

namespace {

using escritura::lista;
using json::campo;

template <class T>
Json opcional(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, float>) return real32(*v);
    else return Json(*v);
}

// Plain floats through the lab record's rules (null read as 0); a missing key keeps the member.
void leer_real(const Json* v, float& f) {
    if (v) f = leer_real32(*v);
}
void leer_pares_campo(const Json* v, std::vector<Par>& p) {
    if (v) p = leer_pares(*v);
}

constexpr std::array kCamposCpuPrueba{
    campo<&CpuPrueba::id>("id"),
    campo<&CpuPrueba::un_nucleo>("un_nucleo"),
    campo<&CpuPrueba::todos>("todos"),
};

constexpr std::array kCamposJuegoCache{
    campo<&JuegoCache::mb>("mb"),
    campo<&JuegoCache::un_nucleo>("un_nucleo"),
    campo<&JuegoCache::todos>("todos"),
};

constexpr std::array kCamposResCpu{
    campo<&ResCpu::un_nucleo>("un_nucleo"),
    campo<&ResCpu::todos>("todos"),
    campo<&ResCpu::escala, &real32, &leer_real>("escala"),
    campo<&ResCpu::pruebas, &lista<CpuPrueba>>("pruebas"),
    campo<&ResCpu::variacion, &real32, &leer_real>("variacion"),
    campo<&ResCpu::errores>("errores"),
    campo<&ResCpu::mhz_un_nucleo>("mhz_un_nucleo"),
    campo<&ResCpu::mhz_todos>("mhz_todos"),
    campo<&ResCpu::limite, &opcional<float>>("limite"),
    campo<&ResCpu::temp_max, &opcional<float>>("temp_max"),
    campo<&ResCpu::vatios_max, &opcional<float>>("vatios_max"),
    campo<&ResCpu::mitades>("mitades"),
    campo<&ResCpu::hibrido>("hibrido"),
    campo<&ResCpu::vcore_max, &opcional<float>>("vcore_max"),
    campo<&ResCpu::ppt_max, &opcional<float>>("ppt_max"),
    campo<&ResCpu::tdc_max, &opcional<float>>("tdc_max"),
    campo<&ResCpu::edc_max, &opcional<float>>("edc_max"),
    campo<&ResCpu::vrm_max, &opcional<float>>("vrm_max"),
    campo<&ResCpu::juego_cache>("juego_cache"),
    campo<&ResCpu::ppt_limite, &opcional<float>>("ppt_limite"),
};

constexpr std::array kCamposRamReal{
    campo<&RamReal::mts>("mts"),
    campo<&RamReal::cl>("cl"),
    campo<&RamReal::trcd>("trcd"),
    campo<&RamReal::trp>("trp"),
    campo<&RamReal::tras>("tras"),
    campo<&RamReal::completos>("completos"),
};

constexpr std::array kCamposResRam{
    campo<&ResRam::puntos>("puntos"),
    campo<&ResRam::lectura, &real32, &leer_real>("lectura"),
    campo<&ResRam::escritura, &real32, &leer_real>("escritura"),
    campo<&ResRam::copia, &real32, &leer_real>("copia"),
    campo<&ResRam::latencia, &real32, &leer_real>("latencia"),
    campo<&ResRam::caches, &pares_a_json, &leer_pares_campo>("caches"),
    campo<&ResRam::variacion, &real32, &leer_real>("variacion"),
    campo<&ResRam::real>("real"),
    campo<&ResRam::temp_max, &opcional<float>>("temp_max"),
    campo<&ResRam::fclk, &opcional<float>>("fclk"),
    campo<&ResRam::uclk, &opcional<float>>("uclk"),
};

constexpr std::array kCamposEnlace{
    campo<&Enlace::version>("version"),
    campo<&Enlace::lineas>("lineas"),
    campo<&Enlace::version_max>("version_max"),
    campo<&Enlace::lineas_max>("lineas_max"),
};

constexpr std::array kCamposResGpu{
    campo<&ResGpu::version>("version"),
    campo<&ResGpu::puntos>("puntos"),
    campo<&ResGpu::fps, &real32, &leer_real>("fps"),
    campo<&ResGpu::fps_bajos, &real32, &leer_real>("fps_bajos"),
    campo<&ResGpu::fps_4k, &opcional<float>>("fps_4k"),
    campo<&ResGpu::fps_4k_bajos, &opcional<float>>("fps_4k_bajos"),
    campo<&ResGpu::variacion, &real32, &leer_real>("variacion"),
    campo<&ResGpu::errores>("errores"),
    campo<&ResGpu::adaptador>("adaptador"),
    campo<&ResGpu::driver>("driver"),
    campo<&ResGpu::tipo>("tipo"),
    campo<&ResGpu::medida>("medida"),
    campo<&ResGpu::mhz>("mhz"),
    campo<&ResGpu::mhz_memoria>("mhz_memoria"),
    campo<&ResGpu::temp_max, &opcional<float>>("temp_max"),
    campo<&ResGpu::vatios_max, &opcional<float>>("vatios_max"),
    campo<&ResGpu::consumo_max, &opcional<float>>("consumo_max"),
    campo<&ResGpu::uso, &opcional<float>>("uso"),
    campo<&ResGpu::hotspot_max, &opcional<float>>("hotspot_max"),
    campo<&ResGpu::vram_temp_max, &opcional<float>>("vram_temp_max"),
    campo<&ResGpu::voltaje_max, &opcional<float>>("voltaje_max"),
    campo<&ResGpu::ventilador_max>("ventilador_max"),
    campo<&ResGpu::pcie>("pcie"),
    campo<&ResGpu::frenos>("frenos"),
};

constexpr std::array kCamposResultado{
    campo<&Resultado::fecha>("fecha"),
    campo<&Resultado::version>("version"),
    campo<&Resultado::kestrun>("kestrun"),
    campo<&Resultado::cpu_modelo>("cpu_modelo"),
    campo<&Resultado::hilos>("hilos"),
    campo<&Resultado::ram_texto>("ram_texto"),
    campo<&Resultado::cpu>("cpu"),
    campo<&Resultado::ram>("ram"),
    campo<&Resultado::gpu>("gpu"),
    campo<&Resultado::avisos, &lista<Aviso>>("avisos"),
    campo<&Resultado::valida>("valida"),
    campo<&Resultado::piezas>("piezas"),
    campo<&Resultado::enviada>("enviada"),
    campo<&Resultado::no_mejora>("no_mejora"),
    campo<&Resultado::mejor>("mejor"),
};

}  // namespace

void to_json(Json& j, const CpuPrueba& v) { json::escribir_campos(j, v, kCamposCpuPrueba); }
void from_json(const Json& j, CpuPrueba& v) { json::leer_campos(j, v, kCamposCpuPrueba); }
void to_json(Json& j, const JuegoCache& v) { json::escribir_campos(j, v, kCamposJuegoCache); }
void from_json(const Json& j, JuegoCache& v) { json::leer_campos(j, v, kCamposJuegoCache); }
void to_json(Json& j, const ResCpu& v) { json::escribir_campos(j, v, kCamposResCpu); }
void from_json(const Json& j, ResCpu& v) { json::leer_campos(j, v, kCamposResCpu); }
void to_json(Json& j, const RamReal& v) { json::escribir_campos(j, v, kCamposRamReal); }
void from_json(const Json& j, RamReal& v) { json::leer_campos(j, v, kCamposRamReal); }
void to_json(Json& j, const ResRam& v) { json::escribir_campos(j, v, kCamposResRam); }
void from_json(const Json& j, ResRam& v) { json::leer_campos(j, v, kCamposResRam); }
void to_json(Json& j, const Enlace& v) { json::escribir_campos(j, v, kCamposEnlace); }
void from_json(const Json& j, Enlace& v) { json::leer_campos(j, v, kCamposEnlace); }
void to_json(Json& j, const ResGpu& v) { json::escribir_campos(j, v, kCamposResGpu); }
void from_json(const Json& j, ResGpu& v) { json::leer_campos(j, v, kCamposResGpu); }
void to_json(Json& j, const Resultado& v) { json::escribir_campos(j, v, kCamposResultado); }
void from_json(const Json& j, Resultado& v) { json::leer_campos(j, v, kCamposResultado); }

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
