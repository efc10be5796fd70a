/*
 * Converts the TV area's records to and from JSON through constexpr field tables, and loads and
 * stores them as one file. Reading and saving take no lock themselves, so a caller that changes a
 * setting must hold cerrojo_ajustes from the read to the save, or another change may be lost.
 */
#include "tvvyr/ajustes.hpp"

#include <array>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace tvvyr {

namespace json = nucleo::json;

namespace {

using nucleo::json::campo;
using nucleo::json::campo_si_no_es_defecto;
using nucleo::json::requerido;

constexpr std::array kCamposPantalla{
    campo<&Pantalla::id>("id", requerido),
    campo<&Pantalla::nombre>("nombre", requerido),
};

// A device from a search has no fingerprint: its record stays the five keys the page knows.
constexpr std::array kCamposEquipo{
    campo<&Equipo::id>("id"),
    campo<&Equipo::nombre>("nombre"),
    campo<&Equipo::modelo>("modelo"),
    campo<&Equipo::ip>("ip"),
    campo<&Equipo::puerto>("puerto"),
    campo_si_no_es_defecto<&Equipo::huella>("huella"),
};

// A new member of Ajustes needs an entry here, or it is neither written nor read back.
constexpr std::array kCamposAjustes{
    campo<&Ajustes::tv>("tv"),
    campo<&Ajustes::a_la_primera>("a_la_primera"),
    campo<&Ajustes::calidad_web>("calidad_web"),
    campo<&Ajustes::sonido_web>("sonido_web"),
    campo<&Ajustes::codigo_web>("codigo_web"),
    campo<&Ajustes::monitor_web>("monitor_web"),
    campo<&Ajustes::cast>("cast"),
    campo<&Ajustes::aviso_version>("aviso_version"),
    campo<&Ajustes::abierto_en_publicas>("abierto_en_publicas"),
};

}  // namespace

void to_json(Json& j, const Pantalla& p) { nucleo::json::escribir_campos(j, p, kCamposPantalla); }

void from_json(const Json& j, Pantalla& p) { nucleo::json::leer_campos(j, p, kCamposPantalla); }

void to_json(Json& j, const Equipo& e) { nucleo::json::escribir_campos(j, e, kCamposEquipo); }

void from_json(const Json& j, Equipo& e) { nucleo::json::leer_campos(j, e, kCamposEquipo); }

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

std::optional<std::filesystem::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

std::string escribir_ajustes(const Ajustes& a) {
    Json j = a;
    return json::escribir(j, json::Formato::compacto);
}

Ajustes leer_ajustes() {
    auto ruta = ruta_ajustes();
    if (!ruta) return {};
    return nucleo::cargar_con<Ajustes>(
               *ruta,
               [](const Json& j) -> nucleo::Resultado<Ajustes> {
                   // A failure returned here, or by the conversion below, makes the file count as
                   // damaged.
                   if (!j.is_object() && !j.is_array()) return nucleo::fallo("invalid type: expected an object");
                   return json::a_registro<Ajustes>(j);
               },
               nucleo::SiDanado::apartar)
        .valor;
}

// Without a data path nothing is saved. An error creating the folder is ignored because the write
// that follows would then fail too.
void guardar_ajustes(const Ajustes& a) {
    auto ruta = ruta_ajustes();
    if (!ruta) return;
    std::error_code ec;
    std::filesystem::create_directories(ruta->parent_path(), ec);
    (void)nucleo::escribir_atomico(*ruta, escribir_ajustes(a));
}

// The fallback mutex gives callers something to lock when there is no data path. A std::mutex is
// not recursive: code already holding it must not call anything that locks it again.
std::mutex& cerrojo_ajustes() {
    static std::mutex nada;
    auto ruta = ruta_ajustes();
    return ruta ? nucleo::cerrojo_archivo(*ruta) : nada;
}

}  // namespace tvvyr
