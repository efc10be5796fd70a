#pragma once
// The emulator front end's settings (emuvyr.json): game folders, emulators added by hand or
// learned, and the emulator, core and automatic save states chosen per console or game.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace emuvyr {

namespace fs = std::filesystem;

struct Estado;

inline constexpr const char* kArchivoAjustes = "emuvyr.json";

// Automatic save states of one game; both keys are required.
struct Auto {
    std::uint32_t cada = 0;    // minutes between states; 0 is off
    std::uint64_t maximo = 0;  // states kept at most
    bool operator==(const Auto&) const = default;
};
void to_json(Json& j, const Auto& a);
void from_json(const Json& j, Auto& a);

struct Ajustes {
    std::vector<std::string> carpetas;
    std::vector<std::string> emuladores;
    std::vector<std::string> aprendidos;
    std::map<std::string, std::string> elegidos;  // system id → emulator id
    std::map<std::string, Auto> auto_;            // game id → automatic states ("auto" in the file)
    std::map<std::string, std::string> nucleos;   // system id → core
    bool operator==(const Ajustes&) const = default;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

// emuvyr.json in the data folder; nothing when the folder cannot be resolved.
std::optional<fs::path> ruta_ajustes();

// A copy of the settings: read from disk on the first call of the application (a missing file
// gives defaults; an unreadable one is remembered, a damaged one set aside), then from the cache
// in the area's state.
Ajustes leer_ajustes(Estado& e);

// Writes the whole record and makes it the cached one; the last emulator search is dropped so
// the next one sees the new settings. A failed write is only logged: the running application
// keeps the new values.
void guardar_ajustes(Estado& e, const Ajustes& a);

// Reads, changes and writes under the settings lock, so two changes made at once (a command and
// the learning loop) never lose each other. Returns the record as written.
Ajustes cambiar_ajustes(Estado& e, const std::function<void(Ajustes&)>& cambio);

}  // namespace emuvyr
