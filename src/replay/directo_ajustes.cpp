/*
 * Turns the streaming settings into JSON and back, and reads, writes and changes the file that
 * holds them. A table for each record pairs its members with their keys, and the to_json and
 * from_json functions hand that table to the shared field code. Nested records are converted
 * through their own pair of functions, so converting a Guardado walks the whole tree. A change to
 * saved settings belongs in cambiar_directo, which holds the file's lock from the read to the
 * write; leer_directo and guardar_directo on their own do not join the two steps.
 */
#include "replay/directo_ajustes.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace replay::ajustes {

namespace {

// A 32-bit value as the double whose shortest text is the float's own (0.015f is written 0.015,
// not 0.014999999664723873). A value with no form in the file is written as 0.
Json real32(float v) {
    if (!std::isfinite(v)) return 0.0;
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float. It
    // adds no terminator, so one is placed by hand for strtod, and 32 bytes leave ample room for
    // it. Widening directly would save 0.1f as 0.10000000149011612.
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc{}) return static_cast<double>(v);
    *fin = '\0';
    return std::strtod(buf, nullptr);
}

// JSON has no form for NaN or infinity, so such a value becomes 0. Finite doubles need none of
// real32's rounding.
Json real64(double v) { return std::isfinite(v) ? v : 0.0; }

template <class T>
Json mapa(const std::map<std::string, T>& m) {
    // Starting from an explicit object makes an empty map come out as {} and not as null. A
    // std::map holds each key once and in order, so every key is new to the object and equal
    // settings give their keys in the same order.
    Json o = Json::object();
    for (const auto& [k, v] : m) nucleo::json::anadir_nueva(o, k, Json(v));
    return o;
}

// Each entry goes through real32 for the same reason a single float does: a list converted
// directly would carry the long digits of the widened values.
Json lista(const std::vector<float>& v) {
    Json a = Json::array();
    for (float x : v) a.push_back(real32(x));
    return a;
}

// The keys read but no longer written are those older files hold: still taken, dropped on save.
using nucleo::json::campo;
using nucleo::json::campo_leido;

// One table serves both directions, so a new setting needs a single entry here. The text is the
// key in users' files: renaming a member is harmless, but changing the text loses what was saved
// under the old key.
constexpr std::array kCamposGeneral{
    campo<&General::retraso>("retraso"),
    campo<&General::reintentos>("reintentos"),
    campo<&General::avisar_corte>("avisar_corte"),
    campo<&General::aviso_subida>("aviso_subida"),
    campo<&General::aviso_mbps>("aviso_mbps"),
    campo<&General::aviso_twitch>("aviso_twitch"),
    campo<&General::clips_en_directo>("clips_en_directo"),
    campo<&General::grabar_directo>("grabar_directo"),
    campo<&General::repeticion_en_escena>("repeticion_en_escena"),
    campo<&General::igualar_calidad>("igualar_calidad"),
    campo<&General::codificador>("codificador"),
};

constexpr std::array kCamposDestino{
    campo<&Destino::servidor>("servidor"),
    campo<&Destino::clave>("clave"),
    campo<&Destino::mbps, &real64>("mbps"),
    campo<&Destino::de_sesion>("de_sesion"),
    campo<&Destino::formato>("formato"),
    campo<&Destino::resolucion>("resolucion"),
    campo<&Destino::fps>("fps"),
};

constexpr std::array kCamposFiltroChat{
    campo<&FiltroChat::comandos>("comandos"),
    campo<&FiltroChat::enlaces>("enlaces"),
    campo<&FiltroChat::bots>("bots"),
    campo<&FiltroChat::personas>("personas"),
    campo<&FiltroChat::palabras>("palabras"),
};

// The float members name real32 explicitly. One added without it would still load, but would be
// saved with the extra digits of its double form. `filtro` needs no converter because FiltroChat
// has its own to_json.
constexpr std::array kCamposChat{
    campo<&Chat::twitch>("twitch"),
    campo<&Chat::kick>("kick"),
    campo<&Chat::etiquetas, &mapa<std::string>>("etiquetas"),
    campo_leido<&Chat::en_juego>("en_juego"),
    campo<&Chat::en_pantalla>("en_pantalla"),
    campo<&Chat::x, &real32>("x"),
    campo<&Chat::y, &real32>("y"),
    campo<&Chat::ancho, &real32>("ancho"),
    campo<&Chat::alto, &real32>("alto"),
    campo<&Chat::tam, &real32>("tam"),
    campo<&Chat::color>("color"),
    campo<&Chat::fondo>("fondo"),
    campo<&Chat::filtro>("filtro"),
};

constexpr std::array kCamposAlertas{
    campo<&Alertas::seguidores>("seguidores"),
    campo<&Alertas::suscripciones>("suscripciones"),
    campo<&Alertas::segundos>("segundos"),
};

