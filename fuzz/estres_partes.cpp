// The pieces of a stress result the live states carry on their own: a sample (Punto), a sensor
// row (Fila) and a warning (Aviso), chosen by the first byte. Any text is the piece or an error;
// a piece written out reads back to the same text, and its CSV line keeps its fields, with no
// carriage return and no field a spreadsheet would take for a formula.
// fuzz-enlaza: kestrun_bench
#include <algorithm>

#include "bench/estres_csv.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace {

namespace json = nucleo::json;

template <class T>
bool ida_y_vuelta(std::string_view texto, T& leido) {
    auto r = json::registro_de_texto<T>(texto);
    if (!r) return false;
    const std::string escrito = json::escribir(Json(*r));
    auto otra = json::registro_de_texto<T>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(json::escribir(Json(*otra)) == escrito);
    leido = std::move(*r);
    return true;
}

std::size_t comas(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), ',')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    const std::string_view texto = fuzz::texto(datos + 1, largo - 1);
    switch (datos[0] % 3) {
        case 0: {
            bench::Punto p;
            if (!ida_y_vuelta(texto, p)) return 0;
            const std::string linea = bench::estres::fila_csv(p);
            FUZZ_EXIGIR(comas(linea) == 13 && linea.ends_with('\n') && linea.find('\n') == linea.size() - 1);
            break;
        }
        case 1: {
            bench::Fila f;
            if (!ida_y_vuelta(texto, f)) return 0;
            const std::string bloque = bench::estres::csv_sensores({f});
            const std::string linea = bloque.substr(bloque.rfind('\n', bloque.size() - 2) + 1);
            FUZZ_EXIGIR(comas(linea) == 5 && std::count(bloque.begin(), bloque.end(), '\n') == 3);
            FUZZ_EXIGIR(bloque.find('\r') == std::string::npos);
            // The three texts: the group, the label and the unit (the readings are numbers).
            for (std::size_t i = 0, campo = 0; campo < 3; ++campo) {
                FUZZ_EXIGIR(std::string_view("=+-@\t").find(linea[i]) == std::string_view::npos);
                i = linea.find(',', i) + 1;
            }
            break;
        }
        default: {
            bench::Aviso a;
            ida_y_vuelta(texto, a);
            break;
        }
    }
    return 0;
}
