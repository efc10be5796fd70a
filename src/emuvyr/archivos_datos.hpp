#pragma once
// The file that holds an emulated game's data, and its size and time (the front end's scan and the
// emulator save area both ask).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// The texts behind it: the name a cue sheet's first FILE line gives (quoted or up to white space),
// and a playlist's first entry that is no comment.
std::optional<std::string> nombre_en_cue(std::string_view hoja);
std::optional<std::string> entrada_de_m3u(std::string_view lista);

// A .cue's first FILE, an .m3u's first entry resolved again; any other path itself (and a sheet
// that names nothing). A name that reaches outside its sheet's folder (an absolute path, "..",
// or a link to elsewhere) is refused with the reason.
nucleo::Resultado<fs::path> archivo_de_datos(const fs::path& ruta);

struct TamanoFecha {
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;  // whole seconds since 1970, 0 before
    bool operator==(const TamanoFecha&) const = default;
};
// Of the data file behind the path (so a .cue reports its .bin); nothing when unreadable or
// refused.
std::optional<TamanoFecha> tamano_y_fecha(const fs::path& ruta);
// Of the path itself.
std::optional<TamanoFecha> tamano_y_fecha_propios(const fs::path& ruta);

}  // namespace emuvyr::partidas
