/*
 * Gathers one reading for the HUD page from the sensors, the peripherals' batteries, the PC's
 * power supplies and the running frame capture, and writes it as JSON. The hud_lectura command
 * first asks debe_leer whether the page can be seen, then chains leer_datos, poner_fps_de_captura
 * and a_json. When nobody can see the page, or when reading throws, it answers an empty reading
 * with the same keys. A second path, baterias_play_vyr, builds short battery rows for the gamepad
 * mode and uses the names the user saved in hud.json.
 */
#include "fps/hud_lectura.hpp"

#include <fmt/core.h>

#include <string>

#include "fps/csv.hpp"
#include "fps/conectar.hpp"
#include "fps/medicion.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/ventana_activa.hpp"
#include "puente/despachador.hpp"

namespace hud {

namespace {

// Any scope other than "Device" counts as the PC's own, so a supply that states no scope is still
// considered.
bool es_de_equipo(const plataforma::FuenteAlimentacion& f) { return f.ambito != "Device"; }

// Single-precision values in their own shortest form (41.3, not 41.29999923706055).
Json real(std::optional<float> v) {
    // An absent value becomes JSON null, which keeps "no source" distinct from a real 0.
    if (!v) return nullptr;
    return std::stod(fmt::format("{}", *v));
}
Json entero(std::optional<std::uint32_t> v) { return v ? Json(*v) : Json(nullptr); }

// The last second of every process the running capture counts, as the reading picks the game from.
std::optional<gpu_extra::TablaFps> tabla_de_captura(fps::Capturas& capturas) {
    // This shared pointer keeps the capture, and the counters it owns, alive until the table is
    // built, even if the slot is emptied meanwhile.
    auto c = capturas.actual();
    fps::TablaContadores* contadores = c ? c->contadores_en_vivo() : nullptr;
    if (!contadores) return std::nullopt;
    gpu_extra::TablaFps t;
    // The capture fills these counters while it runs, so the lock is held for the whole walk; the
    // entries are built under it and used after it is released.
    std::lock_guard g(contadores->cerrojo);
    for (const auto& [pid, e] : contadores->procesos) {
        if (!e.ultimo_frame || e.ventana.empty()) continue;
        t.entradas.push_back({pid, e.ruta, *e.ultimo_frame, static_cast<std::uint32_t>(e.ventana.size()), e.suma_ventana});
    }
    return t;
}

}  // namespace

void poner_fps_de_captura(gpu_extra::LecturaHud& h, fps::Capturas& capturas) {
    // An outside monitor's figure, when one publishes, stays the one shown.
    if (h.fps) return;
    auto t = tabla_de_captura(capturas);
    if (!t) return;
    // The choice depends on which window is full screen and on the current time, which is compared
    // with each process's last frame; without a choice the reading keeps its empty frame rate.
    auto f = gpu_extra::elegir_fps(*t, plataforma::ventana_activa()->pantalla_completa(), nucleo::reloj::monotono());
    if (!f) return;
    h.fps = f->first;
    h.frametime_ms = f->second;
    h.fuentes["fps"] = "Kestrun";
}

std::optional<EnergiaEquipo> estado_energia(const std::vector<plataforma::FuenteAlimentacion>& fuentes) {
    const plataforma::FuenteAlimentacion* bateria = nullptr;
    bool enchufado = false;
    for (const auto& f : fuentes) {
        if (!es_de_equipo(f)) continue;
        // The first battery wins and later ones are ignored. Only an explicit "not present" rules
        // one out; an unknown presence does not.
        if (f.tipo == "Battery" && f.presente != false && !bateria) bateria = &f;
        // The rfind at position 0 is a prefix test, so "USB" and "USB_C" both count as adapters.
        // One adapter online is enough.
        if ((f.tipo == "Mains" || f.tipo.rfind("USB", 0) == 0) && f.en_linea == true) enchufado = true;
    }
    // A missing level or one above 100 gives no battery at all, rather than a made-up figure; this
    // also keeps the cast to eight bits in range.
    if (!bateria || !bateria->capacidad || *bateria->capacidad > 100) return std::nullopt;
    EnergiaEquipo e;
    e.nivel = static_cast<std::uint8_t>(*bateria->capacidad);
    const std::string& s = bateria->estado;
    // Charging needs power from outside, whether or not an adapter is listed.
    e.enchufado = enchufado || s == "Charging";
    // The battery's own state decides first. For any other text the charge is inferred: plugged in
    // at 80 % counts as charging, plugged in at 100 % does not.
    if (s == "Charging") e.cargando = true;
    else if (s == "Discharging" || s == "Full" || s == "Not charging") e.cargando = false;
    else e.cargando = e.enchufado && e.nivel < 100;
    if (!e.enchufado) {
        std::optional<std::int64_t> segundos;
        // Sources are tried in order: the system's own estimate if above 0, then energy over
        // power, then charge over current. The divisors are checked to be above 0. For example, 30
        // Wh at 15 W gives 30 * 3600 / 15 = 7200 seconds, stored as 120 minutes.
        if (bateria->segundos_para_vaciar && *bateria->segundos_para_vaciar > 0) segundos = bateria->segundos_para_vaciar;
        else if (bateria->energia_ahora && bateria->potencia_ahora && *bateria->potencia_ahora > 0)
            segundos = *bateria->energia_ahora * 3600 / *bateria->potencia_ahora;
        else if (bateria->carga_ahora && bateria->corriente_ahora && *bateria->corriente_ahora > 0)
            segundos = *bateria->carga_ahora * 3600 / *bateria->corriente_ahora;
        // Checked in minutes before the narrowing cast; a negative or too large time leaves
        // minutos empty, which a_json writes as null.
        if (segundos && *segundos >= 0 && *segundos / 60 <= UINT32_MAX) e.minutos = static_cast<std::uint32_t>(*segundos / 60);
    }
    return e;
}

std::optional<EnergiaEquipo> estado_energia() { return estado_energia(plataforma::alimentacion()->fuentes()); }

std::map<std::string, std::string> nombres_baterias() {
    std::map<std::string, std::string> r;
    auto ruta = nucleo::ruta_datos("hud.json");
    if (!ruta) return r;
    // The HUD's own file: read, never set aside from here.
    nucleo::cargar(
        *ruta,
        [&](Json& j) -> nucleo::Resultado<void> {
            // An unexpected shape counts as success with no names, so callers fall back to the
            // default ones. Below, a malformed row is skipped without losing the others.
            if (!j.is_object()) return nucleo::hecho();
            auto it = j.find("baterias");
            if (it == j.end() || !it->is_array()) return nucleo::hecho();
            for (const auto& fila : *it) {
                if (!fila.is_object()) continue;
                auto id = fila.find("id");
                auto nombre = fila.find("nombre");
                if (id == fila.end() || nombre == fila.end() || !id->is_string() || !nombre->is_string()) continue;
                // If an id appears twice, the later row wins.
                r[id->get<std::string>()] = nombre->get<std::string>();
            }
            return nucleo::hecho();
        },
        nucleo::SiDanado::dejar);
    return r;
}

std::string nombre_periferico(const bateria::Bateria& b, const std::map<std::string, std::string>& nombres) {
    // A name of blanks only is treated as unset. The trimming serves the test alone: the name is
    // returned as the user typed it.
    if (auto it = nombres.find(b.id); it != nombres.end() && !nucleo::texto::recortar(it->second).empty()) return it->second;
    if (b.tipo == "teclado") return "Teclado";
    if (b.tipo == "cascos") return "Cascos";
    if (b.tipo == "raton") return "Ratón";
    if (b.tipo == "mando") return "Mando";
    if (b.tipo == "movil") return "Móvil";
    // Twelve characters, never a cut one.
    std::string r;
    // i counts bytes and n counts characters, so accented letters do not shorten the result.
    std::size_t i = 0, n = 0;
    while (i < b.nombre.size() && n < 12) {
        std::size_t largo = nucleo::utf8::largo_valido(b.nombre, i);
        // A length of 0 would use up one of the twelve characters without moving forward, so one
        // byte is taken as it is.
        if (largo == 0) largo = 1;
        r.append(b.nombre, i, largo);
        i += largo;
        ++n;
    }
    return r;
}

Lectura leer_datos(bateria::Estado* baterias, fps::Instantanea& instantanea) {
    Lectura l;
    l.valores = instantanea.instantanea();
    // Without a battery state the list stays empty. The capture's frame rate is not added here but
    // by the caller, through poner_fps_de_captura.
    if (baterias) l.baterias = bateria::baterias(*baterias);
    l.equipo = estado_energia();
    return l;
}

Json a_json(const Lectura& l) {
    const auto& h = l.valores;
    // Each key is written on every call, with null, an empty array or an empty object where there
    // is nothing, so the page can rely on their presence.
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
    j["fuentes"] = Json::object();
    for (const auto& [clave, fuente] : h.fuentes) j["fuentes"][clave] = fuente;
    // The connector watch and the HUD's temperature warning are not read on this build.
    j["alerta_conector"] = nullptr;
    j["alerta_temp"] = nullptr;
    j["baterias"] = Json::array();
    for (const auto& b : l.baterias) j["baterias"].push_back(b);
    if (l.equipo) {
        Json e = Json::object();
        e["nivel"] = l.equipo->nivel;
        e["enchufado"] = l.equipo->enchufado;
        e["cargando"] = l.equipo->cargando;
        e["minutos"] = entero(l.equipo->minutos);
        j["bateria_equipo"] = std::move(e);
    } else {
        j["bateria_equipo"] = nullptr;
    }
    return j;
}

bool debe_leer(const fps::EstadoPrincipal& e) {
    // With no main window registered the reading goes ahead. After that only a known "not visible"
    // stops it; an unknown visibility does not.
    if (!e.existe) return true;
    if (e.visible == false) return false;
    // A failed "minimised?" counts as not minimised.
    return !e.minimizada.value_or(false);
}

Json baterias_play_vyr(bateria::Estado& baterias) {
    const auto nombres = nombres_baterias();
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
        // A device with neither a level nor a charging sign has nothing to show. One that charges
        // with an unknown level is kept, and its level is written as null.
        if (!b.nivel && !b.cargando) continue;
        Json fila = Json::object();
        fila["tipo"] = b.tipo;
        fila["nombre"] = nombre_periferico(b, nombres);
        fila["nivel"] = b.nivel ? Json(*b.nivel) : Json(nullptr);
        fila["cargando"] = b.cargando;
        r.push_back(std::move(fila));
    }
    return r;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<fps::Ventana> ventana,
                        std::shared_ptr<fps::Instantanea> instantanea, std::shared_ptr<bateria::Estado> baterias,
                        std::shared_ptr<fps::Capturas> capturas) {
    // Checked once at registration, because the handlers below dereference both pointers without
    // testing them. The handlers hold shared copies, so these objects live as long as the commands
    // do.
    if (!baterias) throw std::logic_error("the HUD reading receives no battery readings");
    if (!capturas) throw std::logic_error("the HUD reading receives no frame capture");
    d.asincrono("hud_lectura", [ventana, instantanea, baterias, capturas](puente::Llamada&) -> nucleo::Resultado<Json> {
        if (!debe_leer(ventana->principal())) return a_json(Lectura{});
        try {
            auto l = leer_datos(baterias.get(), *instantanea);
            // Must follow leer_datos: it fills the frame rate only if the sensors left it empty.
            poner_fps_de_captura(l.valores, *capturas);
            return a_json(l);
        } catch (const std::exception& e) {
            // The values already read are dropped too, so the page receives either a full reading
            // or an empty one, not an error.
            nucleo::diag("fps", "lectura del HUD: {}", e.what());
            return a_json(Lectura{});
        }
    });
    d.sincrono("bateria_registro", [](puente::Llamada&) -> nucleo::Resultado<Json> { return Json(bateria::texto_registros()); });
    d.sincrono("baterias_play_vyr", [baterias](puente::Llamada&) -> nucleo::Resultado<Json> { return baterias_play_vyr(*baterias); });
}

}  // namespace hud
