#pragma once
// A game's save slots in the cloud: each changed slot archive uploaded into the game's "Huecos"
// folder and recorded in the shared index, with the slots deleted on some machine remembered so
// that older versions elsewhere are not uploaded again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nube/indice.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/huecos.hpp"

namespace biblioteca {
struct Juego;
}
namespace savevyr {
class Estado;
}

namespace nube {

namespace fs = std::filesystem;
using nucleo::Resultado;

// A game's slots on this machine.
struct HuecosLocales {
    fs::path carpeta;  // the game's "Huecos" folder
    std::uint32_t activo = 1;
    std::vector<savevyr::huecos::Hueco> lista;
};
// No slot file: slot 1 active and no slot. A damaged file is its reader's sentence.
Resultado<HuecosLocales> huecos_locales(savevyr::Estado& e, const biblioteca::Juego& j);

struct SincroniaHuecos {
    std::string id;
    std::string carpeta;  // the name of the game's backups folder, its folder in the cloud
    HuecosLocales local;
    std::optional<std::uint32_t> borrado;  // the slot just deleted on this machine
    std::string equipo_id;
    std::uint64_t ahora_local = 0;  // Unix seconds on this machine's clock, for a deletion's mark
};
// The comparison and its uploads: true when the cloud changed.
Resultado<bool> sincronizar_huecos(proveedores::Sesion& s, const SincroniaHuecos& h);

// The thread body after a game's slots changed (or a copy was restored): the sync told to the
// front end through "nube". Nothing without a cloud, with sync off or the game kept out of it.
void hilo_huecos(Estado& nube, savevyr::Estado& e, const biblioteca::Juego& j, std::optional<std::uint32_t> borrado);

}  // namespace nube
