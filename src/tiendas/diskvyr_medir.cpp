/*
 * Measures folders with a small pool of threads, for the whole library (medir) or for the entries
 * of one folder (contenido). Both fill a fresh Reparto with paths, their drives, a stop flag and
 * callbacks; correr then blocks until the workers have emptied the queue, been cancelled or
 * failed. Workers walk a tree with medir_carpeta, sleep while en_pausa holds, and take one folder
 * at a time on a spinning drive. medir merges its results into the stored table and writes it,
 * while contenido only returns a sorted list.
 */
#include "tiendas/diskvyr_medir.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/unidades.hpp"

namespace diskvyr {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

namespace arch = plataforma::archivos;

// Both callers pass only entries that are not folders, so a folder adds nothing to archivos for
// itself.
void sumar(MedidaCarpeta& m, const arch::Ocupacion& o) {
    m.bytes += o.tamano;
    m.en_disco += tamano_en_disco(o.tamano, o.bloques_512);
    m.archivos += 1;
}

bool hay(const std::function<bool()>& f) { return f && f(); }

// One run of measuring workers over a list of folders: the queue, the spinning drives in use,
// the pause watcher, and the first thread failure.
struct Reparto {
    // rutas and discos run in parallel: discos[i] is the drive of rutas[i], so both must have the
    // same length before correr starts.
    std::vector<std::string> rutas;
    std::vector<std::string> discos;
    std::set<std::string> giratorios;
    const std::atomic<bool>* parar = nullptr;
    std::function<bool()> en_pausa;
    Recorrido recorrido;  // empty: medir_carpeta
    // Called outside every lock after a folder was measured (not for a cancelled one).
    std::function<void(std::size_t, const MedidaCarpeta&)> medida;
    std::function<void(bool)> espera;  // the paused state changed

    std::mutex m;
    std::condition_variable libre;
    std::deque<std::size_t> pendientes;
    std::vector<std::string> ocupados;
    // Raised by the first failure or cancellation and never lowered, so a Reparto serves for one
    // run only.
    std::atomic<bool> parar_hilos{false};
    std::mutex m_fallo;
    std::optional<std::string> fallo;

    // Keeps the first failure only. The other workers stop at their next turn of the loop; *parar
    // is not touched, so a walk already under way goes on to its end.
    void anotar_fallo(std::string texto) {
        std::lock_guard g(m_fallo);
        if (!fallo) fallo = std::move(texto);
        parar_hilos = true;
    }

    void trabajar() {
        while (!parar_hilos) {
            std::size_t i = 0;
            {
                std::unique_lock g(m);
                // Nothing is queued once the workers run, so an empty queue ends this one even if
                // others are still measuring.
                if (pendientes.empty()) return;
                // Takes the first folder whose drive is free, not simply the front. With D:, D:,
                // C: queued and D: spinning, the first worker takes a D: folder and the second
                // skips the other one and takes C:.
                auto it = std::find_if(pendientes.begin(), pendientes.end(), [&](std::size_t k) {
                    return !giratorios.count(discos[k]) ||
                           std::find(ocupados.begin(), ocupados.end(), discos[k]) == ocupados.end();
                });
                if (it == pendientes.end()) {
                    // Every queued folder waits for a busy spinning disk: woken when one is freed.
                    libre.wait_for(g, 50ms);
                    // The wait has a limit because parar_hilos can be raised without a notify;
                    // going round again tests it.
                    continue;
                }
                i = *it;
                pendientes.erase(it);
                if (giratorios.count(discos[i])) ocupados.push_back(discos[i]);
            }
            const MedidaCarpeta r = recorrido ? recorrido(rutas[i], *parar, en_pausa) : medir_carpeta(rutas[i], *parar, en_pausa);
            if (r.estado != MedidaCarpeta::Estado::cancelado && medida) medida(i, r);
            if (giratorios.count(discos[i])) {
                std::lock_guard g(m);
                std::erase(ocupados, discos[i]);
                libre.notify_all();
            }
            if (r.estado == MedidaCarpeta::Estado::cancelado) {
                parar_hilos = true;
                return;
            }
        }
    }

    // Polls en_pausa and reports only changes, starting from "not paused", so a run that never
    // pauses calls espera not once.
    void vigilar(std::stop_token parada) {
        bool estado = false;
        while (!parada.stop_requested()) {
            const bool ahora = hay(en_pausa);
            if (ahora != estado) {
                estado = ahora;
                if (espera) espera(estado);
            }
            if (!nucleo::reloj::esperar(parada, 250ms)) break;
        }
        // A run that ends while paused still reports the end of the pause, so the listener is not
        // left waiting.
        if (estado && espera) espera(false);
    }

