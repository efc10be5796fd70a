// A game's save slots sent to the cloud and recorded in the shared index.
#include "nube/huecos.hpp"

#include <algorithm>
#include <map>

#include "biblioteca/biblioteca.hpp"
#include "nube/copias.hpp"
#include "nube/nube.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "savevyr/ajustes.hpp"

namespace nube {

namespace {

namespace pv = proveedores;

// The upload path and the lookup in the cloud folder's listing both take the name from here, so
// they must stay the same: slot 3 is "Hueco 3.zip".
std::string nombre_hueco(std::uint32_t n) { return "Hueco " + std::to_string(n) + ".zip"; }
std::string remoto_hueco(const std::string& carpeta, std::uint32_t n) {
    return carpeta + "/Huecos/" + nombre_hueco(n);
}

// A slot whose archive is already in the cloud under another name. The date ties the new name to
// that exact save when the index is read again for writing.
struct Renombre {
    std::uint32_t n;
    std::uint64_t fecha;
    std::string nombre;
};

}  // namespace

Resultado<HuecosLocales> huecos_locales(savevyr::Estado& e, const biblioteca::Juego& j) {
    HuecosLocales h;
    h.carpeta = savevyr::huecos::carpeta_huecos(e, j);
    auto a = savevyr::huecos::leer_huecos(h.carpeta);
    if (!a) return a.error();
    if (*a) {
        h.activo = (*a)->activo;
        h.lista = (*a)->lista;
    }
    return h;
}

Resultado<bool> sincronizar_huecos(pv::Sesion& s, const SincroniaHuecos& h) {
    auto indice = leer_indice(s);
    if (!indice) return indice.error();
    // Done on a copy that is thrown away, so that a machine over the limit stops before it deletes
    // or uploads; the cycle below registers it again in the index it writes.
    if (auto r = registrar_equipo(*indice, h.equipo_id, kMaximoEquipos, ahora_en_nube(s)); !r) return r.error();
    HuecosRemotos remotos;
    if (auto it = indice->huecos.find(h.id); it != indice->huecos.end()) remotos = it->second;

    if (h.borrado)
        if (auto r = pv::borrar(s, remoto_hueco(h.carpeta, *h.borrado)); !r) return r.error();

    // Name to size of what the cloud folder really holds. With no recorded slots everything
    // eligible goes up anyway, so the listing is not asked for.
    std::map<std::string, std::uint64_t> en_carpeta;
    if (!remotos.lista.empty()) {
        auto listado = pv::listar(s, h.carpeta + "/Huecos");
        if (!listado) return listado.error();
        for (const auto& f : *listado) en_carpeta.emplace(f.nombre, f.tamano);
    }

    std::vector<HuecoRemoto> subidos;
    std::vector<Renombre> renombres;
    for (const auto& l : h.local.lista) {
        if (l.fecha == 0 || (h.borrado && l.n == *h.borrado)) continue;
        const fs::path archivo = savevyr::huecos::zip_de_hueco(h.local.carpeta, l.n);
        std::error_code ec;
        if (!fs::is_regular_file(archivo, ec)) continue;
        // A tie goes to the deletion: a mark at 1000 keeps back a local slot dated 900 or 1000,
        // while one saved at 1001 goes up.
        const bool borrado_despues = std::any_of(remotos.borrados.begin(), remotos.borrados.end(),
                                                 [&](const auto& b) { return b.first == l.n && b.second >= l.fecha; });
        if (borrado_despues) continue;
        auto r = std::find_if(remotos.lista.begin(), remotos.lista.end(), [&](const auto& x) { return x.n == l.n; });
        bool subir = r == remotos.lista.end();
        if (!subir) {
            // The newer save in the cloud stays. With equal dates the archive still goes up when
            // it is missing from the folder or either recorded size differs, which repairs an
            // incomplete copy.
            if (r->fecha > l.fecha) continue;
            auto f = en_carpeta.find(nombre_hueco(l.n));
            subir = r->fecha != l.fecha || f == en_carpeta.end() || f->second != l.tamano || r->tamano != l.tamano;
            if (!subir) {
                if (r->nombre != l.nombre) renombres.push_back({l.n, l.fecha, l.nombre});
                continue;
            }
        }
        // A failure here leaves the index unwritten, so archives sent earlier in this pass are
        // still unrecorded and are compared again next time.
        if (auto u = subir_archivo(s, remoto_hueco(h.carpeta, l.n), archivo); !u) return u.error();
        subidos.push_back({l.n, l.nombre, l.fecha, l.tamano, h.equipo_id, nombre_equipo()});
    }

    // A deletion goes on even with nothing uploaded, because its mark has to reach the index.
    if (!h.borrado && subidos.empty() && renombres.empty()) return false;

    // This may run several times, each on a freshly read index, so it only reads the lists
    // gathered above and decides again against what `i` holds now.
    auto ciclo = actualizar_indice(s, [&](pv::Indice& i) -> Resultado<bool> {
        if (auto r = registrar_equipo(i, h.equipo_id, kMaximoEquipos, ahora_en_nube(s)); !r) return r.error();
        auto& e = i.huecos[h.id];
        e.carpeta = h.carpeta;
        auto quitar_n = [](auto& v, std::uint32_t n, auto clave) {
            v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& x) { return clave(x) == n; }), v.end());
        };
        auto n_de_hueco = [](const HuecoRemoto& x) { return x.n; };
        auto n_de_borrado = [](const std::pair<std::uint32_t, std::uint64_t>& x) { return x.first; };
        // The old mark is removed first, so the slot keeps a single one, with the latest
        // deletion's date.
        if (h.borrado) {
            quitar_n(e.lista, *h.borrado, n_de_hueco);
            quitar_n(e.borrados, *h.borrado, n_de_borrado);
            e.borrados.emplace_back(*h.borrado, h.ahora_local);
        }
        for (const auto& sub : subidos) {
            // Another machine may have recorded a later save since the first read; its entry is
            // kept.
            const bool mas_nuevo = std::any_of(e.lista.begin(), e.lista.end(),
                                               [&](const auto& x) { return x.n == sub.n && x.fecha > sub.fecha; });
            if (mas_nuevo) continue;
            quitar_n(e.lista, sub.n, n_de_hueco);
            e.lista.push_back(sub);
            // The slot is in use again: a mark left here could hold back saves on other machines.
            quitar_n(e.borrados, sub.n, n_de_borrado);
        }
        for (const auto& r : renombres) {
            // With another date the slot now holds a different save, which keeps its own name.
            auto it = std::find_if(e.lista.begin(), e.lista.end(),
                                   [&](const auto& x) { return x.n == r.n && x.fecha == r.fecha; });
            if (it != e.lista.end()) it->nombre = r.nombre;
        }
        // Replaced entries were appended: sending slot 2 again turns 1, 2, 3 into 1, 3, 2 until
        // this sort.
        std::stable_sort(e.lista.begin(), e.lista.end(), [](const auto& a, const auto& b) { return a.n < b.n; });
        return true;
    });
    if (!ciclo) return ciclo.error();
    return true;
}

