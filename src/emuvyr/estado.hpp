#pragma once
// The emulator page's whole view in one record: game folders, installed and known emulators, and
// per console its game count, emulator and core.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emuvyr/desaparecidos.hpp"
#include "emuvyr/emuladores.hpp"
#include "nucleo/json_fwd.hpp"

namespace emuvyr {

struct Estado;

struct EstadoConsola {
    std::string id;
    std::string nombre;
    std::uint64_t juegos = 0;
    std::optional<std::string> emulador;
    std::vector<std::string> posibles;
    std::vector<std::string> nucleos;
    std::vector<std::string> nucleos_hay;
    std::optional<std::string> nucleo;
};

struct Conocido {
    std::string id;
    std::string nombre;
    std::optional<std::string> web;
    std::vector<std::string> consolas;
};

// A game the folders hold whose console has no emulator on this PC: listed, not playable.
inline constexpr std::size_t kMaxSinEmulador = 500;
struct SinEmulador {
    std::string ruta;
    std::string consola;
};

struct Pagina {
    std::vector<std::string> carpetas;
    std::vector<EmuladorInstalado> instalados;
    std::vector<EstadoConsola> consolas;
    std::vector<Conocido> conocidos;
    std::uint64_t sin_emulador = 0;
    std::vector<SinEmulador> juegos_sin_emulador;  // those counted in `sin_emulador`, the first kMaxSinEmulador
    std::vector<std::string> perdidas;  // folders of `carpetas` that are not there now (moved, renamed)
    std::vector<Desaparecido> desaparecidos;  // games whose file is gone from every folder
};

void to_json(Json& j, const EmuladorInstalado& e);
void to_json(Json& j, const EstadoConsola& c);
void to_json(Json& j, const Conocido& c);
void to_json(Json& j, const Pagina& e);

// Blocks while it walks the game folders; `buscar` searches the machine for emulators again.
Pagina estado(Estado& area, bool buscar);

}  // namespace emuvyr
