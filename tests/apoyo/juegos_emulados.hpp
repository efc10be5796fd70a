#pragma once
// A fixture machine's console folder as a user's holds one: a NES game for Debian's RetroArch
// with its NES core and a GBA game for Debian's mGBA, named in emuvyr.json so a library refresh
// finds them, with the saves and the state the emulators' Linux builds wrote. For the programs
// that link the emulator area.
#include <filesystem>
#include <optional>
#include <string>

#include "apoyo/temporal.hpp"
#include "emuvyr/movidos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace apoyo {

inline const std::filesystem::path kRetroarch = "/usr/bin/retroarch";
inline const std::filesystem::path kNestopia = "/usr/lib/x86_64-linux-gnu/libretro/nestopia_libretro.so";
inline const std::filesystem::path kMgba = "/usr/games/mgba";

// A 16 KiB NROM cartridge whose program loops at its reset vector.
inline std::string rom_ines() {
    std::string r = "NES\x1a";
    r += std::string{'\x01', '\x01'};
    r += std::string(10, '\0');
    std::string prg(16384, '\0');
    prg[0] = '\x4c';  // JMP $C000
    prg[1] = '\x00';
    prg[2] = '\xc0';
    for (int v : {0x3ffa, 0x3ffc, 0x3ffe}) {
        prg[static_cast<std::size_t>(v)] = '\x00';
        prg[static_cast<std::size_t>(v) + 1] = '\xc0';
    }
    return r + prg + std::string(8192, '\0');
}

// The host program the games need that this machine lacks (the dependency script installs them).
inline std::optional<std::filesystem::path> falta_emulador() {
    for (const auto& p : {kRetroarch, kNestopia, kMgba})
        if (!std::filesystem::exists(p)) return p;
    return std::nullopt;
}

struct JuegosEmulados {
    std::filesystem::path retroarch;  // RetroArch's settings folder ($XDG_CONFIG_HOME/retroarch)
    std::filesystem::path juegos, mario, pokemon;
    // In the game's own letters, as the Linux builds write them.
    std::filesystem::path srm, estado, sav;
    std::string id_mario, id_pokemon;

    explicit JuegosEmulados(plataforma::prueba::Maquina& m)
        : retroarch(m.carpeta(plataforma::Carpeta::appdata) / "retroarch"),
          juegos(m.raiz() / "Juegos"),
          mario(juegos / "Mario.nes"),
          pokemon(juegos / "Pokemon.gba"),
          srm(retroarch / "saves" / "Mario.srm"),
          estado(retroarch / "states" / "Mario.state1"),
          sav(juegos / "Pokemon.sav"),
          id_mario("emuvyr:nes:" + emuvyr::movidos::huella(mario.string())),
          id_pokemon("emuvyr:gba:" + emuvyr::movidos::huella(pokemon.string())) {}

    void escribir() const {
        apoyo::escribir(mario, rom_ines());
        apoyo::escribir(pokemon, std::string(4096, '\x24'));
        apoyo::escribir(srm, "partida-ra");
        apoyo::escribir(estado, "estado-ra");
        apoyo::escribir(sav, "partida-gba");
        apoyo::escribir(retroarch / "retroarch.cfg", "savestate_auto_save = \"false\"\n");
        apoyo::escribir(*nucleo::carpeta_datos() / "emuvyr.json",
                        nucleo::json::escribir(Json{{"carpetas", Json::array({juegos.string()})}}));
    }
};

}  // namespace apoyo
