// Linking and unlinking the two accounts, and the account state the clips features use.
#include "configuracion/estado_nube.hpp"
#include "idioma/idioma.hpp"
#include "nube/indice.hpp"
#include "nube/nube.hpp"
#include "nube/oauth.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"

namespace nube {

namespace {

namespace pv = proveedores;

// The same expired account linked again: the stored name read afresh with the new token, through
// a session of its own so nothing renewed is written back.
bool misma_cuenta_caducada(const Local& l, const Token& nuevo) {
    // An empty stored name has nothing to compare with, so it answers false and conectar treats
    // the link as a new cloud.
    if (!l.caducada || !l.token || l.token->proveedor != nuevo.proveedor || !l.cuenta || l.cuenta->nombre.empty())
        return false;
    pv::Sesion s;
    s.token = nuevo;
    s.al_renovar = [](const pv::Sesion&) {};
    auto leida = leer_cuenta(s);
    // Only the name is compared. A failed read also answers false, which sends conectar down the
    // path that clears the old account's state.
    return leida && leida->nombre == l.cuenta->nombre;
}

}  // namespace

// Nothing is changed until a token is in hand, so a failed sign-in leaves the previous link as it
// was. Renewing the same expired account keeps `cuenta` and `pendientes`; any other link drops
// both and marks the settings as pending.
Resultado<void> conectar(Estado& estado, supabase::Proveedor p) {
    auto token = oauth::iniciar_sesion(p, estado.cancelar_conexion);
    if (!token) return token.error();

    if (misma_cuenta_caducada(local(estado), *token)) {
        {
            // The braces end `b` before the event goes out, by which time the new token is saved.
            auto b = bloquear_local(estado);
            b->token = *token;
            b->caducada = false;
            // A new generation tells work that noted the old number that its result is stale, as
            // the check at the end of this function does.
            nueva_generacion(estado, b, Ranura::principal);
            b.guardar();
        }
        nucleo::emitir("nube", Json{{"conectada", true}, {"caducada", false}});
        return nucleo::hecho();
    }

    {
        // A new cloud: the settings are agreed with it afresh.
        std::lock_guard g(configuracion::bloqueo_nube(*estado.ajustes));
        // Done before the token changes: if this write fails, the function returns with the old
        // link still in place.
        configuracion::EstadoNube e;
        e.pendiente = true;
        if (auto r = guardar_configuracion_nube(*estado.ajustes, e); !r) return r.error();
        olvidar_sincronizacion_ajustes(estado);
    }
    {
        auto b = bloquear_local(estado);
        b->token = *token;
        // The old account's details and its pending work must not be paired with the new token.
        b->cuenta.reset();
        b->caducada = false;
        b->pendientes.clear();
        nueva_generacion(estado, b, Ranura::principal);
        b.guardar();
    }
    // Noted before the account is read, because `b` is not held during that read and the link may
    // change meanwhile.
    const std::uint64_t g = generacion(estado, Ranura::principal);
    nucleo::emitir("nube", Json{{"conectada", true}});
    auto cuenta = con_sesion(estado, Ranura::principal, [](pv::Sesion& s) { return leer_cuenta(s); });
    if (!cuenta) {
        // The token is already saved, so an unreadable account is only logged and the link counts
        // as made; `cuenta` stays empty.
        nucleo::diag("nube", "conectada, pero no se pudo leer la cuenta: {}", cuenta.mensaje());
        return nucleo::hecho();
    }
    // The generation is compared with `b` held, the way it is held wherever this code renews it,
    // so check and save go together.
    auto b = bloquear_local(estado);
    // A link or a disconnect meanwhile: these details belong to an account that is gone.
    if (generacion(estado, Ranura::principal) != g) return nucleo::hecho();
    b->cuenta = *cuenta;
    b.guardar();
    return nucleo::hecho();
}

// Links a separate account for clips and leaves the main one alone. Unlike conectar, it has no
// shortcut for an expired account, and it returns a failed account read as the error even though
// the token is saved by then.
Resultado<void> conectar_clips(Estado& e, supabase::Proveedor p) {
    auto token = oauth::iniciar_sesion(p, e.cancelar_conexion);
    if (!token) return token.error();
    {
        auto b = bloquear_local(e);
        b->token_clips = *token;
        b->cuenta_clips.reset();
        b->caducada_clips = false;
        nueva_generacion(e, b, Ranura::clips);
        b.guardar();
    }
    const Ranura r = ranura_clips(local(e));
    const std::uint64_t g = generacion(e, r);
    auto cuenta = con_sesion(e, r, [](pv::Sesion& s) { return leer_cuenta(s); });
    if (!cuenta) return cuenta.error();
    auto b = bloquear_local(e);
    // If the slot in use is not the clips one, the account just read belongs to another slot and
    // must not be stored as `cuenta_clips`.
    if (r == Ranura::clips && generacion(e, r) == g) {
        b->cuenta_clips = *cuenta;
        b.guardar();
    }
    return nucleo::hecho();
}

// `quitado` is the token just taken out and `otro` the one the other slot still holds. Without a
// removed token there is nothing to do.
void revocar_si_procede(Hilos& hilos, std::optional<Token> quitado, const std::optional<Token>& otro) {
    if (!quitado) return;
    // Google withdraws the app's whole grant when one token is revoked, which could cut off the
    // other slot. Providers are compared, not accounts, so two different Google accounts skip it
    // too; Google removed with OneDrive remaining is revoked.
    if (quitado->proveedor == supabase::Proveedor::google && otro && otro->proveedor == supabase::Proveedor::google)
        return;
    // The thread owns the token, so unlinking does not wait for the service. If it cannot start,
    // the local unlinking still stands.
    if (!hilos.arrancar("nube_revocar", [t = std::move(*quitado)](std::stop_token) mutable { oauth::revocar(std::move(t)); }))
        nucleo::diag("nube", "no se pudo quitar el permiso en la cuenta: no se pudo crear el hilo");
}

void desconectar(Estado& e, Hilos& hilos) {
    std::optional<Token> quitado, clips;
    {
        auto b = bloquear_local(e);
        b->caducada = false;
        b->cuenta.reset();
        b->pendientes.clear();
        // Taken out and emptied under the same lock that copies the clips token, so the pair
        // passed to revocar_si_procede belongs to one moment.
        quitado = std::exchange(b->token, std::nullopt);
        clips = b->token_clips;
        nueva_generacion(e, b, Ranura::principal);
        b.guardar();
    }
    revocar_si_procede(hilos, std::move(quitado), clips);
    nucleo::emitir("nube", Json{{"conectada", false}});
}

// The counterpart for the clips slot: the main token is passed as `otro`, so a Google grant it may
// share is kept.
void desconectar_clips(Estado& e, Hilos& hilos) {
    std::optional<Token> quitado, principal;
    {
        auto b = bloquear_local(e);
        b->cuenta_clips.reset();
        b->caducada_clips = false;
        quitado = std::exchange(b->token_clips, std::nullopt);
        principal = b->token;
        nueva_generacion(e, b, Ranura::clips);
        b.guardar();
    }
    revocar_si_procede(hilos, std::move(quitado), principal);
}

// Resolves which account clips use, from one snapshot: their own if linked, otherwise the main
// one. With only OneDrive linked as main, `proveedor` is OneDrive and `propia` is false; with
// neither token, no provider is set.
EstadoClips estado_clips(Estado& nube) {
    const Local l = local(nube);
    EstadoClips e;
    e.subir = l.clips_subir;
    e.propia = l.token_clips.has_value();
    if (l.token_clips) {
        e.proveedor = l.token_clips->proveedor;
        e.cuenta = l.cuenta_clips;
        e.caducada = l.caducada_clips;
    } else if (l.token) {
        e.proveedor = l.token->proveedor;
        e.cuenta = l.cuenta;
        e.caducada = l.caducada;
    }
    return e;
}

namespace {

Json proveedor_json(const std::optional<supabase::Proveedor>& p) { return p ? Json(*p) : Json(nullptr); }

// The services this build can link: the page offers no other, so no press ends in "not set up".
Json disponibles_json() {
    Json r = Json::array();
    for (auto p : {supabase::Proveedor::google, supabase::Proveedor::onedrive, supabase::Proveedor::dropbox})
        if (pv::exigir_credenciales(p)) r.push_back(Json(p));
    return r;
}

}  // namespace

Json estado_json(Estado& e) {
    const Local l = local(e);
    std::optional<supabase::Proveedor> p;
    if (l.token) p = l.token->proveedor;
    Json j = Json::object();
    j["proveedor"] = proveedor_json(p);
    j["proveedor_nombre"] = p ? std::string(pv::nombre(*p)) : std::string();
    j["cuenta"] = l.cuenta ? Json(*l.cuenta) : Json(nullptr);
    j["sincronizar"] = l.sincronizar;
    j["equipo_id"] = l.equipo_id;
    j["equipo_nombre"] = nombre_equipo();
    j["max_equipos"] = kMaximoEquipos;
    // The expired mark is reported only while a token exists, so an unlinked account never shows
    // as expired.
    j["caducada"] = l.token ? l.caducada : false;
    j["disponibles"] = disponibles_json();
    return j;
}

Json estado_clips_json(const EstadoClips& e) {
    Json j = Json::object();
    j["proveedor"] = proveedor_json(e.proveedor);
    j["proveedor_nombre"] = e.proveedor ? std::string(pv::nombre(*e.proveedor)) : std::string();
    j["cuenta"] = e.cuenta ? Json(*e.cuenta) : Json(nullptr);
    j["propia"] = e.propia;
    j["subir"] = e.subir;
    j["caducada"] = e.caducada;
    j["disponibles"] = disponibles_json();
    return j;
}

}  // namespace nube
