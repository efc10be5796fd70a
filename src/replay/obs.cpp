/*
 * Lists the scene collections OBS keeps on this machine and turns a chosen one into scenes of this
 * program. importar_obs gathers what depends on the machine (cameras, monitor size, profile
 * canvas, a way to measure pictures) into an EntornoObs; convertir_coleccion then works from the
 * JSON and that alone, with colocar_item doing the geometry in canvas pixels. Only afterwards are
 * the scenes cut to the free places, given ids, their pictures copied and everything stored in one
 * cambiar_escenas call. Trouble with a single item goes to fallos when it is left out and to
 * avisos when it comes in but needs a look, so the rest still arrives.
 */
#include "replay/obs.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include <fmt/core.h>

#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/entorno.hpp"
#include "replay/calculo.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"

namespace replay::escena {

namespace {

using ajustes::Elemento;
using ajustes::EscenaPropia;
using nucleo::texto::recortar;

// Reasons for the notes. The two with {n} have to go through con_n_obs; the others are used as
// they stand.
constexpr const char* kObsNoExiste = "Esta fuente ya no existe en OBS.";
constexpr const char* kObsNoCabeFuente = "No cabe: como mucho {n} fuentes por escena.";
constexpr const char* kObsAnidada = "Es una escena dentro de otra, y aquí todavía no se puede.";
constexpr const char* kObsSonido = "Es sonido: se elige en los ajustes de sonido de Replayvyr.";
constexpr const char* kObsOtroTipo = "Replayvyr todavía no tiene este tipo de fuente.";
constexpr const char* kObsSinImagen = "No se encuentra la imagen o no es PNG, JPG ni WebP.";
constexpr const char* kObsTextoArchivo = "Lee el texto de un archivo, y aquí todavía no se puede.";
constexpr const char* kObsTextoVacio = "El texto está vacío.";
constexpr const char* kObsNoCabeEscena = "No cabe: como mucho {n} escenas.";
constexpr const char* kObsSinCopia = "No se ha podido copiar la imagen.";
constexpr const char* kObsCamaraSuelta = "No está conectada: elige la cámara en la fuente.";
constexpr const char* kObsTamanoCamara = "OBS no guarda el tamaño de la cámara: mira si cuadra.";
constexpr const char* kObsGirada = "En OBS está girada o volteada: aquí sale recta.";

// ---- reading members ----------------------------------------------------------------------------

const Json& miembro_obs(const Json& j, const char* clave) {
    // A shared null stands for a missing key or a parent that is no object, so lookups can be
    // chained without checks. Otherwise the reference points into j and must not outlive it.
    static const Json nada;
    if (!j.is_object()) return nada;
    auto it = j.find(clave);
    return it == j.end() ? nada : *it;
}

double numero_obs(const Json& j, const char* clave, double defecto = 0) {
    const Json& v = miembro_obs(j, clave);
    if (!v.is_number()) return defecto;
    const double d = v.get<double>();
    // Infinities and NaN fall back too, so the geometry starts from finite numbers.
    return std::isfinite(d) ? d : defecto;
}

std::string texto_obs(const Json& j, const char* clave) {
    const Json& v = miembro_obs(j, clave);
    return v.is_string() ? v.get<std::string>() : std::string{};
}

bool verdad_obs(const Json& j, const char* clave, bool defecto = false) {
    const Json& v = miembro_obs(j, clave);
    return v.is_boolean() ? v.get<bool>() : defecto;
}

// A number written with a fraction, even 3.0, gives nothing, and callers can tell an absent value
// from a stored 0.
std::optional<std::int64_t> entero_obs(const Json& j, const char* clave) {
    const Json& v = miembro_obs(j, clave);
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // Above INT64_MAX the cast would come out negative, so the value is held at the top.
        return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

// Each half falls back on its own: {"x": 5} with a default of 1 gives (5, 1).
std::pair<double, double> par_obs(const Json& j, const char* clave, double defecto) {
    const Json& v = miembro_obs(j, clave);
    return {numero_obs(v, "x", defecto), numero_obs(v, "y", defecto)};
}

const Json& lista_obs(const Json& j, const char* clave) {
    // Static because a reference to it is returned; callers can loop over the result whatever the
    // member turned out to be.
    static const Json vacia = Json::array();
    const Json& v = miembro_obs(j, clave);
    return v.is_array() ? v : vacia;
}

const Json& items_obs(const Json& fuente) { return lista_obs(miembro_obs(fuente, "settings"), "items"); }

// The whole of what recortar leaves has to be a number: "1920" gives 1920, "1920px" nothing.
// from_chars also accepts "inf" and "nan", hence the last check.
std::optional<double> numero_de_texto(std::string_view t) {
    t = recortar(t);
    if (t.empty()) return std::nullopt;
    double d = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// substr clamps to the length of t, so a text shorter than the prefix simply compares unequal.
bool empieza_obs(std::string_view t, std::string_view prefijo) { return t.substr(0, prefijo.size()) == prefijo; }

// Beyond a float's range a fraction becomes infinite rather than undefined; the scene rules then
// put it back in the frame.
float fraccion_float(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// ---- notes --------------------------------------------------------------------------------------

void anotar_obs(std::vector<NotaObs>& l, std::string fuente, std::string motivo) {
    NotaObs n{std::move(fuente), std::move(motivo)};
    // A source with the same trouble in several scenes is reported once.
    if (std::find(l.begin(), l.end(), n) == l.end()) l.push_back(std::move(n));
}

std::string con_n_obs(const char* plantilla, std::size_t n) {
    std::string r = plantilla;
    // The template must contain {n}: without it find returns npos and replace throws.
    r.replace(r.find("{n}"), 3, std::to_string(n));
    return r;
}

// ---- anchors ------------------------------------------------------------------------------------

// The horizontal and vertical fractions of an alignment's bits (1 left, 2 right, 4 top, 8 bottom).
std::pair<double, double> fracciones_alineado(std::int64_t bits) {
    // 5 (left and top) gives (0, 0), 10 (right and bottom) gives (1, 1), and 0 is the centre,
    // (0.5, 0.5). Left and top win if opposite bits are both set.
    const double fx = (bits & 1) ? 0.0 : (bits & 2) ? 1.0 : 0.5;
    const double fy = (bits & 4) ? 0.0 : (bits & 8) ? 1.0 : 0.5;
    return {fx, fy};
}

// ---- source kinds -------------------------------------------------------------------------------

enum class ClaseObs { pantalla, camara, imagen, texto, escena, sonido, grupo, otra };

ClaseObs clase_obs(const std::string& id) {
    for (const char* k : {"monitor_capture", "window_capture", "game_capture", "xshm_input",
                          "pipewire-desktop-capture-source", "pipewire-window-capture-source"})
        if (id == k) return ClaseObs::pantalla;
    for (const char* k : {"dshow_input", "v4l2_input", "av_capture_input"})
        if (id == k) return ClaseObs::camara;
    if (id == "image_source") return ClaseObs::imagen;
    for (const char* k : {"text_gdiplus", "text_gdiplus_v2", "text_gdiplus_v3", "text_ft2_source", "text_ft2_source_v2"})
        if (id == k) return ClaseObs::texto;
    if (id == "scene") return ClaseObs::escena;
    if (id == "group") return ClaseObs::grupo;
    // Matched by prefix, so that the input and output captures of one sound system are both
    // recognised.
    for (const char* k : {"wasapi_", "pulse_", "alsa_", "jack_", "coreaudio_"})
        if (empieza_obs(id, k)) return ClaseObs::sonido;
    return ClaseObs::otra;
}

// "#3A" and "#22" are how OBS escapes a colon and a double quote in a device id.
std::string desescapar_obs(std::string t) {
    for (auto [de, a] : {std::pair{"#3A", ":"}, std::pair{"#22", "\""}}) {
        // The search goes on just past the inserted character, so the loop ends even if the
        // replacement were to contain the sequence sought.
        for (auto i = t.find(de); i != std::string::npos; i = t.find(de, i + 1)) t.replace(i, 3, a);
    }
    return t;
}

// A device path lower-cased and cut before its last "#", which carries a per-machine part.
std::string ruta_comparable(std::string t) {
    t = nucleo::texto::minusculas_ascii(t);
    if (auto i = t.rfind('#'); i != std::string::npos) t.resize(i);
    return t;
}

std::optional<std::string> camara_local(const std::string& video_device_id, const std::vector<CamaraLocal>& camaras) {
    // The split comes before unescaping: until then a colon inside the name or the path is still
    // "#3A", and the first bare one is the separator.
    const auto dos_puntos = video_device_id.find(':');
    if (dos_puntos == std::string::npos) return std::nullopt;
    const std::string nombre = desescapar_obs(video_device_id.substr(0, dos_puntos));
    const std::string ruta = ruta_comparable(desescapar_obs(video_device_id.substr(dos_puntos + 1)));
    // The path is tried against all cameras before any name is, because two cameras of one model
    // can share a name. What is returned is the local id, not the one OBS stored.
    for (const auto& c : camaras)
        if (ruta_comparable(c.id) == ruta) return c.id;
    const std::string nombre_min = nucleo::texto::minusculas_ascii(nombre);
    for (const auto& c : camaras)
        if (nucleo::texto::minusculas_ascii(c.nombre) == nombre_min) return c.id;
    return std::nullopt;
}

// "#rrggbb" of OBS's colour integer, whose low byte is red.
std::string color_obs(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    // 0xFF336699 gives "#996633": the low byte comes out first and the top byte is dropped.
    return fmt::format("#{:02x}{:02x}{:02x}", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

// The text's box at a font size: characters of the longest line and the number of lines.
std::pair<std::size_t, std::size_t> medida_texto(std::string_view t) {
    std::size_t lineas = 0, mas_larga = 0;
    std::size_t inicio = 0;
    for (;;) {
        const auto fin = t.find('\n', inicio);
        std::string_view linea = t.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        // Only a carriage return right before a line feed is dropped, so Windows line ends don't
        // widen the line.
        if (fin != std::string_view::npos && !linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        // A final line feed opens one more, empty line: "ab\ncde\n" measures 3 characters by 3
        // lines.
        ++lineas;
        mas_larga = std::max(mas_larga, nucleo::utf8::caracteres(linea));
        if (fin == std::string_view::npos) break;
        inicio = fin + 1;
    }
    // At least 1 by 1, because the width and height made from this are later divisors.
    return {std::max<std::size_t>(1, mas_larga), std::max<std::size_t>(1, lineas)};
}

struct LienzoObs {
    double ancho = 1920, alto = 1080;
};

// The size positions are measured against, from the best evidence at hand: the collection's own
// resolution, then the first item with a usable scale_ref, then the profile's canvas, then
// 1920x1080. In the collection, a size under 16 on either side counts as absent.
LienzoObs lienzo_obs(const Json& coleccion, const EntornoObs& entorno) {
    const auto [rx, ry] = par_obs(coleccion, "resolution", 0);
    if (rx >= 16 && ry >= 16) return {rx, ry};
    for (const auto& fuente : lista_obs(coleccion, "sources")) {
        for (const auto& item : items_obs(fuente)) {
            if (!miembro_obs(item, "scale_ref").is_object()) continue;
            const auto [sx, sy] = par_obs(item, "scale_ref", 0);
            if (sx >= 16 && sy >= 16) return {sx, sy};
        }
    }
    if (entorno.lienzo_perfil) return {entorno.lienzo_perfil->first, entorno.lienzo_perfil->second};
    return {};
}

// The scenes in the collection's order: those "scene_order" names first, then the others.
std::vector<const Json*> escenas_en_orden(const Json& coleccion) {
    // Pointers into coleccion, which has to outlive them. Comparing addresses rather than names
    // means a scene listed twice in the order is taken once, while a second scene with the same
    // name still comes in through the last loop.
    std::vector<const Json*> r;
    const Json& fuentes = lista_obs(coleccion, "sources");
    auto ya = [&](const Json* f) { return std::find(r.begin(), r.end(), f) != r.end(); };
    for (const auto& entrada : lista_obs(coleccion, "scene_order")) {
        const std::string nombre = texto_obs(entrada, "name");
        for (const auto& f : fuentes) {
            if (texto_obs(f, "id") != "scene" || texto_obs(f, "name") != nombre) continue;
            if (!ya(&f)) r.push_back(&f);
            break;
        }
    }
    for (const auto& f : fuentes)
        if (texto_obs(f, "id") == "scene" && !ya(&f)) r.push_back(&f);
    return r;
}

bool nombra_obs(const Json& j, const std::string& uuid, const std::string& nombre) {
    // Either match is enough. The checks for empty matter because texto_obs gives "" for an absent
    // key, and two absent keys would otherwise count as a match.
    return (!uuid.empty() && texto_obs(j, "uuid") == uuid) || (!nombre.empty() && texto_obs(j, "name") == nombre);
}

// Keeps references to the collection, the surroundings and the result, so it must not outlive
// them; convertir_coleccion uses it as a temporary. The canvas is worked out once, since every
// fraction of every scene is taken against it.
class ConversorObs {
public:
    ConversorObs(const Json& coleccion, const EntornoObs& entorno, ColeccionConvertida& r)
        : coleccion_(coleccion), entorno_(entorno), r_(r), lienzo_(lienzo_obs(coleccion, entorno)) {}

    void convertir() {
        // A square canvas counts as horizontal.
        const bool vertical = lienzo_.ancho < lienzo_.alto;
        for (const Json* escena : escenas_en_orden(coleccion_)) {
            // The id stays unset here; importar_obs gives it once it knows which scenes fit. A
            // scene is kept even if none of its items could be brought over.
            EscenaPropia s;
            s.nombre = texto_obs(*escena, "name");
            s.fondo = "#000000";
            s.vertical = vertical;
            for (const auto& item : items_obs(*escena)) anadir(s, item);
            r_.escenas.push_back(std::move(s));
        }
    }

private:
    // Ends in one of three ways: an element added to s, a note in fallos, or nothing at all for a
    // group.
    void anadir(EscenaPropia& s, const Json& item) {
        const std::string uuid = texto_obs(item, "source_uuid");
        const std::string nombre = texto_obs(item, "name");
        // Groups have a list of their own, so they are looked up before the sources; otherwise
        // they would be reported as no longer existing.
        for (const auto& grupo : lista_obs(coleccion_, "groups"))
            if (nombra_obs(grupo, uuid, nombre)) return;
        const Json* fuente = nullptr;
        for (const auto& f : lista_obs(coleccion_, "sources")) {
            if (nombra_obs(f, uuid, nombre)) {
                fuente = &f;
                break;
            }
        }
        if (!fuente) return anotar_obs(r_.fallos, nombre, kObsNoExiste);
        const std::string id = texto_obs(*fuente, "id");
        const ClaseObs c = clase_obs(id);
        if (c == ClaseObs::grupo) return;
        // Counts the elements already accepted, so items that were refused or skipped use up no
        // place.
        if (s.elementos.size() >= kMaxElementos) return anotar_obs(r_.fallos, nombre, con_n_obs(kObsNoCabeFuente, kMaxElementos));
        // Every kind starts from the same defaults, and fields its case doesn't set keep them.
        Elemento e = ajustes::texto_por_defecto();
        e.on = verdad_obs(item, "visible", true);
        const Json& ajustes_fuente = miembro_obs(*fuente, "settings");
        // The source's size in pixels before cropping. A case that reaches the end of the switch
        // has to set both, as the crop fractions divide by them.
        double w = 0, h = 0;
        std::optional<double> fuente_texto;
        switch (c) {
        case ClaseObs::pantalla:
            e.tipo = "pantalla";
            w = entorno_.pantalla_ancho;
            h = entorno_.pantalla_alto;
            // Goes with type 3 in colocar_item, which with bounds_crop gives the box the exact
            // size of the bounds.
            e.recortar = entero_obs(item, "bounds_type") == 3 && verdad_obs(item, "bounds_crop");
            break;
        case ClaseObs::camara: {
            e.tipo = "camara";
            if (auto local = camara_local(texto_obs(ajustes_fuente, "video_device_id"), entorno_.camaras))
                e.camara = *local;
            else
                anotar_obs(r_.avisos, nombre, kObsCamaraSuelta);
            std::optional<std::pair<double, double>> tam;
            const std::string res = texto_obs(ajustes_fuente, "resolution");
            // A fixed resolution is stored as text such as "1280x720". If either half doesn't
            // parse, both are ignored and the size counts as unknown.
            if (numero_obs(ajustes_fuente, "res_type") == 1) {
                if (auto x = res.find('x'); x != std::string::npos) {
                    auto cx = numero_de_texto(std::string_view(res).substr(0, x));
                    auto cy = numero_de_texto(std::string_view(res).substr(x + 1));
                    if (cx && cy) tam = {*cx, *cy};
                }
            }
            if (!tam) {
                tam = {1920, 1080};
                const auto bt = entero_obs(item, "bounds_type");
                // Without bounds the box is the assumed size times the scale, so a wrong
                // assumption changes it directly. With a bounds type set the box follows the
                // bounds and no note is made.
                if (!bt || *bt == 0) anotar_obs(r_.avisos, nombre, kObsTamanoCamara);
            }
            w = tam->first;
            h = tam->second;
            break;
        }
        case ClaseObs::imagen: {
            const std::string ruta = texto_obs(ajustes_fuente, "file");
            // The measurer may be unset, and then every picture is refused like one that can't be
            // read.
            auto tam = entorno_.medir_imagen ? entorno_.medir_imagen(ruta) : std::nullopt;
            if (ruta.empty() || !tam) return anotar_obs(r_.fallos, nombre, kObsSinImagen);
            e.tipo = "imagen";
            // Still the path OBS uses; importar_obs replaces it with that of the copy.
            e.imagen = ruta;
            w = tam->first;
            h = tam->second;
            break;
        }
        case ClaseObs::texto: {
            // The two families of text source name this setting differently.
            if (verdad_obs(ajustes_fuente, "read_from_file") || verdad_obs(ajustes_fuente, "from_file"))
                return anotar_obs(r_.fallos, nombre, kObsTextoArchivo);
            const std::string t = texto_obs(ajustes_fuente, "text");
            // Trimmed only for the test; the element keeps the text as written, with its outer
            // spaces and lines.
            if (recortar(t).empty()) return anotar_obs(r_.fallos, nombre, kObsTextoVacio);
            e.tipo = "texto";
            e.texto = t;
            const std::string version = texto_obs(*fuente, "versioned_id");
            // "id" can be the same for several versions of a source, so the versioned one decides
            // the default size: text_gdiplus_v2 gets 256 where plain text_gdiplus gets 36. These
            // sizes count only if the font gives no positive one.
            const std::string tipo = version.empty() ? id : version;
            const bool ft2 = empieza_obs(tipo, "text_ft2");
            double tam = tipo == "text_gdiplus" ? 36 : empieza_obs(id, "text_ft2") ? 32 : 256;
            const Json& letra = miembro_obs(ajustes_fuente, "font");
            if (const double s2 = numero_obs(letra, "size"); s2 > 0) tam = s2;
            // Bit 0 of the font flags is bold; the others are ignored.
            e.negrita = (entero_obs(letra, "flags").value_or(0) & 1) != 0;
            const std::string alinear = texto_obs(ajustes_fuente, "align");
            e.alinear = alinear == "center" ? 1 : alinear == "right" ? 2 : 0;
            e.color = color_obs(entero_obs(ajustes_fuente, ft2 ? "color1" : "color").value_or(0xFFFFFF));
            const auto [caracteres, lineas] = medida_texto(t);
            // An estimate from the character count, not a measurement: four characters on one line
            // at size 100 make a box 248 wide and 125 high.
            w = tam * static_cast<double>(caracteres) * 0.62;
            h = tam * static_cast<double>(lineas) * 1.25;
            fuente_texto = tam;
            break;
        }
        case ClaseObs::escena: return anotar_obs(r_.fallos, nombre, kObsAnidada);
        case ClaseObs::sonido: return anotar_obs(r_.fallos, nombre, kObsSonido);
        // Only otra gets here, since groups have already returned.
        default: return anotar_obs(r_.fallos, nombre, kObsOtroTipo);
        }
        const Colocacion p = colocar_item(item, w, h);
        // Canvas pixels become fractions of the canvas: a box 960 wide on a canvas of 1920 gives
        // 0.5.
        e.x = fraccion_float(p.x / lienzo_.ancho);
        e.y = fraccion_float(p.y / lienzo_.alto);
        e.ancho = fraccion_float(p.ancho / lienzo_.ancho);
        e.alto = fraccion_float(p.alto / lienzo_.alto);
        // Cropping is a fraction of the uncropped source, not of the canvas: 192 pixels off a
        // source 1920 wide give 0.1.
        e.recorte = {fraccion_float(numero_obs(item, "crop_left") / w), fraccion_float(numero_obs(item, "crop_top") / h),
                     fraccion_float(numero_obs(item, "crop_right") / w), fraccion_float(numero_obs(item, "crop_bottom") / h)};
        // The letters scale with the item: size 256 at scale 0.5 on a canvas 1080 high is 128 /
        // 1080, about 0.119.
        if (fuente_texto) e.tam = fraccion_float(*fuente_texto * p.escala / lienzo_.alto);
        double giro = std::fmod(numero_obs(item, "rot"), 360.0);
        // fmod keeps the sign of its first argument, so -90 has to be brought round to 270 before
        // the comparison below.
        if (giro < 0) giro += 360.0;
        const auto [sx, sy] = par_obs(item, "scale", 1);
        // The element still goes in, unrotated and unflipped; the small margin lets rounding
        // leftovers pass without a note.
        if (giro > 0.01 || sx < 0 || sy < 0) anotar_obs(r_.avisos, nombre, kObsGirada);
        s.elementos.push_back(std::move(e));
    }

    const Json& coleccion_;
    const EntornoObs& entorno_;
    ColeccionConvertida& r_;
    LienzoObs lienzo_;
};

std::optional<std::string> leer_archivo_obs(const fs::path& ruta) {
    // A folder opens as a stream here and fails only on its first read, with an exception.
    std::error_code ec;
    if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return std::nullopt;
    return b;
}

// A folder that is missing or can't be opened gives an empty list, and an error midway ends the
// listing with what was read so far.
std::vector<fs::path> entradas_ordenadas(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) r.push_back(it->path());
    // The listing order of the file system is no order at all: by name, as OBS shows them.
    std::sort(r.begin(), r.end());
    return r;
}

// If the cameras can't be listed the result is empty, and the import goes on with each camera
// source noted as not connected.
std::vector<CamaraLocal> camaras_locales() {
    std::vector<CamaraLocal> r;
    auto lista = plataforma::camaras()->listar();
    if (!lista) return r;
    for (const auto& d : *lista) {
        // The link serves as the camera's id, so a device without one couldn't be chosen. A device
        // without a name shows its link instead.
        if (!d.enlace) continue;
        r.push_back({*d.enlace, d.nombre.value_or(*d.enlace)});
    }
    return r;
}

}  // namespace

// Found by the JSON library through the argument's namespace, which is also how the lists of notes
// in ImportacionObs become arrays.
void to_json(Json& j, const NotaObs& n) {
    j = Json::object();
    j["fuente"] = n.fuente;
    j["motivo"] = n.motivo;
}

void to_json(Json& j, const ImportacionObs& r) {
    j = Json::object();
    j["vista"] = r.vista;
    j["escenas"] = r.escenas;
    j["fuentes"] = r.fuentes;
    j["fallos"] = r.fallos;
    j["avisos"] = r.avisos;
}

// Whether the folder exists isn't checked here: a missing one shows up later as an empty listing
// or an unreadable collection.
std::optional<fs::path> carpeta_obs() {
    // APPDATA, which on this host is the configuration folder: where OBS keeps its own files too.
    auto appdata = plataforma::entorno()->carpeta(plataforma::Carpeta::appdata);
    if (!appdata || appdata->empty()) return std::nullopt;
    return *appdata / "obs-studio" / "basic";
}

void to_json(Json& j, const ColeccionObs& c) {
    j = Json::object();
    j["archivo"] = c.archivo;
    j["nombre"] = c.nombre;
    j["escenas"] = c.escenas;
}

std::optional<ColeccionObs> resumen_obs(std::string_view archivo, std::string_view texto) {
    const auto doc = nucleo::json::analizar(texto);
    if (!doc || !doc->is_object()) return std::nullopt;
    // An array of sources is what makes a JSON file a collection; any other file is passed over.
    const auto fuentes = doc->find("sources");
    if (fuentes == doc->end() || !fuentes->is_array()) return std::nullopt;
    ColeccionObs c;
    c.archivo = std::string(archivo);
    for (const auto& f : *fuentes)
        if (f.is_object())
            if (auto id = f.find("id"); id != f.end() && id->is_string() && id->get_ref<const std::string&>() == "scene") ++c.escenas;
    if (auto n = doc->find("name"); n != doc->end() && n->is_string() && !n->get_ref<const std::string&>().empty()) {
        c.nombre = n->get<std::string>();
    } else {
        // With no usable name inside, the file name serves, stripped of every trailing ".json":
        // "a.json.json" becomes "a".
        std::string_view sin = archivo;
        while (sin.ends_with(".json")) sin.remove_suffix(5);
        c.nombre = std::string(sin);
    }
    return c;
}

std::optional<ColeccionObs> fuentes_obs(const fs::path& archivo) {
    // Looks at the last extension only and is case-sensitive, so a backup ending in ".json.bak" is
    // left out without being read.
    if (archivo.extension() != ".json") return std::nullopt;
    const auto texto = leer_archivo_obs(archivo);
    if (!texto) return std::nullopt;
    return resumen_obs(archivo.filename().string(), *texto);
}

std::vector<ColeccionObs> colecciones_obs(const fs::path& basic) {
    std::vector<ColeccionObs> r;
    for (const auto& e : entradas_ordenadas(basic / "scenes"))
        if (auto c = fuentes_obs(e)) r.push_back(std::move(*c));
    // Stable, so collections whose names differ only in case keep the file name order they were
    // read in.
    std::stable_sort(r.begin(), r.end(), [](const ColeccionObs& a, const ColeccionObs& b) {
        return nucleo::texto::minusculas(a.nombre) < nucleo::texto::minusculas(b.nombre);
    });
    return r;
}

// Gives the item's box in canvas pixels, x and y being its top left corner. w and h are the
// source's size before cropping; escala is the vertical factor, which the caller applies to the
// font size.
Colocacion colocar_item(const Json& item, double w, double h) {
    const double cl = numero_obs(item, "crop_left"), cr = numero_obs(item, "crop_right");
    const double ct = numero_obs(item, "crop_top"), cb = numero_obs(item, "crop_bottom");
    // At least one pixel, however much is cropped, because the bounds are divided by these.
    const double wc = std::max(1.0, w - cl - cr);
    const double hc = std::max(1.0, h - ct - cb);
    const auto alinear = entero_obs(item, "align");
    // Without a usable "align" the position is the top left corner. The alignment inside the
    // bounds, further down, falls back to the centre instead.
    const auto [fx, fy] = alinear && *alinear >= 0 ? fracciones_alineado(*alinear) : std::pair{0.0, 0.0};
    const auto [px, py] = par_obs(item, "pos", 0);
    const auto [sx, sy] = par_obs(item, "scale", 1);
    const auto [bx, by] = par_obs(item, "bounds", 0);
    const auto tipo = entero_obs(item, "bounds_type");
    Colocacion c;
    if (tipo && *tipo != 0 && bx > 0 && by > 0) {
        // The factors that would fill the bounds on each axis; the type decides how they are
        // combined. A 1920x1080 source in bounds of 960x960 gives 0.5 and about 0.889.
        double fx2 = bx / wc, fy2 = by / hc;
        switch (*tipo) {
        case 1: break;
        case 3:
            // The larger factor covers the bounds and spills over on one axis. With cropping both
            // factors stay, so the box is exactly the bounds, as in type 1.
            if (!verdad_obs(item, "bounds_crop")) fx2 = fy2 = std::max(fx2, fy2);
            break;
        // Type 4 follows the width and type 5 the height, and either may spill over on the other
        // axis.
        case 4: fy2 = fx2; break;
        case 5: fx2 = fy2; break;
        // Fits inside like the default, but the 1.0 keeps a small source from being enlarged.
        case 6: fx2 = fy2 = std::min({fx2, fy2, 1.0}); break;
        // Fits the whole source inside: the smaller factor, 0.5 in the example above, gives
        // 960x540.
        default: fx2 = fy2 = std::min(fx2, fy2); break;
        }
        c.ancho = wc * fx2;
        c.alto = hc * fy2;
        const auto interior = entero_obs(item, "bounds_align");
        const auto [mx, my] = interior && *interior >= 0 ? fracciones_alineado(*interior) : std::pair{0.5, 0.5};
        // "align" places the bounds around the position, then the space left over is shared out by
        // the inner alignment. In the same example, centred, 960 - 540 leaves 420, so the box sits
        // 210 below the top of the bounds. For a box that spills over, the leftover is negative
        // and moves it outwards.
        c.x = px - fx * bx + (bx - c.ancho) * mx;
        c.y = py - fy * by + (by - c.alto) * my;
        c.escala = fy2;
        return c;
    }
    c.ancho = wc * std::abs(sx);
    c.alto = hc * std::abs(sy);
    // A negative scale mirrors the item around its position, so the anchor changes side: a
    // left-aligned item at 500, 200 wide, with scale -1 covers 300 to 500.
    c.x = px - c.ancho * (sx < 0 ? 1 - fx : fx);
    c.y = py - c.alto * (sy < 0 ? 1 - fy : fy);
    c.escala = std::abs(sy);
    return c;
}

// Reads the disk only through entorno.medir_imagen and stores nothing, so it can be run on a
// made-up collection and surroundings.
ColeccionConvertida convertir_coleccion(const Json& coleccion, const EntornoObs& entorno) {
    ColeccionConvertida r;
    ConversorObs(coleccion, entorno, r).convertir();
    return r;
}

std::optional<std::pair<double, double>> lienzo_de_perfil(std::string_view ini) {
    std::optional<double> cx, cy;
    std::size_t inicio = 0;
    // The equality lets an empty last line through; the loop really ends when no line feed is
    // left.
    while (inicio <= ini.size()) {
        const auto fin = ini.find('\n', inicio);
        std::string_view linea = ini.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        // Both keys are seven characters long, which the substr(7) below relies on. Section
        // headings aren't looked at, and if a key appears twice the last readable value stays.
        for (auto [clave, destino] : {std::pair{"BaseCX=", &cx}, std::pair{"BaseCY=", &cy}})
            if (empieza_obs(linea, clave))
                if (auto v = numero_de_texto(linea.substr(7))) *destino = v;
        if (fin == std::string_view::npos) break;
        inicio = fin + 1;
    }
    if (cx && cy) return std::pair{*cx, *cy};
    return std::nullopt;
}

// Everything that can fail without leaving a trace, such as a bad name or an unreadable
// collection, is checked before any picture is copied or scene stored.
nucleo::Resultado<ImportacionObs> importar_obs(Grabador& g, const std::string& archivo) {
    const fs::path nombre(archivo);
    // The name is joined to the scenes folder, so it has to be a plain file name: anything with a
    // separator is refused, and so are "." and "..".
    const bool desnudo = !archivo.empty() && archivo.find('/') == std::string::npos &&
                         archivo.find('\\') == std::string::npos && archivo != "." && archivo != "..";
    if (!desnudo || archivo.size() < 5 || !archivo.ends_with(".json"))
        return nucleo::fallo_traducible("archivo no válido", {});
    const auto obs = carpeta_obs();
    if (!obs) return nucleo::fallo_traducible("sin carpeta de OBS", {});
    const auto texto_coleccion = leer_archivo_obs(*obs / "scenes" / nombre);
    // A file that can't be read and one that doesn't parse end in the same failure.
    std::optional<Json> coleccion;
    if (texto_coleccion)
        if (auto j = nucleo::json::analizar(*texto_coleccion)) coleccion = std::move(*j);
    if (!coleccion) return nucleo::fallo_traducible("No se ha podido leer esa colección de OBS.", {});

    EntornoObs entorno;
    entorno.camaras = camaras_locales();
    for (const auto& perfil : entradas_ordenadas(*obs / "profiles")) {
        // The assignment is intended: the first profile, by name, that gives both sizes ends the
        // search. Its canvas counts only if the collection itself gives none.
        if (auto ini = leer_archivo_obs(perfil / "basic.ini"))
            if ((entorno.lienzo_perfil = lienzo_de_perfil(*ini))) break;
    }
    const auto [pw, ph] = tamano_monitor();
    // With no usable monitor size, the values EntornoObs starts with stay.
    if (pw >= 1 && ph >= 1) {
        entorno.pantalla_ancho = pw;
        entorno.pantalla_alto = ph;
    }
    entorno.medir_imagen = [](const std::string& ruta) -> std::optional<std::pair<double, double>> {
        const auto c = comprobar_imagen(fs::path(ruta));
        if (c.fallo) return std::nullopt;
        return std::pair<double, double>{c.ancho, c.alto};
    };
    ColeccionConvertida conv = convertir_coleccion(*coleccion, entorno);

    const std::size_t propias = normalizar_escenas(ajustes::leer_directo().escenas).propias.size();
    // The subtraction is unsigned, so a store already past the limit would otherwise wrap round to
    // a huge number of free places.
    const std::size_t sitio = propias >= kMaxEscenas ? 0 : kMaxEscenas - propias;
    // The notes come before the cut, while the surplus scenes still have their names, and the cut
    // comes before the copying, so no picture is copied for a scene that won't go in.
    for (std::size_t i = sitio; i < conv.escenas.size(); ++i)
        anotar_obs(conv.fallos, conv.escenas[i].nombre, con_n_obs(kObsNoCabeEscena, kMaxEscenas));
    if (conv.escenas.size() > sitio) conv.escenas.resize(sitio);

    // Held at 0 or above, so a clock set before 1970 puts no minus sign in the ids.
    const auto ms = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count());
    // Each picture of OBS is copied once, however many items show it.
    std::map<std::string, std::optional<std::string>> copias;
    // Raised for every attempt, failed ones included, so no two calls to copiar_imagen in one
    // import get the same number.
    std::uint32_t contador = 0;
    std::uint32_t fuentes = 0;
    for (std::size_t i = 0; i < conv.escenas.size(); ++i) {
        auto& s = conv.escenas[i];
        // All scenes of one import share the time, and the index tells them apart.
        s.id = fmt::format("o{}-{}", ms, i);
        std::vector<Elemento> quedan;
        for (auto& e : s.elementos) {
            if (e.tipo == "imagen") {
                auto it = copias.find(e.imagen);
                if (it == copias.end()) {
                    auto copia = copiar_imagen(fs::path(e.imagen), ++contador);
                    if (!copia) anotar_obs(conv.fallos, e.imagen, kObsSinCopia);
                    // A failed copy is remembered as an empty value, so the same picture isn't
                    // tried again for the next item.
                    it = copias.emplace(e.imagen, copia ? std::optional(*copia) : std::nullopt).first;
                }
                // Only this element is lost; the rest of the scene stays.
                if (!it->second) continue;
                e.imagen = *it->second;
            }
            quedan.push_back(std::move(e));
        }
        s.elementos = std::move(quedan);
        // Counted after the drops, so the total is what really goes in.
        fuentes += static_cast<std::uint32_t>(s.elementos.size());
    }

    auto vista = cambiar_escenas(g, [&](ajustes::Escenas& e) {
        // The existing order is written out in full before the new scenes join, so these follow it
        // in the collection's order.
        e.orden = orden_escenas(e);
        for (const auto& s : conv.escenas) {
            e.propias.push_back(s);
            e.orden.push_back(s.id);
        }
    });
    // On failure only the error goes back, and the notes gathered so far are dropped.
    if (!vista) return vista.error();
    ImportacionObs r;
    r.vista = std::move(*vista);
    r.escenas = static_cast<std::uint32_t>(conv.escenas.size());
    r.fuentes = fuentes;
    r.fallos = std::move(conv.fallos);
    r.avisos = std::move(conv.avisos);
    return r;
}

}  // namespace replay::escena
