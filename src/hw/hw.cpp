/*
 * Converts the hardware profile to and from JSON, keeps one cached copy in Estado and merges the
 * user's panel types into it. The field tables drive both writing and reading, so the two
 * directions cannot drift apart in their keys. leer_hw fills the cache from hw.json on demand and
 * hands out copies, while cambiar_panel edits paneles.json first, then applies it to the cached
 * profile and rewrites hw.json. Where the cache lock and the lock on hw.json are both needed, the
 * cache lock comes first.
 */
#include "hw/hw.hpp"

#include <array>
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
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"

namespace hw {

namespace {

// A float goes out in its own shortest form (0.1f as 0.1, not as the double nearest to it);
// one that is not finite as null.
Json flotante(float f) {
    if (!std::isfinite(f)) return nullptr;
    // Widening 7.8f directly would store about 7.80000019; going through the text "7.8" gives the
    // double that prints as 7.8.
    return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}
// An absent value and one that is not finite both become null, so after a round trip through
// leer_flotante_opcional the two can no longer be told apart: both come back empty.
Json flotante_opcional(const std::optional<float>& f) { return f ? flotante(*f) : Json(nullptr); }
Json doble(double d) { return std::isfinite(d) ? Json(d) : Json(nullptr); }

// Names come from firmware and drivers: whatever bytes they hold, the JSON written is valid.
Json texto(const std::string& s) { return nucleo::utf8::con_sustitucion(s); }

// Null in a float field is how a value that was not finite comes back.
std::optional<double> numero_o_nulo(const Json& j) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_number()) nucleo::json::detalle::tipo_erroneo(j, "number");
    return j.get<double>();
}
// A null pointer stands for a missing key and leaves the field's default alone; a JSON null is a
// stored value and turns the field into NaN.
void leer_flotante(const Json* v, float& f) {
    if (!v) return;
    const auto x = numero_o_nulo(*v);
    f = x ? static_cast<float>(*x) : std::numeric_limits<float>::quiet_NaN();
}
void leer_doble(const Json* v, double& d) {
    if (!v) return;
    d = numero_o_nulo(*v).value_or(std::numeric_limits<double>::quiet_NaN());
}
// A measurement the file does not hold is one that was never taken.
void leer_flotante_opcional(const Json* v, std::optional<float>& f) {
    // Unlike leer_flotante, a missing key and a null have the same result here: the field is
    // emptied, even if it held a value before.
    const auto x = v ? numero_o_nulo(*v) : std::nullopt;
    if (x) f = static_cast<float>(*x);
    else f.reset();
}

using nucleo::json::campo;

// Each entry ties a member to its key, with an optional writer and reader where the plain
// conversion is not enough. The order matters: it is the order of the keys written and the
// position each field has in the array form, so moving an entry changes how a stored array is
// read.
constexpr std::array kCamposDisco{
    campo<&Disco::tipo, &texto>("tipo"),
    campo<&Disco::modelo, &texto>("modelo"),
    campo<&Disco::gb>("gb"),
};

constexpr std::array kCamposMonitor{
    campo<&Monitor::codigo, &texto>("codigo"),
    campo<&Monitor::modelo, &texto>("modelo"),
    campo<&Monitor::resolucion, &texto>("resolucion"),
    campo<&Monitor::hz>("hz"),
    campo<&Monitor::principal>("principal"),
    campo<&Monitor::pulgadas, &doble, &leer_doble>("pulgadas"),
    campo<&Monitor::panel, &texto>("panel"),
};

