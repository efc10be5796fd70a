#pragma once
// What the two GPU child modes share: their options, the stress load pattern that says when work
// is due, and the one-object-per-line output their parent reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench_gpu {

// The longest a child is asked to run: a stress test's 24 hours plus the 120 s the stress run
// adds before its own clock starts. A shorter cap would end a stable 24-hour run as a failure.
inline constexpr double kSegundosMaximos = 86'520.0;

struct Opciones {
    double calentar = 4.0;         // seconds, 1 .. 10
    std::uint64_t pasadas = 3;     // 1 .. 5
    double segundos = 0.0;         // 0 .. kSegundosMaximos
    std::uint32_t ancho = 1920;    // rendered image, pixels
    std::uint32_t alto = 1080;
    bool estres = false;
    bool dx12 = false;
};

// Reads the process's arguments in order; a later argument overrides an earlier one, and one that
// does not fit its rule is ignored without a message. Each mode reads it once, at its start.
Opciones leer_opciones(const std::vector<std::string>& args);

// A decimal number, the whole text, one optional leading "+"; not-a-number counts as malformed.
std::optional<double> leer_decimal(std::string_view texto);

// The stress load pattern of "--carga=": when work may run at a given elapsed time.
struct Carga {
    enum class Tipo { siempre, fija, saltos, variable };
    Tipo tipo = Tipo::siempre;
    std::uint64_t a = 100;  // fija: the level; variable: one end
    std::uint64_t b = 100;  // variable: the other end
};
// The first "--carga=" argument; none, or an unknown name, works always.
Carga leer_carga(const std::vector<std::string>& args);
// The duty level in percent at elapsed time t (seconds): 100 works always.
std::uint64_t nivel_carga(const Carga& carga, double t);
// True when work is due at t: a level below 100 works only in the first p ms of each 100 ms.
bool toca_fotograma(const Carga& carga, double t);

// The JSON string literal of a text: `"` and `\` escaped, every character below U+0020 made a
// blank so a line never breaks, everything else copied as it is.
std::string entrecomillar_json(std::string_view texto);

// One line on standard output, written and flushed under the stream's lock. The parent reading it
// is the only one who cares: when it has gone (the write or the flush fails) the process ends at
// once with exit code 1.
void imprimir_linea(std::string_view linea);

// A write to a pipe whose reader has gone must fail rather than kill the child by a signal, so
// that imprimir_linea can end it with its own exit code.
void ignorar_sigpipe();

}  // namespace bench_gpu
