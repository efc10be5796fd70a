#pragma once
// The shell context: the fixed description of the application the web-view shell needs before
// it is built (identity, version, security policy of its pages, updater settings, window icon,
// the embedded front end). Settled at build time; nothing is read from disk, nothing changes.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recursos.hpp"
#include "version.hpp"
#include "nucleo/json_fwd.hpp"

namespace app {

inline constexpr const char* kProducto = "Vornelle Kestrun";
inline constexpr const char* kVersion = kVersionAplicacion;
inline constexpr const char* kIdentificadorApp = "com.vornelle.kestrun";

// A semantic version with its ordering: a pre-release orders below its release.
struct VersionSemantica {
    std::uint64_t mayor = 0;
    std::uint64_t menor = 0;
    std::uint64_t parche = 0;
    std::string previa;        // "beta.8"
    std::string compilacion;   // after "+", ignored by the ordering

    static std::optional<VersionSemantica> analizar(std::string_view texto);
    std::string texto() const;
    std::strong_ordering operator<=>(const VersionSemantica& o) const;
    bool operator==(const VersionSemantica& o) const { return (*this <=> o) == 0; }
};

struct AjustesActualizador {
    std::vector<std::string> endpoints;
    std::string pubkey;  // Base64 of a minisign public-key file
    bool require_signed_version = true;
    std::string modo_instalacion = "passive";
};

struct ConfiguracionShell {
    std::string producto;
    std::string version;
    std::string identificador;
    std::string url_desarrollo;
    std::string carpeta_front;
    std::vector<std::string> iconos;
    PoliticaSeguridad politica;  // directive -> source list
    AjustesActualizador actualizador;
};

// The plugin settings map: {"updater": {...}} with the updater's keys sorted.
Json ajustes_plugins(const ConfiguracionShell& c);

struct IconoRgba {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, R G B A
};

struct InfoPaquete {
    std::string nombre;
    VersionSemantica version;
    std::string descripcion;
    std::string nombre_paquete;
    std::string autores;
};

struct ContextoShell {
    ConfiguracionShell configuracion;
    std::optional<IconoRgba> icono;
    InfoPaquete paquete;
    std::unique_ptr<Recursos> recursos;
};

// Built once at start-up, on the context thread, from the asset table the entry hands over.
ContextoShell generar_contexto(const TablaRecursos& tabla);

// ---- the default window icon from a system icon's bitmaps -------------------------------
// The icon side asked of the system: 0 or less means 32.
int lado_icono(int metrica);
// Colour pixels in B G R A order, rows top to bottom; `mascara` in the same layout. When no
// pixel carries alpha, alpha comes from the mask (0 -> opaque, else transparent). Nothing when
// the colour buffer is missing (a monochrome icon) or too short.
std::optional<IconoRgba> icono_de_mapas(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> color,
                                        const std::vector<std::uint8_t>* mascara);

}  // namespace app