// Keep this in step with the struct: a member without an entry is neither written nor read back.
// The plain entries for discos and monitores rely on the to_json and from_json overloads of Disco
// and Monitor.
constexpr std::array kCamposHw{
    campo<&Hw::fecha>("fecha"),
    campo<&Hw::cpu_marca, &texto>("cpu_marca"),
    campo<&Hw::cpu_modelo, &texto>("cpu_modelo"),
    campo<&Hw::cpu_nucleos>("cpu_nucleos"),
    campo<&Hw::cpu_hilos>("cpu_hilos"),
    campo<&Hw::gpu_marca, &texto>("gpu_marca"),
    campo<&Hw::gpu_modelo, &texto>("gpu_modelo"),
    campo<&Hw::gpu_vram_gb, &flotante, &leer_flotante>("gpu_vram_gb"),
    campo<&Hw::gpu_w>("gpu_w"),
    campo<&Hw::gpus, &texto>("gpus"),
    campo<&Hw::gpu_rebar>("gpu_rebar"),
    campo<&Hw::gpu_sin_controlador, &texto>("gpu_sin_controlador"),
    campo<&Hw::ram_gb>("ram_gb"),
    campo<&Hw::ram_tipo, &texto>("ram_tipo"),
    campo<&Hw::ram_mts>("ram_mts"),
    campo<&Hw::ram_cl>("ram_cl"),
    campo<&Hw::ram_tiempos, &texto>("ram_tiempos"),
    campo<&Hw::ram_marca, &texto>("ram_marca"),
    campo<&Hw::ram_modelo, &texto>("ram_modelo"),
    campo<&Hw::ram_modulos>("ram_modulos"),
    campo<&Hw::ram_mezclada>("ram_mezclada"),
    campo<&Hw::so, &texto>("so"),
    campo<&Hw::so_build, &texto>("so_build"),
    campo<&Hw::sistema, &texto>("sistema"),
    campo<&Hw::nvme_n>("nvme_n"),
    campo<&Hw::nvme_gb>("nvme_gb"),
    campo<&Hw::ssd_n>("ssd_n"),
    campo<&Hw::ssd_gb>("ssd_gb"),
    campo<&Hw::hdd_n>("hdd_n"),
    campo<&Hw::hdd_gb>("hdd_gb"),
    campo<&Hw::discos>("discos"),
    campo<&Hw::steam_deck>("steam_deck"),
    campo<&Hw::portatil>("portatil"),
    campo<&Hw::pantalla, &texto>("pantalla"),
    campo<&Hw::pantalla_hz>("pantalla_hz"),
    campo<&Hw::pantalla_modelo, &texto>("pantalla_modelo"),
    campo<&Hw::pantalla_pulgadas, &doble, &leer_doble>("pantalla_pulgadas"),
    campo<&Hw::pantalla_panel, &texto>("pantalla_panel"),
    campo<&Hw::teclado, &texto>("teclado"),
    campo<&Hw::raton, &texto>("raton"),
    campo<&Hw::mandos, &texto>("mandos"),
    campo<&Hw::cascos, &texto>("cascos"),
    campo<&Hw::red_tipo, &texto>("red_tipo"),
    campo<&Hw::red_enlace_mbps>("red_enlace_mbps"),
    campo<&Hw::red_bajada_mbps, &flotante_opcional, &leer_flotante_opcional>("red_bajada_mbps"),
    campo<&Hw::red_subida_mbps, &flotante_opcional, &leer_flotante_opcional>("red_subida_mbps"),
    campo<&Hw::red_ping_ms, &flotante_opcional, &leer_flotante_opcional>("red_ping_ms"),
    campo<&Hw::red_fecha>("red_fecha"),
    campo<&Hw::pais, &texto>("pais"),
    campo<&Hw::memoria_virtual_gb, &flotante, &leer_flotante>("memoria_virtual_gb"),
    campo<&Hw::memoria_virtual_auto>("memoria_virtual_auto"),
    campo<&Hw::pantallas, &texto>("pantallas"),
    campo<&Hw::monitores>("monitores"),
    campo<&Hw::placa_marca, &texto>("placa_marca"),
    campo<&Hw::placa_modelo, &texto>("placa_modelo"),
    campo<&Hw::bios_version, &texto>("bios_version"),
    campo<&Hw::bios_fecha, &texto>("bios_fecha"),
    campo<&Hw::tienda>("tienda"),
    campo<&Hw::gpu_ensamblador, &texto>("gpu_ensamblador"),
    campo<&Hw::gpu_ensamblador_modelo, &texto>("gpu_ensamblador_modelo"),
    campo<&Hw::gpu_subsys, &texto>("gpu_subsys"),
};

}  // namespace

void to_json(Json& j, const Disco& d) { nucleo::json::escribir_campos(j, d, kCamposDisco); }

void from_json(const Json& j, Disco& d) {
    // Both shapes are accepted, keyed object and positional array; a number, string or null is
    // reported as a wrong type before any field is touched.
    if (!j.is_object() && !j.is_array()) nucleo::json::detalle::tipo_erroneo(j, "object");
    nucleo::json::leer_campos(j, d, kCamposDisco);
}

