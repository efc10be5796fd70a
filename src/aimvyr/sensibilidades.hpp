#pragma once
// The mouse sensitivity of the shooters the user plays, read from the settings files those games
// keep, so the aim trainer can match their mouse speed. Reads only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace aimvyr {

namespace fs = std::filesystem;

struct Sensibilidad {
    std::string juego;               // cs2, rust, valorant, thefinals, marvelrivals, fortnite, tarkov, apex, r6, cod
    double sens = 0;                 // as the game shows it; 0 < sens < 1000
    std::optional<double> sens_v;    // a distinct vertical value, for the games that store one
    std::int64_t fecha = 0;          // the file's last write, UTC seconds; 0 when unknown
};
void to_json(Json& j, const Sensibilidad& s);

// One Windows user's folders (here, those of a Proton prefix).
struct CarpetasUsuario {
    fs::path local;    // LOCALAPPDATA
    fs::path roaming;  // APPDATA
    fs::path perfil;   // USERPROFILE
    std::optional<fs::path> juegos_guardados;  // the Saved Games known folder, when it resolves
    std::optional<fs::path> documentos;        // the Documents known folder, when it resolves
};

// Where to look.
struct Lugares {
    std::optional<fs::path> steam;  // the Steam client's folder (its userdata)
    std::optional<fs::path> rust;   // the install folder of Steam app 252490
    std::vector<CarpetasUsuario> usuarios;
};

// Where the games of this machine keep their files; a test gives a fixture's.
class FuenteLugares {
public:
    virtual ~FuenteLugares() = default;
    virtual Lugares lugares() = 0;
};

// One reading per game, that of its most recently written file, newest first. Blocking.
std::vector<Sensibilidad> leer_sensibilidades(const Lugares& l);

// A file's text: UTF-16LE after an FF FE mark, else UTF-8, invalid sequences as U+FFFD; nothing
// when it cannot be read or is larger than 1 MiB.
inline constexpr std::uintmax_t kMaxArchivo = 1048575;
std::optional<std::string> leer_texto(const fs::path& ruta);
// The same rule on bytes already read.
std::string decodificar(std::string_view bytes);

// The files below a Call of Duty `players` folder, `profundidad` levels down.
std::vector<fs::path> archivos_cod(const fs::path& carpeta, int profundidad);
std::vector<fs::path> carpetas_usuario(const fs::path& carpeta, const std::optional<fs::path>& conocida);

// The extraction rules: each gives the first value found in a file's text, or nothing.
std::optional<double> valor_ini(std::string_view texto, std::string_view clave);
std::optional<double> valor_tras_clave(std::string_view texto, std::string_view clave);
std::optional<double> valor_r6(std::string_view texto, std::string_view clave);
std::optional<double> valor_marvel(std::string_view texto, std::string_view clave);
std::optional<double> sens_cs2(std::string_view texto);
std::optional<double> sens_rust(std::string_view texto);
std::optional<double> sens_valorant(std::string_view texto);
std::optional<double> sens_thefinals(std::string_view texto);
std::optional<double> sens_marvelrivals(std::string_view texto);
std::optional<double> sens_fortnite(std::string_view texto);
std::optional<double> sens_fortnite_vertical(std::string_view texto);
std::optional<double> sens_tarkov(std::string_view texto);
std::optional<double> sens_apex(std::string_view texto);
std::optional<double> sens_r6(std::string_view texto);
std::optional<double> sens_cod(std::string_view texto);

}  // namespace aimvyr
