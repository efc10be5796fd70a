/*
 * Bridges the stored community runs and lab results to the contribution code. Reads take the
 * store's lock, load its list and flatten each entry into a plain record, giving entries from one
 * machine the same number. Writes load the list again under the lock, change flags on the entries
 * matched by fecha and save the list whole. Community and lab data have separate locks, and
 * marcar_enviados lets go of the first before it takes the second.
 */
#include "bench/adaptadores/adaptadores.hpp"

#include <algorithm>

#include "bench/lab/comunidad.hpp"
#include "bench/lab/envio.hpp"
#include "bench/lab/resultados.hpp"

namespace bench::adaptadores {

namespace {

// The position of the first of `vistos` made on the same machine, appended when it is new.
template <class T, class Igual>
std::size_t clase(std::vector<const T*>& vistos, const T& r, Igual igual) {
    // Numbers follow first appearance: machines A, B, A give 0, 1, 0.
    for (std::size_t i = 0; i < vistos.size(); ++i)
        if (igual(*vistos[i], r)) return i;
    // Keeps the address, not a copy, so the list that holds r must neither move nor shrink while
    // vistos is in use.
    vistos.push_back(&r);
    return vistos.size() - 1;
}

// A found date can set the flag or clear it; entries absent from the map keep theirs.
template <class T>
void fijar(std::vector<T>& lista, const std::map<std::uint64_t, bool>& no_mejora) {
    for (auto& r : lista)
        if (auto it = no_mejora.find(r.fecha); it != no_mejora.end()) r.no_mejora = it->second;
}

// True only when some flag went from false to true, which lets the caller skip a pointless save.
template <class T>
bool marcar(std::vector<T>& lista, const std::vector<std::uint64_t>& fechas) {
    bool cambio = false;
    // The exchange stands left of the || so it runs for each match; the other way round, the first
    // change would leave later entries unmarked.
    for (auto& r : lista)
        if (std::find(fechas.begin(), fechas.end(), r.fecha) != fechas.end()) cambio = std::exchange(r.enviada, true) != true || cambio;
    return cambio;
}

}  // namespace

bool PruebaEnCurso::prueba_en_curso() { return estado_->prueba_en_curso.load(); }

std::vector<contribuir::ResultadoBench> ResultadosParaContribuir::resultados(std::string_view apodo) {
    auto bloqueo = comunidad::bloqueo_resultados();
    const auto lista = comunidad::leer_resultados();
    std::vector<const Resultado*> equipos;
    std::vector<contribuir::ResultadoBench> r;
    r.reserve(lista.size());
    for (const auto& res : lista) {
        auto& v = r.emplace_back();
        v.fecha = res.fecha;
        v.valida = res.valida;
        v.enviada = res.enviada;
        v.no_mejora = res.no_mejora;
        // Only entries with piezas reach equipos, which is what lets the comparison dereference
        // both sides.
        if (res.piezas)
            v.equipo = clase(equipos, res, [](const Resultado& a, const Resultado& b) {
                return lab::mismas_piezas(*a.piezas, *b.piezas);
            });
        const auto p = comunidad::puntos_resultado(res);
        for (std::size_t i = 0; i < p.size(); ++i) v.puntos[i] = {p[i].hay, p[i].clave, p[i].valor};
        if (res.valida && !res.enviada) v.registro = comunidad::preparar_envio(res, apodo);
    }
    return r;
}

void ResultadosParaContribuir::fijar_no_mejora(const std::map<std::uint64_t, bool>& no_mejora) {
    auto bloqueo = comunidad::bloqueo_resultados();
    // Loaded under the lock that also covers the save, so no other holder's change falls between
    // them and gets overwritten.
    auto lista = comunidad::leer_resultados();
    fijar(lista, no_mejora);
    comunidad::guardar_resultados(lista);
}

std::vector<contribuir::LabBench> ResultadosParaContribuir::labs(std::string_view apodo) {
    auto bloqueo = lab::bloqueo_resultados();
    const auto lista = lab::leer_resultados();
    std::vector<const Lab*> grupos;
    std::vector<contribuir::LabBench> r;
    r.reserve(lista.size());
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Lab& l = lista[i];
        auto& v = r.emplace_back();
        v.fecha = l.fecha;
        v.os = l.os;
        v.valida = l.valida;
        v.enviada = l.enviada;
        v.no_mejora = l.no_mejora;
        v.total = l.puntos.total;
        // Grouping is stricter than for community runs: the same parts under another version or
        // version_gpu form a new group.
        if (l.piezas)
            v.grupo = clase(grupos, l, [](const Lab& a, const Lab& b) {
                return a.version == b.version && a.version_gpu == b.version_gpu && lab::mismas_piezas(*a.piezas, *b.piezas);
            });
        // An entry that fails a condition, or for which preparar_envio returns nothing, keeps its
        // default registro.
        if (l.os == "windows" && l.valida && l.piezas && l.puntos.total && !l.enviada)
            if (auto e = lab::preparar_envio(lista, apodo, i)) v.registro = std::move(e->second);
    }
    return r;
}

void ResultadosParaContribuir::fijar_no_mejora_labs(const std::map<std::uint64_t, bool>& no_mejora) {
    auto bloqueo = lab::bloqueo_resultados();
    auto lista = lab::leer_resultados();
    fijar(lista, no_mejora);
    lab::guardar_resultados(lista);
}

void ResultadosParaContribuir::marcar_enviados(const std::vector<std::uint64_t>& resultados,
                                               const std::vector<std::uint64_t>& labs) {
    if (!resultados.empty()) {
        auto bloqueo = comunidad::bloqueo_resultados();
        auto lista = comunidad::leer_resultados();
        if (marcar(lista, resultados)) comunidad::guardar_resultados(lista);
    }
    if (!labs.empty()) {
        auto bloqueo = lab::bloqueo_resultados();
        auto lista = lab::leer_resultados();
        if (marcar(lista, labs)) lab::guardar_resultados(lista);
    }
}

}  // namespace bench::adaptadores
