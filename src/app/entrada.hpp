#pragma once
// The program entry: one executable, five process modes chosen by the command line before
// anything else happens (potato-mode interface, compute-only GPU benchmark, GPU benchmark
// window, uninstaller hook, desktop application).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace app {

class Shell;
namespace bandeja {
class Icono;
}

enum class ModoProceso { interfaz_potato, bench_gpu_calculo, bench_gpu, baja, escritorio };

// First match wins: "--potato-ui", "--bench-gpu-calculo", "--bench-gpu" anywhere (exact,
// case-sensitive, the program path included), then "--baja" at position 1 only.
ModoProceso elegir_modo(const std::vector<std::string>& args);

// ---- uninstaller hook ----------------------------------------------------------------------

inline constexpr std::string_view kMotivosBaja[] = {"no_lo_uso", "lento", "falta", "otro_programa", "reinstalar", "otro"};
bool motivo_baja_valido(std::string_view motivo);

// What the record takes from outside the arguments.
struct DatosBaja {
    std::string id;                       // a new UUID
    std::string creado;                   // "%Y-%m-%dT%H:%M:%SZ", UTC
    std::string instalacion;              // 32 hex digits
    std::optional<std::string> maquina;   // only when contributions are on
};

// The uninstall record, keys in their fixed order. Position 2 is the reason, 3 the text
// (trimmed, first 500 characters), 4 the language (first 10 characters, not trimmed).
Json registro_baja(const std::vector<std::string>& args, const DatosBaja& datos);

// The stored installation identifier when it is exactly 32 bytes, else a fresh one (not stored).
std::string instalacion_para_baja(const std::string& guardada);

// Sends the record to the contribution server; the failure text is what gets logged.
using EnvioBaja = std::function<nucleo::Resultado<void>(const Json& registro)>;
// The contribution server: the setting KESTRUN_SERVIDOR_CONTRIBUCIONES (environment first,
// then the build's value); nothing when neither names one.
std::optional<std::string> servidor_contribuciones();
nucleo::Resultado<void> enviar_baja_por_http(const Json& registro);

// The hook itself: nothing is read or sent for a reason outside the list; a failure that comes
// back within `limite` is one "[baja] ..." line on standard error.
void baja(const std::vector<std::string>& args, const EnvioBaja& enviar,
          std::chrono::milliseconds limite = std::chrono::seconds(15));

// ---- desktop start ------------------------------------------------------------------------

// The web engine check: true to go on starting. Without the engine the user is asked whether
// to open its download page; Yes opens it and the application does not start.
bool comprobar_motor_web(Shell& shell);
inline constexpr const char* kDescargaMotorWeb = "https://developer.microsoft.com/microsoft-edge/webview2/";

// "--padre=<pid>": decimal digits, an optional leading "+", fitting in 32 bits unsigned. The
// first argument that parses wins; the others are skipped.
std::optional<std::uint32_t> pid_padre(const std::vector<std::string>& args);
// With "--reinicio": waits up to 20 s for the previous process and then 200 ms; 1.5 s without
// a usable "--padre=".
void esperar_reinicio(const std::vector<std::string>& args);

// Builds the application object around `shell` (with the shell's tray facility, if any), runs the
// set-up and the loop, then the shutdown order; the exit code.
int arrancar_escritorio(std::shared_ptr<Shell> shell, const std::vector<std::string>& args,
                        std::shared_ptr<bandeja::Icono> icono);

// ---- the entry ---------------------------------------------------------------------------

// The modes that later areas provide, replaceable by tests.
struct Modos {
    std::function<int(const std::vector<std::string>&)> interfaz_potato;
    // The compute-only benchmark: prints its own lines; a failure message comes back.
    std::function<nucleo::Resultado<void>(const std::vector<std::string>&)> bench_gpu_calculo;
    // The benchmark window: true when it printed its final line itself.
    std::function<nucleo::Resultado<bool>(const std::vector<std::string>&)> bench_gpu_ventana;
    EnvioBaja enviar_baja;
    std::chrono::milliseconds limite_baja = std::chrono::seconds(15);
    std::function<std::shared_ptr<Shell>()> crear_shell;
    std::function<std::shared_ptr<bandeja::Icono>()> crear_icono;  // the shell's tray, when it has one
    std::function<int(std::shared_ptr<Shell>, const std::vector<std::string>&, std::shared_ptr<bandeja::Icono>)>
        escritorio;
};

// The modes of this build: the ones whose areas are not built say so.
Modos modos_de_serie();

// Runs the chosen mode; the process's exit code.
int principal(const std::vector<std::string>& args, const Modos& modos);

}  // namespace app
