/*
 * Loads, completes, changes and stores the HUD's settings, and turns them into JSON and back. One
 * table of fields per record drives both directions, so reading and writing cannot disagree on a
 * key. Changes go through `cambiar_config`, which reads the file, lets a function edit the record
 * and writes it back; the two saves that take the HUD state signal it only after a successful
 * write. Reading fills in the sections a layout lacks, so code that starts from `leer_config`
 * finds every default id.
 */
#include "hud/ajustes.hpp"

#include <array>
#include <algorithm>
#include <mutex>
#include <system_error>

#include "hud/estado.hpp"
#include "mirilla/superpuesta.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace hud {

namespace fs = std::filesystem;

// Used twice: as the starting value of a new `Hud`, with the switches given here, and as the list
// `completar_secciones` checks a layout against, where the switches are ignored. The initialisers
// follow the member order of `Elemento`: id, switch, label, colour, data keys.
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

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposElemento{
    campo<&Elemento::id>("id"),
    campo<&Elemento::activo>("activo"),
    campo<&Elemento::etiqueta>("etiqueta"),
    campo<&Elemento::color>("color"),
    campo<&Elemento::datos>("datos"),
};

// A field of `Hud` missing from this table would be neither saved nor read back, and would return
// to its default at the next read. The order here is also the key order of a share code.
constexpr std::array kCamposHud{
    campo<&Hud::elementos>("elementos"),
    campo<&Hud::posicion>("posicion"),
    campo<&Hud::margen_x>("margen_x"),
    campo<&Hud::margen_y>("margen_y"),
    campo<&Hud::horizontal>("horizontal"),
    campo<&Hud::tam>("tam"),
    campo<&Hud::fuente>("fuente"),
    campo<&Hud::negrita>("negrita"),
    campo<&Hud::color_valor>("color_valor"),
    campo<&Hud::color_fondo>("color_fondo"),
    campo<&Hud::fondo>("fondo"),
    campo<&Hud::sombra>("sombra"),
    campo<&Hud::intervalo_ms>("intervalo_ms"),
    campo<&Hud::ocultar_sin_datos>("ocultar_sin_datos"),
    campo<&Hud::baterias>("baterias"),
    campo<&Hud::radio>("radio"),
    campo<&Hud::opacidad_texto>("opacidad_texto"),
};

// All three are required, unlike the other records' fields: an entry lacking one is refused, not
// filled with a default layout or a zero date.
constexpr std::array kCamposGuardado{
    campo<&Guardado::nombre>("nombre", requerido),
    campo<&Guardado::hud>("hud", requerido),
    campo<&Guardado::fecha>("fecha", requerido),
};

constexpr std::array kCamposAjustes{
    campo<&Ajustes::activo>("activo"),
    campo<&Ajustes::hud>("hud"),
    campo<&Ajustes::juegos>("juegos"),
    campo<&Ajustes::siempre>("siempre"),
    campo<&Ajustes::pantalla>("pantalla"),
    campo<&Ajustes::guardados>("guardados"),
    campo<&Ajustes::anteriores>("anteriores"),
    campo<&Ajustes::aviso_temp>("aviso_temp"),
    campo<&Ajustes::en_juego>("en_juego"),
};

constexpr std::array kCamposPila{
    campo<&Pila::id>("id"),
    campo<&Pila::nombre>("nombre"),
    campo<&Pila::activo>("activo"),
};

constexpr std::array kCamposAvisoTemp{
    campo<&AvisoTemp::activo>("activo"),
    campo<&AvisoTemp::gpu>("gpu"),
    campo<&AvisoTemp::cpu>("cpu"),
};

}  // namespace

void to_json(Json& j, const Elemento& e) { nucleo::json::escribir_campos(j, e, kCamposElemento); }

void from_json(const Json& j, Elemento& e) { nucleo::json::leer_campos(j, e, kCamposElemento); }

void to_json(Json& j, const Pila& p) { nucleo::json::escribir_campos(j, p, kCamposPila); }

void from_json(const Json& j, Pila& p) { nucleo::json::leer_campos(j, p, kCamposPila); }

void to_json(Json& j, const Hud& h) { nucleo::json::escribir_campos(j, h, kCamposHud); }

void from_json(const Json& j, Hud& h) { nucleo::json::leer_campos(j, h, kCamposHud); }

void to_json(Json& j, const AvisoTemp& a) { nucleo::json::escribir_campos(j, a, kCamposAvisoTemp); }

