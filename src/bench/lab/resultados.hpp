#pragma once
// The lab's stored results (benchlab.json, newest first) and the list of deleted ones.
// Nothing here takes the file's lock: callers that read to write back hold bloqueo_resultados().
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/resultado_lab.hpp"
#include "puente/despachador.hpp"

namespace bench::lab {

inline constexpr std::size_t kMaxBorradas = 500;

std::optional<std::filesystem::path> ruta_resultados();

// The lock of benchlab.json, the one the settings merge takes for the same file.
std::unique_lock<std::mutex> bloqueo_resultados();

// Never fails: no folder, no file or a damaged file give an empty list. `os` is filled for old
// records and `mejor` recomputed.
std::vector<Lab> leer_resultados();
void guardar_resultados(const std::vector<Lab>& lista);

// The system a record was made on, from its report, for records older than `os`.
std::string_view os_de_ajustes(const std::vector<ParTexto>& ajustes);

// One `mejor` per group of test versions and system: the greatest valid total, the front one on a tie.
void marcar_mejores(std::vector<Lab>& lista);

// (total, position) of the best result comparable with lista[referencia] from `inicio` on,
// starting from `mejor`. Only results made on Windows count: results made here are never sent.
using Mejor = std::pair<std::uint32_t, std::size_t>;
Mejor filtrar_resultados(const std::vector<Lab>& lista, std::size_t referencia, std::size_t inicio, Mejor mejor);

// The commands: each answers the list as it is after the change.
std::vector<Lab> borrar(std::uint64_t fecha);
std::vector<Lab> etiquetar(std::uint64_t fecha, std::string_view etiqueta);

void registrar_comandos(puente::Despachador& d);

}  // namespace bench::lab
