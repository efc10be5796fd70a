/*
 * Mutes the default sound output and, as a separate step, keeps the marker file for that mute.
 * recuperar_salida has to run first: it stores the marker's path in the Grabador, behind its lock.
 * Until then silenciar_pc finds no path and returns.
 */
#include "replay/audio_salida.hpp"

#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/sonido.hpp"
#include "replay/estado.hpp"

namespace replay::audio {

nucleo::Resultado<bool> salida_por_defecto(bool silenciar) {
    auto r = plataforma::sonido()->silenciar_salida(silenciar);
    if (!r) return r.error();
    if (!*r) return nucleo::fallo(idioma::traducir("El PC no tiene ninguna salida de sonido."));
    return **r;
}

nucleo::Cerrojo<std::optional<std::filesystem::path>>::Guardia bloquear_salida_guardada(Grabador& g) {
    return g.salida_guardada.bloquear();
}

void silenciar_pc(Grabador& g, bool silenciar) {
    std::optional<std::filesystem::path> ruta;
    {
        // The path is copied out so that the lock is not held during the file work below.
        auto guardia = bloquear_salida_guardada(g);
        ruta = *guardia;
    }
    if (!ruta) return;
    if (silenciar) {
        // The mark only restores the sound after a crash; the muting itself does not depend on it.
        (void)nucleo::escribir_atomico(*ruta, "1");
    } else {
        std::error_code ec;
        std::filesystem::remove(*ruta, ec);
    }
}

void recuperar_salida(Grabador& g, const std::filesystem::path& datos) {
    const auto ruta = datos / kMarcaSilencio;
    {
        auto guardia = bloquear_salida_guardada(g);
        *guardia = ruta;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a marker that is a dangling link still counts as
    // present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(ruta, ec))) return;
    (void)salida_por_defecto(false);
    std::filesystem::remove(ruta, ec);
}

}  // namespace replay::audio
