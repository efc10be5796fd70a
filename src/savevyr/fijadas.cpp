/*
 * Keeps each game's list of pinned copies in the settings, changed by the user or by pins that
 * arrive from the cloud. Both writers rebuild the list inside `cambiar_ajustes`, starting from the
 * settings they are given there, and erase the game's entry when the list ends up empty. A local
 * change is passed to the cloud once the settings are stored, while pins from the cloud are merged
 * here and not sent back.
 */
#include "savevyr/fijadas.hpp"

#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/carpetas.hpp"

namespace savevyr {

namespace arch = plataforma::archivos;

Resultado<void> fijar(Estado& e, const biblioteca::Juego& j, std::string_view archivo, bool fijar, FijadasNube& nube) {
    const fs::path carpeta = carpeta_copias_juego(e, j);
    // Checked for unpinning too, so a copy that is gone cannot be unpinned by name; its pin goes
    // as stale with a later change.
    auto copia = copia_de_juego(carpeta, archivo);
    if (!copia) return copia.error();
    const std::string nombre(archivo);
    auto r = e.cambiar_ajustes([&](Ajustes& a) {
        std::vector<std::string> lista;
        // The name itself is left out and added again at the end, so pinning twice makes no
        // duplicate but moves the pin: A in [A, B] gives [B, A].
        if (auto it = a.fijadas.find(j.id); it != a.fijadas.end())
            for (const auto& n : it->second)
                if (n != nombre && arch::es_archivo(carpeta / n)) lista.push_back(n);
        if (fijar) lista.push_back(nombre);
        if (lista.empty()) a.fijadas.erase(j.id);
        else a.fijadas[j.id] = std::move(lista);
    });
    if (!r) return r;
    nube.fijar_en_nube(j.id, nombre, fijar);
    return nucleo::hecho();
}

std::vector<std::string> fijadas_de_juego(Estado& e, std::string_view id) {
    auto a = e.ajustes();
    auto it = a.fijadas.find(std::string(id));
    return it == a.fijadas.end() ? std::vector<std::string>{} : it->second;
}

// The check for two dots looks anywhere in the name, so "A..B" is refused as well as "..".
bool fijar_copias_remotas(Estado& e, const std::map<std::string, std::vector<std::string>>& remotas,
                          const std::string& id, std::string_view carpeta) {
    auto it = remotas.find(id);
    if (it == remotas.end() || it->second.empty()) return false;
    // The folder name comes from another machine: it must stay one name inside the root.
    if (carpeta.empty() || carpeta.find('/') != std::string_view::npos || carpeta.find('\\') != std::string_view::npos ||
        carpeta.find("..") != std::string_view::npos)
        return false;
    const fs::path dir = carpeta_copias(e) / fs::path(std::string(carpeta));
    bool crecio = false;
    auto r = e.cambiar_ajustes([&](Ajustes& a) {
        std::vector<std::string> lista;
        if (auto f = a.fijadas.find(id); f != a.fijadas.end()) lista = f->second;
        // Names are only ever appended below, so a different size means that something was added.
        const auto antes = lista.size();
        for (const auto& n : it->second)
            if (copia_de_juego(dir, n) && std::find(lista.begin(), lista.end(), n) == lista.end()) lista.push_back(n);
        crecio = lista.size() != antes;
        if (lista.empty()) a.fijadas.erase(id);
        else a.fijadas[id] = std::move(lista);
    });
    if (!r) {
        // The remote pins are offered again at the next sync.
        nucleo::diag("savevyr", "fijadas remotas de {} sin guardar: {}", id, r.mensaje());
        // False even if the list had grown in memory, since nothing was stored.
        return false;
    }
    if (crecio) nucleo::emitir("savevyr", Json{{"id", id}});
    return crecio;
}

}  // namespace savevyr
