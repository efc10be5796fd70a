/*
 * Runs a refresh in a fixed order: the feed is fetched and stored, the current entries get their
 * cards, old folders are trimmed, and new entries are announced. EstadoFeed's flag lets one
 * refresh through at a time, and its mutex guards the start time and the wait for the end. A
 * failed fetch does not stop the later steps, which work from the stored list on disk. The
 * detection pass is separate and shares only the files in the folder.
 */
#include "shopvyr/lootvyr_feed.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace lootvyr {

// The exchange tests and raises the flag in one step, so of two simultaneous callers just one gets
// true.
bool EstadoFeed::empezar() { return !corriendo_.exchange(true); }

void EstadoFeed::terminar() {
    {
        // The flag drops under the mutex so that a waiter between its test and its sleep cannot
        // miss the notification and wait out the whole limit.
        std::lock_guard l(m_);
        corriendo_.store(false);
    }
    fin_.notify_all();
}

// Waiting for another refresh is waiting for its work, not for a moment: the clock's sleeps would
// move a test's fake time by as much as the other refresh happened to take.
bool EstadoFeed::esperar_fin(std::chrono::milliseconds limite) {
    std::unique_lock l(m_);
    return fin_.wait_for(l, limite, [&] { return !corriendo_.load(); });
}

void EstadoFeed::anotar_inicio() {
    std::lock_guard l(m_);
    inicio_ = nucleo::reloj::monotono();
}

bool EstadoFeed::toca_refrescar() {
    if (corriendo()) return false;
    std::lock_guard l(m_);
    return !inicio_ || nucleo::reloj::monotono() - *inicio_ >= kRefrescoCaducado;
}

namespace {

bool potato(const Refresco& r) { return r.potato && r.potato(); }

void emitir_cambio() { nucleo::emitir("lootvyr", Json(nullptr)); }

// Whatever happens in between, the flag is down when the refresh leaves.
struct Bandera {
    EstadoFeed& e;
    ~Bandera() { e.terminar(); }
};

// Adds up the regular files at any depth. A file whose size cannot be read counts as nothing, and
// the sum stops at the type's maximum instead of wrapping.
std::uintmax_t tamano_carpeta(const fs::path& carpeta) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin;
         !ec && it != fin; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2)) {
            auto n = it->file_size(ec2);
            if (!ec2) total = n > std::numeric_limits<std::uintmax_t>::max() - total ? std::numeric_limits<std::uintmax_t>::max() : total + n;
        }
    }
    return total;
}

void escribir_textos(const fs::path& ruta, std::vector<std::string> ids) {
    // The newest ids are at the back, so the cut is made at the front: of 503 ids the first 3 go.
    if (ids.size() > kMaxVistos) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(kMaxVistos));
    (void)nucleo::escribir_atomico(ruta, nucleo::json::escribir(Json(ids)));
}

}  // namespace

