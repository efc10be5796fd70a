/*
 * Maps the phone remote's records to JSON through one field table per record, and serves the
 * settings from a copy in memory that the first read after 30 seconds loads again. leer_ajustes
 * fills the copy and guardar_ajustes empties it around its write, so a save shows at the next
 * read. The copy and the key cache share one lock and are emptied together.
 */
#include "movil/ajustes.hpp"

#include <array>
#include <chrono>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace movil {

namespace json = nucleo::json;

namespace {

using nucleo::json::campo;

// One table serves both reading and writing, so a field left out of it is neither saved nor
// loaded. The texts are the keys in the file: changing one loses that value from files already
// written.
constexpr std::array kCamposMovil{
    campo<&Movil::id>("id"),
    campo<&Movil::nombre>("nombre"),
    campo<&Movil::llave>("llave"),
    campo<&Movil::desde>("desde"),
    campo<&Movil::app>("app"),
    campo<&Movil::ip>("ip"),
};

constexpr std::array kCamposBoton{
    campo<&Boton::id>("id"),
    campo<&Boton::nombre>("nombre"),
    campo<&Boton::color>("color"),
    campo<&Boton::orden>("orden"),
    campo<&Boton::oid>("oid"),
    campo<&Boton::valor>("valor"),
};

constexpr std::array kCamposAjustes{
    campo<&Ajustes::encendido>("encendido"),
    campo<&Ajustes::moviles>("moviles"),
    campo<&Ajustes::raton>("raton"),
    campo<&Ajustes::botones>("botones"),
    campo<&Ajustes::sin_vibracion>("sin_vibracion"),
    campo<&Ajustes::mando>("mando"),
};

}  // namespace

void to_json(Json& j, const Movil& m) { nucleo::json::escribir_campos(j, m, kCamposMovil); }

void from_json(const Json& j, Movil& m) { nucleo::json::leer_campos(j, m, kCamposMovil); }

void to_json(Json& j, const Boton& b) { nucleo::json::escribir_campos(j, b, kCamposBoton); }

void from_json(const Json& j, Boton& b) { nucleo::json::leer_campos(j, b, kCamposBoton); }

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

std::optional<std::filesystem::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

std::string escribir_ajustes(const Ajustes& a) {
    Json j = a;
    return json::escribir(j, json::Formato::compacto);
}

Ajustes leer_ajustes(EstadoAjustes& e) {
    using namespace std::chrono_literals;
    // Held through the disk read too, so threads that find the copy expired wait for one load
    // instead of each reading the file.
    std::lock_guard cerrojo(e.copia.cerrojo);
    auto ahora = nucleo::reloj::monotono();
    if (e.copia.ajustes && ahora - e.copia.leido < 30s) return *e.copia.ajustes;
    Ajustes a;
    // A list longer than any the program writes is cut at the reader, so a file grown by hand
    // costs no more than its bound; pairing keeps 8 phones, the page keeps few buttons.
    static constexpr json::TopeLista kTopes[] = {{"moviles", 64}, {"botones", 256}};
    if (auto ruta = ruta_ajustes()) {
        a = nucleo::cargar_con_topes<Ajustes>(
                *ruta,
                [](const Json& j) -> nucleo::Resultado<Ajustes> {
                    if (!j.is_object() && !j.is_array()) return nucleo::fallo("invalid type: expected an object");
                    return json::a_registro<Ajustes>(j);
                },
                nucleo::SiDanado::apartar, kTopes)
                .valor;
    }
    // Defaults are kept as well when there is no path. The keys go with the old copy, since a
    // phone may have been removed or given another key.
    e.copia.ajustes = a;
    e.copia.leido = ahora;
    e.copia.claves.clear();
    return a;
}

// Takes the copy's lock itself, so calling it with that lock held would deadlock. The lock is free
// during the write, and readers are not held up by it.
void guardar_ajustes(EstadoAjustes& e, const Ajustes& a) {
    auto vaciar = [&] {
        std::lock_guard cerrojo(e.copia.cerrojo);
        e.copia.ajustes.reset();
        e.copia.claves.clear();
    };
    vaciar();
    if (auto ruta = ruta_ajustes()) {
        std::error_code ec;
        std::filesystem::create_directories(ruta->parent_path(), ec);
        // A failure is logged by the writer and leaves the old file: the next read gives what is on disk.
        (void)nucleo::escribir_atomico(*ruta, escribir_ajustes(a));
    }
    // A read during the write may have cached the old file again; without this second emptying it
    // would be served for up to 30 seconds.
    vaciar();
}

}  // namespace movil
