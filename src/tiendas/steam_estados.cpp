/*
 * Works out which Steam, Epic and Ankama games are being updated, and how far and how fast, from
 * the files the launchers leave on disk and from network and process counters. estados() fills one
 * map in passes: the Steam manifests give a first state and a list of active updates, seguir_steam
 * refines the entry when that list holds exactly one, then Epic and Ankama add theirs. Trackers
 * and samplers live in Estado between calls, so speeds appear only after repeated calls have built
 * up a history. The text readers keep no state and can be used alone.
 */
#include "tiendas/steam_estados.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <fstream>
#include <mutex>
#include <utility>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/ankama.hpp"
#include "tiendas/epic.hpp"
#include "tiendas/lanzador_archivos.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/vdf.hpp"

namespace tiendas::steam {

namespace {

using namespace std::chrono_literals;
using plataforma::Pid;

// (time, value) samples, oldest first.
using Serie = std::deque<std::pair<Instante, double>>;

double segundos(nucleo::reloj::Mono::duration d) { return std::chrono::duration<double>(d).count(); }

// Drops the oldest samples older than `n`, always keeping the last two.
void recortar(Serie& s, std::chrono::seconds n, Instante ahora) {
    while (s.size() >= 3 && ahora - s.front().first > n) s.pop_front();
}

// Growth per second since the oldest sample; too short a span says nothing.
std::optional<double> tasa(const Serie& s, Instante ahora) {
    // The span runs to now, not to the last sample, so the rate sinks while no new sample arrives.
    // From 1000 at 0 s to 6000 at 5 s gives 1000 per second.
    if (s.empty()) return std::nullopt;
    const double edad = segundos(ahora - s.front().first);
    if (edad < 2.0) return std::nullopt;
    return (s.back().second - s.front().second) / edad;
}

// A decimal floating-point number as the launchers write it, with an optional "+".
std::optional<double> leer_decimal(std::string_view s) {
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        // from_chars takes a leading "-" itself, so without this test "+-5" would be read as -5.
        if (s.starts_with('+') || s.starts_with('-')) return std::nullopt;
    }
    double v = 0;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be consumed: "12abc" is refused. "inf" and "nan" do pass from_chars, so
    // callers can receive values that are not finite.
    if (s.empty() || ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
    return v;
}

// total must be above 0, which every caller checks first; 0 / 0 would give a NaN that clamp lets
// through.
float porcentaje_de(double parte, double total) {
    return static_cast<float>(std::clamp(100.0 * parte / total, 0.0, 100.0));
}

// Seconds left, to the nearest whole one; nothing when it rounds to 0 or cannot be told.
std::optional<std::uint64_t> segundos_restantes(double bytes, double velocidad) {
    const double s = std::round(bytes / velocidad);
    if (!std::isfinite(s) || s <= 0) return std::nullopt;
    // Converting a double beyond the 64-bit range is undefined; this limit lies just under 2^64.
    if (s >= 1.8e19) return std::nullopt;
    return static_cast<std::uint64_t>(s);
}

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The time of a log line: "[2024-05-01 10:00:00] ...".
std::optional<std::int64_t> hora_de_linea(std::string_view linea) {
    // One bracket plus the 19 characters of the stamp.
    if (linea.size() < 20) return std::nullopt;
    return segundos_locales(linea.substr(1, 19));
}

}  // namespace

// Named rather than anonymous: these are members of a class the header declares.
namespace estados_detalle {

// Network sampler of one launcher. total adds up the increases seen across its processes, so it
// does not drop when one of them exits; ultimos holds the last count of each, against which the
// next increase is measured.
struct Muestreo {
    std::vector<Pid> pids;
    std::optional<Instante> lista_hecha;
    std::map<Pid, std::uint64_t> ultimos;
    std::uint64_t total = 0;
    Serie serie;
    std::optional<Instante> fallo;
};

// respondio can be true while tasa is not valid: the first answer gives a total but no rate yet.
struct Consulta {
    bool respondio = false;
    std::uint64_t total = 0;
    TasaRed tasa;
};

// Progress of the single Steam download being followed. estimado is the running guess of bytes
// downloaded, and muestras its history, from which the speed comes. muestras_io holds the raw
// counter's growth, used to compare it with the log's rate. contador and pid are the baseline for
// the next difference.
struct Seguimiento {
    bool recuperar = false;
    std::int64_t segundos_previos = 0;
    std::string appid;
    Serie muestras;
    Serie muestras_io;
    Parada parada;
    std::uint64_t contador = 0;
    Pid pid = 0;
    double estimado = 0;
    double estimado_inicial = 0;
};

struct SeguimientoEpic {
    Serie serie;
    Parada parada;
};

struct AppActualizando {
    std::string clave;
    std::string appid;
    double descargado = 0;
    double a_descargar = 0;
};

}  // namespace estados_detalle

using estados_detalle::AppActualizando;
using estados_detalle::Consulta;
using estados_detalle::Muestreo;
using estados_detalle::Seguimiento;
using estados_detalle::SeguimientoEpic;

namespace {

// Set on the pid when the count comes from the network sampler, so that it never equals the plain
// pid used for the process's own I/O count. Pid 1234 becomes 0x800004D2.
constexpr plataforma::Pid kMarcaSensor = 0x80000000u;

}  // namespace

struct Actualizaciones::Estado {
    PedirRed pedir_red;
    // Lock order: a tracker's lock first, the samplers' second.
    std::mutex m_steam;
    // Empty unless exactly one Steam update is being followed.
    std::optional<Seguimiento> steam;
    std::mutex m_muestreos;
    std::map<std::string, Muestreo, std::less<>> muestreos;
    std::mutex m_epic;
    std::map<std::string, SeguimientoEpic> epic;

