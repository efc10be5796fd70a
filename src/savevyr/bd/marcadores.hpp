#pragma once
// Placeholders of this machine ("<home>", "<winAppData>" ...) and the small operations on path
// templates: expanding one for a game, expanding its wildcards into the paths that exist, and
// the registry-path test.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace savevyr::bd {

namespace fs = std::filesystem;

using Pares = std::vector<std::pair<std::string, std::string>>;

struct MarcadoresRuta {
    Pares pares;  // the eight placeholders in their fixed order, values as read
    std::optional<fs::path> carpeta_steam;
    std::optional<std::uint32_t> cuenta_steam;
};

struct TablaMarcadores {
    Pares pares;  // normalised roots ("/" separators, no trailing "/"), empty ones left out
    std::optional<std::string> usuario_so;
    std::optional<std::string> usuario_tienda;
};

// A path text as templates write it: "\\" becomes "/", and no "/" is left at the end.
std::string normalizar_ruta(std::string_view ruta);

// The next (placeholder, normalised value) from `posicion` on in `nombres`: a name without a value
// among `valores`, or whose normalised value is empty, is passed over. `posicion` ends past every
// name looked at; nothing once the list is done.
std::optional<std::pair<std::string, std::string>> primer_marcador(std::size_t& posicion,
                                                                   const std::vector<std::string_view>& nombres,
                                                                   const Pares& valores);

// Built afresh at each call; callers build it once per operation.
MarcadoresRuta marcadores_ruta();
// The placeholders of one game: inside its Wine prefix when the Steam client runs it under a
// compatibility tool, this machine's own folders otherwise (the Steam folder and account are this
// machine's either way). The rules keep their Windows form.
MarcadoresRuta marcadores_de_juego(const biblioteca::Juego& juego);
TablaMarcadores tabla_marcadores(const MarcadoresRuta& marcadores);

// The user's Documents folder as the registry's "Shell Folders" names it.
std::optional<fs::path> carpeta_documentos();

// Another program's settings file as UTF-8 text: empty when it is missing, unreadable, not valid
// UTF-8 or larger than the cap (such a file is no settings file, and reading it whole would cost
// its size in memory). Never fails.
inline constexpr std::size_t kMaximoTexto = 16u << 20;
std::string leer_texto(const fs::path& ruta);

// A template for one game: placeholders replaced by this machine's values, "<base>" by the
// game's install folder, "<root>" by the Steam folder (Steam games only), "<storeUserId>" and
// "<game>" by "*", backslashes by "/". Nothing when a needed value is empty or missing, when a
// "<" is left, or when the template could leave its root: it must begin with a placeholder and
// hold no "." or ".." component and no drive or root after it.
std::optional<std::string> expandir_plantilla(std::string_view plantilla, const MarcadoresRuta& marcadores,
                                              const std::optional<std::string>& carpeta_juego, bool juego_steam);

// The existing paths an expanded template names: wildcards ("*", "?", "[...]", "**") after the
// literal prefix, names compared without regard to case, folders in ascending name order, at
// most 200 paths; a trailing "/" matches folders only. Never fails.
inline constexpr std::size_t kMaximoComodines = 200;
std::vector<fs::path> expandir_comodines(std::string_view plantilla);

}  // namespace savevyr::bd
