/*
 * Gathers one reading of the machine, fills short sensor gaps from the reading before it and
 * writes the result as JSON for two commands. leer_datos starts from the sensor snapshot and adds
 * the batteries, the temperature warning and, if needed, the program's own frame rate; a_json then
 * gives each value its key, with null for an absent one. What has to last between readings, the
 * previous snapshot and the time of each metric's last fresh value, lives in the shared Estado.
 */
#include "hud/lectura.hpp"

#include <fmt/core.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "hud/lineas.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "puente/despachador.hpp"

namespace hud {

namespace {

using gpu_extra::LecturaHud;

// Single-precision values in their own shortest form (41.3, not 41.29999923706055); a value that
// is not a finite number is none.
Json real(std::optional<float> v) {
    if (!v || !std::isfinite(*v)) return nullptr;
    return std::stod(fmt::format("{}", *v));
}
Json entero(std::optional<std::uint32_t> v) { return v ? Json(*v) : Json(nullptr); }

// The held metrics in their order, each a member of the sensor snapshot.
struct Retenida {
    // One of the two pointers is set, by r() or e(). retener tests `real` and otherwise goes
    // through `entero`, so an entry with neither would dereference a null member pointer.
    std::optional<float> LecturaHud::*real = nullptr;
    std::optional<std::uint32_t> LecturaHud::*entero = nullptr;
};
constexpr Retenida r(std::optional<float> LecturaHud::*m) { return Retenida{m, nullptr}; }
constexpr Retenida e(std::optional<std::uint32_t> LecturaHud::*m) { return Retenida{nullptr, m}; }
// A metric's position here is also its index in `fresco`. The array has kMetricasRetenidas places:
// one entry too many does not compile, but one too few leaves a last entry with both pointers
// null, so the constant and the list change together.
constexpr std::array<Retenida, kMetricasRetenidas> kRetenidas = {
    r(&LecturaHud::cpu_uso),       e(&LecturaHud::cpu_mhz),        r(&LecturaHud::gpu_uso),
    e(&LecturaHud::gpu_mhz),       e(&LecturaHud::gpu_mem_mhz),    r(&LecturaHud::gpu_temp),
    e(&LecturaHud::gpu_ventilador), r(&LecturaHud::gpu_consumo),   r(&LecturaHud::vram_gb),
    r(&LecturaHud::vram_total_gb), r(&LecturaHud::ram_gb),         r(&LecturaHud::ram_total_gb),
    r(&LecturaHud::cpu_temp),      r(&LecturaHud::cpu_consumo_w),  r(&LecturaHud::ram_temp),
    r(&LecturaHud::gpu_hotspot),   r(&LecturaHud::gpu_vram_temp),  r(&LecturaHud::gpu_consumo_w),
    r(&LecturaHud::cpu_vcore),     e(&LecturaHud::cpu_ventilador), r(&LecturaHud::placa_vrm),
    r(&LecturaHud::placa_chipset), r(&LecturaHud::placa_sistema),  e(&LecturaHud::placa_bomba),
    r(&LecturaHud::cpu_ppt),       r(&LecturaHud::cpu_tdc),        r(&LecturaHud::cpu_edc),
    r(&LecturaHud::cpu_soc_v),     e(&LecturaHud::cpu_fclk),
};

// Each held metric the snapshot lacks takes the previous snapshot's while its last fresh value is
// under 15 s old; a held value does not renew that time, so it goes 15 s after the last fresh one.
void retener(Retencion& c, LecturaHud& l, nucleo::reloj::Mono::time_point ahora) {
    for (std::size_t i = 0; i < kRetenidas.size(); ++i) {
        const Retenida& m = kRetenidas[i];
        const bool presente = m.real ? (l.*m.real).has_value() : (l.*m.entero).has_value();
        if (presente) {
            c.fresco[i] = ahora;
            continue;
        }
        // Nothing can be held before a first snapshot or for a metric never seen fresh. With a
        // last fresh value at second 10, a gap at second 24 is filled and one at second 25 is not,
        // since the full 15 s have passed.
        if (!c.anterior || !c.fresco[i] || ahora - *c.fresco[i] >= kRetencion) continue;
        if (m.real) l.*m.real = (*c.anterior).*m.real;
        else l.*m.entero = (*c.anterior).*m.entero;
    }
    // The copy is kept after the gaps are filled, so a held value passes from reading to reading;
    // keeping the unfilled snapshot would bridge a single missing reading and no more.
    c.anterior = std::make_shared<const LecturaHud>(l);
}

}  // namespace

std::optional<AlertaTemp> leer_alerta_temp(Estado& e) { return bloquear_estado(e)->alerta_temp; }

Datos leer_datos(Estado& e, Fuentes f, bool con_baterias) {
    // Held for the whole reading, so that two callers cannot mix their steps between taking a
    // snapshot and storing it as the previous one.
    std::lock_guard una_a_la_vez(e.lectura);
    Datos d;
    d.valores = f.sensores.instantanea();
    if (!d.valores.fps) {
        const auto ahora = nucleo::reloj::monotono();
        auto propios = bloquear_fps_propios(e);
        // Rate and frame time are replaced together, so the pair shown comes from one source. An
        // age of exactly 2 s is already too old.
        if (*propios && ahora - (*propios)->instante < kFpsPropiosVigentes) {
            d.valores.fps = (*propios)->fps;
            d.valores.frametime_ms = (*propios)->ms;
        }
    }
    if (con_baterias && f.baterias) d.baterias = bateria::baterias(*f.baterias);
    d.bateria_equipo = estado_energia();
    {
        const auto ahora = nucleo::reloj::monotono();
        auto c = e.retencion.bloquear();
        retener(*c, d.valores, ahora);
    }
    d.alerta_temp = leer_alerta_temp(e);
    return d;
}

Json a_json(const Datos& d) {
    const auto& h = d.valores;
    Json j = Json::object();
    j["fps"] = real(h.fps);
    j["frametime_ms"] = real(h.frametime_ms);
    j["cpu_uso"] = real(h.cpu_uso);
    j["cpu_mhz"] = entero(h.cpu_mhz);
    j["gpu_uso"] = real(h.gpu_uso);
    j["gpu_mhz"] = entero(h.gpu_mhz);
    j["gpu_mem_mhz"] = entero(h.gpu_mem_mhz);
    j["gpu_temp"] = real(h.gpu_temp);
    j["gpu_ventilador"] = entero(h.gpu_ventilador);
    j["gpu_consumo"] = real(h.gpu_consumo);
    j["vram_gb"] = real(h.vram_gb);
    j["vram_total_gb"] = real(h.vram_total_gb);
    j["ram_gb"] = real(h.ram_gb);
    j["ram_total_gb"] = real(h.ram_total_gb);
    j["cpu_temp"] = real(h.cpu_temp);
    j["cpu_consumo_w"] = real(h.cpu_consumo_w);
    j["ram_temp"] = real(h.ram_temp);
    j["gpu_hotspot"] = real(h.gpu_hotspot);
    j["gpu_vram_temp"] = real(h.gpu_vram_temp);
    j["gpu_consumo_w"] = real(h.gpu_consumo_w);
    j["cpu_vcore"] = real(h.cpu_vcore);
    j["cpu_ventilador"] = entero(h.cpu_ventilador);
    j["placa_vrm"] = real(h.placa_vrm);
    j["placa_chipset"] = real(h.placa_chipset);
    j["placa_sistema"] = real(h.placa_sistema);
    j["placa_bomba"] = entero(h.placa_bomba);
    j["cpu_ppt"] = real(h.cpu_ppt);
    j["cpu_tdc"] = real(h.cpu_tdc);
    j["cpu_edc"] = real(h.cpu_edc);
    j["cpu_soc_v"] = real(h.cpu_soc_v);
    j["cpu_fclk"] = entero(h.cpu_fclk);
    j["programas"] = h.programas;
    // Created before the loop, so a snapshot without sources gives an empty object and the key is
    // still there; `baterias` below is made an empty array for the same reason.
    j["fuentes"] = Json::object();
    for (const auto& [clave, fuente] : h.fuentes) j["fuentes"][clave] = fuente;
    j["alerta_conector"] = h.alerta_conector ? conector::escribir_alerta(*h.alerta_conector) : Json(nullptr);
    if (d.alerta_temp) {
        Json a = Json::object();
        a["gpu"] = real(d.alerta_temp->gpu);
        a["cpu"] = real(d.alerta_temp->cpu);
        j["alerta_temp"] = std::move(a);
    } else {
        j["alerta_temp"] = nullptr;
    }
    j["baterias"] = Json::array();
    for (const auto& b : d.baterias) j["baterias"].push_back(b);
    if (d.bateria_equipo) {
        Json e = Json::object();
        e["nivel"] = d.bateria_equipo->nivel;
        e["enchufado"] = d.bateria_equipo->enchufado;
        e["cargando"] = d.bateria_equipo->cargando;
        e["minutos"] = entero(d.bateria_equipo->minutos);
        j["bateria_equipo"] = std::move(e);
    } else {
        j["bateria_equipo"] = nullptr;
    }
    return j;
}

bool debe_leer(const EstadoPrincipal& e) {
    // A main window that does not exist does not stop the reading; one that is hidden or known to
    // be minimised does.
    if (!e.existe) return true;
    if (e.visible == false) return false;
    // A failed "minimised?" counts as not minimised.
    return !e.minimizada.value_or(false);
}

Json baterias_play_vyr(bateria::Estado& baterias, const std::vector<Pila>& pilas) {
    Json r = Json::array();
    if (auto e = estado_energia()) {
        Json fila = Json::object();
        fila["tipo"] = "equipo";
        fila["nombre"] = "Batería";
        fila["nivel"] = e->nivel;
        fila["cargando"] = e->cargando;
        r.push_back(std::move(fila));
    }
    for (const auto& b : bateria::baterias(baterias)) {
        if (b.tipo != "mando" && b.tipo != "cascos") continue;
        // A device with neither a level nor a charging sign gets no row. One that charges without
        // telling its level does, with `nivel` as null.
        if (!b.nivel && !b.cargando) continue;
        Json fila = Json::object();
        fila["tipo"] = b.tipo;
        fila["nombre"] = nombre_periferico(pilas, b);
        fila["nivel"] = b.nivel ? Json(*b.nivel) : Json(nullptr);
        fila["cargando"] = b.cargando;
        r.push_back(std::move(fila));
    }
    return r;
}

void registrar_comandos_lectura(puente::Despachador& d, std::shared_ptr<Estado> e, std::shared_ptr<VentanaPrincipal> ventana,
                                std::shared_ptr<Instantanea> sensores, std::shared_ptr<bateria::Estado> baterias) {
    // `hud_lectura` could work with a null battery source, but `baterias_play_vyr` dereferences
    // it, so a missing one stops the registration here and not a later call.
    if (!baterias) throw std::logic_error("the HUD reading receives no battery readings");
    d.asincrono("hud_lectura", [e, ventana, sensores, baterias](puente::Llamada&) -> nucleo::Resultado<Json> {
        // An unseen window gets the empty reading at once, and no sensor or battery is read for
        // it. The held values are not refreshed meanwhile either, so after 15 s or more unseen, a
        // metric missing from the next snapshot stays absent.
        if (!debe_leer(ventana->principal())) return a_json(Datos{});
        try {
            return a_json(leer_datos(*e, Fuentes{*sensores, baterias.get()}, true));
        } catch (const std::exception& x) {
            // A failure is logged and answered with the empty reading, so the page receives its
            // usual keys and not an error.
            nucleo::diag("hud", "lectura: {}", x.what());
            return a_json(Datos{});
        }
    });
    d.sincrono("baterias_play_vyr", [baterias](puente::Llamada&) -> nucleo::Resultado<Json> {
        return baterias_play_vyr(*baterias, leer_config().hud.baterias);
    });
}

}  // namespace hud
