/*
 * Loads and saves the community nickname record. Both directions use one field table, and changes
 * go through cambiar_ajustes_comunidad, which reads the file afresh before altering it.
 */
#include "contribuir/ajustes.hpp"

#include <array>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"

namespace contribuir {

namespace {

using nucleo::json::campo;

// Shared by to_json and from_json, so a field added here is both written and read.
constexpr std::array kCamposAjustes{
    campo<&Ajustes::apodo>("apodo"),
    campo<&Ajustes::enviado>("enviado"),
};

}  // namespace

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) {
    // Valid JSON of another kind, such as a list, is an error and does not pass for a record with
    // default values.
    if (!j.is_object()) throw nucleo::json::ErrorJson("struct Ajustes");
    nucleo::json::leer_campos(j, a, kCamposAjustes);
}

std::optional<std::filesystem::path> ruta_ajustes_comunidad() { return nucleo::ruta_datos(kArchivoAjustesComunidad); }

Ajustes leer_ajustes_comunidad() {
    auto ruta = ruta_ajustes_comunidad();
    if (!ruta) return {};
    return nucleo::cargar_registro<Ajustes>(*ruta).valor;
}

void cambiar_ajustes_comunidad(const std::function<void(Ajustes&)>& cambio) {
    auto ruta = ruta_ajustes_comunidad();
    if (!ruta) return;
    // Taken before the read, not just around the write: otherwise two callers could load the same
    // record and the second save would drop the first one's change.
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    auto a = nucleo::cargar_registro<Ajustes>(*ruta).valor;
    cambio(a);
    // escribir_atomico has already logged why a write failed; the nickname stays as it was.
    (void)nucleo::guardar_registro(*ruta, a);
}

}  // namespace contribuir
