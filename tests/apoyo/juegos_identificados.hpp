#pragma once
// Emulated games whose identities the emulator area already holds: a file on disk for each, its
// community key (and serial) in emuvyr_claves.json and, when given, its official name in
// emuvyr_nombres.json, as an earlier identification left them. For the programs that link the
// emulator area.
#include <filesystem>
#include <optional>
#include <string>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class JuegosIdentificados {
public:
    // Game files go in `juegos`; the records are written into the data folder `datos`.
    JuegosIdentificados(std::filesystem::path juegos, std::filesystem::path datos)
        : juegos_(std::move(juegos)), datos_(std::move(datos)) {}

    biblioteca::Juego juego(const std::string& id, std::optional<std::string> clave,
                            std::optional<std::string> nombre = std::nullopt, std::optional<std::string> serie = std::nullopt) {
        const std::filesystem::path archivo = juegos_ / (std::to_string(claves_.size()) + ".bin");
        escribir(archivo, "x" + id);
        return registrar(id, archivo, std::move(clave), std::move(nombre), std::move(serie));
    }

    // The same for a game file that is already on disk.
    biblioteca::Juego registrar(const std::string& id, const std::filesystem::path& archivo, std::optional<std::string> clave,
                                std::optional<std::string> nombre = std::nullopt, std::optional<std::string> serie = std::nullopt) {
        const auto tf = emuvyr::partidas::tamano_y_fecha_propios(archivo).value();
        claves_[id] = Json{{"bytes", tf.bytes}, {"fecha", tf.fecha}, {"clave", clave ? Json(*clave) : Json(nullptr)},
                           {"serie", serie ? Json(*serie) : Json(nullptr)}, {"v", 1}, {"crc", Json::array({1})}};
        if (nombre)
            nombres_[id] = Json{{"bytes", tf.bytes}, {"fecha", tf.fecha}, {"lista", 1}, {"nombre", *nombre},
                                {"sistema", nullptr}, {"por_serie", false}, {"v", 1}};
        biblioteca::Juego j;
        j.id = id;
        j.tienda = biblioteca::Tienda::emuvyr;
        j.id_tienda = archivo.string();
        j.nombre = nombre.value_or(id);
        return j;
    }

    // Writes the records of the games made so far (once, before the area first reads them).
    void fijar() const {
        escribir(datos_ / "emuvyr_claves.json", nucleo::json::escribir(claves_));
        escribir(datos_ / "emuvyr_nombres.json", nucleo::json::escribir(nombres_));
    }

private:
    std::filesystem::path juegos_, datos_;
    Json claves_ = Json::object();
    Json nombres_ = Json::object();
};

}  // namespace apoyo
