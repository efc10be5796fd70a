/*
 * Runs the stress workloads on worker threads and compares their fingerprints with references held
 * in a shared read-only plan. A worker's loop first asks whether the duty cycle lets it work at
 * the elapsed time, then picks a test from the rotation, runs it and adds its errors and units to
 * shared atomic counters. What changes between units, such as buffers, generator and chunk
 * position, stays in the worker's own state, so workers share only the plan, the stop flag and the
 * counters. The core-hopping mode reuses the same loop with one worker, and does its pinning
 * inside the time mapping that the loop calls before a unit.
 */
#include "bench/estres_cpu.hpp"

#include <algorithm>
#include <cmath>

#include "bench/lab.hpp"
#include "bench/sinteticos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesador.hpp"

namespace bench::estres {

namespace {

using namespace std::chrono_literals;

// Used when the plan lists nothing but mezcla itself. No entry has kind 3, so a pick from here
// cannot lead back into mezcla.
constexpr Prueba kMezclaFija[] = {{0, 0}, {7, 0}, {5, 0}, {6, 0}, {7, 3}};

std::pair<std::uint64_t, std::uint64_t> una(const Hilo& hilo, std::uint64_t resultado, std::uint64_t referencia) {
    return {hilo.procesador->resultado(resultado) != referencia ? 1 : 0, 1};
}

// A streamed run checks one chunk and counts as one unit; the register kernel counts as 32, and a
// mismatch there as 32 errors. A row past the offered levels does nothing and reports no units.
std::pair<std::uint64_t, std::uint64_t> nivel(const Plan& plan, std::uint64_t fila, Hilo& hilo) {
    if (fila >= plan.niveles.size()) return {0, 0};
    const auto& n = plan.niveles[fila];
    if (plan.flujo && fila < plan.flujo->referencias.size() && !plan.flujo->referencias[fila].empty()) {
        const auto& refs = plan.flujo->referencias[fila];
        // The chunks are taken round-robin, so the streamed buffer must hold at least one full
        // chunk of floats per reference in this row.
        const std::size_t c = hilo.siguiente % refs.size();
        ++hilo.siguiente;
        const auto trozo = std::span<const float>(plan.flujo->datos).subspan(c * kFlotantesTrozo, kFlotantesTrozo);
        return una(hilo, flops_datos(n.nombre, trozo), refs[c]);
    }
    const bool mal = hilo.procesador->resultado(lab::flops(n.nombre).huella) != n.referencia;
    return {mal ? 32 : 0, 32};
}

const std::string& mejor(const Plan& plan) {
    static const std::string kSse2 = "sse2";
    return plan.niveles.empty() ? kSse2 : plan.niveles.front().nombre;
}

}  // namespace

// These three are defined here because the header only declares Matrices and Caches, and
// unique_ptr needs the complete types to destroy them.
Hilo::Hilo() : procesador(plataforma::procesador()) {}
Hilo::Hilo(Hilo&&) noexcept = default;
Hilo::~Hilo() = default;

Hilo crear_hilo(const Plan& plan, std::size_t indice) {
    Hilo h;
    h.datos = cpu::preparar_datos();
    h.datos.mundo = plan.mundo;
    h.azar = indice + 1250;
    if (h.azar == 0) h.azar = 1;  // xorshift never leaves 0
    // Staggers the workers over the streamed chunks: worker 0 starts at 0, worker 1 at 37, worker
    // 2 at 74, each wrapped to the number of chunks.
    h.siguiente = static_cast<std::uint64_t>(indice) * 37;
    return h;
}

std::optional<Prueba> prueba_de_nombre(const std::vector<std::string>& niveles, std::string_view nombre) {
    if (nombre == "avx512" || nombre == "avx2" || nombre == "sse2") {
        auto it = std::find(niveles.begin(), niveles.end(), nombre);
        if (it == niveles.end()) return std::nullopt;
        return Prueba{0, static_cast<std::uint64_t>(it - niveles.begin())};
    }
    static constexpr std::pair<std::string_view, Prueba> kTabla[] = {
        {"matrices", {1, 0}},  {"primos", {2, 0}},    {"mezcla", {3, 0}}, {"cache", {4, 0}},
        {"enteros_vec", {5, 0}}, {"f64", {6, 0}},     {"comprimir", {7, 0}}, {"resumenes", {7, 1}},
        {"fisica", {7, 2}},    {"logica", {7, 3}},    {"juego", {7, 4}}};
    for (const auto& [n, p] : kTabla)
        if (n == nombre) return p;
    return std::nullopt;
}

// Entries of kind 3 are left out, which is what keeps mezcla and ejecutar_prueba from calling each
// other without end.
Prueba elegir_mezcla(const Plan& plan, Hilo& hilo) {
    std::vector<Prueba> candidatas;
    for (const auto& p : plan.pruebas)
        if (p.tipo != 3) candidatas.push_back(p);
    if (candidatas.empty()) candidatas.assign(std::begin(kMezclaFija), std::end(kMezclaFija));
    Xorshift g(hilo.azar);
    const std::uint64_t salida = g.siguiente();
    hilo.azar = g.estado;
    // Scales the upper 32 random bits to an index below the list's size without a division: with 5
    // candidates and an upper half of 0x80000000, 2.5 is cut to index 2.
    return candidatas[(candidatas.size() * (salida >> 32)) >> 32];
}

std::pair<std::uint64_t, std::uint64_t> mezcla(const Plan& plan, Hilo& hilo) {
    const Prueba p = elegir_mezcla(plan, hilo);
    if (p.tipo == 0 && plan.niveles.empty()) return {0, 0};
    return ejecutar_prueba(plan, p, hilo);
}

std::pair<std::uint64_t, std::uint64_t> ejecutar_prueba(const Plan& plan, const Prueba& prueba, Hilo& hilo) {
    const auto& r = plan.referencias;
    switch (prueba.tipo) {
        case 1: {
            // Built on the worker's first run of this test and kept, so later runs spend their
            // time on the multiplication.
            if (!hilo.matrices) hilo.matrices = std::make_unique<Matrices>(preparar_matrices(r[5]));
            return una(hilo, multiplicar_matrices(mejor(plan), *hilo.matrices), r[6]);
        }
        case 2: {
            auto numero = numero_primos(r[7]);
            return una(hilo, cuadrados_primos(numero), r[8]);
        }
        case 3: return mezcla(plan, hilo);
        case 4: {
            if (!hilo.caches) hilo.caches = std::make_unique<Caches>(preparar_cache());
            auto& c = *hilo.caches;
            // Advances before the pass is chosen, so the same value selects both the pass and its
            // reference in slots 9 to 11.
            c.ultima = (c.ultima + 1) % 3;
            std::uint64_t h = 0;
            if (c.ultima == 0) h = recorrer_cache(c.l1_origen, c.l1_destino, 256);
            else if (c.ultima == 1) h = recorrer_cache(c.l2_origen, c.l2_destino, 8);
            else h = recorrer_cadena(plan.cadena);
            return una(hilo, h, r[9 + c.ultima]);
        }
        case 5: return una(hilo, enteros_vec(mejor(plan)), r[12]);
        case 6: return una(hilo, flotantes_f64(mejor(plan)), r[13]);
        case 7: {
            // Rows above 4 become 0 before indexing too; otherwise row 5 would be compared with
            // the matrix order stored in r[5].
            const auto tipo = static_cast<std::uint8_t>(prueba.fila <= 4 ? prueba.fila : 0);
            return una(hilo, cpu::ejecutar(tipo, hilo.datos), r[tipo]);
        }
        default: return nivel(plan, prueba.fila, hilo);
    }
}

std::uint64_t carga_objetivo(const Plan& plan, Duracion transcurrido) {
    const auto s = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(transcurrido).count());
    switch (plan.modo_carga) {
        case 1: {
            // A maximum below the minimum collapses the range to the minimum. With 30 and 80 the
            // remainder is taken by 51, giving loads from 30 to 80.
            const std::uint64_t bajo = plan.carga_min, alto = std::max(plan.carga_min, plan.carga_max);
            // Changes every 2 s, the same for every worker at the same elapsed second.
            return bajo + splitmix64((s >> 1) ^ 0xCA26A) % (alto - bajo + 1);
        }
        case 2: return s % 2 ? 100 : 0;
        default: return plan.carga_min;
    }
}

