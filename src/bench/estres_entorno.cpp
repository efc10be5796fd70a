/*
 * Measures what could distort a stress test and hands the findings to the page as JSON. The
 * registered command combines the game and running-test flags, then comprobar_entorno takes two
 * processor samples around a sleep and fills one Entorno. The helpers it calls each work out one
 * part: load and busiest processes from the two samples, thread counts, power saving, and whether
 * a processor temperature can be read. escribir_entorno then turns the struct into JSON through a
 * table of fields. The sensor memory passed in belongs to the caller and is reused by every sensor
 * reading of the check.
 */
#include "bench/estres_entorno.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "bench/estado.hpp"
#include "bench/estres_limites.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/uso_procesador.hpp"
#include "puente/despachador.hpp"

namespace bench::estres {

namespace {

constexpr auto kVentana = std::chrono::milliseconds(1500);
constexpr std::size_t kMaxProcesos = 3;
constexpr const char* kPlanAhorro = "a1841308-3541-4fab-bc81-f71556f20b4a";
constexpr const char* kCapaEficiencia = "961cc777-2547-4f9d-8174-7d86181b8a7a";

// Rounds to one decimal while still in double, so 33.333 becomes 33.3 before it is narrowed to
// float.
float decima(double v) { return static_cast<float>(std::round(v * 10.0) / 10.0); }

// JSON has no NaN or infinity, so a reading that is not finite goes out as null.
Json numero_o_nulo(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }

// True when no source gives a processor temperature. The external sources already read are tried
// first; the sensor data kept in `lecturas` is consulted only when none of them has one.
bool sin_temperatura(const std::vector<gpu_extra::LecturaFuente>& fuentes, gpu_extra::Memoria& lecturas) {
    for (const auto& f : fuentes)
        if (f.cpu_temp) return false;
    auto datos = gpu_extra::datos_sensores(lecturas);
    if (!datos) return true;
    // A service that says it is blocked gives no record at all.
    auto f = gpu_extra::fuente_sensores(*datos);
    return !f || !f->cpu_temp;
}

}  // namespace

// Zero processors count as one, and an absent or zero permit means no restriction. With 16
// processors and 12 permitted the result is {12, 4}; with 8 and none given, {8, 0}; a permit of 12
// on 8 processors is capped to {8, 0}, and the p < n test keeps the unsigned subtraction from
// wrapping.
std::pair<std::uint64_t, std::uint64_t> hilos_de(std::uint32_t procesadores, std::optional<std::uint32_t> permitidos) {
    const std::uint64_t n = std::max<std::uint32_t>(procesadores, 1);
    const std::uint64_t p = permitidos && *permitidos > 0 ? *permitidos : n;
    return {std::max<std::uint64_t>(std::min(p, n), 1), p < n ? n - p : 0};
}

// Works on differences between the two samples. If the total grew by 1000 ticks, the busy part by
// 400 and this program's own processes by 100, the load is (400 - 100) / 1000 = 30.0 %. The own
// share is taken out of the load as well as out of the process list.
std::pair<float, std::vector<std::pair<std::string, float>>> carga_entre(const plataforma::MuestraUso& antes,
                                                                         const plataforma::MuestraUso& despues,
                                                                         std::uint32_t procesadores,
                                                                         std::uint32_t propio) {
    const std::uint32_t n = std::max<std::uint32_t>(procesadores, 1);
    // The counters are compared before subtracting, since a counter that went back would wrap to a
    // huge value. A window without elapsed ticks has no ratio to give and answers zero load with
    // no processes.
    const double total = despues.total > antes.total ? static_cast<double>(despues.total - antes.total) : 0.0;
    if (total <= 0) return {0.0f, {}};
    const double ocupado =
        despues.ocupado > antes.ocupado ? static_cast<double>(despues.ocupado - antes.ocupado) : 0.0;

    std::unordered_map<std::uint32_t, const plataforma::TiempoProceso*> previos;
    for (const auto& p : antes.procesos) previos[p.pid] = &p;
    // The program and what it started (the graphics test's child, a probe) are not outside load.
    std::unordered_map<std::uint32_t, std::uint32_t> padres;
    for (const auto& p : despues.procesos) padres[p.pid] = p.padre;
    // Climbs from a process through its parents until it meets `propio`, pid 0 or a parent that is
    // not in the second sample. The step limit ends the climb even if the recorded parents form a
    // loop, which reused pids can cause.
    const auto propio_o_hijo = [&](std::uint32_t pid) {
        for (std::size_t pasos = 0; pid != 0 && pasos < padres.size() + 1; ++pasos) {
            if (pid == propio) return true;
            const auto it = padres.find(pid);
            if (it == padres.end()) return false;
            pid = it->second;
        }
        return false;
    };
    double propios = 0;
    // Each process's use in percent of one logical processor over the window; a process that
    // only appeared in the second sample was not measured over it.
    std::vector<UsoProceso> usos;
    for (const auto& p : despues.procesos) {
        auto it = previos.find(p.pid);
        // A pid may have passed to another process between the samples: a different name or a
        // lower tick count gives that away, and the entry is skipped. The tick check also protects
        // the subtraction below.
        if (it == previos.end() || it->second->nombre != p.nombre || p.ticks < it->second->ticks) continue;
        const double ticks = static_cast<double>(p.ticks - it->second->ticks);
        if (propio != 0 && propio_o_hijo(p.pid)) {
            propios += ticks;
            continue;
        }
        // The factor n turns a share of the whole machine into percent of one logical processor:
        // 50 of 1000 ticks on 8 processors is 5 % of the machine and 40 % here.
        usos.push_back(UsoProceso{p.pid, p.nombre, ticks / total * n * 100.0});
    }
    std::vector<std::pair<std::string, double>> ocupados;
    std::size_t cursor = 0;
    while (auto p = proceso_ocupado(usos, cursor, propio, n)) ocupados.push_back(std::move(*p));
    // Sorted before the cut, so the ones dropped are the least busy; equal values keep the order
    // in which they were found.
    std::stable_sort(ocupados.begin(), ocupados.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ocupados.size() > kMaxProcesos) ocupados.resize(kMaxProcesos);

    std::vector<std::pair<std::string, float>> r;
    for (auto& [nombre, parte] : ocupados) r.emplace_back(std::move(nombre), decima(parte));
    // The clamp covers own ticks that exceed the busy difference, which would otherwise give a
    // negative load.
    return {decima(std::clamp((ocupado - propios) / total * 100.0, 0.0, 100.0)), std::move(r)};
}

// The power profile is asked first and settles the answer if it is "power-saver". Otherwise the
// stored scheme or the overlay of the current supply decides, and a key that cannot be opened
// counts as no saving.
bool ahorro_activo(bool con_bateria) {
    if (plataforma::uso_procesador()->perfil_energia() == "power-saver") return true;
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hklm,
                                               "SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes");
    if (!clave) return false;
    const auto capa = clave.texto(con_bateria ? "ActiveOverlayDcPowerScheme" : "ActiveOverlayAcPowerScheme");
    const auto plan = clave.texto("ActivePowerScheme");
    return plan == kPlanAhorro || capa == kCapaEficiencia;
}

