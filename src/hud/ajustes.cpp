#include "hud/ajustes.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "hud/estado.hpp"
#include "mirilla/superpuesta.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace hud {

namespace fs = std::filesystem;
using nucleo::json::Lector;

std::vector<Elemento> secciones_por_defecto() {
    return {
        {"fps", true, "FPS", "#2ee6a0", {"fps", "frametime"}},
        {"cpu", true, "CPU", "#3d9bff", {"uso", "mhz"}},
        {"ram", true, "RAM", "#ffd23f", {"usada"}},
        {"gpu", true, "GPU", "#ff9000", {"uso", "temp", "mhz"}},
        {"vram", true, "VRAM", "#b06bff", {"usada"}},
        {"hora", false, "", "#1de9d0", {"hora"}},
        {"bateria", false, "", "#8ce04a", {"nivel", "cargando", "micro"}},
        {"portatil", false, "BAT", "#c6f432", {"nivel", "cargando", "tiempo"}},
        {"placa", false, "PLACA", "#ff5fb8", {"vrm"}},
        {"replay", true, "REC", "#ff3b3b", {"directo", "grabando", "libre", "clip"}},
    };
}

void to_json(Json& j, const Elemento& e) {
    j = Json::object();
    j["id"] = e.id;
    j["activo"] = e.activo;
    j["etiqueta"] = e.etiqueta;
    j["color"] = e.color;
    j["datos"] = e.datos;
}

void from_json(const Json& j, Elemento& e) {
    Lector{j}("id", e.id)("activo", e.activo)("etiqueta", e.etiqueta)("color", e.color)("datos", e.datos).fin();
}

void to_json(Json& j, const Pila& p) {
    j = Json::object();
    j["id"] = p.id;
    j["nombre"] = p.nombre;
    j["activo"] = p.activo;
}

void from_json(const Json& j, Pila& p) { Lector{j}("id", p.id)("nombre", p.nombre)("activo", p.activo).fin(); }

void to_json(Json& j, const Hud& h) {
    j = Json::object();
    j["elementos"] = h.elementos;
    j["posicion"] = h.posicion;
    j["margen_x"] = h.margen_x;
    j["margen_y"] = h.margen_y;
    j["horizontal"] = h.horizontal;
    j["tam"] = h.tam;
    j["fuente"] = h.fuente;
    j["negrita"] = h.negrita;
    j["color_valor"] = h.color_valor;
    j["color_fondo"] = h.color_fondo;
    j["fondo"] = h.fondo;
    j["sombra"] = h.sombra;
    j["intervalo_ms"] = h.intervalo_ms;
    j["ocultar_sin_datos"] = h.ocultar_sin_datos;
    j["baterias"] = h.baterias;
    j["radio"] = h.radio;
    j["opacidad_texto"] = h.opacidad_texto;
}

void from_json(const Json& j, Hud& h) {
    Lector{j}("elementos", h.elementos)("posicion", h.posicion)("margen_x", h.margen_x)("margen_y", h.margen_y)(
        "horizontal", h.horizontal)("tam", h.tam)("fuente", h.fuente)("negrita", h.negrita)("color_valor", h.color_valor)(
        "color_fondo", h.color_fondo)("fondo", h.fondo)("sombra", h.sombra)("intervalo_ms", h.intervalo_ms)(
        "ocultar_sin_datos", h.ocultar_sin_datos)("baterias", h.baterias)("radio", h.radio)("opacidad_texto",
                                                                                            h.opacidad_texto)
        .fin();
}

void to_json(Json& j, const AvisoTemp& a) {
    j = Json::object();
    j["activo"] = a.activo;
    j["gpu"] = a.gpu;
    j["cpu"] = a.cpu;
}

void from_json(const Json& j, AvisoTemp& a) { Lector{j}("activo", a.activo)("gpu", a.gpu)("cpu", a.cpu).fin(); }

void to_json(Json& j, const Guardado& g) {
    j = Json::object();
    j["nombre"] = g.nombre;
    j["hud"] = g.hud;
    j["fecha"] = g.fecha;
}

