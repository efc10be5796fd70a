#pragma once
// The "imagenes" scheme of the web views: store images kept in the data folder's "imagenes"
// cache (full size and a reduced "_mini" copy), the deals pages' pictures in "shopvyr/tarjetas"
// (held under a size limit), and the free-games images already stored in "gratis". Missing images
// are downloaded, checked and shrunk on first use; the cover preload fills the same cache ahead.
// The codec (type by content, reduction) is biblioteca/imagenes.hpp's.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biblioteca/imagenes.hpp"

namespace fichas {
struct Estado;
}

namespace imagenes {

namespace fs = std::filesystem;

struct Respuesta {
    int estado = 404;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::string cuerpo;
};

// The whole answer to one request: `ruta` as written in the address (starting with "/", escapes
// untouched), `consulta` the text after "?" (empty or none adds nothing). Blocking.
Respuesta atender(fichas::Estado& estado, std::string_view ruta, std::optional<std::string_view> consulta,
                  const std::optional<fs::path>& carpeta_datos);

// A free-games entry id: 1 to 100 of a-z, 0-9 and "-".
bool id_valido(std::string_view id);

// "https://" + host + "/" + rest (+ "?" + query): the host one of the store image hosts, the rest
// neither empty nor holding ".." or "\". Leading "/" are dropped first.
std::optional<std::string> url_de_ruta(std::string_view ruta, std::optional<std::string_view> consulta);
// The cache names of a source address: 24 hex digits of its SHA-256, and that plus "m".
std::string clave(std::string_view url);
std::string nombre_mini(std::string_view url);

struct Guardada {
    std::string bytes;
    std::string tipo;
};
// A cached file that is an image; one that is not is deleted so the next request downloads again.
std::optional<Guardada> leer_guardada(const fs::path& ruta);

// Whether the address failed for good in this run.
bool fallo_conocido(fichas::Estado& estado, std::string_view url);

enum class Descarga { imagen, pasajera, duradera };
struct Descargada {
    Descarga tipo = Descarga::pasajera;
    std::string bytes;  // reduced to 1920 × 900 for storage
};
// The image of a store address. A lasting failure (4xx, too big, not an image) is remembered
// until restart; a passing one (no answer, 5xx) leaves no trace.
Descargada descargar(fichas::Estado& estado, std::string_view url);

// Keeps the deals pictures' folder at most 200 MiB: over that, oldest first down to 180 MiB.
void podar_tarjetas(const fs::path& carpeta);

// Fills the store-image cache for the library's cover and background addresses; deletes cached
// files no game uses. Stops after five passing failures in a row, or when asked.
void hilo_portadas(fichas::Estado& estado, const fs::path& carpeta_datos, const std::vector<std::string>& urls,
                   std::stop_token parada = {});

// The first of name.jpg, .png, .webp, .gif, .avif that exists in the folder.
std::optional<fs::path> buscar_imagen_guardada(const fs::path& carpeta, std::string_view nombre);

}  // namespace imagenes
