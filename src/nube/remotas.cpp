// What the save engine asks of the shared index: pins passed on, and a game's last upload.
#include "nube/indice.hpp"
#include "nube/nube.hpp"
#include "nucleo/diag.hpp"
#include "savevyr/fijadas.hpp"

namespace nube {

namespace pv = proveedores;

// Without a linked account nothing is sent. A failure is only written to the log, since no result
// goes back to the caller.
void hilo_fijar(Estado& nube, const std::string& juego, const std::string& archivo, bool fijar) {
    if (!local(nube).token) return;
    auto r = con_sesion(nube, Ranura::principal,
                        [&](pv::Sesion& s) { return fijar_en_indice(s, juego, archivo, fijar); });
    if (!r) nucleo::diag("nube", "fijada de {} sin anotar en la nube: {}", juego, r.mensaje());
}

// A game absent from the index gives none and leaves its local pins untouched; otherwise the
// index's pins reach the save engine before the entry is returned.
std::optional<Remota> remota_de_juego(savevyr::Estado& e, const pv::Indice& i, const std::string& juego) {
    auto it = i.juegos.find(juego);
    if (it == i.juegos.end()) return std::nullopt;
    savevyr::fijar_copias_remotas(e, i.fijadas, juego, it->second.carpeta);
    return it->second;
}

// An empty success means no account or no upload of this game; an error means the session or the
// index read failed.
Resultado<std::optional<Remota>> consultar_remota(Estado& nube, savevyr::Estado& e, const std::string& juego) {
    if (!local(nube).token) return std::optional<Remota>{};
    return con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) -> Resultado<std::optional<Remota>> {
        auto i = leer_indice(s);
        if (!i) return i.error();
        return remota_de_juego(e, *i, juego);
    });
}

}  // namespace nube
