#pragma once
// The PC's own speakers while the TV plays a stream's sound: the default output's mute, and a
// marker file that outlives a crash so the next start can give the user their sound back.
#include <filesystem>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"

namespace replay {
struct Grabador;
}

namespace replay::audio {

inline constexpr const char* kMarcaSilencio = "tvvyr_silencio.marca";

// Mutes or unmutes the default output; answers whether it was muted before.
nucleo::Resultado<bool> salida_por_defecto(bool silenciar);

// Writes ("1") or removes the marker; nothing without a marker path. Errors are ignored: at worst
// the next start does not unmute.
void silenciar_pc(Grabador& g, bool silenciar);

nucleo::Cerrojo<std::optional<std::filesystem::path>>::Guardia bloquear_salida_guardada(Grabador& g);

// The set-up's step: the marker's path in the data folder; a marker left by an earlier run means
// the PC is still muted for a stream that never ended, so the output is unmuted and the marker goes.
void recuperar_salida(Grabador& g, const std::filesystem::path& datos);

}  // namespace replay::audio
