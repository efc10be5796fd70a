#include "movil/ajustes.hpp"

#include <chrono>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace movil {

namespace json = nucleo::json;

void to_json(Json& j, const Movil& m) {
    j = Json::object();
    j["id"] = m.id;
    j["nombre"] = m.nombre;
    j["llave"] = m.llave;
    j["desde"] = m.desde;
    j["app"] = m.app;
    j["ip"] = m.ip;
}

void from_json(const Json& j, Movil& m) {
    json::Lector{j}("id", m.id)("nombre", m.nombre)("llave", m.llave)("desde", m.desde)("app", m.app)("ip", m.ip).fin();
}

void to_json(Json& j, const Boton& b) {
    j = Json::object();
    j["id"] = b.id;
    j["nombre"] = b.nombre;
    j["color"] = b.color;
    j["orden"] = b.orden;
    j["oid"] = b.oid;
    j["valor"] = b.valor;
}

void from_json(const Json& j, Boton& b) {
    json::Lector{j}("id", b.id)("nombre", b.nombre)("color", b.color)("orden", b.orden)("oid", b.oid)("valor", b.valor)
        .fin();
}

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["encendido"] = a.encendido;
    j["moviles"] = a.moviles;
    j["raton"] = a.raton;
    j["botones"] = a.botones;
    j["sin_vibracion"] = a.sin_vibracion;
    j["mando"] = a.mando;
}

void from_json(const Json& j, Ajustes& a) {
    json::Lector{j}("encendido", a.encendido)("moviles", a.moviles)("raton", a.raton)("botones", a.botones)(
        "sin_vibracion", a.sin_vibracion)("mando", a.mando)
        .fin();
}

std::optional<std::filesystem::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

std::string escribir_ajustes(const Ajustes& a) {
    Json j = a;
    return json::escribir(j, json::Formato::compacto);
}

Ajustes leer_ajustes(EstadoAjustes& e) {
    using namespace std::chrono_literals;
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
    e.copia.ajustes = a;
    e.copia.leido = ahora;
    e.copia.claves.clear();
    return a;
}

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
    vaciar();
}

}  // namespace movil
