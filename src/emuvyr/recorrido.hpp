#pragma once
// The games in one of the user's folders: every file whose system can be told, with a title from
// its name, sorted by title.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace emuvyr {

namespace fs = std::filesystem;

struct JuegoEncontrado {
    std::string ruta;
    std::string nombre;
    std::string sistema;
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;  // whole seconds since 1970, 0 before
    bool operator==(const JuegoEncontrado&) const = default;
};

struct Estado;

inline constexpr unsigned kProfundidadJuegos = 4;
inline constexpr std::uint64_t kArchivosMaximos = 20000;

// Walks the folder (links never followed, discs a playlist lists hidden) and sorts by title, equal
// titles in walk order. Never fails: an unreadable folder gives nothing.
std::vector<JuegoEncontrado> juegos_en_carpeta(Estado& e, const fs::path& carpeta);

// One level of the walk; `contados` is shared by all levels and stops the walk past the limit.
void recorrer_carpeta(Estado& e, const fs::path& carpeta, const fs::path& raiz, unsigned profundidad, std::uint64_t& contados,
                      std::vector<JuegoEncontrado>& out);

std::string titulo_de_archivo(std::string_view raiz_nombre);

}  // namespace emuvyr
