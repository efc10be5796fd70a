/*
 * Turns what is written during a game session into learned folders, files and registry keys, and
 * what is written between sessions into dated noise. A session gathers from a folder watcher and
 * from a thread that has the game's processes traced; its end stops both, and anotar_sesion adds
 * the result to the learned record. The background sampler advances by calls to pasada_fondo and
 * gives way as soon as a session starts. Session, sampler and last end time each have their own
 * mutex, and the tracing record carries another because its thread can outlive the session.
 */
#include "savevyr/observar/aprender.hpp"

#include <stdexcept>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/vigilancia.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/observar/descubiertos.hpp"
#include "savevyr/rutas.hpp"
#include "tiendas/exe_principal.hpp"

namespace savevyr::observar {

namespace {

using namespace std::chrono_literals;
using Escritos = nucleo::Cerrojo<std::unordered_set<std::string>>;
using Recogidas = nucleo::Cerrojo<std::set<fs::path>>;

// "\" separators, no trailing one, lower case: how the tracing compares executable paths.
std::string forma_rastreo(std::string_view t) { return nucleo::identidad::clave_ruta_tienda(t); }

// Looking like a save wins over any config sign. After that the last extension decides, then a
// word anywhere in the name: "user.cfg" matches by extension, "user.cfg.old" does not match at
// all, and "settings.old" matches by its word.
bool parece_config(const fs::path& archivo) {
    if (rutas::parece_partida(archivo)) return false;
    const std::string n = nucleo::texto::minusculas(archivo.filename().string());
    if (auto punto = n.rfind('.'); punto != std::string::npos) {
        std::string_view e(n.data() + punto + 1, n.size() - punto - 1);
        for (std::string_view x : {"ini", "cfg", "conf", "config"})
            if (e == x) return true;
    }
    for (std::string_view x : {"settings", "config", "options", "prefs", "preferences", "graphics", "video", "display",
                               "controls", "keybind", "input"})
        if (n.find(x) != std::string::npos) return true;
    return false;
}

template <class T>
bool contiene(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// A failed request or a refused answer leaves the sets as they were. Being sets, they drop paths
// repeated by several tracings and keep the ascending order SesionAprendida asks for.
void juntar_escrituras(Rastreo& r, const nucleo::Resultado<Escrituras>& respuesta) {
    if (!respuesta || !respuesta->ok) return;
    r.carpetas.insert(respuesta->carpetas.begin(), respuesta->carpetas.end());
    r.archivos.insert(respuesta->archivos.begin(), respuesta->archivos.end());
    r.claves.insert(respuesta->claves.begin(), respuesta->claves.end());
}

void rastrear_escrituras(std::stop_token parada, const std::string& carpeta, std::shared_ptr<Rastreo> rastreo,
                         std::shared_ptr<ClienteEscrituras> cliente, std::shared_ptr<plataforma::Procesos> procesos) {
    if (!procesos) procesos = plataforma::procesos();
    const std::string f = forma_rastreo(carpeta);
    do {
        std::vector<plataforma::Pid> ids;
        // A bare drive such as "C:\" becomes "c:", two characters, and selects nothing; otherwise
        // every program on that drive would count as the game's.
        if (f.size() >= 4) {
            for (const auto& p : procesos->listar_ejecutables()) {
                if (!p.ruta) continue;
                auto ruta = forma_rastreo(p.ruta->string());
                if (!ruta.starts_with(f + "\\")) continue;
                if (tiendas::es_proceso_de_servicio(p.ruta->string())) continue;
                ids.push_back(p.pid);
            }
            // Sorting before the cut makes the choice stable: while the same processes run, the
            // same eight lowest ids are taken each round.
            std::sort(ids.begin(), ids.end());
            if (ids.size() > 8) ids.resize(8);
        }
        // Taken after the slow process listing and released at the end of the loop body, so the
        // ten-second wait does not hold up the end of a session.
        std::lock_guard g(rastreo->m);
        if (rastreo->parar) return;
        // Only an id not seen in the last request restarts the tracing. With 10 and 20 known,
        // finding just 10 changes nothing, while 10 and 30 restart it with both.
        bool nuevo = std::any_of(ids.begin(), ids.end(), [&](auto id) { return !contiene(rastreo->procesos, id); });
        if (!ids.empty() && nuevo && cliente) {
            // What the running tracing has gathered is merged before the new request, so the
            // record keeps it across the restart.
            if (rastreo->activo) juntar_escrituras(*rastreo, cliente->terminar());
            auto r = cliente->empezar(ids);
            if (r && r->ok) rastreo->activo = true;
            rastreo->procesos = ids;
        }
    } while (nucleo::reloj::esperar(parada, 10s));
}

// Changes the record in memory only; saving it is the caller's step. Counts go by session, not by
// file: forty files written in one folder raise its count by one.
void anotar_sesion(const bd_vornelle::Tablas& tablas, bd::Aprendido& a, const std::string& id,
                   const SesionAprendida& s) {
    // Each path is placed once, however many of the steps below ask for it.
    const Mapeo mapeo(s.raices, s.excluidas, s.patrones);
    // Paths that map to no folder are remembered too. The returned reference stays valid while
    // more paths are added, since unordered_map does not move its elements.
    std::unordered_map<std::string, std::optional<fs::path>> vistas;
    auto carpeta_de = [&](const fs::path& p) -> const std::optional<fs::path>& {
        auto it = vistas.find(p.string());
        if (it == vistas.end())
            it = vistas.emplace(p.string(), mapeo.carpeta(p)).first;
        return it->second;
    };

    // Save-like files from both sources count here, but a folder is marked further down only if it
    // is also in `carpetas`.
    std::set<fs::path> con_partida;
    for (const auto& p : s.escritos)
        if (rutas::parece_partida(p))
            if (auto c = carpeta_de(p)) con_partida.insert(*c);
    for (const auto& t : s.archivos_rastreados)
        if (rutas::parece_partida(fs::path(t)))
            if (auto c = carpeta_de(fs::path(t))) con_partida.insert(*c);

    std::set<fs::path> carpetas;
    // A traced session takes its folders from the tracing alone, because the watcher also sees
    // what other programs write.
    if (s.rastreada) {
        // The mapping is given file paths everywhere else, so a traced folder goes in with a
        // made-up file name below it.
        for (const auto& t : s.carpetas_rastreadas)
            if (auto c = carpeta_de(fs::path(t) / "x")) carpetas.insert(*c);
    } else {
        for (const auto& p : s.escritos)
            if (auto c = carpeta_de(p)) carpetas.insert(*c);
    }

    std::map<fs::path, bool> solo_config;
    std::vector<std::string> archivos_config;
    if (s.rastreada) {
        for (const auto& t : s.archivos_rastreados) {
            auto c = carpeta_de(fs::path(t));
            if (!c) continue;
            const bool config = parece_config(fs::path(t));
            auto [it, nueva] = solo_config.emplace(*c, true);
            // A folder starts as config only and one other file ends that for good: config, other,
            // config gives true, false, false.
            it->second = it->second && config;
            if (config) archivos_config.push_back(t);
        }
    }
    std::vector<std::string> claves;
    if (s.rastreada) claves = filtrar_claves(tablas, s.claves_rastreadas);

    auto& d = a.juegos[id];
    // A session that wrote nothing still counts.
    d.sesiones += 1;
    // Once the entry is full, new files are dropped and those learned earlier stay.
    for (const auto& f : archivos_config)
        if (d.archivos_config.size() < bd::kMaximoArchivosConfig) d.archivos_config.insert(f);
    d.claves.insert(claves.begin(), claves.end());
    for (const auto& p : carpetas) {
        const std::string t = p.string();
        d.carpetas[t] += 1;
        if (con_partida.count(p)) d.con_partida.insert(t);
        if (s.rastreada) d.por_proceso.insert(t);
        // Folders with no traced file in this session keep their earlier mark. A folder that ever
        // held a save is not marked config only, even if this session wrote just settings there.
        if (auto m = solo_config.find(p); m != solo_config.end()) {
            if (m->second && !d.con_partida.count(t)) d.solo_config.insert(t);
            else d.solo_config.erase(t);
        }
        // The lower-case key makes two spellings of a Windows path one folder, whose list names
        // each game once.
        auto& duenos = a.duenos[nucleo::texto::minusculas(t)];
        if (!contiene(duenos, id)) duenos.push_back(id);
    }
}

// Keeps the last three different dates of a folder: A, B, C and then D leaves B, C, D. The result
// is false when every folder already had the date, which spares the caller a file write.
bool anotar_ruido(bd::Aprendido& a, const std::vector<fs::path>& carpetas, const std::string& fecha) {
    bool anadida = false;
    for (const auto& c : carpetas) {
        auto& fechas = a.ruido[nucleo::texto::minusculas(c.string())];
        if (contiene(fechas, fecha)) continue;
        fechas.push_back(fecha);
        if (fechas.size() > 3) fechas.erase(fechas.begin());
        anadida = true;
    }
    return anadida;
}

// ---- the application's learning state -----------------------------------------------------

struct Aprendizaje::Sesion {
    std::unique_ptr<plataforma::Vigilante> vigilante;
    std::vector<Raiz> raices;
    // A set, so a game started twice still counts as the session's only game.
    std::set<std::string> juegos;
    // Shared with the tracing thread, which keeps it alive after the session is gone.
    std::shared_ptr<Rastreo> rastreo;
    std::shared_ptr<Escritos> escritos;
};

// `recogidas` is the batch the watcher is filling now; `retenidas` is the previous one, held back
// for a round before it becomes noise.
struct Aprendizaje::Fondo {
    std::unique_ptr<plataforma::Vigilante> vigilante;
    nucleo::reloj::Mono::time_point inicio;
    std::shared_ptr<Recogidas> recogidas;
    std::set<fs::path> retenidas;
};

// The neighbours are used later without a check, so a missing one has to stop the construction
// here.
Aprendizaje::Aprendizaje(VecinosAprendizaje v) : v_(std::move(v)) {
    if (!v_.contexto || !v_.vigilancia || !v_.sensores || !v_.procesos || !v_.potato || !v_.juego || !v_.raices || !v_.hilos)
        throw std::logic_error("the session learning needs every neighbour");
}

std::vector<Raiz> RaicesVigiladas::raices() { return raices_vigiladas(); }

Aprendizaje::~Aprendizaje() { cerrar(); }

// Can be called again, as the destructor does: the pointers are then empty. `parar` is set before
// the session is dropped, so the tracing thread stops at its next round.
void Aprendizaje::cerrar() {
    std::unique_ptr<Sesion> s;
    std::unique_ptr<Fondo> f;
    {
        std::lock_guard g(m_sesion_);
        s = std::move(sesion_);
    }
    if (s) {
        std::lock_guard g(s->rastreo->m);
        s->rastreo->parar = true;
    }
    s.reset();
    {
        std::lock_guard g(m_fondo_);
        f = std::move(fondo_);
    }
}

std::vector<Raiz> Aprendizaje::raices() const { return v_.raices->raices(); }

// Keeps the backups folders out of the mapping, so that copies being written are not learned as a
// game's saves. Read at each use, so a changed setting applies from the next session.
std::vector<fs::path> Aprendizaje::excluidas() const {
    auto& e = v_.contexto->estado();
    return e.carpetas_de_copias(fs::path(e.ajustes().carpeta));
}

std::vector<std::string> Aprendizaje::patrones() const {
    return v_.contexto->estado().exclusiones();
}

bool Aprendizaje::hay_sesion() {
    std::lock_guard g(m_sesion_);
    return sesion_ != nullptr;
}

bool Aprendizaje::hay_fondo() {
    std::lock_guard g(m_fondo_);
    return fondo_ != nullptr;
}

void Aprendizaje::parar_vigilancia_fondo() {
    std::unique_ptr<Fondo> f;
    {
        std::lock_guard g(m_fondo_);
        f = std::move(fondo_);
    }
    // Dropped outside the lock: stopping the watcher waits for its thread.
}

// The sampler stops first, even when potato mode then prevents the session. The session lock is
// held to the end, so two games starting together share one session.
void Aprendizaje::vigilar_carpetas(const biblioteca::Juego& juego) {
    parar_vigilancia_fondo();
    if (v_.potato->potato_activo()) return;
    std::lock_guard g(m_sesion_);
    if (!sesion_) {
        auto escritos = std::make_shared<Escritos>();
        // The callback holds only the shared set, not the session. At the limit, further paths are
        // ignored and those already gathered stay.
        auto vigilante = v_.vigilancia->crear([escritos](const plataforma::CambioArchivos& c) {
            if (c.tipo != plataforma::TipoCambio::creado && c.tipo != plataforma::TipoCambio::modificado) return;
            auto e = escritos->bloquear();
            if (e.envenenado()) return;
            for (const auto& r : c.rutas) {
                if (e->size() >= kMaximoEscritos) break;
                e->insert(r.string());
            }
        });
        if (!vigilante) return;
        auto s = std::make_unique<Sesion>();
        s->vigilante = std::move(*vigilante);
        s->raices = raices();
        for (const auto& r : s->raices) (void)s->vigilante->vigilar(r.ruta);
        s->rastreo = std::make_shared<Rastreo>();
        s->escritos = escritos;
        // The tracing asks the sensor service itself, which is started on demand; without it the
        // requests give nothing and the session is learned from the folder watching alone. A
        // probe here would lose the whole session's tracing to one moment the service was away.
        if (juego.carpeta) {
            // The thread gets its own copies and shared pointers, so the session can end before it
            // does. Only the game that opens the session is traced; once a different one joins,
            // nothing is learned anyway.
            v_.hilos->arrancar("rastreo_escrituras", [carpeta = *juego.carpeta, rastreo = s->rastreo, cliente = v_.sensores,
                                               procesos = v_.procesos](std::stop_token parada) {
                rastrear_escrituras(parada, carpeta, rastreo, cliente, procesos);
            });
        }
        sesion_ = std::move(s);
    }
    sesion_->juegos.insert(juego.id);
    if (!juego.carpeta) return;
    const fs::path instalacion(*juego.carpeta);
    std::error_code ec;
    if (!fs::is_directory(instalacion, ec)) return;
    // A game started again in the same session finds its folder already among the roots and is not
    // watched twice.
    for (const auto& r : sesion_->raices)
        if (r.ruta == instalacion) return;
    if (sesion_->vigilante->vigilar(instalacion)) sesion_->raices.push_back({instalacion, TipoRaiz::Instalacion});
}

void Aprendizaje::aprender_ubicaciones(const std::optional<biblioteca::Juego>& juego) {
    {
        // Noted before anything else, so the sampler's pause also follows sessions that teach
        // nothing.
        std::lock_guard g(m_fin_);
        ultimo_fin_ = nucleo::reloj::monotono();
    }
    std::unique_ptr<Sesion> s;
    {
        std::lock_guard g(m_sesion_);
        s = std::move(sesion_);
    }
    if (!s) return;
    // Stopping the watcher first means the set of written paths no longer changes when it is read
    // below.
    s->vigilante.reset();

    SesionAprendida a;
    {
        Rastreo& r = *s->rastreo;
        std::lock_guard g(r.m);
        // The tracing thread tests `parar` under this same lock, so it cannot start a new tracing
        // after the last one is collected here.
        r.parar = true;
        if (r.activo) juntar_escrituras(r, v_.sensores->terminar());
        a.rastreada = r.activo;
        if (a.rastreada) {
            a.carpetas_rastreadas.assign(r.carpetas.begin(), r.carpetas.end());
            a.archivos_rastreados.assign(r.archivos.begin(), r.archivos.end());
            a.claves_rastreadas.assign(r.claves.begin(), r.claves.end());
        }
    }
    // Checked only after both watches have stopped, because they must end in any case. With two
    // games in the session, a write cannot be assigned to either.
    if (!juego || s->juegos.size() != 1 || *s->juegos.begin() != juego->id) return;
    {
        std::vector<std::string> textos;
        {
            auto e = s->escritos->bloquear();
            textos.assign(e->begin(), e->end());
            e->clear();
        }
        // The unordered set gives no fixed order; sorting makes the result repeatable.
        std::sort(textos.begin(), textos.end());
        a.escritos.assign(textos.begin(), textos.end());
    }
    a.raices = s->raices;
    a.excluidas = excluidas();
    a.patrones = patrones();
    // Held from the change through the save, so no other holder of this lock can alter the record
    // in between.
    auto g = v_.contexto->bloquear_aprendido();
    anotar_sesion(v_.contexto->tablas(), g.datos, juego->id, a);
    bd::guardar_aprendido(*v_.contexto, g.datos);
}

void Aprendizaje::pasada_fondo() {
    bool reciente = false;
    {
        std::lock_guard g(m_fin_);
        reciente = ultimo_fin_ && nucleo::reloj::monotono() - *ultimo_fin_ < 180s;
    }
    bool sesion = false;
    {
        std::lock_guard g(m_sesion_);
        sesion = sesion_ != nullptr;
    }
    // Stopping drops both batches, so writes shortly before a game starts do not end up as noise.
    // Sampling later begins again from nothing.
    if (sesion || v_.juego->juego_abierto() || v_.potato->potato_activo() || reciente) {
        parar_vigilancia_fondo();
        return;
    }
    std::vector<fs::path> salientes;
    {
        std::lock_guard g(m_fondo_);
        const auto ahora = nucleo::reloj::monotono();
        // The first pass only sets the watcher up. Its roots, exclusions and patterns stay as read
        // here until the sampler is next stopped.
        if (!fondo_) {
            auto recogidas = std::make_shared<Recogidas>();
            auto raices = this->raices();
            auto& vigilancia = v_.vigilancia;
            auto mapeo = std::make_shared<const Mapeo>(raices, excluidas(), patrones());
            auto vigilante = vigilancia->crear([recogidas, mapeo](const plataforma::CambioArchivos& c) {
                if (c.tipo != plataforma::TipoCambio::creado && c.tipo != plataforma::TipoCambio::modificado) return;
                // Mapped before the lock: the set is held only for the insertions.
                std::vector<fs::path> carpetas;
                for (const auto& r : c.rutas)
                    if (auto p = mapeo->carpeta(r)) carpetas.push_back(std::move(*p));
                auto g = recogidas->bloquear();
                if (g.envenenado()) return;
                for (auto& p : carpetas) {
                    if (g->size() >= kMaximoRecogidas) break;
                    g->insert(std::move(p));
                }
            });
            if (!vigilante) return;
            for (const auto& r : raices) (void)(*vigilante)->vigilar(r.ruta);
            fondo_ = std::make_unique<Fondo>(Fondo{std::move(*vigilante), ahora, recogidas, {}});
            return;
        }
        // More than 299 whole seconds.
        if (ahora - fondo_->inicio < 300s) return;
        // Batches move on one round at a time: what is written in the first 300 s is held at the
        // first turn and goes out as noise at the second, about 600 s after the start, unless a
        // session comes between.
        std::set<fs::path> tomadas;
        {
            auto r = fondo_->recogidas->bloquear();
            tomadas.swap(*r);
        }
        salientes.assign(fondo_->retenidas.begin(), fondo_->retenidas.end());
        fondo_->retenidas = std::move(tomadas);
        fondo_->inicio = ahora;
    }
    if (salientes.empty()) return;
    const auto fecha = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d");
    // The sampler's lock is already released, so a game that starts now does not wait for the file
    // to be written.
    auto g = v_.contexto->bloquear_aprendido();
    if (anotar_ruido(g.datos, salientes, fecha)) bd::guardar_aprendido(*v_.contexto, g.datos);
}

}  // namespace savevyr::observar
