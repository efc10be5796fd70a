/*
 * Turns the platform's report of cores and level-3 caches into the placements and time estimate
 * the benchmarks use. Raw efficiency values first become ranks, so everything after compares only
 * class order. The cache list, cleaned of empty and repeated entries, becomes the domains that are
 * crossed with the fast cores to form work groups. The duration estimate runs that same chain, so
 * its group count follows the same rules as the measurements. Nothing is kept between calls: each
 * one reads the platform again.
 */
#include "bench/topologia.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "plataforma/equipo.hpp"

namespace bench::lab {

namespace {

// An empty list gives 0, which is also the lowest real class; callers only compare the result with
// cores of the same list, so the two cases never mix.
std::uint8_t clase_mas_alta(const std::vector<NucleoFisico>& nucleos) {
    std::uint8_t alta = 0;
    for (const auto& n : nucleos) alta = std::max(alta, n.clase);
    return alta;
}

}  // namespace

std::vector<NucleoFisico> nucleos_fisicos() {
    const auto fisicos = plataforma::equipo()->nucleos_fisicos();
    // Linux tells kinds of core apart by relative capacities (up to 1024) or by a list of
    // efficiency cores; what counts is their order, so each becomes its rank among the kinds.
    std::set<std::uint32_t> clases;
    for (const auto& f : fisicos) clases.insert(f.clase_eficiencia);
    std::vector<NucleoFisico> r;
    r.reserve(fisicos.size());
    for (const auto& f : fisicos) {
        // The set is ordered and holds each value once, so the distance from its start is the
        // rank: capacities 446 and 1024 become classes 0 and 1. The lookup always succeeds because
        // the set was filled from these same cores.
        const auto rango = std::distance(clases.begin(), clases.find(f.clase_eficiencia));
        r.push_back({f.mascara, f.grupo,
                     static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(rango, std::numeric_limits<std::uint8_t>::max()))});
    }
    return r;
}

std::vector<CacheL3> caches_l3() {
    std::vector<CacheL3> r;
    for (const auto& c : plataforma::equipo()->caches_l3()) {
        // A cache without processors would become a placement on nothing.
        if (c.mascara == 0) continue;
        // The size is capped, not cut: 4 GiB or more becomes 4294967295 instead of wrapping to a
        // small number.
        CacheL3 k{c.mascara, c.grupo,
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(c.bytes, std::numeric_limits<std::uint32_t>::max()))};
        // Masks are relative to their group, so equal masks in different groups are different
        // caches and both stay.
        if (std::none_of(r.begin(), r.end(), [&](const CacheL3& o) { return o.mascara == k.mascara && o.grupo == k.grupo; }))
            r.push_back(k);
    }
    return r;
}

std::vector<Afinidad> dominios_l3() {
    std::vector<Afinidad> r;
    for (const auto& c : caches_l3()) r.push_back({c.grupo, c.mascara});
    return r;
}

bool es_hibrido(const std::vector<NucleoFisico>& nucleos) {
    if (nucleos.size() < 2) return false;
    auto [menor, mayor] = std::minmax_element(nucleos.begin(), nucleos.end(),
                                              [](const auto& a, const auto& b) { return a.clase < b.clase; });
    return menor->clase != mayor->clase;
}

std::vector<std::optional<Afinidad>> grupos_de_trabajo(const std::vector<Afinidad>& dominios,
                                                       const std::vector<NucleoFisico>& nucleos) {
    const std::uint8_t alta = clase_mas_alta(nucleos);
    const bool hibrido = es_hibrido(nucleos);
    auto rapidos_en = [&](std::uint16_t grupo) {
        std::uint64_t m = 0;
        for (const auto& n : nucleos)
            if (n.clase == alta && n.grupo == grupo) m |= n.mascara;
        return m;
    };
    std::vector<std::optional<Afinidad>> r;
    if (dominios.size() >= 2) {
        for (const auto& d : dominios) {
            // A domain with only slow cores gives 0 on a hybrid processor and is dropped. With
            // fast cores 0x3 and 0xC and domains 0x0F and 0xF0, only 0x0F remains.
            const std::uint64_t m = hibrido ? rapidos_en(d.grupo) & d.mascara : d.mascara;
            if (m != 0) r.push_back(Afinidad{d.grupo, m});
        }
    } else if (hibrido) {
        auto primero = std::find_if(nucleos.begin(), nucleos.end(), [&](const auto& n) { return n.clase == alta; });
        if (primero != nucleos.end())
            if (const std::uint64_t m = rapidos_en(primero->grupo); m != 0) r.push_back(Afinidad{primero->grupo, m});
    }
    if (r.empty()) r.push_back(std::nullopt);
    return r;
}

std::optional<Afinidad> nucleo_elegido(const std::optional<Afinidad>& destino, const std::vector<NucleoFisico>& nucleos) {
    const std::uint8_t alta = clase_mas_alta(nucleos);
    std::optional<Afinidad> primero;
    for (const auto& n : nucleos) {
        if (n.clase != alta) continue;
        // Sharing one logical processor with the target is enough, and the whole core's mask is
        // returned, not the overlap.
        if (destino && (n.grupo != destino->grupo || (n.mascara & destino->mascara) == 0)) continue;
        const Afinidad a{n.grupo, n.mascara};
        // The first logical processor is bit 0 of group 0. Its core is held back as a fallback:
        // fast cores 0x3 and 0xC give 0xC, while 0x3 alone still gives 0x3.
        if (n.grupo != 0 || (n.mascara & 1) == 0) return a;
        if (!primero) primero = a;
    }
    return primero;
}

std::pair<float, float> duracion_cpu() {
    const auto nucleos = nucleos_fisicos();
    // Counting at least one core keeps the unsigned b - 1 from wrapping when no core could be
    // read.
    const std::size_t n = nucleos.size(), b = n == 0 ? 1 : n;
    // Every pair of cores has its latency measured; past 24 cores only each core with the first.
    const std::size_t pares = n < 25 ? b * (b - 1) / 2 : b - 1;
    // With 8 cores there are 28 pairs, so 19 + 0.56 = 19.56 fixed seconds; one work group then
    // gives 21 seconds per repetition. 24 cores mean 276 pairs, 25 only 24.
    const float fijo = static_cast<float>(b + 11) + static_cast<float>(pares) * 0.02f;
    const auto grupos = grupos_de_trabajo(dominios_l3(), nucleos).size();
    return {fijo, static_cast<float>(grupos) * 12.6f + 8.4f};
}

}  // namespace bench::lab
