/*
 * Chooses which benchmark results and lab runs to send, and records which ones do not improve on
 * others. Results are judged part by part against later entries of the list from the same machine;
 * labs are judged by total within their group. Both selections store their verdicts through
 * ResultadosBench before returning the records. marcar_bench_enviados then notes what was sent,
 * which keeps it out of the next selection.
 */
#include "contribuir/bench.hpp"

#include <filesystem>
#include <map>

namespace contribuir {

namespace {

bool examinado_bench(const ResultadoBench& r) { return r.valida && !r.enviada && !r.no_mejora && r.equipo; }

// What a later run of the same machine, valid and not itself beaten, counts for.
bool comparable_bench(const ResultadoBench& r, const ResultadoBench& referencia) {
    return r.valida && !r.no_mejora && r.equipo && r.equipo == referencia.equipo;
}

// One part is enough: a result improves if some part beats the highest comparable value further
// down the list, or has none to compare with. Parts compare only under the same clave. With 90 and
// 100 below it, 101 improves and 100 does not; a result with no measured part never does.
bool mejora_bench(const std::vector<ResultadoBench>& lista, std::size_t i) {
    const auto& propio = lista[i].puntos;
    for (std::size_t parte = 0; parte < propio.size(); ++parte) {
        if (!propio[parte].hay) continue;
        bool visto = false;
        double maximo = 0;
        for (std::size_t j = i + 1; j < lista.size(); ++j) {
            if (!comparable_bench(lista[j], lista[i])) continue;
            const auto& otro = lista[j].puntos[parte];
            if (!otro.hay || otro.clave != propio[parte].clave) continue;
            // The first value found replaces the initial 0 outright, so that 0 never acts as a
            // score to beat.
            maximo = visto ? std::max(maximo, otro.valor) : otro.valor;
            visto = true;
        }
        if (!visto || propio[parte].valor > maximo) return true;
    }
    return false;
}

bool candidato_lab(const LabBench& l) { return l.os == "windows" && l.valida && l.grupo && l.total && !l.enviada; }
bool enviado_lab(const LabBench& l) { return l.os == "windows" && l.valida && l.grupo && l.total && l.enviada; }

}  // namespace

// Marks of unsent results are cleared and worked out again, while sent ones keep theirs.
void recalcular_no_mejora(std::vector<ResultadoBench>& lista) {
    for (auto& r : lista)
        if (!r.enviada) r.no_mejora = false;
    // Goes from the end to the front because each result is compared with those after it, and
    // comparable_bench skips the beaten ones: their marks must be final by then.
    for (std::size_t k = lista.size(); k-- > 0;)
        if (examinado_bench(lista[k]) && !mejora_bench(lista, k)) lista[k].no_mejora = true;
}

// Returns each candidate's position with its no-improvement mark, at most one per group being
// false. For unsent totals 500, 700 and 700 in one group, the second is taken; if 700 had already
// been sent, none would be.
std::vector<std::pair<std::size_t, bool>> elegir_labs_de(const std::vector<LabBench>& lista) {
    std::vector<std::pair<std::size_t, bool>> r;
    for (std::size_t c = 0; c < lista.size(); ++c) {
        if (!candidato_lab(lista[c])) continue;
        // The best of the group: the highest total, the earliest on a tie.
        std::size_t mejor = c;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            if (!candidato_lab(lista[i]) || lista[i].grupo != lista[c].grupo) continue;
            const auto t = *lista[i].total, m = *lista[mejor].total;
            if (t > m || (t == m && i < mejor)) mejor = i;
        }
        std::optional<std::uint32_t> enviado_max;
        for (const auto& l : lista)
            if (enviado_lab(l) && l.grupo == lista[c].grupo) enviado_max = std::max(enviado_max.value_or(0), *l.total);
        const bool tomado = mejor == c && (!enviado_max || *lista[c].total > *enviado_max);
        r.emplace_back(c, !tomado);
    }
    return r;
}

Elegidos elegir_resultados(ResultadosBench& bench, const std::string& apodo) {
    auto lista = bench.resultados(apodo);
    std::vector<bool> antes;
    // The old marks are kept so that only those that changed are written back, keyed by date.
    for (const auto& r : lista) antes.push_back(r.no_mejora);
    recalcular_no_mejora(lista);
    std::map<std::uint64_t, bool> cambios;
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (lista[i].no_mejora != antes[i]) cambios[lista[i].fecha] = lista[i].no_mejora;
    if (!cambios.empty()) bench.fijar_no_mejora(cambios);

    Elegidos r;
    for (const auto& res : lista) {
        // Results beyond the limit stay unsent and unmarked, so a later pass can pick them up.
        if (r.size() >= kMaxBenchPorPasada) break;
        if (!res.valida || res.enviada || res.no_mejora || !res.registro) continue;
        r.emplace_back(res.fecha, *res.registro);
    }
    return r;
}

Elegidos elegir_labs(ResultadosBench& bench, const Ajustes& apodo) {
    const auto lista = bench.labs(apodo.apodo);
    std::map<std::uint64_t, bool> no_mejora;
    Elegidos r;
    for (const auto& [i, no] : elegir_labs_de(lista)) {
        // The mark is recorded even for a chosen lab without a record, which is then left out of
        // the returned list.
        no_mejora[lista[i].fecha] = no;
        if (!no && lista[i].registro) r.emplace_back(lista[i].fecha, *lista[i].registro);
    }
    bench.fijar_no_mejora_labs(no_mejora);
    return r;
}

// Nothing is pending without a settings file or when the name last sent equals the current one; a
// name never sent is pending.
std::optional<std::string> apodo_pendiente() {
    auto ruta = ruta_ajustes_comunidad();
    std::error_code ec;
    if (!ruta || !std::filesystem::exists(*ruta, ec)) return std::nullopt;
    const Ajustes a = leer_ajustes_comunidad();
    if (a.enviado && *a.enviado == a.apodo) return std::nullopt;
    return a.apodo;
}

void marcar_bench_enviados(ResultadosBench& bench, const std::vector<std::uint64_t>& resultados,
                           const std::vector<std::uint64_t>& labs, const std::optional<std::string>& apodo) {
    if (!resultados.empty() || !labs.empty()) bench.marcar_enviados(resultados, labs);
    // Stores the name that was actually sent, not the current one: if the user changes it from "A"
    // to "B" meanwhile, enviado becomes "A" and apodo_pendiente still returns "B".
    if (apodo) cambiar_ajustes_comunidad([&](Ajustes& a) { a.enviado = *apodo; });
}

}  // namespace contribuir
