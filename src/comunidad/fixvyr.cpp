/*
 * Sends board operations as HTTP POST calls and turns whatever comes back into either JSON or a
 * sentence for the user. Each call passes through llamar_rpc, which separates a board that
 * answered with an error from one that gave no usable answer; texto_de_fallo and mensaje_error
 * choose the sentence from that. Setting a nickname cleans it, sends it and then updates a small
 * file in the data folder, the state that lets a nickname outlive a failed connection. That file
 * is read before it is changed, so the field not being touched keeps its value.
 */
#include "comunidad/fixvyr.hpp"

#include <unicode/uchar.h>

#include <array>
#include <chrono>
#include <utility>

#include "contribuir/ajustes.hpp"
#include "fixvyr_config.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "supabase/supabase.hpp"

namespace fixvyr {

namespace {

constexpr std::size_t kMaxApodo = 20;

// A variable that is set but empty counts as unset, so the environment can replace the compiled
// value but cannot blank it.
std::string variable_o(const char* nombre, const char* compilada) {
    if (auto v = plataforma::entorno()->variable(nombre); v && !v->empty()) return *v;
    return compilada;
}

// The left texts are compared whole with the board's "message", accents included, so a change of
// one letter there drops the answer to the general sentence of mensaje_error. The right texts are
// the phrases handed to idioma::traducir.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kMensajes{{
    {"es tuyo", "No puedes votar tus propios arreglos"},
    {"sin apodo", "Primero pon tu apodo"},
    {"bloqueado", "Tu apodo está bloqueado en Fixvyr"},
    {"no existe", "Ya no está: puede que lo hayan borrado"},
    {"apodo ocupado", "Ese apodo ya lo usa otra persona"},
    {"apodo reservado", "Ese apodo no se puede usar: se parece al nombre del programa"},
    {"apodo no válido", "El apodo debe tener entre 2 y 20 letras"},
    {"demasiados envíos", "Demasiados envíos seguidos. Prueba dentro de un rato"},
    {"traducción no disponible", "La traducción no está disponible ahora. Prueba más tarde"},
}};

// Alphabetic is a Unicode property wider than the letter categories: it also takes in many vowel
// signs that some scripts need inside a word. The three number categories admit "7", "Ⅻ" and "²"
// alike. Tabs and line breaks fail every test, so they vanish instead of becoming spaces.
bool se_guarda(char32_t c) {
    if (c == U' ' || c == U'-' || c == U'.' || c == U'_') return true;
    const auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    const auto tipo = u_charType(u);
    return tipo == U_DECIMAL_DIGIT_NUMBER || tipo == U_LETTER_NUMBER || tipo == U_OTHER_NUMBER;
}

}  // namespace

// The closing slash matters because llamar_rpc appends "rpc/" directly. An empty address stays
// empty, without a slash, which is how llamar_rpc recognises that there is no board to call.
std::string direccion_base() {
    auto base = variable_o("KESTRUN_FIXVYR_URL", kFixvyrUrl);
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

std::string clave_publica() { return variable_o("KESTRUN_FIXVYR_CLAVE", kFixvyrClave); }

Rpc llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos) {
    const auto base = direccion_base();
    // A default FalloRpc is of type SinConexion, so a build with no address behaves as if it were
    // offline.
    if (base.empty()) return FalloRpc{};
    nucleo::http::Peticion p;
    p.metodo = "POST";
    p.url = base + "rpc/" + std::string(procedimiento);
    p.cabeceras = {{"apikey", clave_publica()}, {"Content-Type", "application/json"}};
    p.cuerpo = nucleo::json::escribir(cuerpo);
    const std::chrono::milliseconds limite{std::chrono::seconds{segundos}};
    p.tiempo_total = limite;
    // Connecting may not outlast the whole call: with segundos at 12, a longer connection limit is
    // lowered to 12 seconds and a shorter one is kept.
    p.tiempo_conexion = std::min(p.tiempo_conexion, limite);
    p.tamano_maximo = kMaxRespuesta;
    p.redirecciones = 0;
    auto r = nucleo::http::enviar(p);
    if (!r) return FalloRpc{};
    // The error body later goes through searches and JSON parsing as text, so one that is not
    // valid UTF-8 is replaced by the empty text. The failure still counts as the board's, and the
    // user gets the general sentence.
    if (r->estado >= 400) return FalloRpc{FalloRpc::Tipo::Servidor, nucleo::utf8::es_valido(r->cuerpo) ? r->cuerpo : ""};
    auto j = nucleo::json::analizar(r->cuerpo);
    return j ? std::move(*j) : Json(nullptr);
}

nucleo::Resultado<Json> pedir(std::string_view procedimiento, Json cuerpo) {
    auto r = llamar_rpc(procedimiento, std::move(cuerpo), 12);
    if (auto* f = std::get_if<FalloRpc>(&r)) return nucleo::fallo(texto_de_fallo(*f));
    return std::get<Json>(std::move(r));
}

std::string texto_de_fallo(const FalloRpc& f) {
    if (f.tipo == FalloRpc::Tipo::SinConexion) return idioma::traducir("Sin conexión con Fixvyr. Mira si hay internet");
    return mensaje_error(f.cuerpo);
}

