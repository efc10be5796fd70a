/*
 * Runs one contribution pass: checks that it is due, gathers what the switches allow, packs it
 * into one JSON envelope and sends it. The gathered data sits in a Recogido, from which the
 * envelope is rebuilt each time the size limit forces its lists to be cut. Sources are told what
 * went only after the send succeeds, so a failed one leaves its records to be picked again. A
 * process-wide mutex admits one pass at a time, and a caller arriving meanwhile gets a result word
 * instead of waiting. The settings are read at the start to decide, and again under the
 * installation lock before they are written.
 */
#include "contribuir/pasada.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "biblioteca/biblioteca.hpp"
#include "contribuir/aimvyr.hpp"
#include "contribuir/ajustes.hpp"
#include "contribuir/bench.hpp"
#include "contribuir/capacidades.hpp"
#include "contribuir/compartir.hpp"
#include "contribuir/hardware.hpp"
#include "contribuir/juegos.hpp"
#include "contribuir/metricas.hpp"
#include "contribuir/resumen.hpp"
#include "contribuir/servidor.hpp"
#include "contribuir/sesiones.hpp"
#include "contribuir/sobre.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/registro.hpp"
#include "supabase/supabase.hpp"

namespace contribuir {

namespace {

// Held for the whole pass and taken with try_to_lock, so a second caller returns at once instead
// of queueing a repeat send.
std::mutex g_pasada;

// A clock set before 1970 gives a negative count, which would become a huge unsigned number; it
// reads as 0.
std::uint64_t segundos(nucleo::reloj::Sistema::time_point t) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// Stops at 0 when the clock was set back, since unsigned subtraction would wrap. A stored time of
// 0 gives the whole time since 1970, so an attempt never made is past every wait.
std::uint64_t hace(std::uint64_t ahora, std::uint64_t antes) { return ahora > antes ? ahora - antes : 0; }

// Empty when the seconds do not convert to a calendar date: the speed measurement is then left
// out, and the envelope's creation date becomes an empty string.
std::optional<std::string> fecha_utc(std::uint64_t s) {
    const auto t = static_cast<std::time_t>(s);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return std::nullopt;
    char texto[32];
    if (std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%SZ", &tm) == 0) return std::nullopt;
    return std::string(texto);
}

// Splits the pairs into records and dates at equal positions; pasada relies on this when it
// shortens the dates to match a cut list.
std::vector<Json> registros(const Elegidos& pares, std::vector<std::uint64_t>& fechas) {
    std::vector<Json> r;
    fechas.clear();
    for (const auto& [fecha, registro] : pares) {
        fechas.push_back(fecha);
        r.push_back(registro);
    }
    return r;
}

// What the pass gathered, in the form the envelope takes.
struct Recogido {
    RegistrosJuegos juegos;
    MarcasPorEnviar marcas;
    std::optional<Json> hardware;
    std::string hw_huella;
    // Goes out only inside a hardware record: armar copies it in that branch alone.
    std::optional<Json> red;
    std::uint64_t red_fecha = 0;
    std::vector<SesionPorEnviar> sesiones;
    Elegidos bench, labs, aimvyr;
    std::optional<std::string> apodo;

    // Leaves out the speed measurement, which never travels without hardware, and the mark keys,
    // which pasada can settle without sending.
    bool vacio() const {
        return juegos.ubicaciones.empty() && juegos.informes.empty() && juegos.juegos.empty() && marcas.registros.empty() &&
               !hardware && sesiones.empty() && bench.empty() && labs.empty() && !apodo && aimvyr.empty();
    }
};

// Forgets what was sent in an older format so that it all goes again in the current one. Clearing
// the last attempt also lifts the wait after a send, while the last error and its wait stay. The
// caller's copy is replaced because pasada takes the known fingerprints from it next.
void migrar(const Vecinos& v, supabase::Ajustes& estado) {
    if (v.sesiones) v.sesiones->olvidar_enviadas();
    if (v.marcas) v.marcas->olvidar_enviadas();
    supabase::BloqueoInstalacion bloqueo(*v.envio);
    auto a = supabase::ajustes(*v.envio);
    a.huellas.clear();
    a.hw_huella.clear();
    a.hw_enviado = 0;
    a.ultimo_intento = 0;
    a.formato = kFormatoEnvio;
    (void)supabase::guardar_ajustes(*v.envio, a);
    estado = a;
}

void hardware_y_red(const Vecinos& v, const Metricas& m, const supabase::Ajustes& estado, std::uint64_t ahora, bool forzar,
                    Recogido& r) {
    if (!v.perfil) return;
    auto perfil = v.perfil->perfil();
    if (!perfil) return;
    // Reduced before the fingerprint is taken, so the comparison covers only what the switches let
    // through.
    reducir_hw(*perfil, m);
    auto partes = separar_hw(std::move(*perfil));
    // A date of 0 means no measurement, and one no newer than the last sent is not repeated.
    if (partes.red_fecha != 0 && partes.red_fecha > estado.red_enviada) {
        if (auto cuando = fecha_utc(partes.red_fecha)) {
            Json red = Json::object();
            red["measured_at"] = *cuando;
            red["down_mbps"] = partes.bajada;
            red["up_mbps"] = partes.subida;
            red["ping_ms"] = partes.ping;
            r.red = std::move(red);
            r.red_fecha = partes.red_fecha;
        }
    }
    const auto huella = huella_registro(hw_comparable(partes.registro));
    const bool cambiado = huella != estado.hw_huella;
    // Sent the first time, after 30 days, or when a forced pass finds a change. With the last send
    // 10 days ago, changed hardware goes in a forced pass, but an ordinary one leaves it for the
    // renewal.
    if (estado.hw_enviado == 0 || hace(ahora, estado.hw_enviado) > kRenovarHardware || (forzar && cambiado)) {
        r.hardware = std::move(partes.registro);
        r.hw_huella = huella;
    } else {
        // Without hardware the measurement stays behind too; its date is not recorded as sent, so
        // a later pass can take it.
        r.red.reset();
        r.red_fecha = 0;
    }
}

// Takes the cuttable lists apart from the Recogido, and the id and date from outside, so every
// rebuild after a cut is still the same envelope with fewer records.
Json armar(const Vecinos& v, const std::string& instalacion, const Recogido& r, const std::vector<Json>& sesiones,
           const std::vector<Json>& bench, const std::vector<Json>& labs, const std::vector<Json>& aimvyr,
           const std::string& id, const std::string& creado) {
    PartesSobre p;
    p.marcas = r.marcas.registros;
    p.id = id;
    p.creado = creado;
    p.instalacion = instalacion.empty() ? std::string() : instalacion_enviada(instalacion);
    p.maquina = maquina_enviada();
    p.version = v.version;
    if (r.hardware) {
        // Works on a copy, since the size loop may call this several times with the same Recogido.
        Json hw = *r.hardware;
        hw["fingerprint"] = r.hw_huella;
        p.hardware = std::move(hw);
        p.red = r.red;
    }
    return armar_sobre(p, r.juegos.ubicaciones, r.juegos.informes, r.juegos.juegos, sesiones, bench, labs, aimvyr);
}

std::string pasada(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos, bool forzar) {
    auto estado = supabase::ajustes(*v.envio);
    if (!estado.activado) return "desactivado";
    // Must come before the waits and the set of known fingerprints, as both read the state this
    // replaces.
    if (estado.formato < kFormatoEnvio) migrar(v, estado);
    const auto momento = nucleo::reloj::ahora();
    const auto ahora = segundos(momento);
    // Forcing skips both waits, but not the hourly limit check further down.
    if (!forzar && (hace(ahora, estado.ultimo_intento) < kEsperaTrasEnvio || hace(ahora, estado.ultimo_error) < kEsperaTrasError))
        return "espera";

    const auto m = leer_metricas();
    const std::set<std::string> conocidas(estado.huellas.begin(), estado.huellas.end());
    Recogido r;
    // A running game or stress test holds back only the walk through the save folders; the other
    // kinds are still gathered.
    const bool ocupado = v.actividad && (v.actividad->juego_abierto() || v.actividad->prueba_en_curso());
    if (m.rutas && !ocupado && !juegos.empty() && v.guardados) {
        // Every game's places ask the registry and the Steam folder the same things again: one
        // look at them serves the whole library.
        const plataforma::LecturasAgrupadas lecturas;
        r.juegos = registros_de_juegos(v, juegos, conocidas);
        ValoresResumen valores;
        if (auto vista = v.guardados->empezar_pasada()) {
            valores.usuario_so = vista->usuario_so();
            valores.usuario_tienda = vista->usuario_tienda();
        }
        for (auto& u : r.juegos.ubicaciones) resumen_contenido(u, valores);
    }
    if (m.rutas && v.marcas) r.marcas = v.marcas->marcas_por_enviar();
    hardware_y_red(v, m, estado, ahora, forzar, r);
    if (m.partidas && v.sesiones) {
        // Read again because the folder walk above can take long, and a switch turned off
        // meanwhile must count before the profile is attached to the sessions.
        const auto m2 = leer_metricas();
        Json perfil = Json::object();
        if (v.perfil) {
            if (auto p = v.perfil->perfil()) perfil = std::move(*p);
        }
        reducir_hw(perfil, m2);
        r.sesiones = v.sesiones->por_enviar(perfil, m2.pantallas, kSesionesPorPasada);
    }
    if (m.bench && v.bench) {
        r.bench = elegir_resultados(*v.bench, leer_ajustes_comunidad().apodo);
        r.labs = elegir_labs(*v.bench, leer_ajustes_comunidad());
        r.apodo = apodo_pendiente();
    }
    if (m.aimvyr && v.aimvyr) r.aimvyr = elegir_aimvyr(v);

    if (r.vacio()) {
        // Marks may leave keys but no record to send; marking them here keeps them from being
        // looked at again in each pass.
        if (!r.marcas.claves.empty() && v.marcas) v.marcas->marcar_enviadas(r.marcas.claves);
        return "nada nuevo";
    }
    // After a limit refusal, nothing more is sent within the same clock hour, even when forced. An
    // error at second 7,100 falls in hour 1, so a forced pass at 7,300, in hour 2, may go on.
    if (supabase::motivo_corto(estado.motivo_error) == "limite" && estado.ultimo_error / 3600 == ahora / 3600) return "limite";

    const auto servidor = leer_servidor(*v.envio);
    if (!servidor) {
        anotar_motivo(*v.envio, "servidor no disponible");
        return "servidor no disponible";
    }
    // What the server does not take is dropped before the envelope is built, so it is not marked
    // as sent either. The nickname and the aimvyr records depend on the bench capability.
    if (!servidor->hardware) {
        r.hardware.reset();
        r.red.reset();
    }
    if (!servidor->partidas) r.sesiones.clear();
    if (!servidor->bench) {
        r.bench.clear();
        r.labs.clear();
        r.apodo.reset();
        r.aimvyr.clear();
    }
    if (r.vacio()) return "nada nuevo";

    std::vector<Json> sesiones;
    std::vector<std::pair<std::string, std::uint64_t>> enviadas;
    // Both lists grow in step, so position i in one is the same session as in the other.
    for (const auto& s : r.sesiones) {
        sesiones.push_back(registro_sesion(ElementoSesion{s.id, s.fecha, s.resumen}));
        enviadas.emplace_back(s.id, s.fecha);
    }
    std::vector<std::uint64_t> f_bench, f_labs, f_aimvyr;
    auto bench = registros(r.bench, f_bench);
    auto labs = registros(r.labs, f_labs);
    auto aimvyr = registros(r.aimvyr, f_aimvyr);

    const auto instalacion = supabase::instalacion(*v.envio);
    const auto id = nucleo::nuevo_uuid();
    const auto creado = fecha_utc(ahora).value_or("");
    auto sobre = armar(v, instalacion, r, sesiones, bench, labs, aimvyr, id, creado);
    // Each round halves the lists and cuts their ids and dates to the same length, so records left
    // out are not marked and stay for a later pass. It ends when the text fits or no list has two
    // entries left.
    while (nucleo::json::escribir(sobre).size() > kMaximoSobre) {
        if (!partir_listas({&r.juegos.ubicaciones, &r.juegos.informes, &r.juegos.juegos, &sesiones, &bench, &labs, &aimvyr}))
            break;
        enviadas.resize(sesiones.size());
        f_bench.resize(bench.size());
        f_labs.resize(labs.size());
        f_aimvyr.resize(aimvyr.size());
        sobre = armar(v, instalacion, r, sesiones, bench, labs, aimvyr, id, creado);
    }
    std::vector<std::string> huellas;
    // Taken after the cutting, so only places, reports and games really in the envelope become
    // known.
    for (const auto* lista : {&r.juegos.ubicaciones, &r.juegos.informes, &r.juegos.juegos})
        for (const auto& registro : *lista) huellas.push_back(huella_registro(registro));
    if (r.apodo) sobre["bench_nickname"] = *r.apodo;
    // Written before the send, so the file shows the last envelope attempted, even if it was
    // refused.
    if (auto ruta = nucleo::ruta_datos("ultimo_envio.json"))
        (void)nucleo::escribir_atomico(*ruta, nucleo::json::escribir(sobre, nucleo::json::Formato::bonito));

    // A value here is the failure text; returning now skips all the marking below.
    if (auto fallo = enviar_lote(*v.envio, servidor->url, sobre)) {
        std::cerr << "[contribuir] " << *fallo << '\n';
        anotar_motivo(*v.envio, *fallo);
        return supabase::motivo_corto(*fallo) == "limite" ? "limite" : "error";
    }

    if (!enviadas.empty() && v.sesiones) v.sesiones->marcar_enviadas(enviadas);
    if (v.bench && (!f_bench.empty() || !f_labs.empty() || r.apodo)) marcar_bench_enviados(*v.bench, f_bench, f_labs, r.apodo);
    if (!f_aimvyr.empty() && v.aimvyr) v.aimvyr->marcar_partidas_enviadas(f_aimvyr);
    if (!r.marcas.claves.empty() && v.marcas) v.marcas->marcar_enviadas(r.marcas.claves);

    supabase::BloqueoInstalacion bloqueo(*v.envio);
    // Read afresh under the lock: the copy from the start of the pass is older than the network
    // exchange, and saving it would undo changes made since.
    auto a = supabase::ajustes(*v.envio);
    a.huellas.insert(a.huellas.end(), huellas.begin(), huellas.end());
    if (r.hardware) {
        a.hw_huella = r.hw_huella;
        a.hw_enviado = ahora;
        if (r.red && r.red_fecha > a.red_enviada) a.red_enviada = r.red_fecha;
    }
    a.huellas.erase(std::unique(a.huellas.begin(), a.huellas.end()), a.huellas.end());
    // New fingerprints are appended, so the oldest are at the front: with 5,003, the first three
    // go. A forgotten one may be sent again.
    if (a.huellas.size() > kMaximoHuellas)
        a.huellas.erase(a.huellas.begin(), a.huellas.begin() + static_cast<std::ptrdiff_t>(a.huellas.size() - kMaximoHuellas));
    a.ultimo_error = 0;
    a.motivo_error.clear();
    a.motivo_fecha.clear();
    a.ultimo_intento = ahora;
    a.ultimo_envio = nucleo::reloj::hora_local(momento, "%d/%m/%Y %H:%M");
    (void)supabase::guardar_ajustes(*v.envio, a);
    return "enviado";
}

}  // namespace

// Keeps the front of each list, which lets the caller shorten parallel lists with a plain resize.
bool partir_listas(std::vector<std::vector<Json>*> listas) {
    bool cortada = false;
    for (auto* l : listas) {
        if (l->size() < 2) continue;
        // Five entries become 5 - 2 = 3, and two become one; a single entry is never removed.
        l->resize(l->size() - l->size() / 2);
        cortada = true;
    }
    return cortada;
}

// The check for a missing settings source comes before pasada, which dereferences it without
// asking.
std::string enviar_contribuciones(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos, bool forzar) {
    std::unique_lock cerrojo(g_pasada, std::try_to_lock);
    if (!cerrojo.owns_lock()) return "en curso";
    if (!v.envio) return "desactivado";
    try {
        return pasada(v, juegos, forzar);
    } catch (const std::exception& e) {
        std::cerr << "[contribuir] " << e.what() << '\n';
        return "error";
    }
}

bool resultado_se_anota(const std::string& r) {
    return r != "espera" && r != "limite" && r != "en curso" && r != "nada nuevo" && r != "desactivado";
}

// The detached thread owns the list of games and a share of the neighbours, so the caller may end
// before the pass does.
void lanzar_envio(std::shared_ptr<const Vecinos> v, std::vector<biblioteca::Juego> juegos, bool forzar) {
    if (!v) return;
    // In the caller's context: the damaged-file notes and data folder of the application that
    // asked, not of whichever one the process started with.
    std::thread([v = std::move(v), juegos = std::move(juegos), forzar, contexto = nucleo::contexto_compartido()] {
        nucleo::Ambito ambito(contexto);
        const auto r = enviar_contribuciones(*v, juegos, forzar);
        if (resultado_se_anota(r)) std::cerr << "[contribuir] " << r << '\n';
    }).detach();
}

// Blocks its caller for the wait and the pass. The library is asked for only after the wait, so it
// reflects that moment, and the catalogue send follows whatever the pass returned.
void envio_al_cerrar_juego(std::shared_ptr<const Vecinos> v, const std::function<std::vector<biblioteca::Juego>()>& juegos,
                           const std::function<void()>& programar_catalogo) {
    if (!v) return;
    nucleo::reloj::dormir(std::chrono::seconds(30));
    if (v->actividad && (v->actividad->juego_abierto() || v->actividad->prueba_en_curso())) return;
    const auto r = enviar_contribuciones(*v, juegos ? juegos() : std::vector<biblioteca::Juego>{}, true);
    std::cerr << "[contribuir] al cerrar el juego: " << r << '\n';
    if (programar_catalogo) programar_catalogo();
}

}  // namespace contribuir
