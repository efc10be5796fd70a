#include "hw/hw.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/archivo_json.hpp"
#include "hw/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "hw/pantallas_hud.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"

namespace hw {

namespace {

// A float goes out in its own shortest form (0.1f as 0.1, not as the double nearest to it);
// one that is not finite as null.
Json flotante(float f) {
    if (!std::isfinite(f)) return nullptr;
    return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}
Json flotante(const std::optional<float>& f) { return f ? flotante(*f) : Json(nullptr); }
Json doble(double d) { return std::isfinite(d) ? Json(d) : Json(nullptr); }

// Names come from firmware and drivers: whatever bytes they hold, the JSON written is valid.
Json texto(const std::string& s) { return nucleo::utf8::con_sustitucion(s); }

// Null in a float field is how a value that was not finite comes back.
struct FlotanteLeido {
    std::optional<double> v;
};
void from_json(const Json& j, FlotanteLeido& f) {
    if (j.is_null()) f.v.reset();
    else if (j.is_number()) f.v = j.get<double>();
    else nucleo::json::detalle::tipo_erroneo(j, "number");
}
float a_float(const FlotanteLeido& f) {
    return f.v ? static_cast<float>(*f.v) : std::numeric_limits<float>::quiet_NaN();
}
std::optional<float> a_float_opcional(const FlotanteLeido& f) {
    if (!f.v) return std::nullopt;
    return static_cast<float>(*f.v);
}
double a_double(const FlotanteLeido& f) { return f.v ? *f.v : std::numeric_limits<double>::quiet_NaN(); }

}  // namespace

void to_json(Json& j, const Disco& d) {
    j = Json::object();
    j["tipo"] = texto(d.tipo);
    j["modelo"] = texto(d.modelo);
    j["gb"] = d.gb;
}

void from_json(const Json& j, Disco& d) {
    if (!j.is_object() && !j.is_array()) nucleo::json::detalle::tipo_erroneo(j, "object");
    nucleo::json::Lector{j}("tipo", d.tipo)("modelo", d.modelo)("gb", d.gb).fin();
}

void to_json(Json& j, const Monitor& m) {
    j = Json::object();
    j["codigo"] = texto(m.codigo);
    j["modelo"] = texto(m.modelo);
    j["resolucion"] = texto(m.resolucion);
    j["hz"] = m.hz;
    j["principal"] = m.principal;
    j["pulgadas"] = doble(m.pulgadas);
    j["panel"] = texto(m.panel);
}

void from_json(const Json& j, Monitor& m) {
    if (!j.is_object() && !j.is_array()) nucleo::json::detalle::tipo_erroneo(j, "object");
    FlotanteLeido pulgadas{m.pulgadas};
    nucleo::json::Lector{j}("codigo", m.codigo)("modelo", m.modelo)("resolucion", m.resolucion)("hz", m.hz)(
        "principal", m.principal)("pulgadas", pulgadas)("panel", m.panel)
        .fin();
    m.pulgadas = a_double(pulgadas);
}

void to_json(Json& j, const Hw& h) {
    j = Json::object();
    j["fecha"] = h.fecha;
    j["cpu_marca"] = texto(h.cpu_marca);
    j["cpu_modelo"] = texto(h.cpu_modelo);
    j["cpu_nucleos"] = h.cpu_nucleos;
    j["cpu_hilos"] = h.cpu_hilos;
    j["gpu_marca"] = texto(h.gpu_marca);
    j["gpu_modelo"] = texto(h.gpu_modelo);
    j["gpu_vram_gb"] = flotante(h.gpu_vram_gb);
    j["gpu_w"] = h.gpu_w;
    j["gpus"] = texto(h.gpus);
    j["gpu_rebar"] = h.gpu_rebar;
    j["gpu_sin_controlador"] = texto(h.gpu_sin_controlador);
    j["ram_gb"] = h.ram_gb;
    j["ram_tipo"] = texto(h.ram_tipo);
    j["ram_mts"] = h.ram_mts;
    j["ram_cl"] = h.ram_cl;
    j["ram_tiempos"] = texto(h.ram_tiempos);
    j["ram_marca"] = texto(h.ram_marca);
    j["ram_modelo"] = texto(h.ram_modelo);
    j["ram_modulos"] = h.ram_modulos;
    j["ram_mezclada"] = h.ram_mezclada;
    j["so"] = texto(h.so);
    j["so_build"] = texto(h.so_build);
    j["sistema"] = texto(h.sistema);
    j["nvme_n"] = h.nvme_n;
    j["nvme_gb"] = h.nvme_gb;
    j["ssd_n"] = h.ssd_n;
    j["ssd_gb"] = h.ssd_gb;
    j["hdd_n"] = h.hdd_n;
    j["hdd_gb"] = h.hdd_gb;
    j["discos"] = h.discos;
    j["steam_deck"] = h.steam_deck;
    j["portatil"] = h.portatil;
    j["pantalla"] = texto(h.pantalla);
    j["pantalla_hz"] = h.pantalla_hz;
    j["pantalla_modelo"] = texto(h.pantalla_modelo);
    j["pantalla_pulgadas"] = doble(h.pantalla_pulgadas);
    j["pantalla_panel"] = texto(h.pantalla_panel);
    j["teclado"] = texto(h.teclado);
    j["raton"] = texto(h.raton);
    j["mandos"] = texto(h.mandos);
    j["cascos"] = texto(h.cascos);
    j["red_tipo"] = texto(h.red_tipo);
    j["red_enlace_mbps"] = h.red_enlace_mbps;
    j["red_bajada_mbps"] = flotante(h.red_bajada_mbps);
    j["red_subida_mbps"] = flotante(h.red_subida_mbps);
    j["red_ping_ms"] = flotante(h.red_ping_ms);
    j["red_fecha"] = h.red_fecha;
    j["pais"] = texto(h.pais);
    j["memoria_virtual_gb"] = flotante(h.memoria_virtual_gb);
    j["memoria_virtual_auto"] = h.memoria_virtual_auto;
    j["pantallas"] = texto(h.pantallas);
    j["monitores"] = h.monitores;
    j["placa_marca"] = texto(h.placa_marca);
    j["placa_modelo"] = texto(h.placa_modelo);
    j["bios_version"] = texto(h.bios_version);
    j["bios_fecha"] = texto(h.bios_fecha);
    j["tienda"] = h.tienda;
    j["gpu_ensamblador"] = texto(h.gpu_ensamblador);
    j["gpu_ensamblador_modelo"] = texto(h.gpu_ensamblador_modelo);
    j["gpu_subsys"] = texto(h.gpu_subsys);
}

void from_json(const Json& j, Hw& h) {
    if (!j.is_object() && !j.is_array()) nucleo::json::detalle::tipo_erroneo(j, "object");
    FlotanteLeido vram{h.gpu_vram_gb}, pulgadas{h.pantalla_pulgadas}, bajada, subida, ping, virtual_gb{h.memoria_virtual_gb};
    nucleo::json::Lector{j}("fecha", h.fecha)("cpu_marca", h.cpu_marca)("cpu_modelo", h.cpu_modelo)(
        "cpu_nucleos", h.cpu_nucleos)("cpu_hilos", h.cpu_hilos)("gpu_marca", h.gpu_marca)("gpu_modelo", h.gpu_modelo)(
        "gpu_vram_gb", vram)("gpu_w", h.gpu_w)("gpus", h.gpus)("gpu_rebar", h.gpu_rebar)(
        "gpu_sin_controlador", h.gpu_sin_controlador)("ram_gb", h.ram_gb)("ram_tipo", h.ram_tipo)("ram_mts", h.ram_mts)(
        "ram_cl", h.ram_cl)("ram_tiempos", h.ram_tiempos)("ram_marca", h.ram_marca)("ram_modelo", h.ram_modelo)(
        "ram_modulos", h.ram_modulos)("ram_mezclada", h.ram_mezclada)("so", h.so)("so_build", h.so_build)(
        "sistema", h.sistema)("nvme_n", h.nvme_n)("nvme_gb", h.nvme_gb)("ssd_n", h.ssd_n)("ssd_gb", h.ssd_gb)(
        "hdd_n", h.hdd_n)("hdd_gb", h.hdd_gb)("discos", h.discos)("steam_deck", h.steam_deck)("portatil", h.portatil)(
        "pantalla", h.pantalla)("pantalla_hz", h.pantalla_hz)("pantalla_modelo", h.pantalla_modelo)(
        "pantalla_pulgadas", pulgadas)("pantalla_panel", h.pantalla_panel)("teclado", h.teclado)("raton", h.raton)(
        "mandos", h.mandos)("cascos", h.cascos)("red_tipo", h.red_tipo)("red_enlace_mbps", h.red_enlace_mbps)(
        "red_bajada_mbps", bajada)("red_subida_mbps", subida)("red_ping_ms", ping)("red_fecha", h.red_fecha)(
        "pais", h.pais)("memoria_virtual_gb", virtual_gb)("memoria_virtual_auto", h.memoria_virtual_auto)(
        "pantallas", h.pantallas)("monitores", h.monitores)("placa_marca", h.placa_marca)(
        "placa_modelo", h.placa_modelo)("bios_version", h.bios_version)("bios_fecha", h.bios_fecha)(
        "tienda", h.tienda)("gpu_ensamblador", h.gpu_ensamblador)("gpu_ensamblador_modelo", h.gpu_ensamblador_modelo)(
        "gpu_subsys", h.gpu_subsys)
        .fin();
    h.gpu_vram_gb = a_float(vram);
    h.pantalla_pulgadas = a_double(pulgadas);
    h.red_bajada_mbps = a_float_opcional(bajada);
    h.red_subida_mbps = a_float_opcional(subida);
    h.red_ping_ms = a_float_opcional(ping);
    h.memoria_virtual_gb = a_float(virtual_gb);
}

nucleo::Resultado<Hw> registro_hw(const Json& j) {
    if (!j.is_object() && !j.is_array()) return nucleo::fallo("hw: no es un registro");
    return nucleo::json::a_registro<Hw>(j);
}

std::string texto_hw(const Hw& h) {
    Json j = h;
    return nucleo::json::escribir(j, nucleo::json::Formato::bonito);
}

Cache::Guardia bloquear_hw(Estado& e) { return e.perfil.bloquear(); }

std::optional<std::filesystem::path> ruta_hw() {
    auto datos = nucleo::carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / "hw.json";
}

std::optional<std::filesystem::path> ruta_paneles() {
    auto datos = nucleo::carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / "paneles.json";
}

std::optional<Hw> leer_hw(Estado& e) {
    auto g = bloquear_hw(e);
    if (!*g) {
        if (auto ruta = ruta_hw()) {
            auto leido = nucleo::cargar_con<std::optional<Hw>>(
                *ruta,
                [](const Json& j) -> nucleo::Resultado<std::optional<Hw>> {
                    auto h = registro_hw(j);
                    if (!h) return h.error();
                    return std::optional<Hw>(std::move(*h));
                },
                nucleo::SiDanado::apartar);
            if (leido.estado == nucleo::Carga::leido) *g = std::move(leido.valor);
        }
    }
    return *g;
}

void emitir_hw(const std::optional<Hw>& h) {
    nucleo::emitir("hw", h ? Json(*h) : Json(nullptr));
}

Paneles leer_paneles() {
    auto ruta = ruta_paneles();
    if (!ruta) return {};
    return nucleo::cargar_registro<Paneles>(*ruta).valor;
}

void aplicar_paneles(Hw& h, const Paneles& paneles) {
    h.pantalla_panel.clear();
    bool principal_visto = false;
    for (auto& m : h.monitores) {
        auto it = paneles.find(m.codigo);
        m.panel = it == paneles.end() ? std::string() : it->second;
        if (m.principal && !principal_visto) {
            h.pantalla_panel = m.panel;
            principal_visto = true;
        }
    }
}

void guardar_hw(const Hw& h) {
    auto ruta = ruta_hw();
    if (!ruta) return;
    std::lock_guard archivo(nucleo::cerrojo_archivo(*ruta));
    if (auto r = nucleo::guardar_registro(*ruta, h); !r) nucleo::diag("hw", "hw.json: {}", r.mensaje());
}

Json cambiar_panel(Estado& e, const std::string& codigo, const std::string& panel) {
    if (auto ruta = ruta_paneles()) {
        std::lock_guard archivo(nucleo::cerrojo_archivo(*ruta));
        // A damaged map is set aside by the reader before this one replaces it: the user's
        // earlier choices stay on disk beside it.
        Paneles paneles = nucleo::cargar_registro<Paneles>(*ruta).valor;
        if (panel.empty()) paneles.erase(codigo);
        else paneles[codigo] = panel;
        if (auto r = nucleo::guardar_registro(*ruta, paneles, nucleo::json::Formato::compacto); !r)
            nucleo::diag("hw", "paneles.json: {}", r.mensaje());
    }
    (void)leer_hw(e);  // fills the cache from hw.json when this is the first use
    Paneles paneles = leer_paneles();
    {
        auto g = bloquear_hw(e);
        if (*g) {
            aplicar_paneles(**g, paneles);
            guardar_hw(**g);
        }
    }
    auto h = leer_hw(e);
    return h ? Json(*h) : Json(nullptr);
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e) {
    d.sincrono("hw_estado", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto h = leer_hw(*e);
        return h ? Json(*h) : Json(nullptr);
    });
    d.sincrono("hw_panel", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto codigo = ll.argumento<std::string>("codigo");
        if (!codigo) return codigo.error();
        auto panel = ll.argumento<std::string>("panel");
        if (!panel) return panel.error();
        return cambiar_panel(*e, *codigo, *panel);
    });
    registrar_pantallas_hud(d, e);
}

}  // namespace hw