std::string mensaje_de_respuesta(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j || !j->is_object()) return {};
    auto it = j->find("message");
    if (it == j->end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::string mensaje_error(std::string_view cuerpo) {
    const auto codigo = mensaje_de_respuesta(cuerpo);
    // An empty code, from a body that is not JSON or has no message, matches no entry and falls
    // through to the general sentence.
    for (const auto& [c, texto] : kMensajes)
        if (c == codigo) return idioma::traducir(texto);
    return idioma::traducir("Fixvyr no ha podido hacerlo. Prueba otra vez");
}

// PGRST202 is PostgREST's code for a function it cannot find with the given name and parameters.
// Callers use this to tell a board without the operation from one that refused it, so it must be
// asked before the failure becomes a sentence.
bool falta_funcion(std::string_view cuerpo) {
    return cuerpo.find("PGRST202") != std::string_view::npos ||
           mensaje_de_respuesta(cuerpo).find("Could not find the function") != std::string::npos;
}

// 57014 is PostgreSQL's code for a cancelled query. The search includes the quotes, so the same
// digits inside a longer number or identifier do not match.
bool tiempo_agotado(std::string_view cuerpo) {
    return mensaje_de_respuesta(cuerpo).find("statement timeout") != std::string::npos ||
           cuerpo.find("\"57014\"") != std::string_view::npos;
}

// Works on code points, so the limit of 20 counts characters and never cuts one in half. Unwanted
// characters go first and spaces are merged afterwards, since a removal can bring two spaces
// together: "Ana ! López" becomes "Ana  López" and then "Ana López".
std::string limpiar_apodo(std::string_view texto) {
    std::u32string guardado;
    for (char32_t c : nucleo::utf8::a_u32(texto))
        if (se_guarda(c)) guardado.push_back(c);
    std::u32string unido;
    for (char32_t c : guardado) {
        if (c == U' ' && (unido.empty() || unido.back() == U' ')) continue;
        unido.push_back(c);
    }
    // Cutting comes before the trailing spaces are removed, because the cut itself can leave one
    // at the end: if the 20th character is a space, the result has 19.
    if (unido.size() > kMaxApodo) unido.resize(kMaxApodo);
    while (!unido.empty() && unido.back() == U' ') unido.pop_back();
    return nucleo::utf8::a_utf8(unido);
}

// Drops the pendiente mark, so a caller that must tell an accepted nickname from a waiting one
// needs registrar_apodo.
nucleo::Resultado<std::string> poner_apodo(supabase::Estado& envio, std::string_view texto) {
    auto r = registrar_apodo(envio, texto);
    if (!r) return r.error();
    return std::move(r->apodo);
}

nucleo::Resultado<ApodoPuesto> registrar_apodo(supabase::Estado& envio, std::string_view texto) {
    auto apodo = limpiar_apodo(texto);
    // The length is measured after cleaning and in characters: "!!ñ" is cleaned to "ñ", one
    // character in two bytes, and is refused here without a call.
    if (nucleo::utf8::caracteres(apodo) < 2) return nucleo::fallo(idioma::traducir("El apodo debe tener entre 2 y 20 letras"));
    Json cuerpo = Json::object();
    cuerpo["p_inst"] = supabase::instalacion_tablero(envio);
    cuerpo["p_apodo"] = apodo;
    auto r = llamar_rpc("fix_apodo", std::move(cuerpo), 12);
    auto carpeta = nucleo::carpeta_datos();
    if (auto* f = std::get_if<FalloRpc>(&r)) {
        // A refusal leaves the pending file as it was; only a missing connection stores the
        // nickname for sincronizar to send later.
        if (f->tipo == FalloRpc::Tipo::Servidor) return nucleo::fallo(mensaje_error(f->cuerpo));
        if (carpeta) {
            auto p = leer_pendiente(*carpeta);
            p.subir = apodo;
            guardar_pendiente(*carpeta, p);
        }
        return ApodoPuesto{std::move(apodo), true};
    }
    // The board took a nickname, so a waiting or refused one from before is out of date. The file
    // is written only when something was cleared.
    if (carpeta) {
        auto p = leer_pendiente(*carpeta);
        bool cambio = false;
        if (p.subir) {
            p.subir.reset();
            cambio = true;
        } else if (p.rechazado) {
            p.rechazado.reset();
            cambio = true;
        }
        if (cambio) guardar_pendiente(*carpeta, p);
    }
    const auto& j = std::get<Json>(r);
    // The board may answer with its own stored form, which wins over the cleaned text; an answer
    // that is not a string, null included, falls back to the cleaned text.
    if (j.is_string()) return ApodoPuesto{j.get<std::string>()};
    return ApodoPuesto{std::move(apodo)};
}

// Changes only the apodo field of the community settings and makes no call to the board.
std::string guardar_apodo_comunidad(std::string_view texto) {
    auto apodo = limpiar_apodo(texto);
    contribuir::cambiar_ajustes_comunidad([&](contribuir::Ajustes& a) { a.apodo = apodo; });
    return apodo;
}

// Both keys are written even when empty, as null, so the file keeps one shape.
void to_json(Json& j, const Pendiente& p) {
    j = Json::object();
    j["subir"] = p.subir ? Json(*p.subir) : Json(nullptr);
    j["rechazado"] = p.rechazado ? Json(*p.rechazado) : Json(nullptr);
}

void from_json(const Json& j, Pendiente& p) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("struct Pendiente");
    nucleo::json::Lector{j}("subir", p.subir)("rechazado", p.rechazado).fin();
}

std::optional<std::filesystem::path> ruta_pendiente() { return nucleo::ruta_datos(kArchivoPendiente); }

Pendiente leer_pendiente(const std::filesystem::path& carpeta) {
    return nucleo::cargar_registro<Pendiente>(carpeta / kArchivoPendiente).valor;
}

void guardar_pendiente(const std::filesystem::path& carpeta, const Pendiente& p) {
    // A failed write was logged by the writer; the nickname is sent again by a later setting.
    (void)nucleo::guardar_registro(carpeta / kArchivoPendiente, p);
}

}  // namespace fixvyr
