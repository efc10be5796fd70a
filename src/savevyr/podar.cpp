/*
 * Deletes a game's surplus copies, slot by slot. A listed file becomes a candidate for deletion
 * only after it gets past the pinned names, the one name the caller wants kept, the file name
 * pattern and a look at the index inside the archive. The survivors are grouped by slot, and each
 * group is walked in listing order with three separate counters. A file beyond its counter's limit
 * is removed, except that a safety copy must also be old enough. The settings come from the shared
 * Estado.
 */
#include "savevyr/podar.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include <zip.h>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/reloj.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"

namespace savevyr {

namespace {

bool solo_digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool es_fecha_de_copia(std::string_view s) {
    // "YYYY-MM-DD HH-MM-SS"
    if (s.size() != 19) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool sep = i == 4 || i == 7 || i == 13 || i == 16;
        if (i == 10 ? c != ' ' : sep ? c != '-' : !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Only a copy whose index names this very game may be deleted: a file of another program, one
// that cannot be read or one that names no game is somebody else's to remove.
bool es_copia_propia(Estado& e, const fs::path& ruta, std::string_view id) {
    int codigo = 0;
    zip* z = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
    if (!z) return false;
    auto indice = copias::comprobar_copia(e, z);
    // Runs whether the check passed or not, so this handle no longer holds the file when the
    // caller goes on to delete it.
    zip_discard(z);
    return indice && indice->id == id;
}

}  // namespace

namespace copias {

bool es_nombre_de_copia(std::string_view n) {
    if (!n.ends_with(".zip") || n.size() < 20) return false;
    if (!es_fecha_de_copia(n.substr(0, 19)) || n[19] != ' ') return false;
    // Both cuts fit: a name with a space at index 19 and ".zip" at its end has at least 24
    // characters.
    n.remove_prefix(20);
    n.remove_suffix(4);
    static constexpr std::array<std::string_view, 5> motivos = {"manual", "al cerrar", "antes de restaurar",
                                                                "durante la partida", "tras un cierre inesperado"};
    bool hallado = false;
    for (auto m : motivos)
        if (n.starts_with(m)) {
            n.remove_prefix(m.size());
            hallado = true;
            break;
        }
    if (!hallado) return false;
    if (n.starts_with(" [Hueco ")) {
        n.remove_prefix(8);
        auto fin = n.find(']');
        if (fin == std::string_view::npos || !solo_digitos(n.substr(0, fin))) return false;
        n.remove_prefix(fin + 1);
    }
    if (n.starts_with(" (")) {
        // For " (12)", five characters long, this tests the two characters "12"; " ()" is refused
        // because an empty text does not count as digits.
        if (!n.ends_with(")") || !solo_digitos(n.substr(2, n.size() - 3))) return false;
        n = {};
    }
    return n.empty();
}

}  // namespace copias

std::uint64_t copias_a_conservar(Estado& e, std::string_view id) {
    const Ajustes a = e.ajustes();
    std::uint64_t n = a.copias_por_juego;
    // The game's own entry wins even when it is 0, which then gives 10 and not the general number.
    if (auto it = a.copias_juego.find(std::string(id)); it != a.copias_juego.end()) n = it->second;
    return n == 0 || n > 10 ? 10 : n;
}

void podar_copias(Estado& e, const biblioteca::Juego& j, const std::optional<std::string>& conservar) {
    const std::uint64_t n = copias_a_conservar(e, j.id);
    const Ajustes a = e.ajustes();
    if (a.poda_en_pausa) return;
    std::vector<std::string> fijadas;
    if (auto it = a.fijadas.find(j.id); it != a.fijadas.end()) fijadas = it->second;
    const fs::path carpeta = carpeta_copias_juego(e, j);

    std::map<std::uint32_t, std::vector<Copia>> por_hueco;
    for (auto& c : copias::listar_copias(fs::path(a.carpeta), nombre_carpeta_con_ajustes(a, j))) {
        // Skipped before any counting, so pinned copies use up no budget: with a limit of 3 and 2
        // pinned, 5 ordinary copies can stay in one slot.
        if (std::find(fijadas.begin(), fijadas.end(), c.archivo) != fijadas.end()) continue;
        if (conservar && *conservar == c.archivo) continue;
        // The name is tested first because the second test has to open the archive.
        if (!copias::es_nombre_de_copia(c.archivo) || !es_copia_propia(e, carpeta / c.archivo, j.id)) continue;
        por_hueco[c.hueco.value_or(1)].push_back(std::move(c));
    }

    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    auto borrar = [&](const Copia& c) {
        std::error_code ec;
        fs::remove(carpeta / c.archivo, ec);
    };
    // The counters start again for each slot, and the first entries of the list are the ones kept,
    // so the listing order decides which copies survive.
    for (const auto& [hueco, lista] : por_hueco) {
        std::uint64_t normales = 0, partida = 0, seguridad = 0;
        for (const auto& c : lista) {
            switch (c.motivo) {
                case MotivoCopia::durante_la_partida:
                    if (++partida > kDurantePartida) borrar(c);
                    break;
                case MotivoCopia::antes_de_restaurar: {
                    // Without a usable clock no age can be worked out, so no safety copy is
                    // deleted.
                    if (++seguridad <= kAntesDeRestaurar || ahora <= 0) break;
                    const auto t = static_cast<std::uint64_t>(ahora);
                    // A copy dated in the future counts as age 0; the unsigned subtraction would
                    // otherwise wrap to a huge age and delete it.
                    const std::uint64_t edad = c.fecha >= t ? 0 : t - c.fecha;
                    if (edad > kEdadSeguridad) borrar(c);
                    break;
                }
                default:
                    if (++normales > n) borrar(c);
            }
        }
    }
}

}  // namespace savevyr
