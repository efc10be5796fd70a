#pragma once
// The machine's sound as the recorder needs it: the default microphone, the sound each program
// plays, and the default output's mute. On this host: a PulseAudio server (PipeWire's pulse
// server speaks the same protocol), found the way every PulseAudio client finds it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

// Every capture delivers 16-bit stereo at 48 kHz.
struct BloqueSonido {
    std::vector<std::int16_t> muestras;  // interleaved left/right; empty for a hole
    std::uint32_t cuadros = 0;           // stereo frames, also for a hole
    bool hueco = false;                  // the server lost data here: silence of `cuadros` frames
    // 100 ns from the first frame's capture to the moment the block was read; nothing when the
    // server gave no timing.
    std::optional<std::int64_t> retraso;
};

class CapturaSonido {
public:
    virtual ~CapturaSonido() = default;
    // Waits up to `espera` for sound and hands over every block ready (none when the wait ran
    // out). A failure ends the capture.
    virtual nucleo::Resultado<std::vector<BloqueSonido>> leer(std::chrono::milliseconds espera) = 0;
};

// What a playing stream says of itself.
struct PropiedadesEntrada {
    std::optional<std::uint32_t> pid;
    std::string aplicacion;  // its display name
    std::string binario;     // the executable's name
};

// A stream that plays now.
struct EntradaSonido {
    std::uint32_t indice = 0;
    std::uint32_t salida = 0;  // the output it plays into
    PropiedadesEntrada propiedades;
};

// The server's property list in its text form (one `clave = "valor"` a line, quotes inside a
// value escaped with a backslash). Never fails: what cannot be read is left out.
PropiedadesEntrada leer_propiedades(std::string_view texto);

struct EstadoSalida {
    std::uint32_t volumen = 0;
    bool silenciada = false;
    bool operator==(const EstadoSalida&) const = default;
};

class Sonido {
public:
    virtual ~Sonido() = default;
    // The default input.
    virtual nucleo::Resultado<std::unique_ptr<CapturaSonido>> abrir_micro() = 0;
    // Only what stream `indice` plays, taken from its output before it is mixed.
    virtual nucleo::Resultado<std::unique_ptr<CapturaSonido>> abrir_entrada(std::uint32_t indice) = 0;
    virtual nucleo::Resultado<std::vector<EntradaSonido>> entradas() = 0;
    // Sets the default output's mute and answers the state it had. Nothing, with no error text,
    // when there is no output at all.
    virtual nucleo::Resultado<std::optional<bool>> silenciar_salida(bool silenciar) = 0;
    // The default output's volume (percent of its nominal level, rounded) and mute. Nothing, with
    // no error text, when there is no output at all, or where the host cannot tell.
    virtual nucleo::Resultado<std::optional<EstadoSalida>> leer_salida() { return std::optional<EstadoSalida>{}; }
};

std::shared_ptr<Sonido> sonido();
void fijar_sonido(std::shared_ptr<Sonido> s);  // nullptr: back to the host's

// The host's: connections to the server PULSE_SERVER names, or the user's own; one for each
// capture and one kept for the stream list, the rest made per call.
std::shared_ptr<Sonido> sonido_pulse();

}  // namespace plataforma