void to_json(Json& j, const Monitor& m) { nucleo::json::escribir_campos(j, m, kCamposMonitor); }

void from_json(const Json& j, Monitor& m) {
    if (!j.is_object() && !j.is_array()) nucleo::json::detalle::tipo_erroneo(j, "object");
    nucleo::json::leer_campos(j, m, kCamposMonitor);
}

void to_json(Json& j, const Hw& h) { nucleo::json::escribir_campos(j, h, kCamposHw); }

void from_json(const Json& j, Hw& h) {
    if (!j.is_object() && !j.is_array()) nucleo::json::detalle::tipo_erroneo(j, "object");
    nucleo::json::leer_campos(j, h, kCamposHw);
}

nucleo::Resultado<Hw> registro_hw(const Json& j) {
    // A scalar or null at the top level gets its own message here instead of a conversion error.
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

// The lock is held from the check to the end of the load, so two first callers cannot both read
// the file and replace each other's result.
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
            // Only a successful load fills the cache. After any other outcome it stays empty, and
            // the next call tries the file again.
            if (leido.estado == nucleo::Carga::leido) *g = std::move(leido.valor);
        }
    }
    // The copy is made while the guard is still held; the caller can then use it without the lock.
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

// Every panel field is rewritten, so a choice removed from the map also disappears from the
// profile. With {"GSM597C": "OLED"}, a main monitor with that code gets "OLED", and so does
// pantalla_panel; a monitor with another code ends up with an empty panel.
void aplicar_paneles(Hw& h, const Paneles& paneles) {
    h.pantalla_panel.clear();
    bool principal_visto = false;
    for (auto& m : h.monitores) {
        auto it = paneles.find(m.codigo);
        m.panel = it == paneles.end() ? std::string() : it->second;
        // The first monitor marked as main decides; later ones are ignored, and with none marked
        // pantalla_panel stays empty.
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
    // A failed write is only logged: callers are not told, and the profile in memory keeps its new
    // values.
    if (auto r = nucleo::guardar_registro(*ruta, h); !r) nucleo::diag("hw", "hw.json: {}", r.mensaje());
}

Json cambiar_panel(Estado& e, const std::string& codigo, const std::string& panel) {
    if (auto ruta = ruta_paneles()) {
        // The lock covers the read, the edit and the write together; otherwise two simultaneous
        // changes could start from the same map and one would be lost.
        std::lock_guard archivo(nucleo::cerrojo_archivo(*ruta));
        // A damaged map is set aside by the reader before this one replaces it: the user's
        // earlier choices stay on disk beside it.
        Paneles paneles = nucleo::cargar_registro<Paneles>(*ruta).valor;
        // Removing a code that has no entry is harmless; the map is written again unchanged.
        if (panel.empty()) paneles.erase(codigo);
        else paneles[codigo] = panel;
        if (auto r = nucleo::guardar_registro(*ruta, paneles, nucleo::json::Formato::compacto); !r)
            nucleo::diag("hw", "paneles.json: {}", r.mensaje());
    }
    (void)leer_hw(e);  // fills the cache from hw.json when this is the first use
    // The file is read again rather than reusing the edited map, so the profile receives what is
    // stored now, including a change made by another call in between.
    Paneles paneles = leer_paneles();
    {
        auto g = bloquear_hw(e);
        // With no profile cached there is nothing to merge into and hw.json is not created; the
        // choice still waits in paneles.json.
        if (*g) {
            aplicar_paneles(**g, paneles);
            guardar_hw(**g);
        }
    }
    // The block above has released the guard, which matters because leer_hw takes the same lock.
    auto h = leer_hw(e);
    return h ? Json(*h) : Json(nullptr);
}

// The handlers hold the shared pointer by value, so the state lives as long as they do.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e) {
    d.sincrono("hw_estado", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto h = leer_hw(*e);
        return h ? Json(*h) : Json(nullptr);
    });
    d.sincrono("hw_panel", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        // Both arguments are checked before anything is written, so an incomplete call changes no
        // file.
        auto codigo = ll.argumento<std::string>("codigo");
        if (!codigo) return codigo.error();
        auto panel = ll.argumento<std::string>("panel");
        if (!panel) return panel.error();
        return cambiar_panel(*e, *codigo, *panel);
    });
    registrar_pantallas_hud(d, e);
}

}  // namespace hw
