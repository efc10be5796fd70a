/*
 * Builds the sharing status out of the contribution state, the metrics and nickname settings and
 * the neighbours' hall setting, gives it its JSON form, and records why a contribution failed.
 * Nothing is kept here between calls, so a status shows the settings as they stand when it is
 * asked for.
 */
#include "contribuir/compartir.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "contribuir/ajustes.hpp"
#include "contribuir/metricas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "supabase/supabase.hpp"

namespace contribuir {

namespace {
constexpr std::size_t kMaximoMotivo = 200;  // characters
}

void to_json(Json& j, const EstadoCompartir& e) {
    j = Json::object();
    j["activo"] = e.activo;
    j["compartir"] = e.compartir;
    j["apodo"] = e.apodo;
    j["elegido"] = e.elegido;
}

bool aimvyr_compartido(supabase::Estado& envio) {
    return supabase::estado_envio(envio).activado && leer_metricas().aimvyr;
}

EstadoCompartir estado_compartir(const Vecinos& v) {
    EstadoCompartir e;
    e.activo = aimvyr_compartido(*v.envio);
    e.compartir = v.hall->compartir_en_hall();
    e.apodo = leer_ajustes_comunidad().apodo;
    if (auto ruta = ruta_ajustes_comunidad()) {
        std::error_code ec;
        // A check that fails counts as no nickname chosen; the error code form keeps it from
        // throwing.
        e.elegido = std::filesystem::exists(*ruta, ec) && !ec;
    }
    return e;
}

void anotar_motivo(supabase::Estado& envio, std::string_view motivo) {
    // Taken before the settings are read: the whole record is read, changed and saved, so another
    // writer's change in between would be lost.
    supabase::BloqueoInstalacion bloqueo(envio);
    auto a = supabase::ajustes(envio);
    const auto ahora = nucleo::reloj::ahora();
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(ahora.time_since_epoch()).count();
    // A clock set before 1970 gives negative seconds, stored as 0 instead of wrapping to a huge
    // unsigned number.
    a.ultimo_error = static_cast<std::uint64_t>(std::max<std::int64_t>(segundos, 0));
    a.motivo_error = nucleo::utf8::primeros(motivo, kMaximoMotivo);
    a.motivo_fecha = nucleo::reloj::hora_local(ahora, "%d/%m/%Y %H:%M");
    (void)supabase::guardar_ajustes(envio, a);
}

}  // namespace contribuir
