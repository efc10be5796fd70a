#pragma once
// The copy review: about once a month, at moments when nothing is being played or benchmarked,
// every copy is tested again with the damage test, because a disk can spoil a file long after it
// was written. The results live in "revision_copias.json" of the data folder; the save page marks
// a copy damaged from them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "savevyr/capacidades.hpp"

namespace savevyr {

namespace fs = std::filesystem;
class Estado;

inline constexpr const char* kArchivoRevision = "revision_copias.json";

struct Revisada {
    std::uint64_t cuando = 0;    // UTC seconds of the test
    std::uint64_t tamano = 0;    // the copy's size then
    std::uint64_t cambiada = 0;  // the copy's last write then, UTC seconds
    bool danada = false;
    bool operator==(const Revisada&) const = default;
};
void to_json(Json& j, const Revisada& r);
void from_json(const Json& j, Revisada& r);

// Lower-case full path → record.
using Revisiones = std::map<std::string, Revisada>;

namespace revision {
inline constexpr std::uint64_t kPrimeraEspera = 900;
inline constexpr std::uint64_t kCaducidad = 2'592'000;  // 30 days
inline constexpr std::uint64_t kEsperaOcupado = 60;
inline constexpr std::uint64_t kSegundaPrueba = 5;
inline constexpr std::uint64_t kTrasCopia = 2;
inline constexpr std::uint64_t kEntrePasadas = 21'600;
}  // namespace revision

std::optional<fs::path> ruta_revisiones(const std::optional<fs::path>& datos);
// Nothing usable (no file, unreadable, not records) reads as no records.
Revisiones leer_texto_revisiones(std::string_view texto);
Revisiones revisar_copias(const std::optional<fs::path>& datos);
// Compact, by key; failures are ignored (the copies are simply tested again when due).
void guardar_revisiones(const std::optional<fs::path>& datos, const Revisiones& r);

// The zip files one level inside each game folder of the root, in listing order; files of the
// root itself and deeper folders (the slots folder) are not reviewed.
std::vector<fs::path> copias_a_revisar(const fs::path& raiz);
// A record that still speaks for the copy (same size and last write) and says damaged.
bool marcada_danada(const Revisiones& r, const fs::path& copia);
// The same against the file, for the save page.
bool copia_danada(const std::optional<fs::path>& datos, const fs::path& copia);

// A game or a benchmark running makes the review wait; both are required.
struct VecinosRevision {
    std::shared_ptr<JuegoAbierto> juego;
    std::shared_ptr<PruebaEnCurso> prueba;
};

// One pass over every copy due. False when a stop was asked for meanwhile.
bool pasada_revision(Estado& e, const VecinosRevision& v, std::stop_token parada);
// The thread body: a first wait, then a pass every six hours until stopped.
void hilo_revision(Estado& e, const VecinosRevision& v, std::stop_token parada);

}  // namespace savevyr
