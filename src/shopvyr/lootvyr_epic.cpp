/*
 * Recognises launcher windows by the program file of the process that owns them, and restores the
 * minimised ones.
 */
#include "shopvyr/lootvyr_epic.hpp"

#include <string>

#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace lootvyr {

bool ventana_epic(const plataforma::VentanaSuperior& v) {
    if (v.pid == 0) return false;
    auto e = plataforma::procesos()->ejecutable_de(v.pid);
    if (!e.ruta) return false;
    static constexpr std::string_view kPrograma = "epicgameslauncher.exe";
    const auto ruta = nucleo::texto::minusculas_ascii(e.ruta->string());
    // The size test keeps the index below in range: a path that is just the file name has no
    // character before it and is refused.
    if (ruta.size() <= kPrograma.size() || !ruta.ends_with(kPrograma)) return false;
    // The file name whole: a host path or a Windows one.
    const char antes = ruta[ruta.size() - kPrograma.size() - 1];
    return antes == '/' || antes == '\\';
}

bool traer_epic() {
    auto ventanas = plataforma::lista_ventanas()->ventanas();
    if (!ventanas) return false;
    bool encontrada = false, restaurada = false;
    for (const auto& v : *ventanas) {
        if (!ventana_epic(v)) continue;
        encontrada = true;
        if (v.minimizada && plataforma::lista_ventanas()->restaurar(v.id)) restaurada = true;
    }
    // Only a successful restore costs the wait; a launcher already on screen, or one that could
    // not be restored, returns at once.
    if (restaurada) nucleo::reloj::dormir(std::chrono::seconds{1});
    return encontrada;
}

}  // namespace lootvyr