void hilo_huecos(Estado& nube, savevyr::Estado& e, const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) {
    const Local l = local(nube);
    if (!l.token || !l.sincronizar || !juego_en_nube(e.ajustes(), j.id)) return;
    auto estado = huecos_locales(e, j);
    if (!estado) {
        nucleo::diag("nube", "huecos de {} sin leer: {}", j.id, estado.mensaje());
        return;
    }
    if (estado->lista.empty() && !borrado) return;
    // The parent of the "Huecos" folder names the game's cloud folder; without a name the remote
    // path would start at "/Huecos".
    const fs::path copias = estado->carpeta.parent_path();
    if (copias.empty() || copias.filename().empty()) return;

    // A clock before 1970 counts as 0: cast as it is, a negative time would become a huge mark
    // that outranks every save.
    SincroniaHuecos h{j.id, copias.filename().string(), std::move(*estado), borrado, l.equipo_id,
                      static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()))};
    auto r = con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) { return sincronizar_huecos(s, h); });
    if (r) {
        if (*r) nucleo::emitir("nube", Json{{"subida", j.id}, {"nombre", j.nombre}, {"huecos", true}});
        return;
    }
    nucleo::diag("nube", "huecos de {} sin sincronizar: {}", j.id, r.mensaje());
    // Read again because `l` was taken before the session ran. An expired session is only logged
    // here, with no error event.
    if (local(nube).caducada) return;
    nucleo::emitir("nube", Json{{"error", r.mensaje()}, {"id", j.id}, {"nombre", j.nombre}});
}

}  // namespace nube
