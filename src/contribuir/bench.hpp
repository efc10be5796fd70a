#pragma once
// Which benchmark results go to the community: a run only when it improves on what this computer
// already measured, the others marked `no_mejora`; and the nickname when it changed.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contribuir/ajustes.hpp"
#include "contribuir/capacidades.hpp"

namespace contribuir {

inline constexpr std::size_t kMaxBenchPorPasada = 10;

using Elegidos = std::vector<std::pair<std::uint64_t, Json>>;

// `no_mejora` of every unsent run worked out again, from the newest back: a run that no later
// comparable run beats is kept. Pure: the list in stored order.
void recalcular_no_mejora(std::vector<ResultadoBench>& lista);
// Which lab results are taken: the best of their group, and better than any sent one of it.
// Only results made on Windows count; the others keep their flags. Gives the new `no_mejora`
// of every candidate by position.
std::vector<std::pair<std::size_t, bool>> elegir_labs_de(const std::vector<LabBench>& lista);

// The selections; each may rewrite its file (bench.json only when a flag changed, benchlab.json
// always).
Elegidos elegir_resultados(ResultadosBench& bench, const std::string& apodo);
Elegidos elegir_labs(ResultadosBench& bench, const Ajustes& apodo);

// The nickname to send: bench_ajustes.json's `apodo` when it differs from the one last sent.
std::optional<std::string> apodo_pendiente();

// After the server accepted the envelope: the sent runs and lab results get `enviada`, and the
// sent nickname is remembered.
void marcar_bench_enviados(ResultadosBench& bench, const std::vector<std::uint64_t>& resultados,
                           const std::vector<std::uint64_t>& labs, const std::optional<std::string>& apodo);

}  // namespace contribuir
