#pragma once
// What an OAuth sign-in of a streaming service (Kick's, Twitch's) does the same whoever the peer
// is: the token pair kept protected in the service's account file, refreshed by one caller at a
// time under the sign-in's refresh lock and written back only over the account it was refreshed
// for; an expired sign-in deleting only its own account; a new sign-in saved unless a sign-out or
// another start came since; a sign-out that deletes the account before it revokes the token.
// Each service keeps its own addresses, scopes, words, account fields and its peer's quirks, and
// hands them in.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/sesion.hpp"

namespace replay::oauth {

using kick::Contestacion;
using kick::Tokens;

// ---- the account file and its token pair ----------------------------------------------------------

// A saved account file: its JSON object, or nothing for every failure (no folder, no file, not
// an object); nothing is logged.
std::optional<Json> leer_objeto(const std::optional<std::filesystem::path>& ruta);
// Writes an account file, pretty, through escribir_atomico; "sin carpeta de datos" without a folder.
nucleo::Resultado<void> escribir_objeto(const std::optional<std::filesystem::path>& ruta, const Json& j);
void borrar_archivo(const std::optional<std::filesystem::path>& ruta);
// The pair from its protected text: nothing when empty, not ours to open, or without both members.
std::optional<Tokens> leer_par(std::string_view protegidos);
// The pair as protected text; the protection's sentence when it fails (then nothing is kept).
nucleo::Resultado<std::string> proteger_par(const Tokens& t);

// A text member of an answer's object; "" for anything else.
std::string texto_de(const Json& j, const char* clave);

// ---- the sign-in's threads and fetches ------------------------------------------------------------

// Starts a background thread kept in `hilos` (joined when the application ends), dropping the
// ones that have finished.
void lanzar_en(std::mutex& m, std::vector<nucleo::Hilo>& hilos, std::string nombre,
               std::function<void(std::stop_token)> cuerpo);
// Whether a background key fetch is due (none started in the last 59 s); when it is, now is
// stored as its start under the lock.
bool toca_pedir(std::mutex& m, std::optional<nucleo::reloj::Mono::time_point>& ultima);

// ---- the state the page polls -----------------------------------------------------------------------

// The sentence the last sign-in step left, said in the language of this reading (so a switch of
// language redraws it); "" when none.
std::string texto_guardado(std::mutex& m, const nucleo::Fallo& texto);
// Whole seconds left until `caduca`, 0 once it has passed.
std::uint64_t segundos_hasta(nucleo::reloj::Mono::time_point caduca);

// ---- the steps every sign-in takes ----------------------------------------------------------------

// One service's saved account, `G` its record (with its protected `tokens`).
template <class G>
struct Cuenta {
    G (*leer)();
    std::optional<Tokens> (*tokens)(std::string_view protegidos);
    nucleo::Resultado<void> (*proteger)(G& g, const Tokens& t);
    nucleo::Resultado<void> (*guardar)(const G& g);
    void (*borrar)();
};

// The service's words for a refresh that cannot be made.
struct TextosRenovar {
    const char* sin_sesion;   // signed out while the caller waited
    const char* no_responde;  // "{c}": the status of an answer without a pair
};

// The pair after a refresh, `pedir` sending the saved refresh token to the service; the empty
// sentence means the sign-in has expired (the service refused the refresh token). Two callers
// with one expired pair make one request: the second finds the first's pair on disk.
template <class G>
nucleo::Resultado<Tokens> renovar(std::mutex& refresco, const Cuenta<G>& c, const Tokens& en_uso,
                                  const std::function<nucleo::Resultado<Contestacion>(const std::string& refresh)>& pedir,
                                  const TextosRenovar& textos) {
    std::lock_guard cierre(refresco);
    const G cuenta = c.leer();
    const auto guardado = c.tokens(cuenta.tokens);
    // Signed out (or the pair no longer readable) while the caller waited: nothing to refresh.
    if (!guardado) return nucleo::fallo_traducible(textos.sin_sesion, {});
    // Another caller refreshed, or the user signed in again, while this one waited: that pair serves.
    if (guardado->access != en_uso.access) return *guardado;

    auto r = pedir(guardado->refresh);
    if (!r) return r.error();
    if (r->estado == 400 || r->estado == 401) return nucleo::fallo("");
    // A 200 without a token is a fault on the service's side, not a sign that the user's sign-in
    // is over: it must not cost the user their account.
    auto nuevo = kick::tokens_de_respuesta(r->estado, *r->cuerpo);
    if (!nuevo) return nucleo::fallo_traducible(textos.no_responde, {{"c", std::to_string(r->estado)}});
    if (nuevo->refresh.empty()) nuevo->refresh = guardado->refresh;

    // Sign-out and sign-in take this lock too, so the account read above is still the one on
    // disk: the pair is written over the account it was refreshed for, and no other.
    G g = cuenta;
    if (auto pr = c.proteger(g, *nuevo); !pr) return pr.error();
    if (auto w = c.guardar(g); !w) return w.error();
    return *nuevo;
}

// An expired sign-in's account goes, only when it still holds the pair that expired: a new
// sign-in meanwhile stays.
template <class G>
void borrar_caducada(std::mutex& refresco, const Cuenta<G>& c, const Tokens& caducado) {
    std::lock_guard cierre(refresco);
    if (auto ahora = c.tokens(c.leer().tokens); ahora && ahora->access == caducado.access) c.borrar();
}

// A new sign-in's account `g` with its pair: protected, then saved unless `vigente` says a
// sign-out or another start came since (then nothing is saved and the answer is false).
template <class G>
nucleo::Resultado<bool> guardar_entrada(std::mutex& refresco, const Cuenta<G>& c, G g, const Tokens& par,
                                        const std::function<bool()>& vigente) {
    if (auto pr = c.proteger(g, par); !pr) return pr.error();
    std::lock_guard cierre(refresco);
    if (!vigente()) return false;
    if (auto w = c.guardar(g); !w) return w.error();
    return true;
}

// Ends the sign-in that waits, if any: `intento` moved, so a listener or a poll still going acts on
// nothing more, and what the page showed of it dropped.
template <class P>
void soltar(std::atomic<std::uint64_t>& intento, std::mutex& m_pendiente, std::optional<P>& pendiente) {
    ++intento;
    std::lock_guard g(m_pendiente);
    pendiente.reset();
}

// The state with no sign-in waiting: "dentro" with the saved name when an account is saved,
// "fuera" otherwise.
template <class G>
void poner_cuenta(kick::EstadoLogin& e, const Cuenta<G>& c) {
    const G cuenta = c.leer();
    if (!cuenta.tokens.empty()) {
        e.estado = "dentro";
        e.usuario = cuenta.usuario;
    } else {
        e.estado = "fuera";
    }
}

// A sign-out: the account deleted under the refresh lock (a refresh in flight finishes first
// and cannot write its pair back afterwards), then `revocar` handed the pair it held (its answer
// does not matter: the account is gone from this computer either way), and the service's stream
// key forgotten in the streaming settings.
template <class G>
void salir(std::mutex& refresco, const Cuenta<G>& c, const std::string& plataforma,
           const std::function<void(const Tokens&)>& revocar) {
    std::optional<Tokens> par;
    {
        std::lock_guard cierre(refresco);
        par = c.tokens(c.leer().tokens);
        c.borrar();
    }
    if (par) revocar(*par);
    (void)ajustes::poner_clave_sesion(plataforma, std::nullopt, std::nullopt);
}

}  // namespace replay::oauth
