/*
 * Sends the contribution service records of library games that it does not seem to know yet. A
 * request starts one background thread that waits a random time, then checks the switches and the
 * interval, builds the records, drops those already sent or known to the rules database, and posts
 * the rest in batches. Two atomics merge requests made during the wait, and a mutex keeps two
 * passes from overlapping. The state file remembers the sent keys and the last pass, so progress
 * survives a restart.
 */
#include "biblioteca/juegos/catalogo.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <chrono>
#include <stdexcept>

#include "biblioteca/juegos/estado.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/confianza.hpp"
#include "plataforma/entorno.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "savevyr/bd/base.hpp"

namespace catalogo {

namespace {

using namespace std::chrono_literals;

// A clock before 1970 gives 0, because a negative value would turn into a huge unsigned one.
std::uint64_t ahora() {
    const auto s = nucleo::reloj::segundos_utc();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

std::string fecha_utc() {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(nucleo::reloj::Sistema::to_time_t(nucleo::reloj::ahora())));
}

// The run's wait: 600 to 7200 whole seconds from the low 16 bits of a random 32-bit value.
std::chrono::seconds espera_aleatoria() {
    std::uint32_t v = 0;
    const std::string hex = nucleo::hex_aleatorio(4);
    // Relies on lowercase hex digits. For "0001ffff" the low 16 bits are 65535, 65535 % 6601 is
    // 6126, and the wait is 6726 seconds.
    for (char c : hex) v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return std::chrono::seconds((v & 0xffff) % 6601 + 600);
}

void filas_en_mapa(sqlite3* bd, const char* sql, std::unordered_map<std::string, std::string>& mapa) {
    savevyr::bd_vornelle::Consulta c(bd, sql);
    while (c.fila()) {
        // Rows with a null in either column are skipped, and a repeated key keeps its last value.
        auto k = c.texto(0);
        auto v = c.texto(1);
        if (k && v) mapa[*k] = *v;
    }
}

void filas_en_conjunto(sqlite3* bd, const char* sql, std::unordered_set<std::string>& conjunto) {
    savevyr::bd_vornelle::Consulta c(bd, sql);
    while (c.fila())
        if (auto k = c.texto(0)) conjunto.insert(*k);
}

}  // namespace

void to_json(Json& j, const Estado& e) {
    j = Json::object();
    j["enviados"] = e.enviados;
    j["ultimo"] = e.ultimo;
    j["formato"] = e.formato;
}

void from_json(const Json& j, Estado& e) {
    // Rejects a file that parses as JSON but holds, say, an array, before the fields are read.
    if (!j.is_object()) throw nucleo::json::ErrorJson("catalogo.json must hold an object");
    nucleo::json::Lector{j}("enviados", e.enviados)("ultimo", e.ultimo)("formato", e.formato).fin();
}

std::optional<fs::path> ruta_estado() { return nucleo::ruta_datos(kArchivoEstado); }

Estado leer_estado() {
    auto ruta = ruta_estado();
    if (!ruta) return {};
    return nucleo::cargar_registro<Estado>(*ruta).valor;
}

void guardar_estado(const Estado& e) {
    auto ruta = ruta_estado();
    if (!ruta) return;
    if (auto r = nucleo::escribir_atomico(*ruta, nucleo::json::escribir(Json(e))); !r)
        nucleo::diag("catalogo", "{}", r.mensaje());
}

// A missing folder or database gives empty sets, and `es_novedad` then treats every key not yet
// sent as new.
Consultas consultas_bd(const std::optional<fs::path>& carpeta_datos) {
    Consultas c;
    if (!carpeta_datos) return c;
    auto bd = savevyr::bd_vornelle::abrir_bd(*carpeta_datos);
    if (!bd) return c;
    filas_en_mapa(bd.get(), "SELECT store || ':' || store_game_id, game_id FROM game_store_ids", c.tiendas);
    filas_en_conjunto(bd.get(), "SELECT DISTINCT game_id FROM game_hints WHERE kind = 'main_exe'", c.con_exe);
    filas_en_conjunto(bd.get(), "SELECT DISTINCT game_id FROM save_paths", c.con_rutas);
    return c;
}

// Decides in order: a key already sent is not new, and a key the database lacks is. A known game
// still counts when its record adds something the database has no row for: a non-empty `main_exe`
// or a `save_paths` entry. For example, a known game with an executable hint but no save paths is
// new only if the record carries `save_paths`.
bool es_novedad(const Registro& r, const std::unordered_set<std::string>& enviados, const Consultas& c) {
    if (enviados.count(r.clave)) return false;
    auto it = c.tiendas.find(r.clave);
    if (it == c.tiendas.end()) return true;
    const std::string& g = it->second;
    auto exe = r.objeto.find("main_exe");
    if (exe != r.objeto.end() && exe->is_string() && !exe->get_ref<const std::string&>().empty() && !c.con_exe.count(g))
        return true;
    return r.objeto.contains("save_paths") && !c.con_rutas.count(g);
}

Json sobre(const std::vector<Registro>& registros, std::size_t desde, std::size_t cuantos, const std::string& version) {
    Json s = Json::object();
    s["format"] = "vornelle.contribution";
    s["v"] = 2;
    s["id"] = nucleo::nuevo_uuid();
    s["created_at"] = fecha_utc();
    // Drawn afresh for each envelope, so the batches of one pass carry different values.
    s["installation"] = nucleo::hex_aleatorio(16);
    s["machine"] = nullptr;
    s["catalog"] = true;
    Json app = Json::object();
    app["version"] = version;
    app["channel"] = version.find("beta") != std::string::npos ? "beta" : "stable";
    app["os"] = plataforma::entorno()->sistema();
    s["app"] = std::move(app);
    Json juegos = Json::array();
    // The second bound stops at the end of the list when `desde + cuantos` goes past it.
    for (std::size_t i = desde; i < desde + cuantos && i < registros.size(); ++i) juegos.push_back(registros[i].objeto);
    s["games"] = std::move(juegos);
    return s;
}

nucleo::Resultado<void> enviar_por_http(const Servidor& s, const Json& sobre) {
    nucleo::http::Peticion p;
    p.metodo = "POST";
    p.url = s.url;
    p.cabeceras = {{"Content-Type", "application/json"}};
    p.cuerpo = nucleo::json::escribir(sobre);
    p.tiempo_total = 60s;
    p.tamano_maximo = 64u << 10;
    p.redirecciones = 0;
    p.autoridades = std::string(plataforma::confianza::autoridades()->pem());
    auto r = nucleo::http::enviar(p);
    if (!r) return nucleo::fallo("red: " + r.mensaje());
    auto j = nucleo::json::analizar(r->cuerpo);
    // A 2xx status alone is not success: the body must also be an object with `ok` set to true. A
    // 200 with `{"ok":false,"error":"x"}` fails with "x", and a 503 with an HTML body fails with
    // "respuesta 503".
    if (r->estado >= 200 && r->estado < 300 && j && j->is_object()) {
        auto ok = j->find("ok");
        if (ok != j->end() && ok->is_boolean() && ok->get<bool>()) return nucleo::hecho();
    }
    if (j && j->is_object())
        if (auto e = j->find("error"); e != j->end() && e->is_string()) return nucleo::fallo(e->get<std::string>());
    return nucleo::fallo(fmt::format("respuesta {}", r->estado));
}

// Checking every pointer here lets the other methods use them without null checks.
Catalogo::Catalogo(Vecinos v) : v_(std::move(v)) {
    if (!v_.biblioteca || !v_.estado || !v_.consentimiento || !v_.rutas || !v_.prueba || !v_.servidor || !v_.emulados ||
        !v_.hilos || !v_.equipo || !v_.contribuciones || !v_.tiendas)
        throw std::logic_error("the catalogue needs every neighbour");
}

void Catalogo::programar(bool forzar) {
    // A forced request that finds a run waiting makes that run forced instead of being lost.
    if (forzar) forzado_.store(true);
    // `forzado_` is set before this exchange, so a caller that returns here has already left its
    // request for the waiting run.
    if (pendiente_.exchange(true)) return;
    // The captured shared pointer keeps the object alive through the long wait, so the object must
    // be owned by a `shared_ptr`.
    nucleo::Hilo h("catalogo", [yo = shared_from_this(), forzar](std::stop_token parada) { yo->enviar(parada, forzar); });
    v_.hilos->adoptar(std::move(h));
}

void Catalogo::enviar(std::stop_token parada, bool forzar) {
    if (!nucleo::reloj::esperar(parada, espera_aleatoria())) {
        pendiente_.store(false);
        return;
    }
    // Cleared before `forzado_` is read. In the opposite order, a forced request arriving between
    // the two steps would see a pending run and return, though that run had already taken the
    // flag.
    pendiente_.store(false);
    forzar = forzado_.exchange(false) || forzar;
    trabajar(parada, forzar);
}

// Returns false when the pass stops before its work: no games, another pass running, a switch off,
// a benchmark or open game, too early, or no server. True means the pass ran, even if a batch
// failed.
bool Catalogo::trabajar(std::stop_token parada, bool forzar) {
    std::vector<biblioteca::Juego> juegos;
    {
        // The games are copied so that the library lock is not held during database and network
        // work.
        auto g = v_.biblioteca->mapa().bloquear();
        if (!g.envenenado())
            for (const auto& [_, j] : *g) juegos.push_back(j);
    }
    if (juegos.empty()) return false;

    // Held until the method returns, including the pauses between batches; a second pass gives up
    // instead of queueing.
    std::unique_lock guardia(guardia_, std::try_to_lock);
    if (!guardia.owns_lock()) return false;

    if (!v_.consentimiento->envio_activado() || !v_.rutas->rutas() || v_.prueba->prueba_en_curso()) return false;
    {
        auto abiertos = v_.estado->juegos_abiertos.bloquear();
        if (!abiertos->empty()) return false;
    }

    Estado estado = leer_estado();
    // An older format forgets the sent keys, so those games are judged again, and it also skips
    // the interval check.
    if (estado.formato < kFormato) {
        estado.enviados.clear();
        estado.formato = kFormato;
    } else if (!forzar) {
        const std::uint64_t t = ahora();
        // If the clock was set back, the elapsed time counts as 0 instead of wrapping around, so
        // an unforced pass waits.
        const std::uint64_t pasado = t > estado.ultimo ? t - estado.ultimo : 0;
        if (pasado < kIntervalo) return false;
    }

    const Consultas consultas = consultas_bd(nucleo::carpeta_datos());
    DatosTiendas datos = datos_tiendas(*v_.tiendas);
    std::vector<Registro> registros;
    for (const auto& j : juegos)
        if (auto r = registro_juego(j, datos)) registros.push_back(std::move(*r));
    for (const auto& c : v_.emulados->registros_emulados(juegos))
        if (c.is_object()) registros.push_back(registro_emulado(c));

    const std::unordered_set<std::string> enviados(estado.enviados.begin(), estado.enviados.end());
    std::vector<Registro> nuevos;
    for (auto& r : registros)
        if (es_novedad(r, enviados, consultas)) nuevos.push_back(std::move(r));

    // Set before the branches, so a pass with nothing new also restarts the interval. When no
    // server is available the method returns without saving, and the stored time stays as it was.
    estado.ultimo = ahora();
    if (nuevos.empty()) {
        guardar_estado(estado);
        return true;
    }
    auto servidor = v_.servidor->leer_servidor();
    if (!servidor) return false;

    std::size_t total = 0;
    for (std::size_t lote = 0; lote < kLotesPorPasada && total < nuevos.size(); ++lote) {
        const std::size_t n = std::min(kPorLote, nuevos.size() - total);
        const Json s = sobre(nuevos, total, n, v_.version);
        auto r = enviar_por_http(*servidor, s);
        if (!r) {
            nucleo::diag("catalogo", "{}", r.mensaje());
            const std::uint64_t t = ahora();
            // Dating the last pass `kTrasFallo` back lets the interval run out that much sooner
            // after a failure. The batches accepted before it stay recorded.
            estado.ultimo = t > kTrasFallo ? t - kTrasFallo : 0;
            break;
        }
        for (std::size_t i = total; i < total + n; ++i) estado.enviados.push_back(nuevos[i].clave);
        total += n;
        // Saved after each accepted batch, so a shutdown during the pause does not cause those
        // games to be sent again.
        guardar_estado(estado);
        if (!nucleo::reloj::esperar(parada, 2s)) break;
    }
    guardar_estado(estado);
    if (total > 0) nucleo::diag("catalogo", "enviados {} juegos", total);
    return true;
}

void Catalogo::tras_buscar_novedades(const std::vector<biblioteca::Juego>& juegos) {
    // A failed hardware refresh ends this background work: no pass, no event, no schedule.
    try {
        v_.equipo->actualizar_hw();
    } catch (...) {
        return;
    }
    if (auto texto = v_.contribuciones->enviar_contribuciones(juegos)) nucleo::emitir("novedades_envio", Json(*texto));
    // Scheduled even when the contribution pass gave no text; being forced, it skips the interval
    // but not the random wait or the switches.
    programar(true);
}

std::shared_ptr<Catalogo> conectar(puente::Conexiones& c, Vecinos v) {
    c.anotar("biblioteca", "envio_activado", v.consentimiento);
    c.anotar("biblioteca", "rutas_compartidas", v.rutas);
    c.anotar("biblioteca", "prueba_en_curso", v.prueba);
    c.anotar("biblioteca", "servidor_contribuciones", v.servidor);
    c.anotar("biblioteca", "registros_emulados", v.emulados);
    c.anotar("biblioteca", "hilos", v.hilos);
    c.anotar("biblioteca", "actualizar_hw", v.equipo);
    c.anotar("biblioteca", "enviar_contribuciones", v.contribuciones);
    // `v` is moved only here, after its pointers have been registered. The constructor throws if
    // one of them is null.
    return std::make_shared<Catalogo>(std::move(v));
}

}  // namespace catalogo