void limpiar_carpetas(const fs::path& gratis) {
    const auto ofertas = leer_lista(gratis);
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    struct Guardada {
        fs::path ruta;
        std::int64_t fin;
        std::uintmax_t bytes;
    };
    std::vector<Guardada> guardadas;
    std::error_code ec;
    for (fs::directory_iterator it(gratis, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec2;
        // Plain files beside the entry folders, such as the stored list and the marks, are passed
        // over here and never removed.
        if (!it->is_directory(ec2) || it->is_symlink(ec2)) continue;
        const auto nombre = it->path().filename().string();
        std::optional<std::int64_t> fin_entrada;
        bool vale = false;
        for (const auto& o : ofertas) {
            if (carpeta_oferta(o) != nombre) continue;
            // An entry without a readable end keeps its folder. One that ended 100000 seconds ago
            // is still within the grace of 172800; one that ended 200000 ago is not.
            auto f = fin_oferta(o);
            // The grace is added without overflow for an absurd end.
            if (!f || *f >= ahora - kSegundosGracia) {
                vale = true;
                fin_entrada = f;
                break;
            }
        }
        if (!vale) {
            fs::remove_all(it->path(), ec2);
            continue;
        }
        // No end counts as the latest possible one, so these folders sort first and are the last
        // to fall to the limits.
        guardadas.push_back({it->path(), fin_entrada.value_or(std::numeric_limits<std::int64_t>::max()), tamano_carpeta(it->path())});
    }
    // Equal ends keep the folder name order, so a run is the same on every machine.
    std::sort(guardadas.begin(), guardadas.end(), [](const Guardada& a, const Guardada& b) {
        return a.fin != b.fin ? a.fin > b.fin : a.ruta.filename() < b.ruta.filename();
    });
    std::size_t cuenta = 0;
    std::uintmax_t total = 0;
    for (const auto& g : guardadas) {
        // The total never exceeds kMaxBytes, so the subtraction cannot wrap. A folder too big for
        // what is left goes, but the loop continues: with 150000000 bytes kept, one of 8000000 is
        // removed and a later one of 5000000 still fits.
        if (cuenta >= kMaxCarpetas || g.bytes > kMaxBytes - total) {
            std::error_code ec2;
            fs::remove_all(g.ruta, ec2);
            continue;
        }
        ++cuenta;
        total += g.bytes;
    }
}

std::string cuerpo_aviso(const std::vector<Oferta>& nuevas) {
    if (nuevas.size() == 1)
        return idioma::traducir("Gratis para quedártelo: {nombre} ({tienda})",
                                {{"nombre", nuevas[0].nombre}, {"tienda", nuevas[0].tienda}});
    std::string nombres;
    // At most four names are listed while the count covers them all: six new entries give "6" and
    // the first four names.
    for (std::size_t i = 0; i < nuevas.size() && i < 4; ++i) {
        if (i) nombres += ", ";
        nombres += nuevas[i].nombre;
    }
    const auto n = std::to_string(nuevas.size());
    return idioma::traducir("{n} juegos gratis nuevos: {nombres}", {{"n", n}, {"nombres", nombres}});
}

void avisar_nuevas(const fs::path& gratis, const std::vector<Oferta>& vigentes, const Refresco& r) {
    const auto ruta = gratis / kVistos;
    std::error_code ec;
    // Must be read before the list is written below, since a missing file is what marks the first,
    // silent run.
    const bool habia = fs::exists(ruta, ec);
    auto vistos = leer_textos(ruta);
    const auto ajustes = leer_ajustes(gratis);
    const auto ocultos = leer_ocultos(gratis);
    const std::set<std::string> ya(vistos.begin(), vistos.end());
    const std::set<std::string> ocultos_set(ocultos.begin(), ocultos.end());
    const std::set<std::string> tiendas(ajustes.ocultas.begin(), ajustes.ocultas.end());
    std::vector<Oferta> nuevas;
    for (const auto& o : vigentes)
        if (!ya.contains(o.id) && !ocultos_set.contains(o.id) && !tiendas.contains(nombre_tienda(o.tienda)))
            nuevas.push_back(o);
    if (nuevas.empty()) return;
    if (habia && leer_ajustes(gratis).avisos && r.avisar) r.avisar("Lootvyr", cuerpo_aviso(nuevas));
    // Ids are recorded even when no notice was shown, so turning notices on later does not
    // announce old entries. Hidden entries were filtered out above and stay unrecorded.
    for (const auto& o : nuevas) vistos.push_back(o.id);
    escribir_textos(ruta, std::move(vistos));
}

void avisar_nuevos(const fs::path& gratis) { nucleo::emitir("lootvyr_nuevos", Json(contar_sin_ver(gratis))); }

namespace {

// The feed's document, written over the stored list only once it is one; the reason otherwise.
nucleo::Resultado<void> renovar(const fs::path& gratis, const Refresco& r) {
    // With no reader set, the stored list stays as it is and the step counts as a success.
    if (!r.leer_feed) return nucleo::hecho();
    auto doc = r.leer_feed();
    if (!doc) return nucleo::fallo(doc.mensaje());
    if (!*doc) return nucleo::fallo("el servidor no tiene la lista");
    const Json& d = **doc;
    if (!d.is_object() || !d.contains("ofertas") || !d["ofertas"].is_array()) return nucleo::fallo("la respuesta no es una lista de ofertas");
    return nucleo::escribir_atomico(gratis / kLista, nucleo::json::escribir(d));
}

}  // namespace

nucleo::Resultado<void> actualizar_lista(EstadoFeed& estado, const Refresco& r) {
    if (!estado.empezar()) return nucleo::hecho();
    // Built only once empezar has succeeded; placed earlier, it would lower the flag of the
    // refresh already running.
    Bandera bandera{estado};
    // A refresh in low-resource mode leaves the start time alone, so it does not delay the next
    // one that toca_refrescar allows.
    if (!potato(r)) estado.anotar_inicio();
    auto gratis = carpeta_gratis();
    if (!gratis) return nucleo::fallo(idioma::traducir("sin carpeta"));
    std::error_code ec;
    fs::create_directories(*gratis, ec);
    const auto renovada = renovar(*gratis, r);
    if (!renovada) nucleo::diag("lootvyr", "la lista no se ha renovado: {}", renovada.mensaje());
    estado.anotar_fallo(!renovada);
    // The stored list still gets its cards and its notices: it is what the page keeps showing.
    const auto vigentes = leer_lista_vigente(*gratis);
    emitir_cambio();
    int trabajadas = 0;
    for (const auto& o : vigentes) {
        // Asked again for each entry, so switching the mode on midway ends the card work; trimming
        // and notices still follow.
        if (potato(r)) break;
        if (!r.ficha || !r.ficha(o, *gratis)) continue;
        // Only cards that were incomplete count: nine of them signal the page after the fourth and
        // the eighth.
        if (++trabajadas % 4 == 0) emitir_cambio();
    }
    limpiar_carpetas(*gratis);
    avisar_nuevas(*gratis, vigentes, r);
    emitir_cambio();
    avisar_nuevos(*gratis);
    if (!renovada) return nucleo::fallo_traducible("No se ha podido renovar la lista de juegos gratis. Sigues viendo la última que llegó.", {});
    return nucleo::hecho();
}

nucleo::Resultado<void> tarea_actualizar(EstadoFeed& estado, const Refresco& r) {
    // The answer is not needed: if the other refresh outlasts the wait, the call below finds it
    // running and returns success without doing anything.
    estado.esperar_fin(std::chrono::seconds(300));
    return actualizar_lista(estado, r);
}

std::vector<std::string> detectar_obtenidos(const fs::path& gratis, const std::vector<biblioteca::Juego>& juegos) {
    std::vector<std::string> r;
    for (const auto& o : ofertas_mostradas(gratis)) {
        auto carpeta = carpeta_oferta(o);
        auto f = leer_ficha(gratis / carpeta);
        if (!ya_en_biblioteca(o, f ? f->appid : std::nullopt, juegos)) continue;
        bool anotada = false;
        (void)cambiar_marcas(gratis, [&](Marcas& m) {
            const auto clave = clave_marca(o);
            auto it = m.find(clave);
            // The lookup happens inside the locked change, so a mark the user has just set is
            // seen. An existing mark is left as it is: true still puts the folder in the answer,
            // false keeps it out.
            if (it != m.end()) {
                anotada = it->second;
                return;
            }
            poner_marca(m, clave, true, false);
            anotada = true;
        });
        if (anotada) r.push_back(carpeta);
    }
    return r;
}

}  // namespace lootvyr
