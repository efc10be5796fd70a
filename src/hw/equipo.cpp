/*
 * Matches a measured session to a PC by comparing hardware names on their letters and digits
 * alone, so spacing and punctuation make no difference.
 */
#include "hw/equipo.hpp"

#include <string>

#include "hw/graficas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace comunidad {

namespace {

std::string letras_y_cifras(std::string_view s) {
    std::string r;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = nucleo::utf8::siguiente(s, i);
        if (nucleo::utf8::es_alfanumerico(c)) nucleo::utf8::agregar(r, c);
    }
    // Lower-cased whole, so a letter whose lower case is two characters compares as those two.
    return nucleo::texto::minusculas(r);
}

}  // namespace

bool mismo_nombre(std::string_view a, std::string_view b) { return letras_y_cifras(a) == letras_y_cifras(b); }

bool mismo_equipo(std::string_view sesion_gpu, std::string_view sesion_cpu, std::string_view gpu, std::string_view cpu) {
    // The session's card name is resolved with the session's own processor, not this PC's. An
    // empty result skips the card check and leaves the decision to the processor.
    const std::string mostrada = hw::grafica_integrada_de_cpu(sesion_gpu, sesion_cpu);
    if (!mostrada.empty() && !mismo_nombre(mostrada, gpu)) return false;
    if (sesion_cpu.empty()) return true;
    return mismo_nombre(sesion_cpu, cpu);
}

}  // namespace comunidad
