/*
 * Turns the crosshair records into JSON and back, loads and stores the settings file, parses
 * colours and works out a monitor's size factor. The conversions nest: the settings record
 * converts its crosshair and its two saved lists through the other two pairs. A change goes
 * through cambiar_config, which passes leer_config and guardar_config to the shared helper, so the
 * read, the caller's edit and the write happen under one lock.
 */
#include "mirilla/mirilla.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "mirilla/capas.hpp"
#include "mirilla/superpuesta.hpp"

namespace mirilla {

namespace fs = std::filesystem;
using nucleo::json::Lector;

void to_json(Json& j, const Mirilla& m) {
    j = Json::object();
    j["forma"] = m.forma;
    j["color"] = m.color;
    j["opacidad"] = m.opacidad;
    j["grosor"] = m.grosor;
    j["largo"] = m.largo;
    j["separacion"] = m.separacion;
    j["radio"] = m.radio;
    j["punto"] = m.punto;
    j["punto_tam"] = m.punto_tam;
    j["contorno"] = m.contorno;
    j["color_contorno"] = m.color_contorno;
    j["dx"] = m.dx;
    j["dy"] = m.dy;
}

// The chain follows the field order, which is also how a record given as an array is matched. A
// field put in the middle would shift every later position in such an array.
void from_json(const Json& j, Mirilla& m) {
    Lector{j}("forma", m.forma)("color", m.color)("opacidad", m.opacidad)("grosor", m.grosor)("largo", m.largo)(
        "separacion", m.separacion)("radio", m.radio)("punto", m.punto)("punto_tam", m.punto_tam)("contorno", m.contorno)(
        "color_contorno", m.color_contorno)("dx", m.dx)("dy", m.dy)
        .fin();
    // A number past a float's range would be kept as infinity and written back as null, which the
    // next read refuses: it is out of range now.
    if (!std::isfinite(m.dx) || !std::isfinite(m.dy)) throw nucleo::json::ErrorJson("dx, dy: out of range");
}

void to_json(Json& j, const Guardada& g) {
    j = Json::object();
    j["nombre"] = g.nombre;
    j["mirilla"] = g.mirilla;
    j["fecha"] = g.fecha;
}

void from_json(const Json& j, Guardada& g) {
    // Lector alone would leave an absent key at its default, so this check is what makes all three
    // fields required.
    nucleo::json::exigir_claves(j, {"nombre", "mirilla", "fecha"}, 3, "Guardada");
    Lector{j}("nombre", g.nombre)("mirilla", g.mirilla)("fecha", g.fecha).fin();
}

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["activa"] = a.activa;
    j["mirilla"] = a.mirilla;
    j["juegos"] = a.juegos;
    j["guardadas"] = a.guardadas;
    j["anteriores"] = a.anteriores;
}

void from_json(const Json& j, Ajustes& a) {
    Lector{j}("activa", a.activa)("mirilla", a.mirilla)("juegos", a.juegos)("guardadas", a.guardadas)("anteriores",
                                                                                                      a.anteriores)
        .fin();
}

Mirilla por_defecto() { return Mirilla{}; }

std::string mirilla_compacta(const Mirilla& m) {
    Json j = m;
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

std::optional<fs::path> ruta_config() { return nucleo::ruta_datos(kArchivo); }

Ajustes leer_config() {
    auto ruta = ruta_config();
    // With no data folder the caller gets the defaults, the crosshair switched off among them.
    if (!ruta) return {};
    return nucleo::cargar_registro<Ajustes>(*ruta).valor;
}

// Takes no lock of its own: a caller that read the record earlier could write over another's
// change, which is what cambiar_config prevents.
nucleo::Resultado<void> guardar_config(const Ajustes& a) { return nucleo::guardar_ajustes(ruta_config(), Json(a)); }

nucleo::Resultado<Json> escribir_config(const nucleo::Resultado<Ajustes>& r) {
    if (!r) return r.error();
    return Json(*r);
}

// `cambiar` runs with the file's lock held, so it should only edit the record it is given. When
// the write fails the caller gets that error and not the edited record.
nucleo::Resultado<Ajustes> cambiar_config(const std::function<void(Ajustes&)>& cambiar) {
    return superpuesta::cambiar_archivo<Ajustes>(ruta_config(), leer_config, guardar_config, cambiar);
}

std::uint64_t fecha_ahora() { return superpuesta::fecha_ahora(); }

std::uint32_t color_rgb(std::string_view texto) {
    constexpr std::uint32_t kBlanco = 0xFFFFFF;
    while (!texto.empty() && texto.front() == '#') texto.remove_prefix(1);
    // Short forms are not expanded: "#000" leaves three characters and gives white, not black.
    if (texto.size() < 6) return kBlanco;
    // A sixth byte in the middle of a character is no six characters.
    if (texto.size() > 6 && (static_cast<unsigned char>(texto[6]) & 0xC0) == 0x80) return kBlanco;
    std::string_view cifras = texto.substr(0, 6);
    // The number reader takes a leading plus, which leaves five digits.
    if (cifras.front() == '+') cifras.remove_prefix(1);
    // Each digit pushes the earlier ones four bits up: "2e" gives 0x2, then 0x2 << 4 | 0xe = 0x2e.
    // At most six digits are read, so the result stays within 24 bits.
    std::uint32_t v = 0;
    for (char c : cifras) {
        std::uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
        else return kBlanco;
        v = v << 4 | d;
    }
    return v;
}

double escala_monitor(const plataforma::Rectangulo& monitor, const std::vector<plataforma::Monitor>& lista) {
    std::optional<plataforma::Monitor> m;
    for (const auto& x : lista) {
        // The whole rectangle must lie inside, shared edges included; one that straddles two
        // monitors matches neither and falls to the primary. The first match in the list wins.
        const bool dentro = monitor.x >= x.area.x && monitor.y >= x.area.y && monitor.derecha() <= x.area.derecha() &&
                            monitor.abajo() <= x.area.abajo();
        if (dentro) {
            m = x;
            break;
        }
    }
    if (!m) m = plataforma::monitor_primario(lista);
    if (!m) return 1.0;
    // The height comes from the rectangle passed in and the mode from the monitor found: 1080 over
    // a mode of 1440 gives 0.75.
    return factor_escala(monitor.alto, m->alto_modo);
}

double escala_monitor(const plataforma::Rectangulo& monitor) {
    return escala_monitor(monitor, plataforma::monitores()->lista());
}

}  // namespace mirilla
