// The status document a paired phone polls: sensors with their heat counters, alerts, the live
// setup and stream, the recorder, the phone's buttons and the media playing on the PC.
#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "idioma/idioma.hpp"
#include "movil/ordenes.hpp"
#include "movil/servidor.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "plataforma/programa_hijo.hpp"

namespace movil {

namespace {

using namespace std::chrono_literals;

// This also spaces out the heat counts: only a fresh reading counts, so three hot ones span at
// least 3 s.
constexpr auto kVidaSensores = 1500ms;
constexpr auto kVidaMedios = 1s;
constexpr auto kEsperaMedios = 500ms;
constexpr double kCalorCpu = 90.0;
constexpr double kCalorGpu = 85.0;

// JSON has no NaN or infinity, so such a value is written as null, like a missing one.
Json numero(const std::optional<double>& v) { return v && std::isfinite(*v) ? Json(*v) : Json(nullptr); }
Json entero(const std::optional<std::uint32_t>& v) { return v ? Json(*v) : Json(nullptr); }

// Counts hot readings in a row: one at or above `umbral` adds 1, anything else returns the count
// to 0. With 90 as the limit, readings of 91, 90 and 89 leave 1, 2 and 0.
void contar(std::atomic<std::uint32_t>& contador, const std::optional<double>& temp, double umbral) {
    // The negated `>=` lets NaN, which fails the comparison, reset the count too.
    if (!temp || !(*temp >= umbral)) {
        contador = 0;
        return;
    }
    auto v = contador.load();
    // Stops at the largest value instead of wrapping to 0, which would end a lasting alert; a
    // failed exchange reloads `v` for the next try.
    while (v != std::numeric_limits<std::uint32_t>::max() && !contador.compare_exchange_weak(v, v + 1)) {
    }
}

// The lock covers the reading itself, so requests arriving together wait and share one reading
// instead of each raising the heat counters.
LecturaPc sensores(CachePc& c, Acciones& a) {
    std::lock_guard g(c.cerrojo_sensores);
    const auto ahora = nucleo::reloj::monotono();
    if (c.sensores && ahora - c.sensores->first < kVidaSensores) return c.sensores->second;
    LecturaPc l = a.sensores();
    contar(c.calor_cpu, l.cpu_temp, kCalorCpu);
    contar(c.calor_gpu, l.gpu_temp, kCalorGpu);
    c.sensores.emplace(ahora, l);
    return l;
}

Json pc_json(const LecturaPc& l) {
    Json j = Json::object();
    j["fps"] = numero(l.fps);
    j["cpu_uso"] = numero(l.cpu_uso);
    j["cpu_mhz"] = entero(l.cpu_mhz);
    j["cpu_temp"] = numero(l.cpu_temp);
    j["cpu_w"] = numero(l.cpu_w);
    j["gpu_uso"] = numero(l.gpu_uso);
    j["gpu_mhz"] = entero(l.gpu_mhz);
    j["gpu_temp"] = numero(l.gpu_temp);
    j["gpu_w"] = numero(l.gpu_w);
    j["ram"] = numero(l.ram);
    j["ram_total"] = numero(l.ram_total);
    j["vram"] = numero(l.vram);
    j["vram_total"] = numero(l.vram_total);
    return j;
}

// Rounds to whole degrees, so 89.6 gives "90"; a missing or non-finite temperature gives "0".
std::string grados(const std::optional<double>& t) {
    return std::to_string(t && std::isfinite(*t) ? static_cast<long long>(std::llround(*t)) : 0LL);
}

Json alerta(std::string nivel, std::string texto) { return Json{{"nivel", std::move(nivel)}, {"texto", std::move(texto)}}; }

Json alertas(CachePc& c, Acciones& a, const LecturaPc& l, const EstadoDirecto& d) {
    Json r = Json::array();
    if (auto x = a.alerta_conector()) r.push_back(alerta(x->nivel, x->texto));
    // Over 2 means at least the third hot reading in a row, so one short peak raises no alert.
    // `sensores` has to run first, because it moves these counters.
    if (c.calor_cpu.load() > 2)
        r.push_back(alerta("peligro", idioma::traducir("El procesador está muy caliente: {t} °C", {{"t", grados(l.cpu_temp)}})));
    if (c.calor_gpu.load() > 2)
        r.push_back(alerta("peligro", idioma::traducir("La gráfica está muy caliente: {t} °C", {{"t", grados(l.gpu_temp)}})));
    for (const auto& s : d.destinos) {
        if (!s.activo) continue;
        // Each active destination gives one alert at most, and reconnecting wins over a bad
        // connection.
        if (s.fase == "reconectando")
            r.push_back(alerta("aviso", idioma::traducir("Directo en {plataforma}: reconectando", {{"plataforma", s.nombre}})));
        else if (s.salud == "mal")
            r.push_back(alerta("aviso", idioma::traducir("Directo en {plataforma}: la conexión va mal", {{"plataforma", s.nombre}})));
    }
    return r;
}

Json plataformas_json(const PreparadoMovil& p) {
    Json r = Json::array();
    for (const auto& d : p.plataformas) {
        Json x = Json::object();
        x["id"] = d.id;
        x["nombre"] = d.nombre;
        x["clave"] = d.clave;
        x["elegida"] = std::find(p.elegidas.begin(), p.elegidas.end(), d.id) != p.elegidas.end();
        x["mbps"] = numero(d.mbps);
        x["max"] = numero(d.max);
        x["resolucion"] = d.resolucion;
        x["fps"] = d.fps;
        x["formato"] = d.formato;
        x["formatos"] = d.formatos;
        r.push_back(std::move(x));
    }
    return r;
}

// Sorts a copy of the scenes by their place in `orden_escenas`. With order b, a and scenes a, x,
// b, the places are 1, 2 and 0, giving b, a, x; the stable sort leaves unlisted scenes in their
// given order.
Json escenas_json(const PreparadoMovil& p) {
    auto escenas = p.escenas;
    auto puesto = [&](const EscenaMovil& e) {
        auto it = std::find(p.orden_escenas.begin(), p.orden_escenas.end(), e.id);
        return static_cast<std::size_t>(it - p.orden_escenas.begin());  // the unlisted ones last
    };
    std::stable_sort(escenas.begin(), escenas.end(), [&](const auto& a, const auto& b) { return puesto(a) < puesto(b); });
    Json r = Json::array();
    for (const auto& e : escenas) r.push_back(Json{{"id", e.id}, {"nombre", e.nombre}});
    return r;
}

Json directo_json(const EstadoDirecto& d) {
    Json j = Json::object();
    j["activo"] = d.activo;
    j["desde"] = d.desde;
    j["ahora"] = ahora_ms();
    j["escena"] = d.escena;
    j["probando"] = d.probando;
    Json destinos = Json::array();
    for (const auto& s : d.destinos) {
        if (!s.activo) continue;
        Json x = Json::object();
        x["nombre"] = s.nombre;
        x["fase"] = s.fase;
        x["kbps"] = s.kbps;
        x["salud"] = s.salud;
        x["espectadores"] = entero(s.espectadores);
        x["perdidas"] = s.perdidas;
        x["enviadas"] = s.enviadas;
        destinos.push_back(std::move(x));
    }
    j["destinos"] = std::move(destinos);
    return j;
}

Json video_json(const std::optional<Medios>& m) {
    const Medios v = m.value_or(Medios{});
    Json j = Json::object();
    j["hay"] = v.hay;
    j["titulo"] = v.titulo;
    j["artista"] = v.artista;
    j["reproduciendo"] = v.reproduciendo;
    j["posicion"] = std::isfinite(v.posicion) ? v.posicion : 0.0;
    j["duracion"] = std::isfinite(v.duracion) ? v.duracion : 0.0;
    j["volumen"] = v.volumen;
    j["mudo"] = v.mudo;
    return j;
}

std::optional<Medios> en_cache(CachePc& c) {
    auto g = bloquear_medios(c);
    if (!c.medios) return std::nullopt;
    return c.medios->second;
}

// The media reading under 1 s old, else a fresh one waited for 500 ms at most; while another
// request's refresh runs, whatever the cache holds. The cache's lock is never held across the
// wait, so the refresh can store its reading and other requests answer meanwhile.
std::optional<Medios> medios(Estado& e) {
    auto& c = *e.pc;
    {
        auto g = bloquear_medios(c);
        if (c.medios && nucleo::reloj::monotono() - c.medios->first < kVidaMedios) return c.medios->second;
    }
    // `exchange` returns the previous value, so of several requests finding a stale reading only
    // one starts a refresh; the rest make do with the cached reading, or none.
    if (c.refrescando.exchange(true)) return en_cache(c);
    // Shared ownership keeps this mailbox alive for the thread after the waiting request has given
    // up. `hecho` signals completion here, not cancellation.
    struct Buzon {
        std::mutex m;
        std::optional<Medios> medios;
        std::stop_source hecho;
    };
    auto buzon = std::make_shared<Buzon>();
    try {
        std::thread([cache = e.pc, acciones = e.acciones, buzon, contexto = nucleo::contexto_compartido()] {
            nucleo::Ambito ambito(contexto);
            plataforma::nombrar_hilo("remotevyr-video");
            Medios m = vigilar_medios(*cache, *acciones);
            std::lock_guard g(buzon->m);
            buzon->medios = std::move(m);
            buzon->hecho.request_stop();
        }).detach();
    } catch (const std::system_error&) {
        // No thread exists to clear the flag, and left set it would block later refreshes.
        c.refrescando = false;
        return en_cache(c);
    }
    (void)nucleo::reloj::esperar(buzon->hecho.get_token(), kEsperaMedios);
    {
        // The wait may have ended by timeout while the thread is about to fill the mailbox, so it
        // is checked under its lock.
        std::lock_guard g(buzon->m);
        if (buzon->medios) return buzon->medios;
    }
    return en_cache(c);
}

}  // namespace

std::unique_lock<std::mutex> bloquear_medios(CachePc& c) { return std::unique_lock(c.cerrojo_medios); }

// Reads the media without holding the lock, then stores the result with the time it was obtained.
// The flag is cleared last: any earlier, another request could find the old reading and start a
// second refresh.
Medios vigilar_medios(CachePc& c, Acciones& a) {
    Medios m = a.medios();
    {
        auto g = bloquear_medios(c);
        c.medios.emplace(nucleo::reloj::monotono(), m);
    }
    c.refrescando = false;
    return m;
}

// Turns JSON of uncertain shape into a typed status. A missing key or wrong type gives false, 0 or
// an empty text, and a destination that is not an object is skipped, so one bad field does not
// lose the rest.
EstadoDirecto directo_de(const Json& j) {
    EstadoDirecto d;
    if (!j.is_object()) return d;
    auto booleano = [](const Json& o, const char* k) { return o.contains(k) && o[k].is_boolean() && o[k].get<bool>(); };
    auto texto = [](const Json& o, const char* k) { return o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string(); };
    auto natural = [](const Json& o, const char* k) -> std::uint64_t {
        return o.contains(k) && o[k].is_number_integer() && o[k].get<std::int64_t>() > 0 ? o[k].get<std::uint64_t>() : 0;
    };
    d.activo = booleano(j, "activo");
    d.desde = natural(j, "desde");
    d.escena = texto(j, "escena");
    d.probando = booleano(j, "probando");
    if (j.contains("destinos") && j["destinos"].is_array()) {
        for (const auto& x : j["destinos"]) {
            if (!x.is_object()) continue;
            SalidaDirecto s;
            s.id = texto(x, "id");
            s.nombre = texto(x, "nombre");
            s.activo = booleano(x, "activo");
            s.fase = texto(x, "fase");
            s.desde = natural(x, "desde");
            // Capped before narrowing: 5000000000 becomes 4294967295 rather than its low 32 bits.
            s.kbps = static_cast<std::uint32_t>(std::min<std::uint64_t>(natural(x, "kbps"), 0xFFFFFFFFu));
            s.salud = texto(x, "salud");
            // An absent count stays absent and is later written as null, which keeps it apart from
            // a real 0; a negative one becomes 0.
            if (x.contains("espectadores") && x["espectadores"].is_number_integer())
                s.espectadores = static_cast<std::uint32_t>(std::min<std::uint64_t>(natural(x, "espectadores"), 0xFFFFFFFFu));
            s.perdidas = natural(x, "perdidas");
            s.enviadas = natural(x, "enviadas");
            d.destinos.push_back(std::move(s));
        }
    }
    return d;
}

// Takes one snapshot of the stream, setup, recorder and sensors and builds the document from them,
// so the alerts and the `directo` section describe the same stream state. The sensors are read
// before the alerts, whose counters they update. The media section comes last and may hold the
// answer back for its wait of up to 500 ms.
Json estado_del_pc(Estado& e, bool app) {
    auto& a = *e.acciones;
    const EstadoDirecto d = a.directo();
    const PreparadoMovil p = a.preparado();
    const GrabadorMovil g = a.grabador();
    const LecturaPc l = sensores(*e.pc, a);
    const Ajustes ajustes = leer_ajustes(e.vinculo.ajustes);

    Json j = Json::object();
    j["plataformas"] = plataformas_json(p);
    j["pc"] = pc_json(l);
    j["alertas"] = alertas(*e.pc, a, l, d);
    Json botones = Json::array();
    for (const auto& b : ajustes.botones)
        botones.push_back(Json{{"id", b.id}, {"nombre", b.nombre}, {"color", b.color}, {"orden", b.orden}, {"oid", b.oid}, {"valor", b.valor}});
    j["botones"] = std::move(botones);
    j["raton"] = ajustes.raton && app;
    j["sinapp"] = !app;
    j["directo"] = directo_json(d);
    j["escenas"] = escenas_json(p);
    j["pausa"] = p.pausa;
    j["clips"] = g.clips;
    if (g.grabacion) j["grabacion"] = Json{{"segundos", numero(g.grabacion->segundos)}, {"pausada", g.grabacion->pausada}};
    else j["grabacion"] = nullptr;
    j["micro_mudo"] = g.micro_mudo;
    j["video"] = video_json(medios(e));
    return j;
}

}  // namespace movil
