#pragma once
// The cloud area's core: the account state of nube.json with its one cache and lock, the
// settings-sync memory, the two session slots with their generations, and the account details.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "configuracion/estado_nube.hpp"
#include "nube/estado.hpp"
#include "nube/proveedores.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"
#include "supabase/supabase.hpp"

namespace puente {
class Despachador;
}
namespace savevyr {
class Estado;
}
namespace configuracion {
struct Estado;
}

namespace nube {

namespace fs = std::filesystem;
using nucleo::Resultado;
using supabase::Cuenta;
using supabase::Token;

// ---- the account state (nube.json) ----------------------------------------------------------

struct Local {
    std::optional<Token> token;        // the main account; a cloud is connected while it is present
    std::optional<Cuenta> cuenta;
    std::optional<Token> token_clips;  // an account for clips alone
    std::optional<Cuenta> cuenta_clips;
    bool clips_subir = true;
    bool sincronizar = true;
    std::string equipo_id;             // 16 lower-case hex digits; a new one in a default record
    std::vector<supabase::Pendiente> pendientes;
    bool caducada = false;
    bool caducada_clips = false;
    // Not written: the file held a sealed token this run could not open because the user's key
    // was unusable (the record then stands in for a file it must never replace).
    bool clave_inutilizable = false;
};
// Tokens go through the protection writer; a token that cannot be protected lives for this run only.
void to_json(Json& j, const Local& l);
// Missing keys keep the defaults of a fresh record; a wrong type (outside the token fields)
// throws. A token field that cannot be read is no token.
void from_json(const Json& j, Local& l);

// A default record, with a new machine id.
Local local_nuevo();

std::optional<fs::path> ruta_local();

// nube.json as text: its record, or the reason it is damaged.
Resultado<Local> analizar_local(std::string_view texto);
// The record as it is written.
std::string texto_local(const Local& l);

enum class Lectura {
    leido,     // read (or missing, or damaged and set aside): the record stands for the file
    sin_leer,  // exists but could not be read: the record is a stand-in that must never replace it
};

// Reads nube.json under the common rules and, unless it could not be read, writes the record
// back (new machine id kept, plain tokens protected, unreadable tokens dropped).
std::pair<Local, Lectura> leer_local(Estado& e);
// Writes the record to nube.json, readable by the user alone; failures are logged, never returned.
void guardar_local(Estado& e, const Local& l);

// A copy of the cached record (read once per application; an unreadable file is read again at the
// next access, and meanwhile the defaults stand in without being kept).
Local local(Estado& e);

// Exclusive access for a change: change the record, then guardar(), then let it go.
class BloqueoLocal {
public:
    Local& operator*() { return suplente_ ? *suplente_ : **guardia_; }
    Local* operator->() { return &**this; }
    // Writes the record. Nothing is written over a file that could not be read.
    void guardar();

private:
    friend BloqueoLocal bloquear_local(Estado& e);
    BloqueoLocal(Estado& e, nucleo::Cerrojo<std::optional<Local>>::Guardia g) : estado_(&e), guardia_(std::move(g)) {}
    Estado* estado_;
    nucleo::Cerrojo<std::optional<Local>>::Guardia guardia_;
    std::optional<Local> suplente_;  // the stand-in of an unreadable file
};
BloqueoLocal bloquear_local(Estado& e);

// configuracion_nube.json written; a failure is logged and answered; `m` reads it again next
// time. Callers hold configuracion::bloqueo_nube(m) around their read-change-write.
Resultado<void> guardar_configuracion_nube(configuracion::MemoriaNube& m, const configuracion::EstadoNube& e);

// ---- settings-sync memory (RecuerdoAjustes, in Estado) ----------------------------------------

nucleo::Cerrojo<RecuerdoAjustes>::Guardia bloquear_sincronizacion_ajustes(Estado& e);
void olvidar_sincronizacion_ajustes(Estado& e);

// ---- sessions -------------------------------------------------------------------------------

enum class Ranura { principal, clips };

// The slot's account generation: raised by every link and disconnect of its account.
std::uint64_t generacion(Estado& e, Ranura r);
// Raises it; called with the account state locked, by whatever changes the slot's account in
// that same locked change, so a renewal of the old account can never be written after it.
void nueva_generacion(Estado& e, BloqueoLocal& bloqueo, Ranura r);

// The slot the clips features use: the clips account when one is linked, else the main one.
Ranura ranura_clips(const Local& l);

// Runs `operacion` with the slot's session (built from the stored token, kept while the account
// stays the same): one renewal and one more run after a 401; an expiry tracked in the account
// state and told to the front end with the event "nube". Without a token: "No hay ninguna nube
// conectada".
Resultado<void> con_sesion_base(Estado& e, Ranura r, const std::function<Resultado<void>(proveedores::Sesion&)>& operacion);

template <class F>
auto con_sesion(Estado& e, Ranura r, F&& operacion) -> std::invoke_result_t<F&, proveedores::Sesion&> {
    using R = std::invoke_result_t<F&, proveedores::Sesion&>;
    std::optional<R> salida;
    auto hecho = con_sesion_base(e, r, [&](proveedores::Sesion& s) -> Resultado<void> {
        salida.emplace(operacion(s));
        if (!*salida) return salida->error();
        return nucleo::hecho();
    });
    if (!hecho) return hecho.error();
    return std::move(*salida);
}

// ---- whole files ----------------------------------------------------------------------------

// The whole content of a remote file; none when it does not exist.
Resultado<std::optional<std::string>> bajar_archivo(proveedores::Sesion& s, std::string_view nombre);
// A local file uploaded with its size, streamed from disk.
Resultado<void> subir_archivo(proveedores::Sesion& s, std::string_view nombre, const fs::path& ruta);
// bajar_archivo on the main account's session: "No hay ninguna nube conectada" without one.
Resultado<std::optional<std::string>> bajar_de_nube_conectada(Estado& e, std::string_view nombre);
// `bytes` written as the named file of the main account's folder, replacing one of that name;
// "No hay ninguna nube conectada" without an account.
Resultado<void> subir_a_nube_conectada(Estado& e, std::string_view nombre, std::string_view bytes);

// ---- account details ------------------------------------------------------------------------

// The account from the provider's answers (the second is the quota answer of OneDrive and
// Dropbox; Google gives both in the first). Missing or oddly typed fields give "" or 0.
Cuenta cuenta_de(supabase::Proveedor p, const Json& primera, const Json& segunda);
// Who the account is and how much storage it uses (two read-only requests at most).
Resultado<Cuenta> leer_cuenta(proveedores::Sesion& s);

// ---- linking and unlinking -----------------------------------------------------------------

// What the area needs of the application: its thread set, which joins what it started (the
// revocations) when the application ends.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

// Links the main account: the browser flow, then the token stored (a renewal of the same expired
// account keeps its owed work and settings state), then the account details read. `e`'s cancel
// flag gives up the browser flow.
Resultado<void> conectar(Estado& e, supabase::Proveedor p);
// Links the clips account; fails when its details cannot be read (the token stays).
Resultado<void> conectar_clips(Estado& e, supabase::Proveedor p);
// Forgets the main (or clips) account at once; its grant is given back in the background.
void desconectar(Estado& e, Hilos& hilos);
void desconectar_clips(Estado& e, Hilos& hilos);
// Starts the revocation of a removed token, unless the other slot holds a Google token too (a
// Google grant is one per application and user: revoking it would unlink the other slot).
void revocar_si_procede(Hilos& hilos, std::optional<Token> quitado, const std::optional<Token>& otro);

// The account the clips features use.
struct EstadoClips {
    std::optional<supabase::Proveedor> proveedor;
    std::optional<Cuenta> cuenta;
    bool propia = false;  // a separate clips account
    bool subir = true;
    bool caducada = false;
};
EstadoClips estado_clips(Estado& e);

// The answers of nube_estado and nube_clips.
Json estado_json(Estado& e);
Json estado_clips_json(const EstadoClips& e);

// ---- clips in the cloud ---------------------------------------------------------------------

struct ClipSubido {
    std::string nube;                   // the provider's display name
    std::optional<std::string> enlace;  // Google Drive's share link
};
// Uploads a clip to "Clips/" of the clips account. Only a regular file (links resolved) inside
// `grabaciones` with a clip extension is taken; the companions are written after the upload.
Resultado<ClipSubido> subir_clip(Estado& nube, const fs::path& grabaciones, const fs::path& clip);
// The names in the cloud's "Clips" folder; empty without an account for clips.
Resultado<std::vector<std::string>> clips_en_nube(Estado& nube);
// Deletes the clip's cloud copy, then its companions; the clip itself stays.
Resultado<void> borrar_clip_de_nube(Estado& nube, const fs::path& clip);
// The companions: the clip's cloud name (".nube") and its share link (".enlace").
Resultado<void> marcar_subido(const fs::path& clip, std::string_view nombre);
Resultado<void> guardar_enlace(const fs::path& clip, std::string_view enlace);
// The cloud name the ".nube" companion holds, else the clip's own file name.
std::optional<std::string> leer_subido(const fs::path& clip);

// ---- the area -------------------------------------------------------------------------------

// What the application holds of the cloud area.
class Nube : public puente::DeArea {
public:
    explicit Nube(std::shared_ptr<Estado> estado) : DeArea("nube"), estado_(std::move(estado)) {}
    // The details of an account slot's account, through its session.
    Resultado<Cuenta> cuenta(Ranura r);
    // A whole file of the main account's cloud folder (bajar_de_nube_conectada).
    Resultado<std::optional<std::string>> bajar(std::string_view nombre);

private:
    std::shared_ptr<Estado> estado_;
};

class PartidasDeJuego;

struct Vecinos {
    std::shared_ptr<Estado> estado;  // the application's own cloud flags and queues
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<savevyr::Estado> savevyr;  // the copies a game's last upload is checked against
    std::shared_ptr<PartidasDeJuego> partidas;  // the save engine's side of a game: restore, places
    std::shared_ptr<configuracion::Estado> configuracion;  // the settings state (general.json)
};

// Registers the cloud commands; every neighbour is required.
std::shared_ptr<Nube> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace nube
