#pragma once
// The only code that speaks to the three cloud-storage services: OneDrive (Microsoft Graph),
// Google Drive (Drive API v3) and Dropbox (API v2). What every request has in common lives here:
// where each service is, the bearer authorisation with its renewal, the token request, the two
// per-thread markers that tell the session owner what happened, the failure sentences and the
// path and header encodings.
//
// Every operation blocks: call it from a worker thread or a blocking task.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "supabase/supabase.hpp"

namespace nube::proveedores {

using nucleo::Resultado;
using supabase::Proveedor;
using supabase::Token;

// "Google Drive", "OneDrive", "Dropbox": the {nombre} of every sentence, never translated.
std::string_view nombre(Proveedor p);

// Where a service answers. Build settings (cmake/nube.cmake), each overridden at run time by an
// environment variable of the same name, even an empty one (tests point them at a loopback fake):
//   KESTRUN_NUBE_GOOGLE_API, KESTRUN_NUBE_GOOGLE_TOKEN, KESTRUN_NUBE_ONEDRIVE_API,
//   KESTRUN_NUBE_ONEDRIVE_TOKEN, KESTRUN_NUBE_DROPBOX_API, KESTRUN_NUBE_DROPBOX_CONTENIDO,
//   KESTRUN_NUBE_DROPBOX_TOKEN, KESTRUN_NUBE_GOOGLE_AUTORIZAR, KESTRUN_NUBE_DROPBOX_AUTORIZAR; and the credentials KESTRUN_NUBE_GOOGLE_ID,
//   KESTRUN_NUBE_GOOGLE_SECRETO, KESTRUN_NUBE_ONEDRIVE_ID, KESTRUN_NUBE_DROPBOX_ID.
// Each address is a scheme and host (and port), without a trailing "/".
std::string api(Proveedor p);
std::string contenido_dropbox();
std::string servidor_token(Proveedor p);
// The full address of the provider's token endpoint.
std::string url_token(Proveedor p);
// The full address of the provider's authorisation page (OneDrive's is on its token host).
std::string url_autorizar(Proveedor p);
// Google's token revocation endpoint, on its token host.
std::string url_revocar_google();
// The client identifier (and, for Google, the secret) the build was given; empty when none.
std::string id_cliente(Proveedor p);
std::string secreto_google();
// Refuses with a plain sentence when the build has no client identifier or no address for the
// provider.
Resultado<void> exigir_credenciales(Proveedor p);

// The session of one connected account: what every operation of the layer receives.
struct Sesion {
    Token token;
    // Called after every successful renewal, once `token` holds the new one: the session's owner
    // decides what to keep of it.
    std::function<void(const Sesion&)> al_renovar;
    std::map<std::string, std::string> carpetas;  // Google Drive folder ids by relative path
    std::int64_t desfase = 0;                      // provider clock minus ours, seconds
    // The foreign names a listing has already told of, kept by the session's owner so each is
    // told once; without one, each listing tells them again.
    nucleo::Cerrojo<std::set<std::string>>* ajenos_vistos = nullptr;
};

// ---- per-thread markers ---------------------------------------------------------------------
// Set here, cleared and taken by the session owner around each operation.
void marcar_caducada();
void marcar_no_autorizado();
bool tomar_caducada();
bool tomar_no_autorizado();

// ---- requests -------------------------------------------------------------------------------

// A new request with the layer's time-outs (15 s to connect, 120 s without data, no overall
// limit) and its redirect rule (followed, at most 5; none when `redirigir` is false).
nucleo::http::Peticion cliente(bool redirigir = true);

// Adds "Authorization: Bearer <access>", renewing the token first when it expires within 120 s.
Resultado<void> autorizar(nucleo::http::Peticion& p, Sesion& s);

// The token endpoint: `campos` (in order) followed by the provider's own. `anterior` is the
// refresh token being renewed, empty for a first code exchange.
Resultado<Token> pedir_token(Proveedor p, const std::vector<std::pair<std::string, std::string>>& campos,
                             const std::string& anterior);

// A token endpoint's successful answer read: the access token, the refresh token (the previous
// one when the answer has none) and the expiry (now plus expires_in, or plus 3600).
Resultado<Token> leer_respuesta_token(Proveedor p, std::string_view cuerpo, const std::string& anterior);

// The sentence of a failed request: a transport failure, or an answer with an error status.
std::string error_de_envio(std::string_view nombre, const Resultado<nucleo::http::Respuesta>& r);
std::string error_de_estado(std::string_view nombre, int codigo, std::string_view cuerpo);

// Sends a prepared, authorised request; an error status or a transport failure becomes the
// layer's sentence.
Resultado<nucleo::http::Respuesta> enviar(const nucleo::http::Peticion& p, Proveedor prov);

// ---- encodings ------------------------------------------------------------------------------

// "Kestrun" for an empty name, otherwise "Kestrun/" followed by it.
std::string carpeta_app(std::string_view nombre);
// One path segment percent-encoded for Graph's path addressing.
std::string codificar_tramo(std::string_view tramo);
// carpeta_app of the name, each segment encoded, joined by "/".
std::string ruta_codificada(std::string_view nombre);
// Compact JSON with every character outside ASCII written as \u escapes of its UTF-16 units,
// so it travels in an HTTP header.
std::string json_para_cabecera(const Json& valor);

// ---- Google Drive folders and lookup --------------------------------------------------------
// Drive has no paths: a remote name becomes ids through the chain of folders below
// "Vornelle Kestrun" in the drive's root, cached in the session's `carpetas`.

struct EntradaGoogle {
    std::string id;
    std::string nombre;
    bool carpeta = false;
};

// The id of a folder path ("" is the application folder); none when a folder of the chain is
// missing and `crear` is false.
Resultado<std::optional<std::string>> carpeta_google(Sesion& s, std::string_view ruta, bool crear);
// The id of a file; none when its folder or the file is missing.
Resultado<std::optional<std::string>> id_de_ruta(Sesion& s, std::string_view nombre);
// The ids a Drive search answers with, in the answer's order.
std::vector<std::string> leer_busqueda_google(const Json& respuesta);
// The oldest item named `nombre` in a folder; with `solo_carpetas`, folders only, and the later
// copies of a repeated folder are joined into the oldest.
Resultado<std::optional<std::string>> buscar_en_carpeta(Sesion& s, std::string_view nombre, const std::string& padre,
                                                        bool solo_carpetas);
// Moves the children of a repeated folder into the one kept, joining same-named sub-folders;
// same-named files stay where they are.
Resultado<void> juntar_carpetas(Sesion& s, const std::string& conservada, const std::string& repetida);
// The first page (up to 1000) of a folder's children, oldest first.
Resultado<std::vector<EntradaGoogle>> hijos_de_carpeta(Sesion& s, const std::string& id);
// The file's version text; none on a 404 or when the answer has none.
Resultado<std::optional<std::string>> version_google(Sesion& s, const std::string& id);

// ---- names of save copies in the cloud ------------------------------------------------------

// One file of a remote listing.
struct ArchivoRemoto {
    std::string nombre;
    std::uint64_t tamano = 0;
    std::uint64_t fecha = 0;  // Unix seconds; 0 when unknown or before 1970
};

// A candidate for pruning: a copy's name and its listing date.
struct Candidata {
    std::string nombre;
    std::uint64_t fecha = 0;
};

// The slot number of " [Hueco N]" in a copy's name; none without one or when N does not read.
std::optional<std::uint32_t> hueco_de_nombre(std::string_view nombre);
// The local date and time a copy's name starts with ("%Y-%m-%d %H-%M-%S"), as Unix seconds (0
// before 1970); none when it does not read, or names an hour skipped or repeated by a
// daylight-saving change.
std::optional<std::uint64_t> fecha_de_nombre(std::string_view nombre);
// The ".zip" entries of a listing that are in neither list of excluded names and, with a limit
// other than 0, whose name's date is unknown or after it; in listing order.
std::vector<Candidata> copias_candidatas(const std::vector<ArchivoRemoto>& listado,
                                         const std::vector<std::string>& excluidas_a,
                                         const std::vector<std::string>& excluidas_b, std::uint64_t limite);
// The copies beyond `conservar` (0 counts as 1) in each group of slot and "during the game",
// newest first.
std::vector<std::string> copias_sobrantes(std::vector<Candidata> candidatas, std::uint32_t conservar);

// ---- transfers ------------------------------------------------------------------------------
// Remote names are paths below the application's folder. They may come from a file other
// machines write, so each is checked before any request is built.

using nucleo::http::Lector;
using nucleo::http::Receptor;

// A reader over bytes the caller keeps alive.
class LectorTexto final : public Lector {
public:
    explicit LectorTexto(std::string_view datos) : datos_(datos) {}
    Resultado<std::size_t> leer(char* destino, std::size_t n) override;

private:
    std::string_view datos_;
    std::size_t pos_ = 0;
};

// Refuses a name with an empty, "." or ".." segment, a "\" or a control character (an empty
// name too, unless `vacio_vale`: the application's folder itself).
Resultado<void> comprobar_nombre(std::string_view nombre, bool vacio_vale = false);

// Writes a remote file from `lector` (read forward once, exactly `tamano` bytes), replacing
// any file of that name; a single request or pieces, by size and provider.
Resultado<void> subir(Sesion& s, std::string_view nombre, Lector& lector, std::uint64_t tamano);
// Writes `contenido` only while the remote file is still at version `esperada` (none: still
// absent; empty text: no check). False on a conflict.
Resultado<bool> subir_si_no_cambio(Sesion& s, std::string_view nombre, std::string_view contenido,
                                   const std::optional<std::string>& esperada);
// Uploads a local file and, on Google Drive, shares it for reading with anyone who has the
// link, which is returned; none on the other services.
Resultado<std::optional<std::string>> subir_con_enlace(Sesion& s, std::string_view nombre,
                                                       const std::filesystem::path& ruta);

// One request to a Google Drive resumable session.
struct Trozo {
    enum class Tipo { completo, avance, fallo_final, fallo_pasajero };
    Tipo tipo = Tipo::completo;
    std::uint64_t tenidos = 0;  // avance: bytes the server holds
    std::string frase;          // the failures' sentence
};
Trozo enviar_trozo_google(const std::string& sesion, const std::string& rango, std::string_view bytes);
// The whole upload to a resumable session, 8 MiB windows, with back-off on passing failures.
Resultado<void> subir_por_trozos_google(const std::string& sesion, Lector& lector, std::uint64_t tamano);

// The most a download may bring: a save copy or slot streamed to a file, and a file read whole
// into memory (the shared index, a settings file).
inline constexpr std::uint64_t kMaximoDescarga = std::uint64_t{4} << 30;
inline constexpr std::uint64_t kMaximoEnMemoria = std::uint64_t{64} << 20;

// Streams a remote file's content into `destino`; false when the file does not exist. A body past
// `maximo` bytes stops the download with the sentence of frase_demasiado_grande.
Resultado<bool> descargar(Sesion& s, std::string_view nombre, Receptor& destino, std::uint64_t maximo);
// "«nombre» takes more room than it should: not downloaded", control characters escaped.
std::string frase_demasiado_grande(std::string_view nombre);

struct Descarga {
    std::string contenido;
    std::string version;  // what subir_si_no_cambio expects back
};
// The whole file with its version tag; none when the file (or its version) does not exist.
// Updates the session's `desfase` from the answer's "Date".
Resultado<std::optional<Descarga>> bajar_con_version(Sesion& s, std::string_view nombre,
                                                     std::uint64_t maximo = kMaximoEnMemoria);
// The files of a remote folder ("" is the application folder), in the service's order; empty
// when the folder does not exist.
Resultado<std::vector<ArchivoRemoto>> listar(Sesion& s, std::string_view carpeta);
// One listing answer read: its files appended to `lista`, and what asks for the next page
// (OneDrive's link, Dropbox's cursor while it has more, Drive's page token), empty when none.
Resultado<std::string> leer_pagina(Proveedor p, std::string_view cuerpo, std::vector<ArchivoRemoto>& lista);
// OneDrive's answer to an upload session: the session's address, or a sentence.
Resultado<std::string> leer_sesion_onedrive(std::string_view cuerpo);
// Google's answer to an upload session, its headers (names in lower case): the session's address
// from "location", or a sentence.
Resultado<std::string> leer_sesion_google(const std::map<std::string, std::string>& cabeceras);
// Dropbox's answer to an upload session: its id, or a sentence.
Resultado<std::string> leer_sesion_dropbox(std::string_view cuerpo);
// The "dropbox-api-result" header of a download: the file's revision, empty when it gives none.
std::string leer_revision_dropbox(std::string_view cabecera);
// Deletes a remote file; a file that is not there counts as deleted.
Resultado<void> borrar(Sesion& s, std::string_view nombre);

}  // namespace nube::proveedores