    // Runs the watcher and min(max(n, 1), 4) workers and joins them all. The failure of any of
    // them, as text.
    std::optional<std::string> correr(const std::string& nombre) {
        for (std::size_t i = 0; i < rutas.size(); ++i) pendientes.push_back(i);
        auto protegido = [this](std::function<void(std::stop_token)> f) {
            return [this, f = std::move(f)](std::stop_token s) {
                try {
                    f(s);
                } catch (const std::exception& e) {
                    anotar_fallo(e.what());
                    throw;  // the thread's wrapper records it for the fault report
                } catch (...) {
                    anotar_fallo("excepción desconocida");
                    throw;
                }
            };
        };
        nucleo::Hilo vigia(nombre + "_espera", protegido([this](std::stop_token s) { vigilar(s); }));
        {
            std::vector<nucleo::Hilo> hilos;
            // No folders still gives one worker, which finds the queue empty and returns; 3
            // folders give 3 workers, 10 give 4.
            const std::size_t n = std::min<std::size_t>(std::max<std::size_t>(rutas.size(), 1), 4);
            for (std::size_t k = 0; k < n; ++k)
                hilos.emplace_back(nombre + "_" + std::to_string(k), protegido([this](std::stop_token) { trabajar(); }));
            // Leaving the scope joins every worker.
        }
        // Stopped only after the workers are joined, so pause changes are reported up to the last
        // folder.
        vigia.parar();
        std::lock_guard g(m_fallo);
        return fallo;
    }
};

// Clears the run flag on every way out of a run, a failing thread included.
class Midiendo {
public:
    explicit Midiendo(std::atomic<bool>& bandera) : bandera_(bandera) {}
    ~Midiendo() { bandera_.store(false); }

private:
    std::atomic<bool>& bandera_;
};

bool unidad_presente(const std::string& letra) {
    return !letra.empty() && plataforma::unidades()->tipo(letra[0]) != plataforma::TipoUnidad::sin_raiz;
}

}  // namespace

// The space of the blocks, but never more than the file's length. A file of 10000 bytes with 8
// blocks gives 4096; one of 100 bytes with 8 blocks gives 100.
std::uint64_t tamano_en_disco(std::uint64_t tamano, std::uint64_t bloques_512) {
    return std::min(tamano, bloques_512 * 512);
}

MedidaCarpeta medir_carpeta(const fs::path& carpeta, const std::atomic<bool>& parar, const std::function<bool()>& en_pausa) {
    MedidaCarpeta m;
    auto raiz = arch::ocupacion(carpeta);
    // A path that cannot be read gives a result with nothing added, which the workers treat as
    // measured, not as cancelled.
    if (!raiz) return m;
    if (!raiz->carpeta || raiz->enlace) {
        if (raiz->carpeta) {
            m.archivos = 1;  // a link to a folder counts as itself, never as what it points to
            return m;
        }
        sumar(m, *raiz);
        return m;
    }
    // An explicit stack instead of recursion, so the depth of the tree does not use up the
    // thread's stack.
    std::vector<std::string> pila{carpeta.string()};
    bool primera = true;
    while (!pila.empty()) {
        std::string dir = std::move(pila.back());
        pila.pop_back();
        while (!parar.load(std::memory_order_relaxed) && hay(en_pausa)) nucleo::reloj::dormir(2s);
        // Tested once per folder and after each pause sleep, so a stop can take up to two seconds
        // to be seen while paused. Partial sums are dropped.
        if (parar.load(std::memory_order_relaxed)) return {0, 0, 0, MedidaCarpeta::Estado::cancelado};
        const bool abierta = arch::recorrer_ocupacion(dir, primera, [&](std::string_view nombre, const arch::Ocupacion& o) {
            if (o.enlace) return;  // links inside a tree are never followed nor counted
            if (o.carpeta) {
                std::string sub = dir;
                // A root given with a final slash must not yield a double one: "/a/" and "b" join
                // as "/a/b".
                if (sub.back() != '/') sub += '/';
                sub += nombre;
                pila.push_back(std::move(sub));
                return;
            }
            sumar(m, o);
        });
        // Only the root sets this state. A subfolder that cannot be opened is left out of the sums
        // without notice.
        if (!abierta && primera) m.estado = MedidaCarpeta::Estado::sin_permiso;
        primera = false;
    }
    return m;
}