// Blocks its caller for the whole of kVentana, because the load exists only as the difference
// between the samples taken before and after the sleep.
Entorno comprobar_entorno(bool juego_o_prueba, gpu_extra::Memoria& lecturas) {
    auto uso = plataforma::uso_procesador();
    const auto antes = uso->muestra();
    nucleo::reloj::dormir(kVentana);
    const auto despues = uso->muestra();
    const std::uint32_t procesadores = uso->procesadores();

    Entorno e;
    e.juego_abierto = juego_o_prueba;
    std::tie(e.carga_pct, e.procesos) = carga_entre(antes, despues, procesadores, plataforma::pid_propio());
    std::tie(e.hilos, e.hilos_quitados) = hilos_de(procesadores, uso->permitidos());
    e.sin_enchufe = consultar_com();
    // Needs sin_enchufe already set, as it selects which of the two overlay values is read.
    e.ahorro = ahorro_activo(e.sin_enchufe);
    e.ram_libre_gb = memoria_sistema();
    const auto fuentes = gpu_extra::leer_fuentes_externas(lecturas, {});
    for (const auto& f : fuentes) e.sensores.push_back(f.nombre);
    e.sin_temperatura = sin_temperatura(fuentes, lecturas);
    return e;
}

nucleo::Resultado<void> ahorro_proceso(bool) { return nucleo::hecho(); }

namespace {

// Each busy process as [name, share of the processor].
Json procesos_ocupados(const std::vector<std::pair<std::string, float>>& procesos) {
    Json a = Json::array();
    for (const auto& [nombre, parte] : procesos) a.push_back(Json::array({nombre, numero_o_nulo(parte)}));
    return a;
}

using nucleo::json::campo_escrito;

// Ties each member to its JSON key; an entry with a second argument passes its value through that
// function first. A new member of Entorno reaches the page only if it is added here.
constexpr std::array kCamposEntorno{
    campo_escrito<&Entorno::juego_abierto>("juego_abierto"),
    campo_escrito<&Entorno::carga_pct, &numero_o_nulo>("carga_pct"),
    campo_escrito<&Entorno::procesos, &procesos_ocupados>("procesos"),
    campo_escrito<&Entorno::sin_enchufe>("sin_enchufe"),
    campo_escrito<&Entorno::ahorro>("ahorro"),
    campo_escrito<&Entorno::ram_libre_gb, &numero_o_nulo>("ram_libre_gb"),
    campo_escrito<&Entorno::sensores>("sensores"),
    campo_escrito<&Entorno::sin_temperatura>("sin_temperatura"),
    campo_escrito<&Entorno::hilos>("hilos"),
    campo_escrito<&Entorno::hilos_quitados>("hilos_quitados"),
};

}  // namespace

Json escribir_entorno(const Entorno& e) {
    Json j;
    nucleo::json::escribir_campos(j, e, kCamposEntorno);
    return j;
}

// The handler keeps its own copy of the shared pointers, so both neighbours live as long as the
// command. A missing game watcher counts as no game open.
void registrar_comandos_entorno(puente::Despachador& d, VecinosEntorno v) {
    d.asincrono("bench_entorno", [v](puente::Llamada&) -> nucleo::Resultado<Json> {
        const bool juego = (v.juego && v.juego->juego_abierto()) || (v.estado && v.estado->prueba_en_curso.load());
        return escribir_entorno(comprobar_entorno(juego, *v.estado->lecturas));
    });
}

}  // namespace bench::estres
