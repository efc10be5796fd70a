#pragma once
// The card step of one feed entry: the Steam app id, the Steam card and requirements (or the Epic
// store's), and the cover and background images, until the card is complete; after that only the
// copy of the entry inside the card is renewed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shopvyr/lootvyr.hpp"

namespace fichas {
struct Estado;
}
namespace tiendas {
struct Estado;
}

namespace lootvyr {

// What the step asks through: the game-data and store states of the application.
struct Servicios {
    fichas::Estado& fichas;
    tiendas::Estado& tiendas;
    // The authorities the image requests trust (PEM); empty: the system's.
    std::string autoridades;
};

// Images larger than this are not the image of a card; the body is refused, never cut.
inline constexpr std::size_t kMaxImagen = 8u << 20;

struct Trabajo {
    const char* nombre;
    std::uint32_t ancho;
    std::uint32_t alto;
};
inline constexpr Trabajo kPortada{"portada", 1280, 600};
inline constexpr Trabajo kFondo{"fondo", 1280, 900};

// How one image candidate went.
enum class Imagen {
    guardada,  // fetched, checked, scaled and written
    fallida,   // this address gives no image; the next candidate is tried
    sin_red,   // no answer at all: no more image work for this entry now
};

// Fetches one https address (redirects followed only to https addresses that are not loopback or
// private), checks that it is an image of admissible size, scales it to the job and writes
// "<job>.<ext>" in `carpeta` through a temporary file renamed only after the checks.
Imagen bajar_imagen(std::string_view url, const Trabajo& t, const fs::path& carpeta, const std::string& autoridades);

// Whether a redirect may go to this address: https, with a host that is not a loopback, private,
// link-local or unspecified address literal, nor "localhost".
bool destino_admitido(std::string_view url);

// The step for one entry; true when its card was not complete when the step began.
bool paso_ficha(const Oferta& o, const fs::path& gratis, Servicios& s);

// The step's rule for the app id (without the name search): the card's, else a "steam:" id's.
// `buscar`: whether the name search may be tried (not for a "steam:" id).
struct AppId {
    std::optional<std::uint64_t> appid;
    bool buscar = false;
};
AppId appid_inicial(const Ficha& f);

}  // namespace lootvyr