// Takes exactly the "D:" form. An empty letter gives false, so folders on an unknown drive are
// measured side by side.
bool disco_giratorio(std::string_view disco) {
    if (disco.size() != 2 || disco[1] != ':') return false;
    return plataforma::unidades()->giratorio(disco[0]);
}

nucleo::Resultado<EstadoDisco> medir(const std::vector<Juego>& juegos, const Vecinos& v, const Recorrido& recorrido) {
    Medicion& m = *v.medicion;
    // The exchange tests and sets in one step, so of two calls at the same moment only one goes
    // on.
    if (m.midiendo.exchange(true)) return nucleo::fallo_traducible("Diskvyr ya está midiendo", {});
    Midiendo bandera(m.midiendo);
    // Cleared only after the flag is won; a refused call must not cancel a stop meant for the run
    // under way.
    m.parar_pedido = false;

    const EstadoDisco antes = estado(juegos, v);
    auto reparto = std::make_unique<Reparto>();
    Reparto& r = *reparto;
    for (const auto& b : antes.bibliotecas) {
        for (const auto& g : b.juegos) {
            r.rutas.push_back(g.carpeta);
            if (g.ruta_workshop) r.rutas.push_back(*g.ruta_workshop);
        }
        for (const auto& x : b.restos) r.rutas.push_back(x.ruta);
    }
    const std::size_t n = r.rutas.size();
    // The drive is taken from the resolved path, so a folder reached through a link counts against
    // the disk that holds its data.
    for (const auto& ruta : r.rutas) r.discos.push_back(letra_unidad(ruta_real(ruta)));
    for (const auto& d : std::set<std::string>(r.discos.begin(), r.discos.end()))
        if (!d.empty() && disco_giratorio(d)) r.giratorios.insert(d);
    r.parar = &m.parar_pedido;
    r.recorrido = recorrido;
    // Called from the workers and the watcher at once. Capturing v by reference holds because
    // correr joins them before medir returns.
    r.en_pausa = [&v] { return v.juego->juego_abierto() || v.prueba->prueba_en_curso(); };

    nucleo::Cerrojo<std::vector<std::pair<std::string, Medida>>> resultados;
    std::atomic<std::uint64_t> hechos{0};
    r.medida = [&](std::size_t i, const MedidaCarpeta& mc) {
        const auto ahora = nucleo::reloj::segundos_utc();
        // A clock before 1970 would turn into a huge unsigned number; it is stored as 0.
        Medida medida{mc.bytes, mc.en_disco, mc.archivos, ahora > 0 ? static_cast<std::uint64_t>(ahora) : 0,
                      mc.estado == MedidaCarpeta::Estado::sin_permiso};
        {
            auto g = resultados.bloquear();
            if (!g.envenenado()) g->emplace_back(ruta_comparable(r.rutas[i]), medida);
        }
        // Each worker reports the value of its own increment, but the events of several workers
        // can still come out of order.
        const auto cuenta = ++hechos;
        nucleo::emitir("diskvyr", Json{{"hechos", cuenta}, {"total", n}, {"esperando", r.en_pausa()}});
    };
    r.espera = [&](bool esperando) {
        nucleo::emitir("diskvyr", Json{{"hechos", hechos.load()}, {"total", n}, {"esperando", esperando}});
    };
    // A requested stop is no failure: correr returns nothing, and what was measured so far is
    // merged below.
    if (auto fallo = r.correr("diskvyr")) return nucleo::fallo(*fallo);

    std::map<std::string, Medida> nuevas;
    {
        auto g = resultados.bloquear();
        if (!g.envenenado())
            for (auto& [forma, m] : *g) nuevas[forma] = m;
    }
    Medidas guardadas = leer_medidas();
    Medidas tabla;
    // The table starts empty and takes each listed folder's new measure or else its stored one.
    // Folders no longer listed drop out unless the loop after this one keeps them.
    for (const auto& ruta : r.rutas) {
        const std::string forma = ruta_comparable(ruta);
        // The stored entry stays in guardadas here, so if the drive is absent the next loop puts
        // the old measure back over the new one.
        if (auto it = nuevas.find(forma); it != nuevas.end()) {
            tabla[forma] = it->second;
        } else if (auto g = guardadas.find(forma); g != guardadas.end()) {
            tabla[forma] = g->second;
            guardadas.erase(g);
        }
    }
    // What is stored for a drive that is not connected now is kept for when it comes back.
    for (const auto& [forma, m] : guardadas) {
        const std::string letra = letra_unidad(forma);
        if (!letra.empty() && !unidad_presente(letra)) tabla[forma] = m;
    }
    // Unwritten measures are only measured again; escribir_atomico has logged why.
    if (auto ruta = nucleo::ruta_datos(kArchivo)) (void)nucleo::escribir_atomico(*ruta, escribir_medidas(tabla));
    m.midiendo = false;
    nucleo::emitir("diskvyr", Json{{"hechos", n}, {"total", n}, {"fin", true}});
    return estado(juegos, v);
}