// The load is the busy part of a 100 ms window: at 30 the worker starts units in milliseconds 0 to
// 29 and rests from 30 to 99. A unit already started is not cut short.
bool toca_trabajar(const Plan& plan, Duracion transcurrido) {
    const std::uint64_t p = carga_objetivo(plan, transcurrido);
    if (p >= 100) return true;
    const auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(transcurrido).count());
    return ms % 100 < p;
}

// The plan needs at least one test, since their number is the divisor. With 10 s per test and
// three tests, second 45 gives 4 modulo 3, the second test.
const Prueba& prueba_en(const Plan& plan, Duracion tiempo) {
    const auto s = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(tiempo).count());
    return plan.pruebas[(s / std::max<std::uint64_t>(plan.tanda, 1)) % plan.pruebas.size()];
}

void trabajar(const Plan& plan, std::size_t indice, const std::atomic<bool>& parar, Contadores& contadores,
              const MapaTiempo& tiempo, const AlError& al_error) {
    Hilo hilo = crear_hilo(plan, indice);
    const auto inicio = nucleo::reloj::monotono();
    std::uint64_t pendientes = 0;
    while (!parar.load(std::memory_order_relaxed)) {
        const Duracion e = nucleo::reloj::monotono() - inicio;
        if (!toca_trabajar(plan, e)) {
            nucleo::reloj::dormir(2ms);  // the rest of the window idle, never spinning
            continue;
        }
        // The duty cycle uses real elapsed time and only the rotation uses mapped time. The
        // mapping runs before the unit, so a hop is complete when the work starts and an error
        // belongs to the core then current.
        const auto [errores, unidades] = ejecutar_prueba(plan, prueba_en(plan, tiempo ? tiempo(e) : e), hilo);
        if (errores) {
            contadores.errores.fetch_add(errores, std::memory_order_relaxed);
            if (al_error) al_error(errores);
        }
        // The shared line is touched at most once per 64 units.
        pendientes += unidades;
        if (pendientes > 63) {
            contadores.hechos.fetch_add(pendientes, std::memory_order_relaxed);
            pendientes = 0;
        }
    }
    // Adds the up to 63 units still held locally when the stop flag is seen.
    if (pendientes) contadores.hechos.fetch_add(pendientes, std::memory_order_relaxed);
}

