#pragma once
// The fault report: when a thread of the application fails, one anonymised record with the
// thread, the state of the application, the last steps and the call stack is queued for the
// backend, and the fault then goes on to the hook that was in place before.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/reloj.hpp"
#include "plataforma/pila.hpp"

namespace supabase {
struct Fallo;
}

namespace informe_fallo {

namespace fs = std::filesystem;

// What the report reads of the application at the moment of a fault. Each answer must come
// without waiting for anything the failing thread might hold; an answer that throws reads as not
// known.
class Estado {
public:
    virtual ~Estado() = default;
    virtual std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura() = 0;
    virtual std::optional<std::string> pantalla() = 0;  // nothing when busy or poisoned
    virtual bool potato_activo() = 0;
    virtual bool potato_por_juego() = 0;  // the window was closed for a game
    virtual bool potato_bench_activo() = 0;
};

// Nothing known: the answer of an application that has ended.
class EstadoDesconocido final : public Estado {
public:
    std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura() override { return std::nullopt; }
    std::optional<std::string> pantalla() override { return std::nullopt; }
    bool potato_activo() override { return false; }
    bool potato_por_juego() override { return false; }
    bool potato_bench_activo() override { return false; }
};

// One fault as the hook receives it.
struct InfoFallo {
    std::optional<std::string> mensaje;  // nothing when the fault carried no text
    std::string donde = "?";             // the innermost frames where it happened, when known
    std::string hilo;                    // "" for an unnamed thread
    std::string traza;                   // the stack where it happened; "" for the reporting thread's own
};

// Installs the hook for faults caught in threads and tasks and for faults that end the process
// (std::terminate, and the fatal signals of plataforma/fallo_fatal.hpp, whose report waits in
// the data folder for the next start). Done once at start-up, when the data folder is known;
// the report a fatal signal left at the last run is queued then.
// The state is required (std::logic_error otherwise).
void instalar(fs::path carpeta, std::string version, std::shared_ptr<Estado> estado);

// Where a fatal signal's report waits in the data folder until the next start.
inline constexpr const char* kArchivoFatal = "fallo_fatal.txt";
// Queues the record of the fatal signal reported in `carpeta` as a fault's is queued, then
// removes that report; false when there was none.
bool recoger_fallo_fatal(const fs::path& carpeta);
// The fault record of a fatal signal's report text (its first 64 KiB at most):
// what is missing reads "?", every field within the record's bounds.
supabase::Fallo fallo_de_informe_fatal(std::string_view texto);
// Drops the state readers (they belong to an application that is ending); the hook stays.
void olvidar_estado();

// Builds and queues the report of one fault, on the failing thread. Never throws.
void crear_informe_fallo(const InfoFallo& info);

// ---- pieces of the report -------------------------------------------------------------------

// "abierto: {} min · pantalla: {} · POTATO: {} · al jugar: {} · Benchvyr: {}".
std::string linea_estado(std::int64_t minutos, std::string_view pantalla, bool potato, bool al_jugar, bool bench);

// The platform's stack text turned into at most 80 lines of "module+0xoffset symbol".
using BuscarModulo = std::function<std::optional<plataforma::Modulo>(std::uintptr_t)>;
std::string convertir_traza(std::string_view traza, const BuscarModulo& modulo);

// The report text: thread, state line, last steps and stack.
std::string texto_informe(std::string_view hilo, std::string_view estado, std::string_view pasos,
                          std::string_view traza);

}  // namespace informe_fallo
