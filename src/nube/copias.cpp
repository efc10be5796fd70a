// Save copies in the cloud: the upload of a new copy with its check and the pruning after it, and
// the deletion of a copy's twin with the owed deletions.
#include "nube/copias.hpp"

#include <algorithm>

#include "idioma/idioma.hpp"
#include "nube/nube.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/fijadas.hpp"
#include "savevyr/podar.hpp"

namespace nube {

namespace {

namespace pv = proveedores;

// Shown when the uploaded file's size differs from the local one. Its promise that no earlier copy
// was deleted holds because subir_copias returns with it before reaching the pruning.
constexpr const char* kIncompleta =
    "La copia no ha llegado entera a tu nube: no se ha borrado ninguna de las de antes. Se volverá a subir con la "
    "próxima copia.";

// Matches the exact lower-case ending, so "a.ZIP" does not count. The length test comes first
// because size() - 4 would wrap around on a shorter name.
bool es_zip(std::string_view n) { return n.size() >= 4 && n.substr(n.size() - 4) == ".zip"; }

std::string remoto(std::string_view carpeta, std::string_view archivo) {
    return std::string(carpeta) + "/" + std::string(archivo);
}

}  // namespace

std::uint64_t copias_nube_de_juego(savevyr::Estado& e, const std::string& id) {
    return savevyr::copias_a_conservar(e, id);
}

// Worked example: with a general limit of 5 and a game entry of 0, limite becomes 10, since the
// game's entry replaces the general one even when it is 0. A cloud setting of 3 then gives 3,
// while 0 or 12 gives 10. The result is always from 1 to 10.
std::uint64_t copias_a_guardar_en_nube(const savevyr::Ajustes& a, const std::string& id) {
    std::uint64_t limite = a.copias_por_juego;
    if (auto it = a.copias_juego.find(id); it != a.copias_juego.end()) limite = it->second;
    if (limite == 0 || limite > 10) limite = 10;
    std::uint64_t nube = a.copias_nube;
    if (auto it = a.copias_nube_juego.find(id); it != a.copias_nube_juego.end()) nube = it->second;
    return nube != 0 && nube <= limite ? nube : limite;
}

// The list holds the exceptions, so a game nobody has listed goes to the cloud.
bool juego_en_nube(const savevyr::Ajustes& a, const std::string& id) {
    return std::find(a.sin_nube.begin(), a.sin_nube.end(), id) == a.sin_nube.end();
}

bool carpeta_compartida(std::string_view a, std::string_view b) {
    // The sizes must match before std::equal runs, as it reads as many characters from b as a has.
    // Only A to Z are folded: "Doom" equals "doom", but an accented capital differs from its small
    // letter.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto bajo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return bajo(x) == bajo(y);
           });
}

