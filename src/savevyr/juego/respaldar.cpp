/*
 * Takes a backup of one game and settles what follows from it: whether the previous copy gets
 * pinned, whether old copies are pruned and whether the new archive goes to the cloud. The
 * periodic thread and the thread started when a game closes both end in respaldar_juego, which
 * holds the copies lock from start to finish, so listing, writing, pinning and pruning see one
 * unchanging set of files. The counters in v.respaldos go up before the work they count is handed
 * over. Both threads log a failed backup and carry on.
 */
#include "savevyr/juego/respaldar.hpp"

#include <algorithm>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/fijadas.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/podar.hpp"

namespace savevyr {

namespace {

using namespace std::chrono_literals;

// Only copies with these motives can be held back for their size or judged suspicious; the rest go
// ahead whatever they measure.
bool automatica(MotivoCopia m) {
    return m == MotivoCopia::al_cerrar || m == MotivoCopia::durante_la_partida || m == MotivoCopia::cierre_inesperado;
}

bool contiene(const std::vector<std::string>& l, const std::string& s) {
    return std::find(l.begin(), l.end(), s) != l.end();
}

// The copy the new one is judged against: its file name for pinning, its size for the suspicion
// test.
struct Anterior {
    std::string archivo;
    std::uint64_t tamano = 0;
};

}  // namespace

Resultado<Copia> respaldar_juego(VecinosJuego& v, const biblioteca::Juego& j, MotivoCopia motivo, TipoCierre cierre) {
    Estado& e = *v.estado;
    std::lock_guard g(e.candado_copias());
    migrar_carpeta_juego(e, j, true);

    std::vector<Ubicacion> ubicaciones;
    for (auto& u : bd::ubicaciones_de_juego(*v.contexto, j)) ubicaciones.push_back(std::move(u.lugar));
    // A save location that holds the backups root would copy the copies into each new copy, and
    // pruning would then delete inside the game's own saves.
    for (const auto& u : ubicaciones)
        if (auto c = seguro::lejos_de_copias(e, u); !c) return c.error();

    const Ajustes ajustes = e.ajustes();
    if (automatica(motivo) && !contiene(ajustes.grandes_si, j.id) && !ubicaciones.empty()) {
        std::uint64_t total = 0;
        for (const auto& u : ubicaciones) total += copias::medir_ubicacion(e, u).first;
        // The total is that of the live saves, not of an archive, and the comparison is strict:
        // exactly 262144000 bytes still gets copied. Above that the game is queued in grandes and
        // the caller receives a failure, so no archive is written.
        if (total > kUmbralGrande) {
            v.grandes->anadir(Grande{j.id, j.nombre, total});
            nucleo::emitir("savevyr_grande", Grande{j.id, j.nombre, total});
            return nucleo::fallo(idioma::traducir(
                "Las partidas de este juego son muy grandes: Kestrun te pregunta antes de copiarlas"));
        }
    }

    // A slot file that cannot be read stops slot changes, not copies: this one is taken without a
    // slot, and nothing is pruned, since which slot's copies it stands beside is not known.
    auto huecos = usa_huecos(e, j);
    const bool huecos_conocidos = huecos.ok();
    if (!huecos) {
        nucleo::diag("savevyr", "copia de {} sin hueco: {}", j.id, huecos.mensaje());
        // An empty optional replaces the error so that dereferencing huecos below stays valid: the
        // slot counts as 1 and the copy is created without a slot number.
        huecos = std::optional<std::uint32_t>{};
    }
    const std::uint32_t activo = huecos->value_or(1);

    const fs::path raiz = carpeta_copias(e);
    const std::string nombre = nombre_carpeta_juego(e, j);
    const fs::path carpeta = carpeta_copias_juego(e, j);
    // Searched before the new copy exists, or that copy would be found as its own predecessor. The
    // first match wins, which relies on the listing being newest first. Copies without a slot
    // count as slot 1, as the game itself does.
    std::optional<Anterior> anterior;
    for (const auto& c : copias::listar_copias(raiz, nombre)) {
        if (c.motivo == MotivoCopia::antes_de_restaurar || c.hueco.value_or(1) != activo) continue;
        if (copias::es_de_otro_juego(e, carpeta / c.archivo, j.id)) continue;
        anterior = Anterior{c.archivo, c.tamano};
        break;
    }

    auto copia = copias::crear_copia(e, raiz, nombre, j.id, ubicaciones, motivo, *huecos);
    if (!copia) return copia.error();

    FijadasNube& fijadas_nube = *v.fijadas_nube;
    bool sospechosa = false;
    // Suspicious means less than half the previous size. After a copy of 100000 bytes, one of
    // 40000 is suspicious (80000 < 100000) and one of 50000 is not. This branch never prunes, so a
    // doubtful copy cannot push good ones out.
    if (automatica(motivo) && ajustes.anti_corrupcion && anterior && anterior->tamano > kMinimoSospecha &&
        2 * copia->tamano < anterior->tamano) {
        sospechosa = true;
        if (auto r = fijar(e, j, anterior->archivo, true, fijadas_nube); !r)
            nucleo::diag("savevyr", "copia anterior de {} sin fijar: {}", j.id, r.mensaje());
    } else {
        bool podar = true;
        if (cierre != TipoCierre::normal && anterior) {
            if (auto r = fijar(e, j, anterior->archivo, true, fijadas_nube); !r) {
                // Unpinned, the last copy from before the crash could be pruned right now.
                nucleo::diag("savevyr", "copia anterior de {} sin fijar, no se poda: {}", j.id, r.mensaje());
                podar = false;
            }
        }
        if (podar && huecos_conocidos) podar_copias(e, j);
    }

    Json carga = Json::object();
    carga["id"] = j.id;
    carga["nombre"] = j.nombre;
    carga["motivo"] = nombre_motivo(motivo);
    carga["sospechosa"] = sospechosa;
    carga["omitidos"] = copia->omitidos;
    carga["enlaces"] = copia->enlaces;
    carga["cierre"] = cierre == TipoCierre::normal ? Json(nullptr) : Json(nombre_cierre(cierre));
    carga["anterior"] = anterior ? Json(anterior->archivo) : Json(nullptr);
    nucleo::emitir("savevyr", carga);

    // Copies made during play, after an abnormal close or under suspicion stay on this machine.
    if (cierre == TipoCierre::normal && motivo != MotivoCopia::antes_de_restaurar &&
        motivo != MotivoCopia::durante_la_partida && !sospechosa) {
        // Raised before the upload starts, so nobody reads zero while one is about to begin.
        ++v.respaldos->subidas;
        // A false return means no upload began, so the count is taken back here.
        if (!v.nube->subir_a_nube(j, carpeta_copias_juego(e, j) / copia->archivo, fijadas_de_juego(e, j.id)))
            --v.respaldos->subidas;
    }
    return copia;
}

void pasada_periodica(VecinosJuego& v, InicioPeriodicas& inicios) {
    const Ajustes a = v.estado->ajustes();
    std::vector<std::string> en_marcha;
    en_marcha = v.en_marcha->juegos_en_marcha();
    for (auto& id : v.emuladores->sesiones_emulador()) en_marcha.push_back(std::move(id));
    // A game that has stopped loses its start time, so launching it again begins a full new
    // period. This comes before the test for 0 so that stale entries go even while periodic copies
    // are off.
    std::erase_if(inicios, [&](const auto& par) { return !contiene(en_marcha, par.first); });
    if (a.periodica_min == 0) return;
    const auto periodo = std::chrono::seconds(std::uint64_t{a.periodica_min} * 60);
    for (const auto& id : en_marcha) {
        const auto ahora = nucleo::reloj::monotono();
        auto it = inicios.find(id);
        // The first sighting only starts the clock: with a period of 10 minutes, the first copy
        // comes 600 seconds later.
        if (it == inicios.end()) {
            inicios.emplace(id, ahora);
            continue;
        }
        // A game in sin_auto keeps its old time, so once taken off that list it may be copied on
        // the very next pass.
        if (ahora - it->second < periodo || contiene(a.sin_auto, id)) continue;
        // Reset before the attempt: a copy that fails is tried again after another whole period,
        // not at each wake-up.
        it->second = ahora;
        // The game is copied out so that the library lock is not held during a long backup.
        std::optional<biblioteca::Juego> juego;
        {
            auto g = v.biblioteca->mapa().bloquear();
            if (!g.envenenado())
                if (auto j = g->find(id); j != g->end()) juego = j->second;
        }
        if (!juego) continue;
        if (auto r = respaldar_juego(v, *juego, MotivoCopia::durante_la_partida, TipoCierre::normal); !r)
            nucleo::diag("savevyr", "copia periódica de {}: {}", id, r.mensaje());
    }
}

// The start times belong to this thread alone and need no lock. The first pass comes a minute
// after the start, and a due copy can be about a minute late.
void hilo_periodico(VecinosJuego& v, std::stop_token parada) {
    InicioPeriodicas inicios;
    while (nucleo::reloj::esperar(parada, 60s)) pasada_periodica(v, inicios);
}

void programar_copia_al_cerrar(const std::shared_ptr<VecinosJuego>& v, const biblioteca::Juego& j,
                               std::uint64_t segundos) {
    const Ajustes a = v->estado->ajustes();
    if (!a.al_cerrar || contiene(a.sin_auto, j.id)) return;
    // Raised before the thread starts, since the thread lowers it and could otherwise finish first
    // and wrap the unsigned count below zero.
    ++v->respaldos->al_cerrar;
    bool arrancado = v->hilos->arrancar("copia_al_cerrar", [v, j, segundos](std::stop_token) { copia_al_cerrar(*v, j, segundos); });
    if (!arrancado) {
        --v->respaldos->al_cerrar;
        nucleo::diag("savevyr", "no se pudo empezar la copia al cerrar de {}", j.id);
    }
}

void copia_al_cerrar(VecinosJuego& v, const biblioteca::Juego& j, std::uint64_t segundos) {
    // Lowers the count on every way out of the function, exceptions included.
    struct Bajar {
        VecinosJuego& v;
        ~Bajar() { --v.respaldos->al_cerrar; }
    } bajar{v};
    // The game's last writes reach the disk a moment after its process ends.
    nucleo::reloj::dormir(4s);
    std::vector<std::string> rutas;
    rutas = v.exes->exes_de_juego(j);
    const TipoCierre t = cierre::tipo_de_cierre(cierre::nombres_exe(rutas), segundos);
    auto r = respaldar_juego(v, j, t == TipoCierre::normal ? MotivoCopia::al_cerrar : MotivoCopia::cierre_inesperado, t);
    if (!r) nucleo::diag("savevyr", "copia al cerrar de {}: {}", j.id, r.mensaje());
}

}  // namespace savevyr
