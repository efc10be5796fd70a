#pragma once
// The Epic launcher's catalogue cache read into catalogue games and kept in memory, the store
// cloud-save folders turned into save-path templates, and the GOG cloud-save locations fetched
// once per game and kept in gog_nube.json.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace tiendas {
struct Estado;
}

namespace tiendas::epic_catalogo {

namespace fs = std::filesystem;

struct EntradaCatalogo {
    std::string espacio;
    std::string id_articulo;  // empty for entries of a library list
    std::string id_app;       // never empty: joins the catalogue to the manifests
    std::string titulo;       // cleaned, never empty
    std::optional<std::string> portada;
    std::optional<std::string> fondo;
    std::optional<std::string> carpeta_nube;
};

using Catalogo = std::vector<EntradaCatalogo>;

// Outside addresses: Epic's image server (its prefix, ending in "/") and GOG's remote
// configuration service, kept in the stores' state. Tests point the service at a loopback fake.
struct Direcciones {
    std::string imagenes_epic = "https://cdn1.epicgames.com/";
    std::string configuracion_gog = "https://remote-config.gog.com";
};
void fijar_direcciones(Estado& estado, Direcciones d);
Direcciones direcciones(Estado& estado);

// ProgramData\Epic\EpicGamesLauncher\Data\Catalog\catcache.bin; nothing without ProgramData.
std::optional<fs::path> ruta_catcache();

// Base64 (standard alphabet, "=" fill required, line breaks allowed) of a JSON array of items.
// The image addresses on `d`'s Epic server get a size asked of them.
Catalogo leer_catalogo(std::string_view bytes, const Direcciones& d);
// The JSON library list form ({"library": [...]}).
Catalogo leer_biblioteca_json(std::string_view bytes, const Direcciones& d);

// The catalogue of ruta_catcache(), parsed once per change of the file and shared through the
// stores' state: nothing when the file's metadata cannot be read. A file that cannot be read or
// parsed gives an empty list, kept until the file changes.
std::shared_ptr<const Catalogo> catalogo(Estado& estado);
// The same for a given file (the catalogue path's extension "json" selects the library form).
std::shared_ptr<const Catalogo> catalogo_de(Estado& estado, const fs::path& ruta);

std::string titulo_limpio(std::string_view titulo);
std::optional<std::string> campo_https(const Json& objeto, std::string_view clave);
std::string url_imagen(const Direcciones& d, std::string_view direccion, std::uint32_t ancho, std::uint32_t alto);
std::optional<std::string> imagen_por_tipo(const Json& articulo, std::string_view tipo);
std::optional<std::string> ruta_categoria(const Json& categoria);

// Save-path templates ("<base>/saves", "<winDocuments>/My Games/X").
std::optional<std::string> carpeta_nube_a_plantilla(std::string_view carpeta);
std::optional<std::string> normalizar_plantilla(std::string_view ubicacion);
std::vector<std::string> plantillas_validas(const std::vector<std::string>& ubicaciones);
bool segmento_valido(std::string_view texto);
bool fuera_de_carpetas(const std::vector<std::string>& carpetas, std::string_view ruta);

// ---- GOG cloud-save locations ---------------------------------------------------------------

// APPDATA\com.vornelle.kestrun\gog_nube.json; nothing without APPDATA.
std::optional<fs::path> ruta_gog_nube();

// One element of the service's location array: its "location" text (the empty text included).
std::optional<std::string> ubicacion(const Json& elemento);
// The locations of a service reply; nothing when the body is not JSON.
std::optional<std::vector<std::string>> ubicaciones_de_respuesta(std::string_view cuerpo);

// Fetches a game's locations from the service and stores them (the state's memory and
// gog_nube.json). Runs on the caller's thread; buscar_nube_gog starts it on the blocking pool.
void ubicaciones_nube_gog(Estado& estado, std::string cliente);

// The templates of a game's stored locations. A game without an entry gets none this time: its
// locations are fetched in the background (once per game and run) for a later call. An id that
// could change the request's path is never fetched.
std::vector<std::string> buscar_nube_gog(const std::shared_ptr<Estado>& estado, const std::string& cliente);

}  // namespace tiendas::epic_catalogo