Resultado<void> subir_copias(Estado& nube, pv::Sesion& s, savevyr::Estado& e, const CopiaNueva& c, std::size_t maximo,
                             Subida& marca) {
    // The cloud mirrors the local layout by one level: a zip at ".../Doom/x.zip" goes up as
    // "Doom/x.zip".
    const std::string carpeta = c.ruta.parent_path().filename().string();
    const std::string archivo = c.ruta.filename().string();
    std::error_code ec;
    const auto medido = std::filesystem::file_size(c.ruta, ec);
    // An unreadable size counts as 0, which makes the later comparison fail for any uploaded file
    // that isn't empty.
    const std::uint64_t tamano = ec ? 0 : medido;
    const savevyr::Ajustes a = e.ajustes();
    const std::uint64_t conservar = copias_a_guardar_en_nube(a, c.id);
    const std::string equipo = local(nube).equipo_id;

    // Owed deletions go first because they correct the shared index too, so the read below already
    // sees their changes. Their failures are only logged and don't stop this upload.
    procesar_pendientes(nube, s);

    auto indice = leer_indice(s);
    if (!indice) return indice.error();
    // Registering on the index just read refuses a machine over the limit before its file is sent.
    // It is repeated inside actualizar_indice, which hands over its own index to be changed.
    if (auto r = registrar_equipo(*indice, equipo, maximo, ahora_en_nube(s)); !r) {
        marca.limite_equipos = true;
        return r.error();
    }
    // The pins reach the save engine before the upload, so they are passed on even if the upload
    // then fails.
    savevyr::fijar_copias_remotas(e, indice->fijadas, c.id, carpeta);

    if (auto r = subir_archivo(s, remoto(carpeta, archivo), c.ruta); !r) return r.error();

    auto listado = pv::listar(s, carpeta);
    if (!listado) return listado.error();
    // Stays false when the listing doesn't show the new file. The copy is still recorded in the
    // index then, but nothing is pruned.
    bool verificada = false;
    for (const auto& f : *listado) {
        if (f.nombre != archivo) continue;
        // A short file in the cloud must never make room by deleting the good copies before it.
        if (f.tamano != tamano) return nucleo::fallo(idioma::traducir(kIncompleta));
        verificada = true;
        break;
    }

    // Keeps the index as the function below left it, so the pruning judges by the pins and games
    // just written and not by the earlier read. Each run of the function overwrites it.
    pv::Indice escrito;
    // The new copy is recorded before anything is pruned, so a deletion that fails further down
    // leaves the index already pointing at it.
    auto ciclo = actualizar_indice(s, [&](pv::Indice& i) -> Resultado<bool> {
        if (auto r = registrar_equipo(i, equipo, maximo, ahora_en_nube(s)); !r) return r.error();
        i.juegos[c.id] = Remota{archivo, carpeta, ahora_en_nube(s), equipo, nombre_equipo(), tamano};
        escrito = i;
        return true;
    });
    if (!ciclo) return ciclo.error();
    if (!verificada) return nucleo::hecho();

    // If another game's folder has the same name but for case, as "Doom" and "doom", the listing
    // may mix the copies of both, and pruning for one could delete the other's.
    for (const auto& [otro, r] : escrito.juegos)
        if (otro != c.id && carpeta_compartida(r.carpeta, carpeta)) return nucleo::hecho();

    std::vector<std::string> fijadas_indice;
    if (auto it = escrito.fijadas.find(c.id); it != escrito.fijadas.end()) fijadas_indice = it->second;
    // Pins count from both sides: those of this machine when the copy was made and those in the
    // shared index.
    auto candidatas = pv::copias_candidatas(*listado, c.fijadas, fijadas_indice, 0);
    // The cast loses nothing, since conservar is at most 10.
    for (const auto& nombre : pv::copias_sobrantes(std::move(candidatas), static_cast<std::uint32_t>(conservar))) {
        // The copy just uploaded is kept even if the ordering calls it surplus.
        if (nombre == archivo) continue;
        if (auto r = pv::borrar(s, remoto(carpeta, nombre)); !r) return r.error();
    }
    return nucleo::hecho();
}

void sincronizar_juego(Estado& nube, savevyr::Estado& e, const CopiaNueva& c, std::atomic<std::uint64_t>& en_curso) {
    // Lowers the counter on every way out, early returns included, so it must be declared before
    // the first of them. Nothing here raises the counter: whoever starts this body has to have
    // done so.
    struct Bajar {
        std::atomic<std::uint64_t>& n;
        ~Bajar() { --n; }
    } bajar{en_curso};

    const Local l = local(nube);
    if (!l.token || !l.sincronizar || !juego_en_nube(e.ajustes(), c.id)) return;

    nucleo::emitir("nube", Json{{"subiendo", c.id}, {"nombre", c.nombre}});
    Subida marca;
    auto r = con_sesion(nube, Ranura::principal,
                        [&](pv::Sesion& s) { return subir_copias(nube, s, e, c, kMaximoEquipos, marca); });
    if (r) {
        nucleo::emitir("nube", Json{{"subida", c.id}, {"nombre", c.nombre}});
        return;
    }
    nucleo::diag("nube", "copia de {} sin subir: {}", c.id, r.mensaje());
    // exchange gives back the old value: false the first time, so the error is emitted, and true
    // afterwards, so the function stays quiet. The && keeps other errors from raising the flag.
    if (marca.limite_equipos && nube.limite_avisado.exchange(true)) return;
    // Read afresh, because `l` dates from before the session was tried.
    if (local(nube).caducada) return;
    nucleo::emitir("nube", Json{{"error", r.mensaje()}, {"id", c.id}, {"nombre", c.nombre}});
}

// ---- deletions ------------------------------------------------------------------------------

