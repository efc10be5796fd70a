/*
 * Measures the memory in three steps: bandwidth, latency at rest and under load, and a latency
 * curve over growing block sizes from which the cache figures are also read. Each step reserves
 * its buffers for its own scope and checks the shared stop flag between measurements. Values
 * collect in local lists and become data entries only at the end, where a cancellation and a heat
 * stop are treated differently.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"

namespace bench::lab {

namespace {

constexpr float kRamLibreMinima = 2.0f;  // GiB
constexpr std::uint64_t kCadenaKib = 1024 * 1024;
constexpr std::size_t kMaxHilosCarga = 4;
// Each repetition of a figure is this many short windows, so one disturbed window moves the
// median of all of them rather than the figure, and their spread shows it.
constexpr int kVentanas = 3;
// Block sizes in KiB, from 16 KiB to 1 GiB, measured in this order.
constexpr std::array<std::uint64_t, 19> kCurvaKib = {16,    32,    64,    128,    256,    512,    1024,
                                                     2048,  4096,  8192,  16384,  32768,  49152,  65536,
                                                     98304, 131072, 262144, 524288, 1048576};
// The cache levels read off the curve: (id, KiB).
constexpr std::array<std::pair<const char*, std::uint32_t>, 3> kCachesCurva = {
    {{"ram.l1", 32}, {"ram.l2", 512}, {"ram.l3", 16384}}};

// Whichever way the step ends, its memory goes back.
class Reservado {
public:
    Reservado(Medidor& m, Bufer b) : m_(m), b_(b) { m_.reservar(b_); }
    ~Reservado() { m_.soltar(b_); }
    Reservado(const Reservado&) = delete;
    Reservado& operator=(const Reservado&) = delete;

private:
    Medidor& m_;
    Bufer b_;
};

// Every logical processor of the cores in that processor group.
std::uint64_t mascara_de_grupo(const std::vector<NucleoFisico>& nucleos, std::uint16_t grupo) {
    // Masks are only combined within one processor group, since the same bit means a different
    // processor in another group. Cores with masks 0x3 and 0xC give 0xF.
    std::uint64_t r = 0;
    for (const auto& n : nucleos)
        if (n.grupo == grupo) r |= n.mascara;
    return r;
}

}  // namespace

void fase_ram(Contexto& c, Medidor& m) {
    auto& estado = *c.estado;
    auto& lab = c.lab;
    c.muestreo->fase.store(3);
    // Too little free memory ends the phase with a warning and no figures. The amount is rounded
    // to one decimal for the text, so 1.46 is shown as 1.5.
    if (c.entorno.ram_libre_gb < kRamLibreMinima) {
        Aviso a = aviso("poca_ram_lab");
        a.n = std::round(c.entorno.ram_libre_gb * 10.0f) / 10.0f;
        lab.avisos.push_back(std::move(a));
        return;
    }
    const double pc = static_cast<double>(c.pesos.cpu) / c.pesos.total;
    const double pr = static_cast<double>(c.pesos.ram) / c.pesos.total;
    const std::uint32_t r = c.opciones.repeticiones;
    const auto hilos = static_cast<std::size_t>(c.entorno.hilos);
    auto parada = [&] { return estado.parar.load(); };
    c.avisar("lab_ram", pc);
    // One place to measure from for each group: its chosen core or, when none is found, the whole
    // group.
    std::vector<Sitio> sitios;
    for (const auto& g : c.grupos) {
        const auto elegido = nucleo_elegido(g, c.nucleos);
        sitios.push_back(elegido ? elegido : g);
    }

    std::vector<double> lectura, escritura, copia, lectura_1, escritura_1, copia_1, latencia, latencia_carga;
    std::vector<std::pair<const char*, std::vector<double>>> caches;
    std::optional<std::uint32_t> pagina_kib;
    {
        Reservado bufer(m, Bufer::ancho);
        // The order must follow the numeric values of ram::Modo, because the index is cast to that
        // type below.
        std::array<std::vector<double>*, 3> listas = {&lectura, &escritura, &copia};
        // The three modes alternate within each window, so a passing disturbance is spread over
        // them and does not fall on one alone. Three repetitions give nine values per mode. k
        // starts at 1 so that the last report reaches the full 0.3 of this phase's share.
        for (std::uint32_t k = 1; k <= r && !parada(); ++k) {
            for (int ventana = 0; ventana < kVentanas; ++ventana)
                for (std::size_t modo = 0; modo < 3; ++modo)
                    listas[modo]->push_back(m.medir_ram(static_cast<ram::Modo>(modo), hilos, 0.3));
            c.avisar("lab_ram", pc + pr * 0.3 * k / r);
        }
        if (!parada() && c.grupos.size() > 1 && c.grupos.front()) {
            const auto trios = m.medir_ram_grupo(*c.grupos.front(), r);
            lectura_1 = lecturas_ram(trios);
            escritura_1 = escrituras_ram(trios);
            copia_1 = copias_ram(trios);
        } else {
            // One level-3 domain: the domain is the whole machine.
            lectura_1 = lectura;
            escritura_1 = escritura;
            copia_1 = copia;
        }
        // Bandwidth against the number of threads, one reading per count, rounded to one decimal.
        for (std::uint64_t k : cuentas_hilos(hilos)) {
            if (parada()) break;
            const double gbs = m.medir_ram(ram::Modo::leer, static_cast<std::size_t>(k), 0.4);
            lab.ancho_hilos.emplace_back(static_cast<std::uint32_t>(k),
                                         static_cast<float>(std::round(gbs * 10) / 10));
        }
    }

    if (!parada()) {
        c.avisar("lab_ram", pc + pr * 0.45);
        // The chain buffer stays reserved through the loaded test as well, which needs the same
        // prepared chain together with the load buffer.
        Reservado cadena(m, Bufer::cadena);
        m.preparar_cadena(kCadenaKib);
        // Read while the chain is in place and kept for the settings text written at the end.
        pagina_kib = m.pagina_cadena_kib();
        // The 0.4 of each repetition is divided among its windows, so more windows do not lengthen
        // the test.
        for (std::uint32_t k = 0; k < r * kVentanas && !parada(); ++k)
            latencia.push_back(m.latencia_minima(sitios, 0.4 / kVentanas));

        const auto& primero = c.grupos.front();
        const Sitio medida = nucleo_elegido(primero, c.nucleos);
        // The load runs in the first group or, when that is unknown, on all the cores of the
        // processor group the measuring core belongs to.
        Afinidad carga;
        if (primero) {
            carga = *primero;
        } else {
            carga.grupo = medida ? medida->grupo : std::uint16_t{0};
            carga.mascara = mascara_de_grupo(c.nucleos, carga.grupo);
        }
        // Takes the measuring core out of the load, so its latency reflects busy memory and not a
        // shared core: 0xFF without 0x03 leaves 0xFC. If nothing would remain, the mask is left
        // whole.
        if (medida && medida->grupo == carga.grupo && (carga.mascara & ~medida->mascara) != 0)
            carga.mascara &= ~medida->mascara;
        // One thread is left for the measurement, and the rest is held between 1 and 4: 16 threads
        // give 4, 3 give 2, and 1 or 0 give 1.
        const std::size_t hilos_carga = std::clamp<std::size_t>(hilos > 0 ? hilos - 1 : 0, 1, kMaxHilosCarga);
        Reservado bufer_carga(m, Bufer::carga);
        for (std::uint32_t k = 0; k < r * kVentanas && !parada(); ++k)
            latencia_carga.push_back(m.latencia_con_carga(medida, carga, hilos_carga, 1.2 / kVentanas));
    }

    if (!parada()) {
        c.avisar("lab_ram", pc + pr * 0.6);
        Reservado cadena(m, Bufer::cadena);
        for (std::size_t i = 0; i < kCurvaKib.size() && !parada(); ++i) {
            m.preparar_cadena(kCurvaKib[i]);
            std::vector<double> ventanas;
            for (int v = 0; v < kVentanas && !parada(); ++v) ventanas.push_back(m.latencia_minima(sitios, 0.12 / kVentanas));
            // A size whose windows were cut short is dropped, so that a median of fewer windows
            // does not enter the curve.
            if (parada()) break;
            // The median has to be taken before the windows are moved into caches, which leaves
            // the list without its values.
            const double ns = mediana(ventanas);
            for (const auto& [id, kib] : kCachesCurva)
                if (kCurvaKib[i] == kib) caches.emplace_back(id, std::move(ventanas));
            lab.curva.emplace_back(static_cast<std::uint32_t>(kCurvaKib[i]), static_cast<float>(std::round(ns * 100) / 100));
            c.avisar("lab_ram", pc + pr * (0.6 + 0.4 * static_cast<double>(i + 1) / kCurvaKib.size()));
        }
    }

    // A cancellation returns before any data entry is written. A heat stop goes on: it discards
    // the curve, the thread series and the cache figures, which may be incomplete, and keeps the
    // repeated measurements. fase_calor keeps the first phase that set it.
    if (parada()) {
        if (!c.muestreo->calor.load()) return;
        lab.curva.clear();
        lab.ancho_hilos.clear();
        caches.clear();
        if (!c.fase_calor) c.fase_calor = "lab_ram";
    }

    // Empty lists are skipped, so a step that was never reached leaves no entry.
    auto anotar = [&](const char* id, const std::vector<double>& v, const char* unidad, bool menos_mejor) {
        if (!v.empty()) lab.datos.push_back(dato(id, v, unidad, menos_mejor));
    };
    anotar("ram.lectura", lectura, "GB/s", false);
    anotar("ram.lectura_1ccd", lectura_1, "GB/s", false);
    anotar("ram.escritura_1ccd", escritura_1, "GB/s", false);
    anotar("ram.copia_1ccd", copia_1, "GB/s", false);
    anotar("ram.escritura", escritura, "GB/s", false);
    anotar("ram.copia", copia, "GB/s", false);
    anotar("ram.latencia", latencia, "ns", true);
    anotar("ram.latencia_carga", latencia_carga, "ns", true);
    for (const auto& [id, ventanas] : caches) anotar(id, ventanas, "ns", true);

    // Page size is shown in MiB from 1024 KiB up: 2048 becomes "2 MiB" and 4 stays "4 KiB". It is
    // left out when there is no latency for it to explain.
    if (pagina_kib && !latencia.empty())
        lab.ajustes.emplace_back(kAjustePaginas, *pagina_kib >= 1024 ? fmt::format("{} MiB", *pagina_kib / 1024)
                                                                     : fmt::format("{} KiB", *pagina_kib));
    if (auto t = ram_temp_max(lecturas_de_fase(*c.muestreo->lista.bloquear())))
        lab.ajustes.emplace_back("Temp. RAM máx.", fmt::format("{:.1f} °C", *t));
}

}  // namespace bench::lab
