#pragma once
// How a game ended, for the copy taken when it closes: a crash reporter among its executables,
// or a crash or hang record naming one of its executables in the system's event log during the
// session. A crash or hang protects the previous copy and keeps the new one out of the cloud.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace savevyr {

enum class TipoCierre : std::uint8_t { crasheo, colgado, normal };
// "crasheo", "colgado", "normal".
const char* nombre_cierre(TipoCierre t);

namespace cierre {

inline constexpr std::size_t kMaxEventos = 256;

// The lower-case ".exe" file names of the paths (Windows or host form), in order.
std::vector<std::string> nombres_exe(const std::vector<std::string>& rutas);
bool hay_reportador_de_fallos(const std::vector<std::string>& exes);
// The XPath over the "Application" channel: crash (1000) and hang (1002) records of the session
// plus one minute.
std::string consulta_eventos(std::uint64_t segundos);
// The first record (oldest first) whose data names one of the executables decides; `normal`
// when none does.
TipoCierre cierre_por_eventos(const std::vector<std::string>& eventos, const std::vector<std::string>& exes);
// Both signs, the event log asked only when they are needed.
TipoCierre tipo_de_cierre(const std::vector<std::string>& exes, std::uint64_t segundos);

}  // namespace cierre
}  // namespace savevyr
