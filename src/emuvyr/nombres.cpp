#include "emuvyr/nombres.hpp"

#include <array>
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

}  // namespace emuvyr::nombres
