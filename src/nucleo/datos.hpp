#pragma once
// The data folder and the one safe way to read and write its files.
//
// Writes replace a file in one step (temporary file, flush, rename), and never go over a file
// that a reader could not read: that file is set aside first, or the write is refused.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "nucleo/resultado.hpp"

namespace nucleo {

namespace fs = std::filesystem;

inline constexpr const char* kIdentificador = "com.vornelle.kestrun";

// The data folder of the calling thread's context (nucleo/contexto.hpp) when it has one of its
// own, otherwise the per-user one (APPDATA joined with the identifier); nothing when it cannot be
// resolved.
std::optional<fs::path> carpeta_datos();
// The per-user one alone, whatever the context: what a new application takes as its own.
std::optional<fs::path> carpeta_datos_del_entorno();
// The data folder joined with a file name.
std::optional<fs::path> ruta_datos(std::string_view nombre);

// The writer id this process puts in the names of its temporary files.
std::uint64_t escritor_propio();

// Replaces `ruta` with `datos` in one step. On failure the old contents are untouched and the
// sentence says which file and why ("No se pudo guardar «general.json»: el disco está lleno.");
// the failure is also logged with its system error.
[[nodiscard]] Resultado<void> escribir_atomico(const fs::path& ruta, std::string_view datos);

// The write failure for a file of the data folder when the folder itself cannot be resolved.
Fallo fallo_sin_carpeta_datos(std::string_view nombre);

// Remembers a file that exists but could not be read, so the next write moves it aside first.
void marcar_sin_leer(const fs::path& ruta);
bool esta_sin_leer(const fs::path& ruta);

// The free name under which a file is set aside: "<ruta>.<marca>-%Y%m%d-%H%M%S", then "-2", "-3"...
fs::path ruta_apartada(const fs::path& ruta, std::string_view marca);

// File names set aside as damaged since the front end last asked, in order, repeats allowed.
void anotar_danado(const fs::path& ruta);
std::vector<std::string> tomar_danados();

enum class Carga {
    ausente,   // no file: defaults, nothing logged
    sin_leer,  // exists but could not be read: logged, remembered, left in place
    danado,    // read but does not parse: logged, set aside as "dañado"
    leido,
};

struct Bytes {
    Carga estado = Carga::ausente;
    std::string datos;
};

// Reads a whole data file under the common rules: a failure other than "not found" is retried
// three more times 150 ms apart, then logged and remembered as unread.
Bytes leer_bytes(const fs::path& ruta);

// What a reader does with a file whose contents do not parse: log, set aside, report.
void apartar_danado(const fs::path& ruta, std::string_view error);

// The one lock per data file for read-change-write sequences (paths compared as given).
std::mutex& cerrojo_archivo(const fs::path& ruta);

}  // namespace nucleo
