// nube.json: the account state with its one cache and lock; configuracion_nube.json's writer; the
// settings-sync memory.
#include <atomic>
#include <memory>
#include <system_error>

#include "nube/estado.hpp"
#include "nube/nube.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "idioma/idioma.hpp"
#include "plataforma/proteccion.hpp"

namespace nube {

// The protection notices are told once per run each, so they live with nube.json, whose every
// read and write checks them.
struct CacheLocal : nucleo::Cerrojo<std::optional<Local>> {
    std::atomic<bool> cifrado_avisado{false};
    std::atomic<bool> clave_avisada{false};
};

std::shared_ptr<CacheLocal> nueva_cache_local() { return std::make_shared<CacheLocal>(); }

namespace {

using supabase::CampoToken;

CacheLocal& cache(Estado& e) { return *e.cache_local; }

void avisar_fallo_cifrado(Estado& e) {
    auto fallo = supabase::tomar_fallo_cifrado();
    if (!fallo) return;
    if (cache(e).cifrado_avisado.exchange(true)) return;
    nucleo::diag("nube", "el token no se ha podido cifrar y solo se guarda hasta cerrar: {}", *fallo);
    const std::string mensaje = "nube: no se pudo cifrar el token (se guarda solo hasta cerrar): " + *fallo;
    if (e.supabase) supabase::reportar_fallo(e.supabase, "motor", mensaje, "nube token_guardado", "");
    else (void)supabase::anotar_reporte("motor", mensaje, "nube token_guardado", "");
}

constexpr std::string_view kClaveInutilizable =
    "No se puede usar la clave que protege tu cuenta de la nube. La conexión se conserva y se vuelve a probar al "
    "abrir Kestrun de nuevo.";

void avisar_clave_inutilizable(Estado& e) {
    if (cache(e).clave_avisada.exchange(true)) return;
    auto motivo = plataforma::proteccion()->comprobar_clave();
    nucleo::diag("nube", "la clave de protección no se puede usar; nube.json se deja como está: {}",
                 motivo ? std::string("?") : motivo.mensaje());
    nucleo::emitir("nube", Json{{"error", idioma::traducir(kClaveInutilizable)}});
}

// Readable by the user alone, whatever the file had before: the writer keeps an existing
// file's mode.
void solo_usuario(const fs::path& ruta) {
    std::error_code ec;
    if (fs::is_regular_file(ruta, ec))
        fs::permissions(ruta, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

}  // namespace

void to_json(Json& j, const Local& l) {
    j = Json::object();
    j["token"] = supabase::guardar_tokens(l.token, CampoToken::principal);
    j["cuenta"] = l.cuenta;
    j["token_clips"] = supabase::guardar_tokens(l.token_clips, CampoToken::clips);
    j["cuenta_clips"] = l.cuenta_clips;
    j["clips_subir"] = l.clips_subir;
    j["sincronizar"] = l.sincronizar;
    j["equipo_id"] = l.equipo_id;
    j["pendientes"] = l.pendientes;
    j["caducada"] = l.caducada;
    j["caducada_clips"] = l.caducada_clips;
}

void from_json(const Json& j, Local& l) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("nube.json: no es un objeto");
    Local r = local_nuevo();
    nucleo::json::Lector{j}("cuenta", r.cuenta)("cuenta_clips", r.cuenta_clips)("clips_subir", r.clips_subir)(
        "sincronizar", r.sincronizar)("equipo_id", r.equipo_id)("pendientes", r.pendientes)("caducada", r.caducada)(
        "caducada_clips", r.caducada_clips)
        .fin();
    // A token that cannot be read is only dropped: the rest of the record stands. One sealed
    // while the key cannot be used at all may be perfectly good: that is noted, not dropped.
    auto leer = [&](const char* campo, CampoToken c, std::optional<Token>& destino) {
        auto it = j.find(campo);
        if (it == j.end()) return;
        destino = supabase::leer_tokens(*it, c);
        if (!destino && it->is_string() && !plataforma::proteccion()->comprobar_clave()) r.clave_inutilizable = true;
    };
    leer("token", CampoToken::principal, r.token);
    leer("token_clips", CampoToken::clips, r.token_clips);
    l = std::move(r);
}

Local local_nuevo() {
    Local l;
    l.equipo_id = nucleo::hex_aleatorio(8);
    return l;
}

std::optional<fs::path> ruta_local() { return nucleo::ruta_datos("nube.json"); }

Resultado<Local> analizar_local(std::string_view texto) { return nucleo::json::registro_de_texto<Local>(texto); }

std::string texto_local(const Local& l) {
    Json j = l;
    return nucleo::json::escribir(j);
}

std::pair<Local, Lectura> leer_local(Estado& e) {
    auto ruta = ruta_local();
    if (!ruta) return {local_nuevo(), Lectura::leido};
    auto c = nucleo::cargar_registro<Local>(*ruta, Local{}, nucleo::SiDanado::apartar);
    switch (c.estado) {
        case nucleo::Carga::leido: break;
        case nucleo::Carga::sin_leer:
            // Defaults written here would replace the user's account and give this PC a new
            // identity in the shared index: nothing is written, and the next access reads again.
            return {local_nuevo(), Lectura::sin_leer};
        case nucleo::Carga::ausente:
        case nucleo::Carga::danado: c.valor = local_nuevo(); break;
    }
    if (c.valor.clave_inutilizable) {
        // Written back now, the record would lose the link for good: the file stays as it is and
        // the next read (at the latest the next start) tries the key again.
        avisar_clave_inutilizable(e);
        return {local_nuevo(), Lectura::sin_leer};
    }
    guardar_local(e, c.valor);
    return {std::move(c.valor), Lectura::leido};
}

void guardar_local(Estado& e, const Local& l) {
    if (auto ruta = ruta_local()) {
        auto texto = texto_local(l);
        solo_usuario(*ruta);
        (void)nucleo::escribir_atomico(*ruta, texto);  // logged by the writer
    }
    avisar_fallo_cifrado(e);
}

Local local(Estado& e) {
    auto g = cache(e).bloquear();
    if (*g) return **g;
    auto [l, lectura] = leer_local(e);
    if (lectura == Lectura::leido) *g = l;
    return l;
}

BloqueoLocal bloquear_local(Estado& e) {
    BloqueoLocal b(e, cache(e).bloquear());
    if (!*b.guardia_) {
        auto [l, lectura] = leer_local(e);
        if (lectura == Lectura::leido) *b.guardia_ = std::move(l);
        else b.suplente_ = std::move(l);
    }
    return b;
}

void BloqueoLocal::guardar() {
    if (suplente_) {
        nucleo::diag("nube", "nube.json no se ha podido leer: el cambio no se guarda");
        return;
    }
    guardar_local(*estado_, **guardia_);
}

Resultado<void> guardar_configuracion_nube(configuracion::MemoriaNube& m, const configuracion::EstadoNube& e) {
    auto ruta = nucleo::ruta_datos("configuracion_nube.json");
    if (!ruta) return nucleo::hecho();
    Json j = e;
    auto r = nucleo::escribir_atomico(*ruta, nucleo::json::escribir(j));
    // Also after a failed write: a half-done one may have moved the old file aside.
    configuracion::olvidar_estado_nube(m);
    return r;
}

nucleo::Cerrojo<RecuerdoAjustes>::Guardia bloquear_sincronizacion_ajustes(Estado& e) {
    return e.sincronizacion_ajustes.bloquear();
}

void olvidar_sincronizacion_ajustes(Estado& e) {
    auto g = bloquear_sincronizacion_ajustes(e);
    *g = RecuerdoAjustes{};
}

}  // namespace nube