// All kinds of element share this one table, with `tipo` among its fields, so an entry does not
// have to make sense for each kind.
constexpr std::array kCamposElemento{
    campo<&Elemento::tipo>("tipo"),
    campo<&Elemento::on>("on"),
    campo<&Elemento::x, &real32>("x"),
    campo<&Elemento::y, &real32>("y"),
    campo<&Elemento::ancho, &real32>("ancho"),
    campo<&Elemento::alto, &real32>("alto"),
    campo<&Elemento::recortar>("recortar"),
    campo<&Elemento::recorte, &lista>("recorte"),
    campo<&Elemento::camara>("camara"),
    campo<&Elemento::imagen>("imagen"),
    campo<&Elemento::texto>("texto"),
    campo<&Elemento::color>("color"),
    campo<&Elemento::tam, &real32>("tam"),
    campo<&Elemento::negrita>("negrita"),
    campo<&Elemento::alinear>("alinear"),
    campo<&Elemento::redonda>("redonda"),
    campo<&Elemento::marco>("marco"),
    campo<&Elemento::fondo>("fondo"),
    campo<&Elemento::opacidad, &real32>("opacidad"),
    campo<&Elemento::burbujas>("burbujas"),
    campo<&Elemento::logo>("logo"),
    campo<&Elemento::color_nombres>("color_nombres"),
    campo<&Elemento::segundos>("segundos"),
    campo<&Elemento::mensaje>("mensaje"),
    campo<&Elemento::minutos>("minutos"),
    campo<&Elemento::marca>("marca"),
    campo<&Elemento::tecla>("tecla"),
};

// These records are read and never written, as there is no to_json for them. That is why the
// position and size fields name no converter here, unlike those of Elemento.
constexpr std::array kCamposCamaraEnEscena{
    campo<&CamaraEnEscena::id>("id"),
    campo<&CamaraEnEscena::on>("on"),
    campo<&CamaraEnEscena::x>("x"),
    campo<&CamaraEnEscena::y>("y"),
    campo<&CamaraEnEscena::ancho>("ancho"),
    campo<&CamaraEnEscena::alto>("alto"),
    campo<&CamaraEnEscena::redonda>("redonda"),
    campo<&CamaraEnEscena::marco>("marco"),
};

constexpr std::array kCamposEscenaPropia{
    campo<&EscenaPropia::id>("id"),
    campo<&EscenaPropia::conjunto>("conjunto"),
    campo<&EscenaPropia::base>("base"),
    campo<&EscenaPropia::nombre>("nombre"),
    campo<&EscenaPropia::vertical>("vertical"),
    campo<&EscenaPropia::fondo>("fondo"),
    campo<&EscenaPropia::fondo_imagen>("fondo_imagen"),
    campo<&EscenaPropia::elementos>("elementos"),
};

// Entries made with campo_leido are taken from a file but left out when it is saved. Turning one
// into campo would bring the old key back into every file.
constexpr std::array kCamposEscenas{
    campo<&Escenas::version>("version"),
    campo<&Escenas::propias>("propias"),
    campo<&Escenas::pausa>("pausa"),
    campo<&Escenas::silencio>("silencio"),
    campo<&Escenas::privacidad>("privacidad"),
    campo<&Escenas::por_plataforma, &mapa<std::string>>("por_plataforma"),
    campo<&Escenas::conjuntos, &mapa<std::string>>("conjuntos"),
    campo<&Escenas::copias>("copias"),
    campo<&Escenas::chat>("chat"),
    campo<&Escenas::orden>("orden"),
    campo<&Escenas::teclas, &mapa<Tecla>>("teclas"),
    campo<&Escenas::alertas>("alertas"),
    campo_leido<&Escenas::titulo>("titulo"),
    campo_leido<&Escenas::mensaje>("mensaje"),
    campo_leido<&Escenas::marca>("marca"),
    campo_leido<&Escenas::minutos>("minutos"),
    campo_leido<&Escenas::camaras>("camaras"),
};

// The root of the file. Each Destino is written by its own to_json inside mapa, and `escenas` and
// `general` by theirs, so a change in one of those tables shows up here by itself.
constexpr std::array kCamposGuardado{
    campo<&Guardado::plataforma>("plataforma"),
    campo<&Guardado::elegidas>("elegidas"),
    campo<&Guardado::destinos, &mapa<Destino>>("destinos"),
    campo<&Guardado::escenas>("escenas"),
    campo<&Guardado::general>("general"),
};

}  // namespace

// The JSON library finds these pairs by their exact names in the namespace of the record, also
// when a record sits inside another or in a list. They must stay in replay::ajustes and keep these
// signatures.
void to_json(Json& j, const General& r) { nucleo::json::escribir_campos(j, r, kCamposGeneral); }

void from_json(const Json& j, General& r) { nucleo::json::leer_campos(j, r, kCamposGeneral); }

void to_json(Json& j, const Destino& r) { nucleo::json::escribir_campos(j, r, kCamposDestino); }

