#pragma once
// Bringing a game's last cloud copy back to this machine: the download into the game's backups
// folder, the copy's recorded places rewritten for this machine, the same checks a copy from
// another PC gets, then the save engine's own restore. And the question asked before a game
// starts: is there a newer copy in the cloud than the saves here?
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nube/estado.hpp"
#include "nube/indice.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}
namespace savevyr {
class Estado;
}

namespace nube {

namespace fs = std::filesystem;
using nucleo::Resultado;

// What the cloud area needs of the save engine's game side. The application object hands it
// over; every operation answers for one library game.
class PartidasDeJuego {
public:
    virtual ~PartidasDeJuego() = default;
    struct Lugar {
        std::string ruta;
        bool config = false;  // a configuration file, not a save
    };
    virtual Resultado<biblioteca::Juego> juego(std::string_view id) = 0;
    virtual bool abierto(const biblioteca::Juego& j) = 0;
    virtual fs::path carpeta_copias(const biblioteca::Juego& j) = 0;
    // The game's save locations on this machine, every kind.
    virtual std::vector<Lugar> lugares(const biblioteca::Juego& j) = 0;
    // The checks a copy from another PC gets before anything is written: it reads whole, and
    // its parts lie inside the game's permitted folders.
    virtual Resultado<void> comprobar_ajena(const biblioteca::Juego& j, const fs::path& copia) = 0;
    // The save engine's restore of a copy in the game's backups folder; true when a safety copy
    // "Antes de restaurar" was made.
    virtual Resultado<bool> restaurar(const biblioteca::Juego& j, std::string_view archivo) = 0;
    // Finishes (or undoes) a slot change of the game that was cut short. The caller holds the
    // save engine's lock.
    virtual Resultado<void> terminar_cambio_huecos(const biblioteca::Juego& j) = 0;
};

// ---- the copy's recorded places --------------------------------------------------------------

// The place a copy's "original" takes on this machine, or none when it already fits (or nothing
// better is known). `perfil` is this machine's user folder.
std::optional<std::string> reemplazo_original(std::string_view original, const std::vector<std::string>& rutas,
                                              const std::optional<std::string>& perfil);
// A copy's index text with its places rewritten; none when nothing changed. The reader's text
// when it is not JSON.
Resultado<std::optional<Json>> adaptar_indice(std::string_view texto, const std::vector<std::string>& rutas,
                                              const std::optional<std::string>& perfil);
// Rewrites the archive's "vornelle.json" in place (through "<name>.adaptando") when its places do
// not fit this machine; every other entry is copied raw. A copy that fits is not touched.
Resultado<void> adaptar_copia(const fs::path& archivo, const std::vector<std::string>& rutas, int nivel = -1);

// ---- transfer and restore --------------------------------------------------------------------

// A remote file streamed into a local one (created or truncated). False when it brings more than
// `declarado` bytes (the size the index gives it), which stops it there; never more than
// proveedores::kMaximoDescarga. A size of 0 (none given) is refused before anything is asked. A
// partly written file is the caller's to delete.
Resultado<bool> bajar_a_archivo(proveedores::Sesion& s, std::string_view nombre, const fs::path& destino,
                                std::uint64_t declarado);

// The game's cloud slots brought into its slot folder, never the active one nor one that is as
// new here; the slots installed. One bring of `nube` runs at a time.
Resultado<std::uint32_t> traer_huecos(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j);
// The same, as the save page's background work: a failure is logged; a bring of the game already
// waiting makes this one unneeded.
void hilo_traer_huecos(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j);

// The game's last upload restored on this machine.
Resultado<bool> restaurar_de_nube(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j);

// ---- before a game starts --------------------------------------------------------------------

// Unix seconds of the newest change at or below a path; links are not followed, unreadable
// entries count as nothing.
std::uint64_t ultimo_cambio(const fs::path& ruta);
// Whether a cloud copy is worth offering: made by another machine and later than `limite` (the
// newest local change plus a margin) on the provider's clock.
bool ofrecer_remota(const Remota& r, std::string_view equipo_id, std::uint64_t limite, std::int64_t desfase);
// The cloud copy to offer before the game starts, if any.
Resultado<std::optional<Remota>> antes_de_jugar(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j);

}  // namespace nube
