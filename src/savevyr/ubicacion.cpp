/*
 * Turns the text of a save location into a value that knows its kind, and turns lists of them back
 * into the same texts.
 */
#include "savevyr/ubicacion.hpp"

#include "plataforma/archivos.hpp"
#include "savevyr/copias.hpp"

namespace savevyr {

Ubicacion Ubicacion::de_texto(std::string_view texto) {
    Ubicacion u;
    u.texto = std::string(texto);
    if (copias::es_ruta_registro(texto)) {
        u.tipo = Tipo::registro;
        return u;
    }
    // When the text names no host path, ruta stays empty and local() falls back to the text.
    if (auto r = plataforma::archivos::ruta_de_texto(texto)) u.ruta = std::move(*r);
    return u;
}

std::vector<Ubicacion> ubicaciones_de_textos(const std::vector<std::string>& textos) {
    std::vector<Ubicacion> r;
    r.reserve(textos.size());
    for (const auto& t : textos) r.push_back(Ubicacion::de_texto(t));
    return r;
}

// Order and repeats are kept, so positions match the input.
std::vector<std::string> textos_de_ubicaciones(const std::vector<Ubicacion>& ubicaciones) {
    std::vector<std::string> r;
    r.reserve(ubicaciones.size());
    for (const auto& u : ubicaciones) r.push_back(u.texto);
    return r;
}

}  // namespace savevyr