    Consulta consultar(std::string_view tienda, const std::function<std::vector<Pid>()>& hacer_lista);
    void pasada_steam(EstadosActualizacion& r, std::vector<AppActualizando>& actualizando);
    void seguir_steam(EstadosActualizacion& r, const std::vector<AppActualizando>& actualizando);
    void pasada_epic(EstadosActualizacion& r, Actualizaciones& a);
    void pasada_ankama(EstadosActualizacion& r, Actualizaciones& a);
};

// Moves the mark in p whenever the estimate falls or has grown by a full MiB, and reports a stall
// once the mark is 15 whole seconds old. A download that gains 500000 bytes in that time therefore
// counts as stalled. It changes p, so call it once per pass.
bool estancado(Parada& p, double estimado, Instante ahora) {
    if (estimado < p.bytes || estimado >= p.bytes + 1048576.0) p = {ahora, estimado};
    return std::chrono::duration_cast<std::chrono::seconds>(ahora - p.cuando).count() > 14;
}

Actualizaciones::Actualizaciones(PedirRed pedir_red) : e_(std::make_unique<Estado>()) {
    e_->pedir_red = std::move(pedir_red);
}

// Defined here because destroying the unique_ptr needs Estado to be complete.
Actualizaciones::~Actualizaciones() = default;

// Holds m_muestreos throughout, including while hacer_lista and pedir_red run, so neither may call
// back into the samplers.
Consulta Actualizaciones::Estado::consultar(std::string_view tienda,
                                            const std::function<std::vector<Pid>()>& hacer_lista) {
    const Instante ahora = nucleo::reloj::monotono();
    std::lock_guard g(m_muestreos);
    auto it = muestreos.find(tienda);
    if (it == muestreos.end()) it = muestreos.emplace(std::string(tienda), Muestreo{}).first;
    Muestreo& m = it->second;
    // A service that did not answer is left alone for a minute.
    if (m.fallo && ahora - *m.fallo < 60s) return {};
    // Building the list can mean walking all processes, so it is reused for ten seconds.
    if (!m.lista_hecha || ahora - *m.lista_hecha >= 10s) {
        m.pids = hacer_lista();
        m.lista_hecha = ahora;
    }
    // With no process left the history is dropped, and a launcher started later counts from zero.
    if (m.pids.empty()) {
        m.serie.clear();
        m.total = 0;
        m.ultimos.clear();
        return {};
    }
    auto r = pedir_red ? pedir_red(m.pids) : std::nullopt;
    // The answer is matched to the pids by position, so one of another length cannot be used.
    if (r && r->ok && r->recibido.size() == m.pids.size()) {
        for (std::size_t i = 0; i < m.pids.size(); ++i) {
            // A process without a reading keeps its last count, and the next reading covers the
            // gap.
            if (!r->recibido[i]) continue;
            const std::uint64_t valor = *r->recibido[i];
            auto previo = m.ultimos.find(m.pids[i]);
            // A process seen for the first time, or whose count went back, adds nothing.
            if (previo != m.ultimos.end() && valor > previo->second) m.total += valor - previo->second;
            // The baseline moves even when nothing was added. After 500, a reading of 800 adds
            // 300; a reading of 200 adds nothing, but a later 250 adds 50.
            m.ultimos[m.pids[i]] = valor;
        }
        m.serie.emplace_back(ahora, static_cast<double>(m.total));
        recortar(m.serie, 5s, ahora);
        auto t = tasa(m.serie, ahora);
        return {true, m.total, {t.has_value(), t.value_or(0)}};
    }
    // Tell a service that answers badly from one that is not there.
    if (!(pedir_red ? pedir_red({}) : std::nullopt)) m.fallo = ahora;
    // The next query builds a new process list instead of reusing one up to ten seconds old.
    m.lista_hecha.reset();
    return {};
}

// Download rate of the current user's processes named archivo, ignoring ASCII case. tienda is only
// the key of the sampler, so each launcher must keep to one key for its history to make sense.
TasaRed Actualizaciones::medir_red(std::string_view tienda, std::string_view archivo) {
    const std::string nombre(archivo);
    return e_
        ->consultar(tienda,
                    [&nombre] {
                        auto procesos = plataforma::procesos();
                        auto lista = procesos->listar();
                        std::vector<Pid> v;
                        const auto propio = procesos->usuario(procesos->actual());
                        // If the current user cannot be told, no process is measured.
                        if (!propio) return v;
                        for (const auto& p : lista) {
                            // The name goes first so that the user is looked up only for processes
                            // that match.
                            if (!nucleo::texto::iguales_sin_mayusculas_ascii(p.nombre, nombre)) continue;
                            if (procesos->usuario(p.pid) == propio) v.push_back(p.pid);
                        }
                        // Sorted before the cut so that the same lowest 16 pids are kept however
                        // the system orders its list; a changing set would lose counts.
                        std::sort(v.begin(), v.end());
                        if (v.size() > 16) v.resize(16);
                        return v;
                    })
        .tasa;
}

// ---- readers ---------------------------------------------------------------------------

std::optional<ManifiestoDescarga> leer_manifiesto_descarga(std::string_view texto) {
    // Only the AppState object and its appid are required; any other field that is missing or
    // unreadable counts as 0.
    const Vdf raiz = leer_vdf(texto);
    const Vdf* app = vdf_hijo(raiz, "AppState");
    if (!app || !app->objeto) return std::nullopt;
    const std::string* appid = vdf_texto(*app, "appid");
    if (!appid) return std::nullopt;
    ManifiestoDescarga m;
    m.appid = *appid;
    if (const std::string* f = vdf_texto(*app, "StateFlags")) m.flags = nucleo::texto::leer_u32(*f).value_or(0);
    auto numero = [&](std::string_view clave) {
        const std::string* t = vdf_texto(*app, clave);
        return t ? leer_decimal(*t) : std::nullopt;
    };
    m.a_descargar = numero("BytesToDownload").value_or(0);
    m.descargado = numero("BytesDownloaded").value_or(0);
    m.a_preparar = numero("BytesToStage").value_or(0);
    m.preparado = numero("BytesStaged").value_or(0);
    // The client keeps the "downloading" flags on an update that failed at the end.
    auto resultado = numero("UpdateResult");
    // The test on a_descargar keeps out a manifest with nothing to download, where 0 >= 0 would
    // hold. With 100 of 100 bytes downloaded, staging complete and a result of 6 the update has
    // failed; with 40 of 100 and the same result it is still running.
    m.terminado_con_error = m.a_descargar > 0 && m.descargado >= m.a_descargar && m.preparado >= m.a_preparar &&
                            resultado && *resultado != 0;
    return m;
}

// The 0x200 bit overrides the active ones: 0x500 is updating, 0x700 is not.
bool actualizando(const ManifiestoDescarga& m) {
    return (m.flags & 0x7A0500u) != 0 && (m.flags & 0x200u) == 0 && !m.terminado_con_error;
}

// The order of the tests decides when several bits are set: 0x202 gives "pausa", not "pendiente".
// An update that ended in error is not active, so with bit 0x2 set it is shown as pending.
std::optional<EstadoActualizacion> estado_de_manifiesto(const ManifiestoDescarga& m) {
    std::optional<float> pct;
    if (m.a_descargar > 0) pct = porcentaje_de(m.descargado, m.a_descargar);
    if (actualizando(m)) return EstadoActualizacion{"actualizando", pct, {}, {}};
    if (m.flags & 0x200u) return EstadoActualizacion{"pausa", pct, {}, {}};
    if (m.flags & 0x2u) {
        // A pending update that has not begun shows no percentage instead of 0.
        if (pct && !(*pct > 0)) pct.reset();
        return EstadoActualizacion{"pendiente", pct, {}, {}};
    }
    return std::nullopt;
}

// Reads "YYYY-MM-DD HH:MM:SS" and counts seconds as if that local time were UTC: "1970-01-02
// 00:00:01" gives 86401. The result is not Unix time; compare it only with other values from here,
// such as ahora_local().
std::optional<std::int64_t> segundos_locales(std::string_view t) {
    // The length is tested first, which keeps every index below within the text.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    auto cifras = [&](std::size_t desde, std::size_t n) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = desde; i < desde + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    auto an = cifras(0, 4), me = cifras(5, 2), di = cifras(8, 2), ho = cifras(11, 2), mi = cifras(14, 2),
         se = cifras(17, 2);
    if (!an || !me || !di || !ho || !mi || !se || *ho > 23 || *mi > 59 || *se > 59) return std::nullopt;
    const std::chrono::year_month_day fecha{std::chrono::year{*an}, std::chrono::month{static_cast<unsigned>(*me)},
                                            std::chrono::day{static_cast<unsigned>(*di)}};
    // Refuses days the calendar lacks, such as 2023-02-30.
    if (!fecha.ok()) return std::nullopt;
    const auto dias = std::chrono::sys_days{fecha}.time_since_epoch().count();
    // The day count is widened before multiplying, since the product outgrows 32 bits in 2038.
    return static_cast<std::int64_t>(dias) * 86400 + *ho * 3600 + *mi * 60 + *se;
}

std::int64_t ahora_local() {
    return segundos_locales(nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H:%M:%S")).value_or(0);
}

// Searches the log's tail from the end, so the newest rate wins. The figure is taken as megabits:
// 80 gives 10000000 bytes per second. The line's age is returned beside it and the caller decides
// whether it is too old.
std::optional<TasaLog> tasa_del_log(std::string_view cola, std::int64_t ahora) {
    constexpr std::string_view kMarca = "] Current download rate: ";
    const auto lineas = lanzador::lineas(cola);
    for (auto it = lineas.rbegin(); it != lineas.rend(); ++it) {
        const std::string_view linea = *it;
        const auto pos = linea.find(kMarca);
        if (pos == std::string_view::npos) continue;
        // The last rate line decides, readable or not.
        auto hora = hora_de_linea(linea);
        if (!hora) return std::nullopt;
        std::string_view resto = linea.substr(pos + kMarca.size());
        std::size_t i = 0;
        while (i < resto.size() && es_blanco(resto[i])) ++i;
        std::size_t j = i;
        while (j < resto.size() && !es_blanco(resto[j])) ++j;
        auto mbps = leer_decimal(resto.substr(i, j - i));
        if (!mbps) return std::nullopt;
        return TasaLog{*mbps * 1000000.0 * 0.125, ahora - *hora};
    }
    return std::nullopt;
}

// Whichever comes last in the log decides: after a finished update the result is empty, after a
// start it holds the bytes already downloaded and the seconds since. "download 500/2000" logged 90
// seconds ago gives 500 and 90.
InicioLog inicio_del_log(std::string_view cola, std::string_view appid, std::int64_t ahora) {
    // The words after the number keep app 10 from matching the lines of app 100.
    const std::string empezada = "] AppID " + std::string(appid) + " update started : download ";
    const std::string terminada = "] AppID " + std::string(appid) + " finished update";
    const auto lineas = lanzador::lineas(cola);
    for (auto it = lineas.rbegin(); it != lineas.rend(); ++it) {
        const std::string_view linea = *it;
        const auto pos = linea.find(empezada);
        if (pos == std::string_view::npos) {
            if (linea.find(terminada) != std::string_view::npos) return {};
            continue;
        }
        auto hora = hora_de_linea(linea);
        if (!hora) return {};
        std::string_view resto = linea.substr(pos + empezada.size());
        auto bytes = leer_decimal(resto.substr(0, resto.find('/')));
        if (!bytes) return {};
        return {*bytes, std::max<std::int64_t>(0, ahora - *hora)};
    }
    return {};
}

std::optional<PendienteEpic> leer_pendiente_epic(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_object()) return std::nullopt;
    auto texto_de = [&](const char* clave) -> std::string {
        auto it = j->find(clave);
        return it != j->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    PendienteEpic p;
    p.app = texto_de("AppName");
    p.ubicacion = texto_de("InstallLocation");
    if (p.app.empty() || p.ubicacion.empty()) return std::nullopt;
    auto incompleta = j->find("bIsIncompleteInstall");
    p.instalando = incompleta != j->end() && incompleta->is_boolean() && incompleta->get<bool>();
    // total is filled for a first install only, so pasada_epic gives an update neither percentage
    // nor time left.
    if (p.instalando) {
        auto tam = j->find("InstallSize");
        if (tam != j->end() && tam->is_number()) p.total = tam->get<double>();
    }
    return p;
}

std::optional<std::string> cola_content_log(std::uint64_t n) {
    auto carpeta = carpeta_steam();
    if (!carpeta) return std::nullopt;
    std::ifstream f(*carpeta / "logs" / "content_log.txt", std::ios::binary);
    if (!f) return std::nullopt;
    f.seekg(0, std::ios::end);
    const std::streamoff tam = f.tellg();
    if (tam < 0) return std::nullopt;
    // A file shorter than n is read whole.
    const std::uint64_t desde = static_cast<std::uint64_t>(tam) > n ? static_cast<std::uint64_t>(tam) - n : 0;
    f.seekg(static_cast<std::streamoff>(desde));
    std::string bytes(static_cast<std::size_t>(static_cast<std::uint64_t>(tam) - desde), '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Keeps just the bytes really read, in case the file shrank after its size was taken.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, f.gcount())));
    // The cut can fall inside a character, and the first line may be partial; invalid bytes are
    // replaced here.
    return nucleo::utf8::con_sustitucion(bytes);
}

// Adds up the files below the folder. Nothing throws: a folder that is missing or cannot be opened
// counts 0, and an error partway keeps the sum so far.
std::uint64_t tamano_carpeta(const fs::path& carpeta) {
    std::uint64_t total = 0;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        // symlink_status does not follow links, so a link to a parent folder cannot cause endless
        // recursion.
        const auto st = it->symlink_status(e2);
        if (e2) continue;
        if (st.type() == fs::file_type::directory) {
            total += tamano_carpeta(it->path());
        } else if (st.type() == fs::file_type::regular) {
            const auto t = it->file_size(e2);
            if (!e2) total += t;
        }
        // A link counts the bytes of its own, which on Windows (a junction) are none.
    }
    return total;
}

// ---- the passes --------------------------------------------------------------------------

void Actualizaciones::Estado::pasada_steam(EstadosActualizacion& r, std::vector<AppActualizando>& lista) {
    auto carpeta = carpeta_steam();
    if (!carpeta) return;
    for (const auto& biblio : bibliotecas_steam(*carpeta)) {
        for (const auto& archivo : lanzador::listar(biblio / "steamapps", lanzador::Tipo::archivos)) {
            const std::string nombre = archivo.filename().string();
            if (nombre.size() < 12 || !nombre.starts_with("appmanifest_") || !nombre.ends_with(".acf")) continue;
            auto bytes = lanzador::leer_texto(archivo);
            if (!bytes) continue;
            auto m = leer_manifiesto_descarga(nucleo::utf8::con_sustitucion(*bytes));
            if (!m) continue;
            const std::string clave = "steam:" + m->appid;
            auto e = estado_de_manifiesto(*m);
            if (!e) continue;
            r[clave] = std::move(*e);
            // Paused and pending apps stay off the list, whose size tells seguir_steam whether it
            // can follow a download.
            if (actualizando(*m)) lista.push_back({clave, m->appid, m->descargado, m->a_descargar});
        }
    }
}

// Between two writes of the manifest, progress is estimated by adding the growth of a counter to
// the last estimate. The manifest's own figure serves as floor and the total as ceiling. Whenever
// it returns early, the entry made by pasada_steam stands.
void Actualizaciones::Estado::seguir_steam(EstadosActualizacion& r, const std::vector<AppActualizando>& lista) {
    std::lock_guard g(m_steam);
    // With two downloads at once the counters cannot be told apart: manifests only.
    if (lista.size() != 1 || !(lista.front().a_descargar > 0)) {
        steam.reset();
        return;
    }
    const AppActualizando& app = lista.front();
    const double D = app.descargado;
    const double T = app.a_descargar;

    std::optional<Pid> pid;
    if (auto k = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software\\Valve\\Steam\\ActiveProcess")) {
        auto v = k.valor("pid");
        if (v && v->tipo == plataforma::TipoValor::dword && v->numero != 0) pid = static_cast<Pid>(v->numero);
    }
    std::optional<plataforma::ContadoresIo> io;
    if (pid) io = plataforma::procesos()->contadores_io(*pid);
    // Without a running client there is nothing to count; tracking starts afresh once it is back.
    if (!io) {
        steam.reset();
        return;
    }

    const Instante ahora = nucleo::reloj::monotono();
    std::uint64_t contador = io->otros;
    Pid origen = *pid;
    const Pid cliente = *pid;
    // Takes m_muestreos while m_steam is held, in keeping with the lock order.
    auto red = consultar("steam", [cliente] { return std::vector<Pid>{cliente}; });
    std::optional<double> tasa_log;
    if (red.respondio) {
        contador = red.total;
        origen = *pid | kMarcaSensor;  // a change of source restarts the counting
    } else if (auto cola = cola_content_log(16384)) {
        // The log is a fallback for when the sampler has no answer, and its rate is used only up
        // to 90 seconds old.
        if (auto t = tasa_del_log(*cola, ahora_local()); t && t->antiguedad < 91) tasa_log = t->bytes_segundo;
    }

    if (!steam || steam->appid != app.appid) {
        InicioLog inicio;
        // The start line can lie far back, hence the larger tail; it is read only when a new app
        // begins to be followed.
        if (auto cola = cola_content_log(524288)) inicio = inicio_del_log(*cola, app.appid, ahora_local());
        Seguimiento s;
        // An update begun more than 15 seconds ago has traffic that was never counted, to be made
        // up once a rate is known.
        s.recuperar = inicio.segundos > 15;
        s.segundos_previos = inicio.segundos;
        s.appid = app.appid;
        s.parada = {ahora, 0};
        s.contador = contador;
        s.pid = origen;
        s.estimado = s.estimado_inicial = std::max(D, inicio.bytes);
        steam = std::move(s);
    } else if (steam->pid != origen || contador < steam->contador) {
        // Counts from another source, or one that went back, cannot be subtracted. Only the
        // baseline moves and the estimate waits for the next pass.
        steam->pid = origen;
        steam->contador = contador;
    } else {
        Seguimiento& s = *steam;
        const double delta = static_cast<double>(contador - s.contador);
        const double A = s.muestras.empty() ? 0.0 : segundos(ahora - s.muestras.back().first);
        // Running sum of the counter since muestras_io last began. It starts over when the counter
        // shows under 5 % of what the log implies: at 10000000 bytes per second over 2 seconds,
        // anything below 1000000.
        double acumulado = delta;
        // The counter lagging far behind the log's rate means it restarted its own counting.
        if (tasa_log && *tasa_log * A * 0.05 > delta) s.muestras_io.clear();
        else if (!s.muestras_io.empty()) acumulado += s.muestras_io.back().second;
        s.muestras_io.emplace_back(ahora, acumulado);
        recortar(s.muestras_io, 60s, ahora);
        double sumar = delta;
        if (tasa_log) {
            const auto& [t0, v0] = s.muestras_io.front();
            const double edad = segundos(ahora - t0);
            if (acumulado > v0 && edad >= 10.0) {
                // The counter sees only part of the traffic; the log says how much of it.
                const double propia = (acumulado - v0) / edad;
                // If the counter saw 4 MB/s where the log says 10, the difference is multiplied by
                // 2.5. The bounds keep it from being shrunk or more than tripled.
                sumar = delta * std::clamp(*tasa_log / propia, 1.0, 3.0);
            } else if (contador != s.contador && !s.muestras.empty()) {
                // Until ten seconds of counter history exist, the log's rate is used directly,
                // provided the counter moved at all.
                sumar = *tasa_log * A;
            }
        }
        s.estimado += sumar;
        s.pid = origen;
        s.contador = contador;
    }

    Seguimiento& s = *steam;
    // NaN fails both comparisons below, so it has to be caught first.
    if (std::isnan(s.estimado)) s.estimado = D;
    if (s.estimado < D) s.estimado = D;
    if (s.estimado > T) s.estimado = T;
    s.muestras.emplace_back(ahora, s.estimado);
    recortar(s.muestras, 10s, ahora);
    auto t = tasa(s.muestras, ahora);
    if (t && *t > 0 && s.recuperar) {
        // What was downloaded before tracking began, at the rate seen since.
        const double extra = std::min(*t * static_cast<double>(s.segundos_previos), T - s.estimado);
        if (extra > 0) {
            s.estimado += extra;
            // Every sample is raised alike; otherwise the jump would look like speed.
            for (auto& m : s.muestras) m.second += extra;
        }
        // Done once, at the first positive rate.
        s.recuperar = false;
    }

    EstadoActualizacion e;
    e.porcentaje = porcentaje_de(s.estimado, T);
    // The last condition asks that growth was seen since tracking began, so a download just found
    // is not called paused. It reads the mark after estancado has updated it.
    if (T > s.estimado && estancado(s.parada, s.estimado, ahora) && s.parada.bytes > s.estimado_inicial) {
        e.estado = "pausa";
    } else {
        e.estado = "actualizando";
        auto v = tasa(s.muestras, ahora);
        if (v && *v >= 1024) {
            e.velocidad = *v;
            e.restante = segundos_restantes(T - s.estimado, *v);
        }
    }
    r[app.clave] = std::move(e);
}

void Actualizaciones::Estado::pasada_epic(EstadosActualizacion& r, Actualizaciones& a) {
    auto manifiestos = epic::carpeta_manifiestos();
    if (!manifiestos) return;
    std::lock_guard g(m_epic);
    const Instante ahora = nucleo::reloj::monotono();
    // Measured at the first valid pending item and shared by the rest, so no process is listed
    // when nothing is pending.
    std::optional<TasaRed> red;
    std::map<std::string, SeguimientoEpic> vistos;
    for (const auto& archivo : lanzador::listar(*manifiestos / "Pending", lanzador::Tipo::archivos)) {
        if (archivo.extension() != ".item") continue;
        auto bytes = lanzador::leer_texto(archivo);
        if (!bytes) continue;
        auto p = leer_pendiente_epic(*bytes);
        if (!p) continue;
        if (!red) red = a.medir_red("epic", "EpicGamesLauncher.exe");

        auto previo = epic.find(p->app);
        SeguimientoEpic seg = previo != epic.end() ? std::move(previo->second) : SeguimientoEpic{{}, {ahora, 0}};
        if (previo != epic.end()) epic.erase(previo);
        // Two files may name the same app; the second takes the tracker back from vistos and goes
        // on with it.
        if (auto v = vistos.find(p->app); v != vistos.end()) {
            seg = std::move(v->second);
            vistos.erase(v);
        }
        double preparado = 0;
        // Walking the folder is costly, so a size under three seconds old is reused and no sample
        // is added.
        if (!seg.serie.empty() && ahora - seg.serie.back().first < 3s) {
            preparado = seg.serie.back().second;
        } else {
            auto lugar = lanzador::ruta_de(p->ubicacion);
            // Progress is the size of this folder, or 0 when the location cannot be used.
            preparado = lugar ? static_cast<double>(tamano_carpeta(*lugar / ".egstore" / "bps")) : 0.0;
            seg.serie.emplace_back(ahora, preparado);
            recortar(seg.serie, 10s, ahora);
        }

        EstadoActualizacion e;
        const bool con_total = p->total && *p->total > 0;
        if (con_total) e.porcentaje = porcentaje_de(preparado, *p->total);
        auto t = tasa(seg.serie, ahora);
        std::optional<double> tasa_carpeta;
        if (t && *t >= 1024) tasa_carpeta = *t;
        // Unlike for Steam, growth need not have been seen first: a folder that stays under 1 MiB
        // for 15 seconds already gives "pausa".
        if (estancado(seg.parada, preparado, ahora)) {
            e.estado = "pausa";
        } else {
            e.estado = p->instalando ? "instalando" : "actualizando";
            if (con_total && tasa_carpeta)
                e.restante = segundos_restantes(std::max(0.0, *p->total - preparado), *tasa_carpeta);
            // The speed shown prefers the network's rate, while the time left above uses the
            // folder's growth, which is in the same bytes as preparado.
            if (red->valida && red->bytes_segundo >= 1024) e.velocidad = red->bytes_segundo;
            else e.velocidad = tasa_carpeta;
        }
        r["epic:" + p->app] = std::move(e);
        vistos[p->app] = std::move(seg);
    }
    // Installs no longer pending are forgotten.
    epic = std::move(vistos);
}

// The repositories give a state but no progress, so entries have no percentage. The launcher's
// rate is for the whole program, and each game being updated gets that same figure.
void Actualizaciones::Estado::pasada_ankama(EstadosActualizacion& r, Actualizaciones& a) {
    auto zaap = carpeta_zaap();
    if (!zaap) return;
    std::vector<std::string> en_marcha;
    for (const auto& v : leer_ankama(ruta_repositorios_zaap(*zaap))) {
        const std::string clave = "ankama:" + v.juego + "-" + v.rama;
        if (v.actualizando) {
            r[clave] = EstadoActualizacion{"actualizando", {}, {}, {}};
            en_marcha.push_back(clave);
        } else if (v.desfasada) {
            r[clave] = EstadoActualizacion{"pendiente", {}, {}, {}};
        }
    }
    if (en_marcha.empty()) return;
    auto red = a.medir_red("ankama", "Ankama Launcher.exe");
    if (!red.valida || red.bytes_segundo < 1024) return;
    for (const auto& clave : en_marcha) {
        auto it = r.find(clave);
        // A later repository with the same key may have turned the entry into "pendiente", so its
        // state is checked again.
        if (it != r.end() && it->second.estado == "actualizando") it->second.velocidad = red.bytes_segundo;
    }
}

// seguir_steam must come after pasada_steam: it needs the finished list and overwrites the entry
// made there.
EstadosActualizacion Actualizaciones::estados() {
    EstadosActualizacion r;
    std::vector<AppActualizando> lista;
    e_->pasada_steam(r, lista);
    e_->seguir_steam(r, lista);
    e_->pasada_epic(r, *this);
    e_->pasada_ankama(r, *this);
    return r;
}

EstadosActualizacion estados_actualizacion(Actualizaciones& a) { return a.estados(); }

}  // namespace tiendas::steam