Resultado<void> borrar_remota(pv::Sesion& s, const std::string& equipo_id, const supabase::Pendiente& p) {
    auto indice = leer_indice(s);
    if (!indice) return indice.error();
    if (!indice->equipos.count(equipo_id)) return nucleo::hecho();
    // The file goes before the index is touched. If the deletion fails, the index still describes
    // what the cloud holds and the whole step can be retried.
    if (auto r = pv::borrar(s, remoto(p.carpeta, p.archivo)); !r) return r.error();

    bool era_ultima = false;
    std::vector<pv::ArchivoRemoto> quedan;
    if (auto it = indice->juegos.find(p.juego_id);
        it != indice->juegos.end() && it->second.carpeta == p.carpeta && it->second.archivo == p.archivo) {
        era_ultima = true;
        auto listado = pv::listar(s, p.carpeta);
        if (!listado) return listado.error();
        // The deleted copy is filtered out by name in case the listing still shows it.
        for (auto& f : *listado)
            if (es_zip(f.nombre) && f.nombre != p.archivo) quedan.push_back(std::move(f));
    }

    return actualizar_indice(s, [&](pv::Indice& i) -> Resultado<bool> {
        bool cambio = false;
        if (auto it = i.fijadas.find(p.juego_id); it != i.fijadas.end()) {
            auto& lista = it->second;
            const auto antes = lista.size();
            // `cambio` is worked out before the empty entry is erased, because that erase destroys
            // `lista`.
            lista.erase(std::remove(lista.begin(), lista.end(), p.archivo), lista.end());
            cambio = lista.size() != antes;
            if (lista.empty()) i.fijadas.erase(it);
        }
        auto it = i.juegos.find(p.juego_id);
        // The entry is compared again in the index being changed: if it now names a different
        // copy, it is left alone and only the pin change counts.
        if (!era_ultima || it == i.juegos.end() || it->second.carpeta != p.carpeta || it->second.archivo != p.archivo)
            return cambio;
        if (quedan.empty()) {
            i.juegos.erase(it);
            return true;
        }
        // One undated file makes the whole choice go by name. Mixing both criteria pair by pair
        // could give an inconsistent order, which std::max_element does not allow.
        const bool sin_fecha = std::any_of(quedan.begin(), quedan.end(), [](const auto& f) { return f.fecha == 0; });
        const auto& nueva = *std::max_element(quedan.begin(), quedan.end(), [&](const auto& x, const auto& y) {
            if (sin_fecha || x.fecha == y.fecha) return x.nombre < y.nombre;
            return x.fecha < y.fecha;
        });
        it->second.archivo = nueva.nombre;
        if (auto f = pv::fecha_de_nombre(nueva.nombre)) it->second.fecha = *f;
        it->second.tamano = nueva.tamano;
        return true;
    });
}

void procesar_pendientes(Estado& nube, pv::Sesion& s) {
    const Local l = local(nube);
    if (l.pendientes.empty() || !l.sincronizar) return;
    std::vector<supabase::Pendiente> hechas;
    for (const auto& p : l.pendientes) {
        // Works through a snapshot, so the lock isn't held during the network calls.
        if (auto r = borrar_remota(s, l.equipo_id, p)) hechas.push_back(p);
        else nucleo::diag("nube", "borrado de {} aún pendiente: {}", p.archivo, r.mensaje());
    }
    if (hechas.empty()) return;
    auto b = bloquear_local(nube);
    auto& lista = b->pendientes;
    // Matches by game, folder and file instead of replacing the list, so deletions added while the
    // requests ran are kept.
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [&](const supabase::Pendiente& p) {
                                   return std::any_of(hechas.begin(), hechas.end(), [&](const auto& h) {
                                       return h.juego_id == p.juego_id && h.carpeta == p.carpeta &&
                                              h.archivo == p.archivo;
                                   });
                               }),
                lista.end());
    b.guardar();
}

void hilo_borrar_copia(Estado& nube, savevyr::Estado& e, const supabase::Pendiente& p) {
    const Local l = local(nube);
    // With no account, sync off or the game kept out of the cloud, nothing is tried and nothing
    // becomes owed.
    if (!l.token || !l.sincronizar || !juego_en_nube(e.ajustes(), p.juego_id)) return;
    auto r = con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) { return borrar_remota(s, l.equipo_id, p); });
    if (r) return;
    nucleo::diag("nube", "borrado de {} en la nube pendiente: {}", p.archivo, r.mensaje());
    auto b = bloquear_local(nube);
    auto& lista = b->pendientes;
    // Avoids owing the same deletion twice.
    const bool ya = std::any_of(lista.begin(), lista.end(), [&](const auto& x) {
        return x.juego_id == p.juego_id && x.carpeta == p.carpeta && x.archivo == p.archivo;
    });
    if (ya) return;
    lista.push_back(p);
    b.guardar();
}

}  // namespace nube
