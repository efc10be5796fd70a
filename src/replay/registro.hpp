#pragma once
// The recording log: one line per recorder event, the last 200 kept in memory for the page and
// written to replayvyr_registro.log once the recorder's start-up has installed its path.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/cerrojo.hpp"

namespace replay {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoRegistro = "replayvyr_registro.log";
inline constexpr std::size_t kLineasRegistro = 200;

struct EstadoRegistro {
    std::deque<std::string> lineas;  // oldest first, at most 200
    std::optional<std::string> ultimo;
    std::chrono::steady_clock::time_point ultimo_en{};
    std::uint64_t escritas = 0;  // lines appended since the file was last rewritten
};

struct Registro {
    nucleo::Cerrojo<EstadoRegistro> estado;
    nucleo::Cerrojo<std::optional<fs::path>> ruta;  // set once per context
};

// The current application context's log. It stays reached through the calling thread's application:
// the recorder's log is written from about thirty deep helpers (codec choice, audio mixing, clip and
// recording writers, keys, cameras, live outputs) that each work for one application on its own
// threads; handing it down would widen every one of their signatures for nothing the state gains.
Registro& registro();

// Appends one line (time stamp, blank, the text made one line, the home folder, stream keys and
// stream addresses hidden); a repeat of the last text within 30 s is dropped. Never fails.
void registrar(std::string_view texto);

// The text as it is kept: words joined by single blanks, the home folder, stream keys and RTMP
// addresses hidden, at most 600 characters.
std::string limpiar_linea(std::string_view texto);

// The last 200 non-blank lines of a log file's text, in order (a "\r" before "\n" dropped,
// the kept lines untrimmed).
std::deque<std::string> ultimas_lineas(std::string_view texto);

// Installs the file path once (later calls do nothing) and loads its last lines into memory,
// counted as already written. Answers whether the path was installed now.
bool instalar_ruta_registro(const fs::path& ruta);

// The page's view: every kept line followed by "\n"; empty when the lock is poisoned.
std::string texto_registro();
// Empties the memory and deletes the file (a failed deletion is ignored).
void borrar_registro();

}  // namespace replay