void from_json(const Json& j, Destino& r) {
    nucleo::json::leer_campos(j, r, kCamposDestino);
    // Checked after the fields are read. Otherwise such a rate would stay in memory and real64
    // would quietly turn it into 0 at the next save.
    if (!std::isfinite(r.mbps)) throw nucleo::json::ErrorJson("mbps: not a finite number");
}

void to_json(Json& j, const FiltroChat& r) { nucleo::json::escribir_campos(j, r, kCamposFiltroChat); }

void from_json(const Json& j, FiltroChat& r) { nucleo::json::leer_campos(j, r, kCamposFiltroChat); }

void to_json(Json& j, const Chat& r) { nucleo::json::escribir_campos(j, r, kCamposChat); }

void from_json(const Json& j, Chat& r) { nucleo::json::leer_campos(j, r, kCamposChat); }

void to_json(Json& j, const Alertas& r) { nucleo::json::escribir_campos(j, r, kCamposAlertas); }

void from_json(const Json& j, Alertas& r) { nucleo::json::leer_campos(j, r, kCamposAlertas); }

void to_json(Json& j, const Elemento& r) { nucleo::json::escribir_campos(j, r, kCamposElemento); }

void from_json(const Json& j, Elemento& r) {
    nucleo::json::leer_campos(j, r, kCamposElemento);
    // A vector accepts any number of entries, so the count is enforced here: three or five numbers
    // stop the reading of the element with an error that tells the length found.
    if (r.recorte.size() != 4)
        throw nucleo::json::ErrorJson(fmt::format("recorte: invalid length {}, expected an array of 4 numbers", r.recorte.size()));
}

// Only the reading half exists, because the scene cameras are a key that is no longer saved.
void from_json(const Json& j, CamaraEnEscena& r) { nucleo::json::leer_campos(j, r, kCamposCamaraEnEscena); }

void to_json(Json& j, const EscenaPropia& r) { nucleo::json::escribir_campos(j, r, kCamposEscenaPropia); }

void from_json(const Json& j, EscenaPropia& r) { nucleo::json::leer_campos(j, r, kCamposEscenaPropia); }

void to_json(Json& j, const Escenas& r) { nucleo::json::escribir_campos(j, r, kCamposEscenas); }

void from_json(const Json& j, Escenas& r) { nucleo::json::leer_campos(j, r, kCamposEscenas); }

void to_json(Json& j, const Guardado& r) { nucleo::json::escribir_campos(j, r, kCamposGuardado); }

void from_json(const Json& j, Guardado& r) { nucleo::json::leer_campos(j, r, kCamposGuardado); }

Elemento texto_por_defecto() { return Elemento{}; }

// Tecla has no table in this file, so its own conversion functions do the work, here and for the
// `teclas` map.
Resultado<Tecla> leer_tecla(const Json& j) { return nucleo::json::a_registro<Tecla>(j); }

Resultado<Guardado> guardado_desde_texto(std::string_view texto) {
    return nucleo::json::registro_de_texto<Guardado>(texto);
}

// This is the exact text guardar_directo puts on disk, indented so that it can be read.
// guardado_desde_texto is its counterpart.
std::string texto_guardado(const Guardado& g) {
    return nucleo::json::escribir(Json(g), nucleo::json::Formato::bonito);
}

std::optional<fs::path> ruta_directo() { return nucleo::ruta_datos(kArchivoDirecto); }

Guardado leer_directo() {
    auto ruta = ruta_directo();
    // With no data folder the caller gets default settings and no error, so this result cannot
    // tell a fresh start from a missing folder. The two functions that write do report it.
    if (!ruta) return Guardado{};
    // A damaged file stays where it is for now; the next write sets it aside first.
    return nucleo::cargar_registro<Guardado>(*ruta, Guardado{}, nucleo::SiDanado::dejar).valor;
}

Resultado<void> guardar_directo(const Guardado& g) {
    auto ruta = ruta_directo();
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    // The new text replaces the file as a whole, so an interrupted write does not leave half a
    // file behind.
    return nucleo::escribir_atomico(*ruta, texto_guardado(g));
}

Resultado<Guardado> cambiar_directo(const std::function<Resultado<void>(Guardado&)>& cambiar) {
    auto ruta = ruta_directo();
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    // The lock covers the read, the change and the write together. If it were taken only for the
    // write, two callers could start from the same settings and the second would erase the change
    // of the first.
    std::lock_guard cierre(nucleo::cerrojo_archivo(*ruta));
    Guardado g = leer_directo();
    // `cambiar` works on a local copy. When it fails, the function returns before the write, so a
    // half-made change is dropped with the copy and the file stays as it was.
    if (auto r = cambiar(g); !r) return r.error();
    if (auto r = guardar_directo(g); !r) return r.error();
    // The caller gets the settings as they were just written and has no need to read the file
    // again after the lock is released.
    return g;
}

}  // namespace replay::ajustes
