// REST client, remote configuration and the sending state of contribuir.json.
#include "supabase/supabase.hpp"

#include <array>
#include <chrono>
#include <mutex>

#include <fmt/core.h>

#include <sodium.h>

#include "contribuir_config.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "supabase_config.hpp"
#include "version.hpp"
#include "supabase/supabase_interno.hpp"

namespace supabase {

namespace {

using namespace std::chrono_literals;
namespace http = nucleo::http;

// A count of characters, applied by utf8::primeros, so a cut never splits an accented letter of
// the server's text.
constexpr std::size_t kMaxCuerpoError = 200;
constexpr auto kConexion = 30s;
// No limit on the whole exchange would let one stalled answer hold the sender forever.
constexpr auto kTotal = std::chrono::minutes(2);
constexpr int kRedirecciones = 5;
// An insert's answer is a status and at most an error text: nothing larger is read.
constexpr std::size_t kMaxRespuestaInsercion = 8u << 20;
// A public row (the free-games feed, the remote settings) is a few hundred kilobytes at most.
constexpr std::size_t kMaxRespuestaPublica = 8u << 20;

// A variable that is set but empty counts as not set, so an override can replace the compiled
// value but never blank it.
std::string variable_o(const char* nombre, const char* compilada) {
    if (auto v = plataforma::entorno()->variable(nombre); v && !v->empty()) return *v;
    return compilada;
}

}  // namespace

// ---- configuration ----------------------------------------------------------------------------

std::string direccion_base() {
    // An empty base stays empty instead of becoming "/": publicar and leer_publico take emptiness
    // to mean that no backend is configured. Otherwise the added slash lets them append a table
    // name directly, "base/rest" plus "envios" going out as "base/rest/envios".
    auto base = variable_o("KESTRUN_BACKEND_URL", kBackendUrl);
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

std::string clave_publica() { return variable_o("KESTRUN_BACKEND_CLAVE", kBackendClave); }

std::string version() { return kVersionAplicacion; }

// ---- REST client ------------------------------------------------------------------------------

namespace interno {

// Success here means only that the server answered: a 404 or a 500 comes back as a normal
// Respuesta, and the caller has to look at `estado`. Errors are kept for exchanges that brought no
// answer, and they start with "red: ", the prefix motivo_corto turns into "red". `recurso` joins
// the address as it stands, without encoding.
Resultado<http::Respuesta> publicar(std::string_view recurso, const Json& cuerpo, bool minimo) {
    auto base = direccion_base();
    if (base.empty()) return nucleo::fallo("red: no hay dirección del servidor configurada");
    http::Peticion p;
    p.metodo = "POST";
    p.url = base + std::string(recurso);
    p.cabeceras.emplace_back("apikey", clave_publica());
    // Asks the server not to send the new row back, since insertar reads nothing from a successful
    // answer.
    if (minimo) p.cabeceras.emplace_back("Prefer", "return=minimal");
    p.cabeceras.emplace_back("Content-Type", "application/json");
    p.cuerpo = nucleo::json::escribir(cuerpo);
    p.tiempo_conexion = kConexion;
    p.tiempo_total = kTotal;
    p.redirecciones = kRedirecciones;
    p.tamano_maximo = kMaxRespuestaInsercion;
    auto r = http::enviar(p);
    if (!r) return nucleo::fallo("red: " + r.mensaje());
    return r;
}

// The rate limit is recognised by its text anywhere in the body, whatever the status, and before
// the body is cut. Every other refusal keeps its status at the front, as in "respuesta 409: ...",
// which enviar_envio depends on.
std::string texto_rechazo(int estado, std::string_view cuerpo) {
    if (cuerpo.find("demasiados envíos") != std::string_view::npos) return "limite";
    return fmt::format("respuesta {}: {}", estado, nucleo::utf8::primeros(cuerpo, kMaxCuerpoError));
}

}  // namespace interno

Resultado<void> insertar(std::string_view tabla, const Json& registro) {
    auto r = interno::publicar(tabla, registro, true);
    if (!r) return r.error();
    if (r->estado < 400) return nucleo::hecho();
    return nucleo::fallo(interno::texto_rechazo(r->estado, r->cuerpo));
}

// An `id` or `installation` that is missing or not text goes out as an empty string; the record is
// not refused here. `contenido` carries the whole record as serialised JSON text, not as a nested
// object.
Resultado<void> enviar_envio(const Json& registro) {
    std::string id, instalacion;
    if (registro.is_object()) {
        if (auto it = registro.find("id"); it != registro.end() && it->is_string()) id = it->get<std::string>();
        if (auto it = registro.find("installation"); it != registro.end() && it->is_string())
            instalacion = it->get<std::string>();
    }
    Json fila = Json::object();
    fila["id"] = id;
    fila["instalacion"] = instalacion;
    fila["contenido"] = nucleo::json::escribir(registro);
    auto r = insertar("envios", fila);
    // Makes a repeated send harmless: if the row was stored but its answer got lost, the next try
    // meets the 409 and ends as sent. Any other error goes back to the caller unchanged.
    if (!r && r.mensaje().starts_with("respuesta 409")) return nucleo::hecho();
    return r;
}

// Three outcomes to tell apart: an error, an empty optional when the list has no rows, and the
// first row. The row comes as an object still wrapping the selected column, such as {"datos":
// ...}; leer_datos_publico does the unwrapping.
Resultado<std::optional<Json>> leer_publico(std::string_view clave, std::string_view campo) {
    auto base = direccion_base();
    if (base.empty()) return nucleo::fallo("red: no hay dirección del servidor configurada");
    http::Peticion p;
    // Both values are encoded: a value must never add conditions of its own to the query.
    p.url = fmt::format("{}publico?select={}&clave=eq.{}", base, http::codificar(campo), http::codificar(clave));
    p.cabeceras.emplace_back("apikey", clave_publica());
    p.tiempo_conexion = kConexion;
    p.tiempo_total = kTotal;
    p.redirecciones = kRedirecciones;
    p.tamano_maximo = kMaxRespuestaPublica;
    auto r = http::enviar(p);
    if (!r) return nucleo::fallo("red: " + r.mensaje());
    if (r->estado >= 400) return nucleo::fallo(fmt::format("respuesta {}", r->estado));
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return j.error();
    if (!j->is_array()) return nucleo::fallo("la respuesta no es una lista de filas");
    if (j->empty()) return std::optional<Json>{};
    return std::optional<Json>{(*j)[0]};
}

Resultado<std::optional<Json>> leer_datos_publico(std::string_view clave) {
    auto fila = leer_publico(clave, "datos");
    // Passes on both the error and the missing row, so below this point a row certainly exists.
    if (!fila || !*fila) return fila;
    const Json& f = **fila;
    if (f.is_object())
        if (auto it = f.find("datos"); it != f.end()) return std::optional<Json>(*it);
    return std::optional<Json>(Json(nullptr));
}

// ---- remote configuration ---------------------------------------------------------------------

std::optional<Json> valor_remoto(Estado& e, const std::vector<std::string>& ruta) {
    // The document is copied under the lock and walked after releasing it, so a long path holds up
    // no refresh. With {"a":{"b":3}}, the path a, b gives 3; with {"a":[3]} it gives nothing,
    // because the list is not an object. An empty path gives the whole document.
    Json actual;
    {
        auto g = e.remoto.bloquear();
        if (!*g) return std::nullopt;
        actual = **g;
    }
    for (const auto& clave : ruta) {
        if (!actual.is_object()) return std::nullopt;
        auto it = actual.find(clave);
        if (it == actual.end()) return std::nullopt;
        // The member lives inside `actual`, so it is moved out before the assignment replaces the
        // value that owns it.
        Json siguiente = std::move(*it);
        actual = std::move(siguiente);
    }
    return actual;
}

// On any outcome but a complete read, the document in memory stays as it was.
void cargar_ajustes_remotos(Estado& e) {
    auto ruta = nucleo::ruta_datos("ajustes_remotos.json");
    if (!ruta) return;
    Json doc;
    if (nucleo::cargar_json(*ruta, doc) != nucleo::Carga::leido) return;
    *e.remoto.bloquear() = std::move(doc);
}

void refrescar_ajustes_remotos(Estado& e) {
    auto leido = leer_datos_publico("ajustes");
    if (!leido) {
        nucleo::diag("supabase", "ajustes remotos: {}", leido.mensaje());
        return;
    }
    // No row is not an error: the previous document and its file stay in force.
    if (!*leido) return;
    Json datos = std::move(**leido);
    // The file is written first because `datos` is moved into memory afterwards. A failed write is
    // only logged, and the new document still serves this run.
    if (auto ruta = nucleo::ruta_datos("ajustes_remotos.json")) {
        if (auto r = nucleo::escribir_atomico(*ruta, nucleo::json::escribir(datos)); !r)
            nucleo::diag("supabase", "ajustes remotos: {}", r.mensaje());
    }
    *e.remoto.bloquear() = std::move(datos);
}

// The thread holds its own share of the state, which therefore lives at least as long as the loop
// using it.
nucleo::Hilo arrancar_ajustes_remotos(std::shared_ptr<Estado> e) {
    return nucleo::Hilo("ajustes_remotos", [e = std::move(e)](std::stop_token parada) {
        if (!nucleo::reloj::esperar(parada, 10s)) return;
        do {
            refrescar_ajustes_remotos(*e);
        } while (nucleo::reloj::esperar(parada, std::chrono::hours(6)));
    });
}

// ---- sending state ----------------------------------------------------------------------------

namespace {

using nucleo::json::campo;

// One table serves both to_json and from_json, so these keys are the format of contribuir.json: a
// key changed here no longer matches the files already on disk.
constexpr std::array kCamposAjustes{
    campo<&Ajustes::activado>("activado"),
    campo<&Ajustes::instalacion>("instalacion"),
    campo<&Ajustes::idioma_pedido>("idioma_pedido"),
    campo<&Ajustes::huellas>("huellas"),
    campo<&Ajustes::ultimo_intento>("ultimo_intento"),
    campo<&Ajustes::ultimo_error>("ultimo_error"),
    campo<&Ajustes::ultimo_envio>("ultimo_envio"),
    campo<&Ajustes::hw_huella>("hw_huella"),
    campo<&Ajustes::hw_enviado>("hw_enviado"),
    campo<&Ajustes::red_enviada>("red_enviada"),
    campo<&Ajustes::formato>("formato"),
    campo<&Ajustes::motivo_error>("motivo_error"),
    campo<&Ajustes::motivo_fecha>("motivo_fecha"),
};

using nucleo::json::campo_escrito;

// The page's view of the sending state, never read back.
constexpr std::array kCamposEstadoEnvio{
    campo_escrito<&EstadoEnvio::activado>("activado"),
    campo_escrito<&EstadoEnvio::ultimo_envio>("ultimo_envio"),
    campo_escrito<&EstadoEnvio::total_enviados>("total_enviados"),
    campo_escrito<&EstadoEnvio::error>("error"),
    campo_escrito<&EstadoEnvio::error_detalle>("error_detalle"),
    campo_escrito<&EstadoEnvio::error_fecha>("error_fecha"),
};

}  // namespace

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

void to_json(Json& j, const EstadoEnvio& e) { nucleo::json::escribir_campos(j, e, kCamposEstadoEnvio); }

std::optional<fs::path> ruta_ajustes() { return nucleo::ruta_datos("contribuir.json"); }

// Keeps only the value and drops how the load went, so callers cannot tell a file that failed to
// load from one holding the same values.
Ajustes leer_ajustes(const fs::path& ruta) { return nucleo::cargar_registro<Ajustes>(ruta).valor; }

// The cache lock is held during the first disk read, so two early callers cannot both load the
// file. Without a data folder the defaults are cached. Changing the returned copy has no effect
// until guardar_ajustes receives it.
Ajustes ajustes(Estado& e) {
    auto g = e.ajustes.bloquear();
    if (!*g) {
        auto ruta = ruta_ajustes();
        *g = ruta ? leer_ajustes(*ruta) : Ajustes{};
    }
    return **g;
}

// Does not take the installation lock itself. The caller must hold it from its `ajustes()` read
// onwards; otherwise two threads could start from the same copy and the later save would undo the
// earlier change.
Resultado<void> guardar_ajustes(Estado& e, const Ajustes& a) {
    auto ruta = ruta_ajustes();
    Resultado<void> r = ruta ? nucleo::guardar_registro(*ruta, a) : nucleo::fallo_sin_carpeta_datos("contribuir.json");
    *e.ajustes.bloquear() = a;
    return r;
}

BloqueoInstalacion::BloqueoInstalacion(Estado& e) : e_(e) { e_.instalacion.lock(); }
BloqueoInstalacion::~BloqueoInstalacion() { e_.instalacion.unlock(); }

namespace {
// Checks twice: the first read answers without the installation lock in the usual case where an
// identifier exists, and the second decides under it.
std::string instalacion_hecha(Estado& e, bool solo_con_envio) {
    auto a = ajustes(e);
    if (!a.instalacion.empty()) return a.instalacion;
    if (solo_con_envio && !a.activado) return {};
    BloqueoInstalacion b(e);
    // Read again because, before the lock was obtained, another thread may have made the
    // identifier or switched sending off. Using the first copy could replace an identifier already
    // handed out.
    a = ajustes(e);
    if (a.instalacion.empty() && (a.activado || !solo_con_envio)) {
        a.instalacion = nucleo::hex_aleatorio(16);
        if (auto r = guardar_ajustes(e, a); !r) nucleo::diag("supabase", "identificador de instalación: {}", r.mensaje());
    }
    return a.instalacion;
}
}  // namespace

// No identifier is made for what the sending switch governs until the user has allowed sending.
std::string instalacion(Estado& e) { return instalacion_hecha(e, true); }

std::string instalacion_tablero(Estado& e) { return instalacion_hecha(e, false); }

// The "instalacion\n" prefix keeps this hash apart from that of the bare identifier passed to
// huella_contribucion.
std::string instalacion_enviada(std::string_view instalacion) {
    return huella_contribucion("instalacion\n" + std::string(instalacion));
}

// The init, update and final calls accept a key of any length, unlike libsodium's one-shot call
// with its fixed key size. The 32-byte result becomes 64 hex digits.
std::string huella_contribucion(std::string_view mensaje) {
    nucleo::iniciar_sodium();
    const std::string_view llave = kClaveHuellasContribucion;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state estado;
    crypto_auth_hmacsha256_init(&estado, reinterpret_cast<const unsigned char*>(llave.data()), llave.size());
    crypto_auth_hmacsha256_update(&estado, reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size());
    crypto_auth_hmacsha256_final(&estado, mac);
    return nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

// Apart from the "red: " prefix, texts must match exactly. "red: timeout" gives "red", while
// "respuesta 500: ..." matches nothing and falls through to "servidor", as would an empty text.
std::string motivo_corto(std::string_view m) {
    if (m == "limite" || m == "demasiados envíos") return "limite";
    if (m == "id no válido" || m == "versión no admitida" || m == "petición no válida" || m == "instalación no válida")
        return "rechazado";
    if (m == "demasiado grande") return "grande";
    if (m == "servidor no disponible" || m.starts_with("red: ")) return "red";
    return "servidor";
}

EstadoEnvio estado_envio(Estado& est) {
    auto a = ajustes(est);
    EstadoEnvio e;
    e.activado = a.activado;
    e.ultimo_envio = a.ultimo_envio;
    e.total_enviados = a.huellas.size();
    // An empty reason means no error and must not reach motivo_corto, which would answer
    // "servidor".
    e.error = a.motivo_error.empty() ? std::string() : motivo_corto(a.motivo_error);
    e.error_detalle = a.motivo_error;
    e.error_fecha = a.motivo_fecha;
    return e;
}

// Makes the identifier here because calling `instalacion` would lock the same mutex again on this
// thread. Switching off leaves the identifier in place, so switching on later keeps the same one.
Resultado<void> poner_contribuir(Estado& e, bool activo) {
    BloqueoInstalacion b(e);
    auto a = ajustes(e);
    a.activado = activo;
    if (activo && a.instalacion.empty()) a.instalacion = nucleo::hex_aleatorio(16);
    return guardar_ajustes(e, a);
}

Resultado<void> cambiar_contribuir(const std::shared_ptr<Estado>& e, bool activo) {
    if (auto r = poner_contribuir(*e, activo); !r) return r;
    // Runs as a blocking task because the pass talks to the backend; the captured pointer keeps
    // the state alive until it ends.
    if (activo) nucleo::lanzar_bloqueante("fallos", [e] { enviar_fallos(*e); });
    return nucleo::hecho();
}

}  // namespace supabase