void lanzar_cpu(std::size_t hilos, const Plan& plan, const std::atomic<bool>& parar, Contadores& contadores,
                const std::optional<Afinidad>& afinidad) {
    en_hilos(std::max<std::size_t>(hilos, 1), [&](std::size_t indice) {
        preparar_hilo(afinidad);
        trabajar(plan, indice, parar, contadores, {}, {});
    });
}

// The clamp also keeps the period from being zero, by which the calls divide. The table and both
// atomics are held by reference and must outlive this object.
Recorrido::Recorrido(std::uint64_t periodo_s, const std::vector<Afinidad>& tabla, std::atomic<std::uint64_t>& nucleo,
                     std::atomic<std::uint64_t>& mhz, Medir medir)
    : periodo_(std::clamp<std::uint64_t>(periodo_s, 5, 3600)),
      tabla_(tabla),
      nucleo_(nucleo),
      mhz_(mhz),
      medir_(std::move(medir)) {}

// With a period of 10 s and 4 cores, 47 s gives visit 4, so core 0, and returns 7 s. The returned
// time restarts at each visit, so a core begins with the plan's first test and reaches the last
// only if the period is long enough.
Duracion Recorrido::operator()(Duracion transcurrido) {
    const double e = std::chrono::duration<double>(transcurrido).count();
    const std::size_t n = std::max<std::size_t>(tabla_.size(), 1);
    const auto numero = static_cast<std::size_t>(static_cast<std::uint64_t>(std::floor(e / static_cast<double>(periodo_))) % n);
    // The current core starts empty, so the first call pins the thread even for core 0. The clock
    // is zeroed so the previous core's reading is not shown for the new one.
    if (actual_ != numero) {
        actual_ = numero;
        fijar_nucleo(tabla_, numero);
        nucleo_.store(numero);
        mhz_.store(0);
        muestra_ = transcurrido;
    }
    // Whole seconds are compared, so a sample needs 15 full seconds since the hop or the last
    // sample. An invalid reading leaves the published clock unchanged.
    if (std::chrono::duration_cast<std::chrono::seconds>(transcurrido - muestra_).count() > 14) {
        muestra_ = transcurrido;
        const auto l = medir_(50);
        if (l.valida) mhz_.store(static_cast<std::uint64_t>(std::llround(l.mhz)));
    }
    return transcurrido % std::chrono::seconds(periodo_);
}

void recorrer_nucleos(const Plan& plan, const std::atomic<bool>& parar, Contadores& contadores, std::uint64_t periodo_s,
                      const std::vector<Afinidad>& tabla, std::atomic<std::uint64_t>& nucleo,
                      std::atomic<std::uint64_t>& mhz) {
    bajar_prioridad();
    Recorrido recorrido(periodo_s, tabla, nucleo, mhz);
    // std::ref is required: a std::function would otherwise copy the object, and the error
    // callback would ask the untouched original for a core it never set.
    trabajar(plan, 0, parar, contadores, std::ref(recorrido), [&](std::uint64_t errores) {
        if (auto k = recorrido.actual(); k && *k < contadores.por_nucleo.size())
            contadores.por_nucleo[*k].fetch_add(errores, std::memory_order_relaxed);
    });
}

}  // namespace bench::estres
