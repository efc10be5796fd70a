/*
 * Sends a small usage record from a background thread and remembers the last accepted one in
 * uso.json. Each pass goes through local consent, the remote switch and the stored day and version
 * before it builds anything to send. The file is written only after the backend accepts, so it
 * serves as the memory that prevents repeats across passes and restarts.
 */
#include "supabase/uso.hpp"

#include <array>
#include <chrono>

#include "nucleo/aleatorio.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "supabase/supabase.hpp"

namespace uso {

namespace {
using namespace std::chrono_literals;
}  // namespace

namespace {

using nucleo::json::campo;

constexpr std::array kCamposEnviado{
    campo<&Enviado::dia>("dia"),
    campo<&Enviado::version>("version"),
};

}  // namespace

void to_json(Json& j, const Enviado& e) { nucleo::json::escribir_campos(j, e, kCamposEnviado); }

void from_json(const Json& j, Enviado& e) { nucleo::json::leer_campos(j, e, kCamposEnviado); }

bool envios_permitidos(supabase::Estado& e, std::string_view canal) {
    auto v = supabase::valor_remoto(e, {"envios", std::string(canal)});
    // Only a real boolean decides; a missing value or one of another type, such as the text
    // "false", leaves sending allowed.
    if (v && v->is_boolean()) return v->get<bool>();
    return true;
}

void pasada(supabase::Estado& e, const std::string& version) {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return;
    // Nothing leaves the machine, and no identifier is made, without the user's consent.
    if (!supabase::estado_envio(e).activado) return;
    if (!envios_permitidos(e, "supabase")) return;
    const auto hoy = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d");
    const auto instalacion = supabase::instalacion(e);
    const auto ruta = *carpeta / "uso.json";
    auto enviado = nucleo::cargar_registro<Enviado>(ruta).valor;
    // Both must match: an update from one version to another on the same day sends a second
    // record.
    if (enviado.dia == hoy && enviado.version == version) return;

    Json registro = Json::object();
    registro["format"] = "vornelle.uso";
    registro["v"] = 1;
    // Made anew for each attempt, so it identifies the record and not the installation.
    registro["id"] = nucleo::nuevo_uuid();
    // The form the contribution envelopes in the same table carry: rows of one installation
    // still meet, and the board's credential never leaves in the clear.
    registro["installation"] = supabase::instalacion_enviada(instalacion);
    registro["day"] = hoy;
    registro["version"] = version;
    // This build never runs as a store package.
    registro["origin"] = "web";
    registro["system"] = plataforma::entorno()->sistema();
    auto r = supabase::enviar_envio(registro);
    // uso.json stays as it was, so the next hourly pass tries again.
    if (!r) {
        nucleo::diag("uso", "{}", r.mensaje());
        return;
    }
    if (auto w = nucleo::escribir_atomico(ruta, nucleo::json::escribir(Json(Enviado{hoy, version}))); !w)
        nucleo::diag("uso", "{}", w.mensaje());
}

// The thread's function holds its own shared_ptr, which keeps the state alive for as long as it
// may run a pass.
nucleo::Hilo arrancar(std::shared_ptr<supabase::Estado> e) {
    return nucleo::Hilo("uso", [e = std::move(e)](std::stop_token parada) {
        // A wait that returns false ends the thread, here before the first pass and below between
        // passes.
        if (!nucleo::reloj::esperar(parada, 20s)) return;
        do {
            pasada(*e, supabase::version());
        } while (nucleo::reloj::esperar(parada, 3600s));
    });
}

}  // namespace uso
