/*
 * Cleans trademark signs out of names and sorts graphics adapters by maker, both by plain text
 * search with no state kept.
 */
#include "fichas/modelos/marcas.hpp"

#include "nucleo/texto.hpp"

namespace requisitos {

std::string quitar_marcas(std::string_view texto, std::string_view reemplazo) {
    static constexpr std::string_view registrada = "\u00ae";
    static constexpr std::string_view comercial = "\u2122";
    std::string r;
    r.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        if (texto.substr(i).starts_with(registrada)) {
            r += reemplazo;
            i += registrada.size();
        } else if (texto.substr(i).starts_with(comercial)) {
            r += reemplazo;
            i += comercial.size();
        } else {
            r += texto[i++];
        }
    }
    return r;
}

}  // namespace requisitos

namespace graficos_editar {

std::string marca_gpu(std::string_view nombre) {
    const std::string l = nucleo::texto::minusculas(nombre);
    auto tiene = [&](std::string_view t) { return l.find(t) != std::string::npos; };
    if (tiene("nvidia") || tiene("geforce") || tiene("quadro")) return "NVIDIA";
    // The space in "ati " matters: "intel corporation" contains "ati" and would otherwise be taken
    // for AMD before the Intel test is reached.
    if (tiene("amd") || tiene("radeon") || tiene("ati ")) return "AMD";
    if (tiene("intel")) return "Intel";
    return "Otra";
}

}  // namespace graficos_editar
