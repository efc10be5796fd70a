#pragma once
// The client of the maker's backend: row inserts over REST with the publishable key, reads of
// the public table, the remote configuration, the sending switch and installation identifier
// (contribuir.json), failure reports, the anonymiser, token protection, suggestions, the
// language request and the aim-trainer ticket.
//
// Every operation that talks to the backend blocks: call it from a background thread or a
// blocking task, never from the interface thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace nucleo {
class Hilo;
}
namespace puente {
class Despachador;
}
namespace biblioteca {
struct Juego;
class Biblioteca;
}

namespace supabase {

namespace fs = std::filesystem;

struct Estado;
using nucleo::Resultado;

// ---- where the backend is -------------------------------------------------------------------

// The base address of the REST interface (ending in "/") and the publishable key: build
// settings, overridden at run time by KESTRUN_BACKEND_URL and KESTRUN_BACKEND_CLAVE.
std::string direccion_base();
std::string clave_publica();

// The application's version text.
std::string version();

// ---- REST client ----------------------------------------------------------------------------

// One new row of `tabla`. Errors: "limite" (rate limit), "respuesta {status}: {first 200
// characters of the body}", "red: {transport error}". Callers compare them by prefix.
Resultado<void> insertar(std::string_view tabla, const Json& registro);

// Wraps any record into the table "envios" ({id, instalacion, contenido}); a 409 answer (the
// backend already holds that id) counts as sent.
Resultado<void> enviar_envio(const Json& registro);

// The column `campo` of the row of "publico" whose `clave` equals `clave`: the first row, or
// nothing when there is none.
Resultado<std::optional<Json>> leer_publico(std::string_view clave, std::string_view campo);
// The member `datos` of that row, whatever its type: nothing when there is no row, JSON null when
// the row has no such member (or is no object). Not cached.
Resultado<std::optional<Json>> leer_datos_publico(std::string_view clave);

// ---- remote configuration -------------------------------------------------------------------

// A copy of the member found by following `ruta` in the current document; nothing when there
// is no document or no such member. Arrays are never indexed.
std::optional<Json> valor_remoto(Estado& e, const std::vector<std::string>& ruta);

// Reads ajustes_remotos.json into the current document (a missing or damaged file leaves none).
void cargar_ajustes_remotos(Estado& e);
// One read of the backend's row: on success the document and its file are replaced.
void refrescar_ajustes_remotos(Estado& e);
// The thread "ajustes_remotos": 10 s after start, then every 6 hours.
nucleo::Hilo arrancar_ajustes_remotos(std::shared_ptr<Estado> e);

// ---- sending state (contribuir.json) --------------------------------------------------------

struct Ajustes {
    bool activado = false;         // the user allows sending
    std::string instalacion;       // 32 lower-case hex digits, empty until first needed
    std::string idioma_pedido;     // the language request already sent
    std::vector<std::string> huellas;
    std::uint64_t ultimo_intento = 0;
    std::uint64_t ultimo_error = 0;
    std::string ultimo_envio;      // "%d/%m/%Y %H:%M"
    std::string hw_huella;
    std::uint64_t hw_enviado = 0;
    std::uint64_t red_enviada = 0;
    std::uint32_t formato = 0;
    std::string motivo_error;
    std::string motivo_fecha;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

struct EstadoEnvio {
    bool activado = false;
    std::string ultimo_envio;
    std::uint64_t total_enviados = 0;
    std::string error;          // short code of motivo_error
    std::string error_detalle;
    std::string error_fecha;
};
void to_json(Json& j, const EstadoEnvio& e);

std::optional<fs::path> ruta_ajustes();
Ajustes leer_ajustes(const fs::path& ruta);
// A copy of the application's cached record (read from disk once).
Ajustes ajustes(Estado& e);
// Writes contribuir.json and replaces the cached copy; the copy is replaced even when the write
// fails, and the result is the write's outcome.
[[nodiscard]] Resultado<void> guardar_ajustes(Estado& e, const Ajustes& a);

// The lock every read-change-write of the record holds (taken before the cache's own lock):
// take it, read `ajustes()`, change the copy, `guardar_ajustes`, release. It is not recursive:
// never call `instalacion` or `poner_contribuir` while holding it.
class BloqueoInstalacion {
public:
    explicit BloqueoInstalacion(Estado& e);
    ~BloqueoInstalacion();
    BloqueoInstalacion(const BloqueoInstalacion&) = delete;
    BloqueoInstalacion& operator=(const BloqueoInstalacion&) = delete;

private:
    Estado& e_;
};

// The installation identifier. Made (and stored) only while sending is allowed: with sending
// off, an installation that never had one gets an empty text. One that cannot be stored is
// logged and still used for this run.
std::string instalacion(Estado& e);
// The identifier as the boards the user posts on know them, whatever the sending switch says:
// there it is the user's credential (their posts, votes and nickname), not a measurement, so it is
// made and stored the first time a board asks.
std::string instalacion_tablero(Estado& e);
// What a record sent to the backend's shared table carries instead of the identifier: a keyed
// one-way hash, the same for every record of one installation, from which the identifier (the
// fixes board's credential) cannot be had back.
std::string instalacion_enviada(std::string_view instalacion);
// The keyed one-way hash every record's identifiers go out as (HMAC-SHA-256 under the
// contribution key), in lower-case hex.
std::string huella_contribucion(std::string_view mensaje);
EstadoEnvio estado_envio(Estado& e);

// Sets the sending switch; switching on gives the installation its identifier. The switch holds
// in memory even when contribuir.json cannot be written; the result is the write's outcome.
[[nodiscard]] Resultado<void> poner_contribuir(Estado& e, bool activo);

// What the command `contribuir_cambiar` does besides answering: sets the switch and, when it
// goes on and was stored, starts a failure-report pass.
[[nodiscard]] Resultado<void> cambiar_contribuir(const std::shared_ptr<Estado>& e, bool activo);

// The contributions area's background pass over the library's games (not forced), started by
// `contribuir_cambiar` when sending goes on.
class Contribuciones {
public:
    virtual ~Contribuciones() = default;
    virtual void pasada_contribucion(std::vector<biblioteca::Juego> juegos) = 0;
    // Whether anything the sharing choice governs has somewhere to go in this build.
    virtual bool hay_destino() = 0;
};

// Whether the user shares aim-trainer results, as the contributions area tells.
class CompartirAimvyr {
public:
    virtual ~CompartirAimvyr() = default;
    virtual bool compartir_aimvyr() = 0;
};

// The backend client's state: one per application object, which owns it and hands it to the
// area's commands and to every area that reads the remote configuration or the sending state.
// (The failure queue, written by the system's fault handler, and the tokens kept only in memory,
// sealed inside the JSON writer's callbacks, stay in the application's running state,
// nucleo/contexto.hpp.)
struct Estado {
    // A language request being sent; guarded by the installation lock (BloqueoInstalacion).
    bool pidiendo_idioma = false;
    // The remote configuration document and contribuir.json as read: empty until first read.
    nucleo::Cerrojo<std::optional<Json>> remoto;
    nucleo::Cerrojo<std::optional<Ajustes>> ajustes;
    // Every read-change-write of contribuir.json holds it (BloqueoInstalacion).
    std::mutex instalacion;
    // One failure-report sending pass at a time.
    std::mutex emisor;
};

// What the commands of this area need of other areas and the state they work on; all required.
struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;  // the library state
    std::shared_ptr<Contribuciones> contribuciones;
    std::shared_ptr<Estado> estado;  // this area's own state
    std::shared_ptr<CompartirAimvyr> aimvyr;
};

// The short code of a contribution failure text ("limite", "rechazado", "grande", "red",
// "servidor").
std::string motivo_corto(std::string_view motivo);

// ---- anonymiser -----------------------------------------------------------------------------

// Replaces the user folder, user name, machine name, other users' folder names, absolute paths
// and long quotations by "<ruta>", "<usuario>", "<equipo>" and "\"<texto>\"".
std::string anonimizar(std::string_view texto);

// Pieces of the anonymiser, on texts of Unicode scalar values.
std::optional<std::string> valor_entorno(std::string_view nombre);
std::optional<std::size_t> coincide_en(std::u32string_view texto, std::u32string_view patron);
std::u32string reemplazar_sin_mayusculas(std::u32string_view texto, std::u32string_view patron,
                                         std::u32string_view reemplazo);
std::optional<std::size_t> fin_de_ruta(std::u32string_view texto);


// ---- failure reports ------------------------------------------------------------------------

struct Fallo {
    std::string origen;   // "interfaz", "motor"
    std::string mensaje;  // anonymised, at most 2,000 characters
    std::string donde;    // anonymised, at most 300
    std::string detalle;  // anonymised, at most 8,000
    std::string fecha;    // local "%Y-%m-%d %H:%M"
    std::string version;
};
void to_json(Json& j, const Fallo& f);
void from_json(const Json& j, Fallo& f);  // every field required
bool operator==(const Fallo& a, const Fallo& b);

inline constexpr std::size_t kMaxMensaje = 2000;
inline constexpr std::size_t kMaxDonde = 300;
inline constexpr std::size_t kMaxDetalle = 8000;
inline constexpr std::size_t kMaxPendientes = 20;

// The text cut to `maximo` characters and anonymised, hiding at least what anonymising the whole
// text would hide, at the cost of its first characters only.
std::string anonimizado_y_cortado(std::string_view texto, std::size_t maximo);
// Anonymises, cuts and queues one report; false without a data folder.
bool anotar_reporte(std::string_view origen, std::string_view mensaje, std::string_view donde, std::string_view detalle);
// The same, then starts a sending pass with `e`.
void reportar_fallo(const std::shared_ptr<Estado>& e, std::string_view origen, std::string_view mensaje,
                    std::string_view donde, std::string_view detalle);
// Queues one prepared record (dropped when 20 wait or the same message, place and version
// waits already).
void anotar_fallo(const fs::path& carpeta, const Fallo& f);
// Like anotar_fallo, for a thread that may have failed while holding anything: never waits
// for a queue lock that this thread holds; the record is lost instead.
void anotar_fallo_sin_esperar(const fs::path& carpeta, const Fallo& f);
std::vector<Fallo> leer_fallos_pendientes(const fs::path& carpeta);
std::string serializar_fallos(const std::vector<Fallo>& fallos);
// One sending pass of the queue (only one at a time per `e`; nothing while sending is off).
void enviar_fallos(Estado& e);
// The `sistema` text of a failure row from the Windows build value: nothing when the version
// key cannot be opened; an inner nothing when the value cannot be read.
std::string nombre_sistema(std::optional<std::optional<std::string>> build);

// ---- token protection -----------------------------------------------------------------------

// Lower-case hex of the sealed blob, or the error text.
Resultado<std::string> proteger(std::string_view texto);
// The protected text back, or nothing when it is not a protected text of this user.
std::optional<std::string> desproteger(std::string_view protegido);

enum class Proveedor { google, onedrive, dropbox };
void to_json(Json& j, const Proveedor& p);
void from_json(const Json& j, Proveedor& p);

struct Token {
    Proveedor proveedor = Proveedor::google;
    std::string acceso;
    std::string renovar;
    std::uint64_t caduca = 0;  // UTC seconds
};
void to_json(Json& j, const Token& t);
void from_json(const Json& j, Token& t);  // every field required

struct Cuenta {
    std::string nombre;
    std::uint64_t usado = 0;
    std::uint64_t total = 0;
};
void to_json(Json& j, const Cuenta& c);
void from_json(const Json& j, Cuenta& c);  // every field required

struct Pendiente {
    std::string juego_id;
    std::string carpeta;
    std::string archivo;
};
void to_json(Json& j, const Pendiente& p);
void from_json(const Json& j, Pendiente& p);  // every field required

// Which token field of nube.json a value belongs to.
enum class CampoToken { principal, clips };

// The stored form of one token field: its protected text, or null. A token that cannot be
// protected is never written: the field is written null, the token is kept for this run only
// (leer_tokens gives it back), and the failure waits in fallo_cifrado.
Json guardar_tokens(const std::optional<Token>& token, CampoToken campo);
// A token field read back: a protected text of this user, or a token in clear from an older
// file; anything else is no token. A null field gives the token kept for this run, if any.
std::optional<Token> leer_tokens(const Json& valor, CampoToken campo);
// True while the field's token lives only in memory: the account has to sign in again at the
// next start, and the cloud area marks it so.
bool token_solo_en_sesion(CampoToken campo);
// The first protection failure since the last call, emptied by it.
std::optional<std::string> tomar_fallo_cifrado();

// ---- suggestions, language request, aim-trainer ticket --------------------------------------

Resultado<void> enviar_sugerencia(Estado& e, std::string_view tipo, std::string_view texto, std::string_view contacto,
                                  std::string_view idioma);
// One request at a time per `e`; a request already stored or in flight answers "ya pedido".
Resultado<void> pedir_idioma(Estado& e, std::string_view pedido, std::string_view idioma);
std::string idioma_pedido(Estado& e);
// `compartido`: the user shares aim-trainer results (sending on and their own switch on); without
// it no ticket is asked for.
// The mark of an aim-trainer run already contributed (aimvyr.json): the contribution pass sets it
// and the aim trainer drops it from what a page saves. One key for both, or a sent run would be
// sent again at every pass.
inline constexpr const char* kAimvyrEnviada = "enviada";

// A ticket the backend answered may be kept in a run and sent back: a text of at most 200 bytes
// without control characters, so a hostile answer can neither bloat the runs nor break a record.
bool ticket_valido(std::string_view ticket);
std::optional<std::string> ticket_aimvyr(bool compartido, std::string_view modo, std::optional<std::uint32_t> duracion);

// ---- commands -------------------------------------------------------------------------------

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> vecinos);
// Notes what the area receives and registers its commands.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos vecinos);

}  // namespace supabase
