#include "emuvyr/nombres.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr::nombres {

std::string clave_titulo(std::string_view titulo) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kRomanos = {{
        {"ii", "2"}, {"iii", "3"}, {"iv", "4"}, {"v", "5"}, {"vi", "6"}, {"vii", "7"}, {"viii", "8"}, {"ix", "9"},
    }};
    const std::string bajo = nucleo::texto::minusculas(titulo);
    std::string clave, palabra;
    auto cerrar = [&] {
        if (palabra.empty() || palabra == "and") {
            palabra.clear();
            return;
        }
        std::string_view pieza = palabra;
        for (const auto& [romano, digito] : kRomanos)
            if (palabra == romano) pieza = digito;
        clave += pieza;
        palabra.clear();
    };
    for (std::size_t i = 0; i < bajo.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(bajo, i);
        if (nucleo::utf8::es_alfanumerico(c)) palabra.append(bajo, inicio, i - inicio);
        else cerrar();
    }
    cerrar();
    return clave;
}

std::string limpiar_nombre(std::string_view nombre) {
    std::string fuera;
    int nivel = 0;
    for (char c : nombre) {
        if (c == '(' || c == '[') {
            ++nivel;
        } else if (c == ')' || c == ']') {
            nivel = std::max(0, nivel - 1);
        } else if (nivel == 0) {
            fuera.push_back(c == '_' ? ' ' : c);
        }
    }
    std::string limpio;
    for (std::size_t i = 0; i < fuera.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(fuera, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (!limpio.empty() && limpio.back() != ' ') limpio.push_back(' ');
        } else {
            limpio.append(fuera, inicio, i - inicio);
        }
    }
    if (!limpio.empty() && limpio.back() == ' ') limpio.pop_back();
    if (limpio.empty()) return std::string(nombre);
    return limpio;
}

std::string nombre_de_archivo(const std::filesystem::path& ruta) {
    std::string nombre = nucleo::utf8::con_sustitucion(ruta.filename().string());
    if (const auto punto = nombre.rfind('.'); punto != std::string::npos) nombre.resize(punto);
    if (nombre.empty()) return {};
    return limpiar_nombre(nombre);
}

}  // namespace emuvyr::nombres