void from_json(const Json& j, Guardado& g) {
    nucleo::json::exigir_claves(j, {"nombre", "hud", "fecha"}, 3, "Guardado");
    Lector{j}("nombre", g.nombre)("hud", g.hud)("fecha", g.fecha).fin();
}

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["activo"] = a.activo;
    j["hud"] = a.hud;
    j["juegos"] = a.juegos;
    j["siempre"] = a.siempre;
    j["pantalla"] = a.pantalla;
    j["guardados"] = a.guardados;
    j["anteriores"] = a.anteriores;
    j["aviso_temp"] = a.aviso_temp;
    j["en_juego"] = a.en_juego;
}

void from_json(const Json& j, Ajustes& a) {
    Lector{j}("activo", a.activo)("hud", a.hud)("juegos", a.juegos)("siempre", a.siempre)("pantalla", a.pantalla)(
        "guardados", a.guardados)("anteriores", a.anteriores)("aviso_temp", a.aviso_temp)("en_juego", a.en_juego)
        .fin();
}

std::string hud_compacto(const Hud& h) {
    Json j = h;
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

Hud ajustes_por_defecto() { return Hud{}; }

Elemento seccion(std::string id, std::string etiqueta, std::string color, std::vector<std::string> datos, bool activo) {
    return Elemento{std::move(id), activo, std::move(etiqueta), std::move(color), std::move(datos)};
}

Elemento seccion_replay(const std::vector<Elemento>& secciones) {
    for (const auto& s : secciones)
        if (s.id == "replay") return s;
    // Off, unlike the default layout's: a layout that lost the line does not get it shown back.
    return seccion("replay", "REC", "#ff3b3b", {"directo", "grabando", "libre", "clip"}, false);
}

Hud completar_secciones(Hud h) {
    for (auto& s : secciones_por_defecto()) {
        const bool esta = std::any_of(h.elementos.begin(), h.elementos.end(), [&](const Elemento& e) { return e.id == s.id; });
        if (esta) continue;
        s.activo = false;
        h.elementos.push_back(std::move(s));
    }
    return h;
}

std::optional<fs::path> ruta_config() { return nucleo::ruta_datos(kArchivo); }

Ajustes leer_config() {
    Ajustes a;
    if (auto ruta = ruta_config()) a = nucleo::cargar_registro<Ajustes>(*ruta).valor;
    a.hud = completar_secciones(std::move(a.hud));
    return a;
}

nucleo::Resultado<void> guardar_config(const Ajustes& a) { return nucleo::guardar_ajustes(ruta_config(), Json(a)); }

nucleo::Resultado<Json> escribir_config(const nucleo::Resultado<Ajustes>& r) {
    if (!r) return r.error();
    return Json(*r);
}

nucleo::Resultado<Ajustes> cambiar_config(const std::function<void(Ajustes&)>& cambiar) {
    return superpuesta::cambiar_archivo<Ajustes>(ruta_config(), leer_config, guardar_config, cambiar);
}

std::uint64_t fecha_ahora() { return superpuesta::fecha_ahora(); }

nucleo::Resultado<Ajustes> guardar_cambios(Estado& e, const Hud& hud, bool activo,
                                           std::optional<std::vector<std::string>> juegos, bool siempre,
                                           std::optional<std::string> pantalla, std::optional<bool> en_juego) {
    auto r = cambiar_config([&](Ajustes& a) {
        superpuesta::apartar_anterior(a.anteriores, &Guardado::hud, a.hud, hud, ajustes_por_defecto(), kMaxAnteriores);
        // As given: the next read completes it.
        a.hud = hud;
        a.activo = activo;
        a.siempre = siempre;
        a.juegos = std::move(juegos);
        a.pantalla = pantalla.value_or("");
        if (en_juego) a.en_juego = *en_juego;  // absent: as it was
    });
    if (r) avisar_cambio(e);
    return r;
}

nucleo::Resultado<void> guardar_datos_replay(Estado& e, std::vector<std::string> datos) {
    auto r = cambiar_config([&](Ajustes& a) {
        for (auto& s : a.hud.elementos)
            if (s.id == "replay") {
                s.datos = std::move(datos);
                break;
            }
    });
    if (!r) return r.error();
    avisar_cambio(e);
    return nucleo::hecho();
}

}  // namespace hud