// Starts as an array so that an empty list is sent as [] and not as null.
Json entradas_json(const std::vector<EntradaCarpeta>& e) {
    Json r = Json::array();
    for (const auto& x : e)
        r.push_back(Json{{"ruta", x.ruta}, {"nombre", x.nombre}, {"carpeta", x.carpeta}, {"bytes", x.bytes},
                         {"en_disco", x.en_disco}, {"archivos", x.archivos}});
    return r;
}

std::vector<EntradaCarpeta> contenido(const std::string& ruta, const Vecinos& v) {
    struct Item {
        fs::path ruta;
        bool carpeta = false;
    };
    std::vector<Item> items;
    {
        std::error_code ec;
        fs::directory_iterator it(ruta, ec), fin;
        for (; !ec && it != fin; it.increment(ec)) {
            std::error_code e2;
            auto st = it->symlink_status(e2);
            // Links are left out, as inside a measured tree, and so are entries whose status
            // cannot be read.
            if (e2 || st.type() == fs::file_type::symlink) continue;
            items.push_back({it->path(), st.type() == fs::file_type::directory});
        }
    }
    auto parar = std::make_shared<std::atomic<bool>>(false);
    {
        auto g = v.medicion->contenido.bloquear();
        if (*g) *(*g) = true;
        *g = parar;
    }
    auto reparto = std::make_unique<Reparto>();
    Reparto& r = *reparto;
    const std::string disco = letra_unidad(ruta_real(ruta));
    if (!disco.empty() && disco_giratorio(disco)) r.giratorios.insert(disco);
    for (const auto& i : items) {
        r.rutas.push_back(i.ruta.string());
        r.discos.push_back(disco);
    }
    // A bare pointer: the local shared_ptr keeps the flag alive until correr returns, even after a
    // newer listing has replaced it in Medicion.
    r.parar = parar.get();
    r.en_pausa = [&v] { return v.juego->juego_abierto() || v.prueba->prueba_en_curso(); };
    nucleo::Cerrojo<std::vector<EntradaCarpeta>> resultados;
    std::atomic<std::uint64_t> hechos{0};
    const std::size_t total = items.size();
    r.medida = [&](std::size_t i, const MedidaCarpeta& mc) {
        const auto cuenta = ++hechos;
        nucleo::emitir("diskvyr_dentro", Json{{"ruta", ruta}, {"hechos", cuenta}, {"total", total}});
        auto g = resultados.bloquear();
        if (g.envenenado()) return;
        g->push_back({nucleo::utf8::con_sustitucion(items[i].ruta.string()),
                      nucleo::utf8::con_sustitucion(items[i].ruta.filename().string()), mc.bytes, mc.en_disco,
                      mc.archivos, items[i].carpeta});
    };
    r.espera = [&](bool esperando) { nucleo::emitir("diskvyr_dentro", Json{{"ruta", ruta}, {"esperando", esperando}}); };
    const auto fallo = r.correr("diskvyr_dentro");
    // parar_hilos has two causes, so raised without a failure text it means cancelled.
    const bool cancelado = r.parar_hilos.load() && !fallo;
    {
        auto g = v.medicion->contenido.bloquear();
        // A newer listing may have put its own flag here; only our own is removed, or that listing
        // could no longer be stopped.
        if (*g == parar) g->reset();
    }
    // A partial list is never returned, so the caller sees a cancelled or failed listing as an
    // empty folder.
    if (cancelado || fallo) return {};
    auto g = resultados.bloquear();
    std::vector<EntradaCarpeta> lista = std::move(*g);
    // Largest first. Entries of equal size keep the order in which the workers finished them,
    // which can change from one call to the next.
    std::stable_sort(lista.begin(), lista.end(), [](const EntradaCarpeta& a, const EntradaCarpeta& b) { return a.bytes > b.bytes; });
    return lista;
}

void parar_contenido(Medicion& medicion) {
    auto g = medicion.contenido.bloquear();
    if (g.envenenado()) return;
    // The pointer is null when no listing is under way, and the call then does nothing.
    if (*g) *(*g) = true;
}

}  // namespace diskvyr