void from_json(const Json& j, AvisoTemp& a) { nucleo::json::leer_campos(j, a, kCamposAvisoTemp); }

void to_json(Json& j, const Guardado& g) { nucleo::json::escribir_campos(j, g, kCamposGuardado); }

void from_json(const Json& j, Guardado& g) { nucleo::json::leer_campos(j, g, kCamposGuardado, "Guardado"); }

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

std::string hud_compacto(const Hud& h) {
    // The conversion goes through `to_json`, so the text carries all the layout's fields,
    // including those at their defaults.
    Json j = h;
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

Hud ajustes_por_defecto() { return Hud{}; }

// The switch comes last here but second in `Elemento`, so the arguments cannot be passed on in the
// order they arrive.
Elemento seccion(std::string id, std::string etiqueta, std::string color, std::vector<std::string> datos, bool activo) {
    return Elemento{std::move(id), activo, std::move(etiqueta), std::move(color), std::move(datos)};
}

Elemento seccion_replay(const std::vector<Elemento>& secciones) {
    for (const auto& s : secciones)
        if (s.id == "replay") return s;
    // Off, unlike the default layout's: a layout that lost the line does not get it shown back.
    return seccion("replay", "REC", "#ff3b3b", {"directo", "grabando", "libre", "clip"}, false);
}

// Works on its own copy and only appends, so the user's sections keep their order and switches. A
// layout with just "cpu" and "fps" comes back with ten: those two first, then "ram", "gpu" and the
// rest up to "replay".
Hud completar_secciones(Hud h) {
    for (auto& s : secciones_por_defecto()) {
        const bool esta = std::any_of(h.elementos.begin(), h.elementos.end(), [&](const Elemento& e) { return e.id == s.id; });
        if (esta) continue;
        // Off even when the default is on: completing a layout must not put new lines on the
        // user's screen.
        s.activo = false;
        h.elementos.push_back(std::move(s));
    }
    return h;
}

std::optional<fs::path> ruta_config() { return nucleo::ruta_datos(kArchivo); }

Ajustes leer_config() {
    Ajustes a;
    // Without a data folder there is no path, and the defaults built above stand.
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
    // `cambiar` receives the record as `leer_config` returns it, already completed, so even an
    // edit that leaves the layout alone stores the added sections. It must not call
    // `cambiar_config` itself, as the file's lock is held around it.
    return superpuesta::cambiar_archivo<Ajustes>(ruta_config(), leer_config, guardar_config, cambiar);
}

std::uint64_t fecha_ahora() { return superpuesta::fecha_ahora(); }

nucleo::Resultado<Ajustes> guardar_cambios(Estado& e, const Hud& hud, bool activo,
                                           std::optional<std::vector<std::string>> juegos, bool siempre,
                                           std::optional<std::string> pantalla, std::optional<bool> en_juego) {
    auto r = cambiar_config([&](Ajustes& a) {
        // Must come before the assignment below: it needs the outgoing layout, which is lost once
        // `a.hud` is overwritten.
        superpuesta::apartar_anterior(a.anteriores, &Guardado::hud, a.hud, hud, ajustes_por_defecto(), kMaxAnteriores);
        // As given: the next read completes it.
        a.hud = hud;
        a.activo = activo;
        a.siempre = siempre;
        // Absent values overwrite too: no list stores "every game", and no monitor becomes "", the
        // game's own. Only `en_juego` keeps its stored value when absent.
        a.juegos = std::move(juegos);
        a.pantalla = pantalla.value_or("");
        if (en_juego) a.en_juego = *en_juego;  // absent: as it was
    });
    // Signalled after the write, because the overlay takes the change from the file: an earlier
    // signal could make it read the old settings.
    if (r) avisar_cambio(e);
    return r;
}

nucleo::Resultado<void> guardar_datos_replay(Estado& e, std::vector<std::string> datos) {
    auto r = cambiar_config([&](Ajustes& a) {
        for (auto& s : a.hud.elementos)
            if (s.id == "replay") {
                s.datos = std::move(datos);
                // Stopping at the first match is required: `datos` has been moved from, so a
                // second "replay" section would not get the same keys.
                break;
            }
    });
    // A failed write leaves the file's reader with nothing new to fetch, so the state is not
    // signalled.
    if (!r) return r.error();
    avisar_cambio(e);
    return nucleo::hecho();
}

}  // namespace hud
