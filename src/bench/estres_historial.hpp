#pragma once
// The stress history (estres.json: the last 50 results, newest first), the CSV files beside it,
// and the stress page's commands that list, delete, relabel and export them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/estres_dialogo.hpp"
#include "bench/estres_resultado.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace bench {
class Estado;
}

namespace bench::estres {

inline constexpr std::size_t kMaxHistorial = 50;

std::optional<std::filesystem::path> ruta_historial();  // estres.json
std::optional<std::filesystem::path> ruta_en_curso();   // estres_en_curso.json, the running test's record

// The lock of estres.json (the file's one lock, which every read-change-write of it holds).
std::unique_lock<std::mutex> bloqueo_historial();

// Never fails: no folder, no file, an unreadable or a damaged file give an empty list (the
// common readers' rules: a damaged file is set aside at once, an unreadable one before the next
// write over it).
std::vector<Estres> leer_historial();
// The whole file, two-space indented; a failed write is logged only.
void guardar_historial(const std::vector<Estres>& lista);
// Puts a finished result first (replacing one of the same `fecha`), keeps 50 and deletes the CSV
// files of the results it drops. The caller holds bloqueo_historial().
void guardar_resultado(const Estres& r);

// ---- the commands' work; each takes the lock itself and answers the list after the change ----

// The history; a test that never ended (the in-progress file left behind by a hang or a restart)
// is taken in first as "cuelgue", once, and never while a test runs.
std::vector<Estres> historial(const std::atomic<bool>& prueba_en_curso);
std::vector<Estres> borrar(std::uint64_t fecha);
std::vector<Estres> etiquetar(std::uint64_t fecha, std::string_view etiqueta);

// The CSV text of a result: its file as it is, else rebuilt from the history.
nucleo::Resultado<std::string> texto_csv(std::uint64_t fecha);

// Writes the result's CSV where the user chooses: the path, or nothing when the dialog was closed.
nucleo::Resultado<std::optional<std::string>> exportar_csv(DialogoGuardar& dialogo, std::uint64_t fecha);

struct VecinosHistorial {
    std::shared_ptr<Estado> estado;  // the in-progress flag
    std::shared_ptr<DialogoGuardar> dialogo;
};

void conectar_historial(puente::Despachador& d, puente::Conexiones& c, VecinosHistorial v);

}  // namespace bench::estres
