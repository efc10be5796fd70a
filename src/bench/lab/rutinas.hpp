#pragma once
// The small routines a lab run measures with: the steps that pin each worker thread to the right
// cores, the measurements run once per placement group or between two cores, the progress
// callbacks of the longer tests, and what turns lists of raw measurements and processor samples
// into the values of a result.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/frecuencia.hpp"
#include "bench/resultado_lab.hpp"
#include "bench/topologia.hpp"

namespace bench {
class Estado;
}

namespace bench::lab {

// ---- result building

// The median of the measurements to two decimals, and their spread over it in % to one decimal
// (0 for fewer than two measurements or a median of 0 or below).
Dato dato(std::string id, const std::vector<double>& medidas, std::string unidad, bool menos_mejor);
Aviso aviso(std::string id);
// (found, value): found only for a value above 0.
std::pair<bool, double> buscar_dato(const std::vector<Dato>& datos, std::string_view id);
// For each workload code (0 comprimir, 1 resumenes, 2 fisica, 3 logica, 4 juego) the value of
// "cpu.<workload>.<sufijo>".
std::vector<std::pair<bool, double>> valores_por_carga(const std::vector<std::uint8_t>& cargas, std::string_view sufijo,
                                                       const std::vector<Dato>& datos);
// One geometric mean per column primera..fin (exclusive) over the first `n` rows; 0 for a column
// holding a value of 0 or below, and for no rows.
std::vector<double> media_geometrica(const std::vector<std::vector<double>>& filas, std::size_t n, std::size_t primera,
                                     std::size_t fin);

// Every value, or nothing when one is missing.
template <class T>
std::optional<std::vector<T>> lista_completa(const std::vector<std::optional<T>>& valores) {
    std::vector<T> r;
    r.reserve(valores.size());
    for (const auto& v : valores) {
        if (!v) return std::nullopt;
        r.push_back(*v);
    }
    return r;
}

// ---- pinning steps, run at the start of a worker thread; a refused placement leaves it unpinned

void fijar_hilo(const std::optional<Afinidad>& afinidad);
void fijar_hilo_doble(const std::optional<Afinidad>& primera, const std::optional<Afinidad>& segunda);
void fijar_hilo_en(std::uint16_t grupo, std::uint64_t mascara);
// The lowest logical processor of the core's mask.
void fijar_primer_logico(std::uint16_t grupo, std::uint64_t mascara);

// ---- measurements (each stops early when the benchmark's stop flag is set)

// Read, write and copy GB/s on the group's own threads, each for that long, one triple per
// repetition.
using TrioRam = std::array<double, 3>;
std::vector<TrioRam> medir_ram_por_grupo(const Estado& b, std::span<std::uint64_t> bufer, std::uint64_t mascara,
                                         const Accion& fijar, std::size_t repeticiones, double segundos = 0.5);
std::vector<double> lecturas_ram(const std::vector<TrioRam>& trios);
std::vector<double> escrituras_ram(const std::vector<TrioRam>& trios);
std::vector<double> copias_ram(const std::vector<TrioRam>& trios);

// The memory latency along the chain (ns per load) measured on each group in turn, one thread at
// a time; the smallest. The largest finite double for no groups.
double minimo_por_grupo(const Estado& b, const std::vector<std::optional<Afinidad>>& grupos,
                        std::span<const std::uint64_t> cadena, double segundos);
double cronometrar_en(const Estado& b, const std::optional<Afinidad>& grupo, std::span<const std::uint64_t> cadena,
                      double segundos);

// The routine on the partner core: answers each odd value of the counter with the next even one
// until the stop flag is set.
using Rebote = std::function<void(std::atomic<std::uint64_t>&, const std::atomic<bool>&)>;
// The one-way latency between a logical processor of core `a` and one of core `b` in ns: the best
// of batches of 2000 exchanges over 15 ms; 0 when no batch completed. Throws when the partner
// fails or stops answering.
double latencia_entre_nucleos(const Estado& b, const Afinidad& a, const Afinidad& otro, const Rebote& rebote);
double latencia_entre_nucleos(const Estado& b, const Afinidad& a, const Afinidad& otro);

// ---- progress

// Reports (fase, inicio + x × tramo) for a progress x from 0 to 1 of one test.
using Avisar = std::function<void(const std::string& fase, double avance)>;
std::function<void(double)> avance_fase(std::string fase, double inicio, double tramo, Avisar avisar);

// ---- summaries of the sampler's list

// The `ppt_pct` (0), `tdc_pct` (1) or `edc_pct` (2) values of that phase's samples that have it.
std::vector<float> muestras_fase(const std::vector<MuestraLab>& lista, std::uint8_t fase, std::size_t limite);
// The samples taken during the memory tests (phase 3).
std::vector<LecturaCpu> lecturas_de_fase(const std::vector<MuestraLab>& lista);
std::optional<float> ram_temp_max(const std::vector<LecturaCpu>& lecturas);

// ---- the inter-core latency matrix: one row per physical core, ns, 0 or below not measured

using MatrizLatencias = std::vector<std::vector<float>>;
std::vector<double> latencias_fila(const MatrizLatencias& m, std::size_t fila);
// The row's values whose core shares core `fila`'s level-3 domain.
std::vector<double> latencias_mismo_grupo(const MatrizLatencias& m, std::size_t fila,
                                          const std::vector<NucleoFisico>& nucleos, const std::vector<Afinidad>& dominios);

// ---- text

// Only the ASCII letters and digits, in order.
std::string solo_alfanumericos(std::string_view texto);

}  // namespace bench::lab
