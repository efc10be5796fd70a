// An emulator's INI file as the controller set-up edits it: any text gets a section replaced or
// removed without fault, the result never holds two blank lines in a row and ends with one line
// end, the new section reads back as written, and a removed one is gone.
// fuzz-enlaza: kestrun_emuvyr
#include <string>
#include <vector>

#include "emuvyr/ini.hpp"
#include "objetivo.hpp"

namespace {

bool en_blanco(std::string_view l) { return l.find_first_not_of(" \t\r\f\v") == std::string_view::npos; }

void comprobar_forma(const std::string& t) {
    if (t.empty()) return;
    FUZZ_EXIGIR(t.back() == '\n');
    bool anterior_blanca = false;
    std::size_t inicio = 0;
    for (std::size_t fin; (fin = t.find('\n', inicio)) != std::string::npos; inicio = fin + 1) {
        const bool blanca = en_blanco(std::string_view(t).substr(inicio, fin - inicio));
        FUZZ_EXIGIR(!(blanca && anterior_blanca));
        anterior_blanca = blanca;
    }
    FUZZ_EXIGIR(!anterior_blanca || t == "\n" || t == "\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    (void)emuvyr::ini::lineas_seccion(texto, "Pad1");
    (void)emuvyr::ini::clave_valor(texto);

    const std::vector<std::string> nuevas = {"Cross = SDL-0/A", "Type = DualShock2"};
    const auto puesto = emuvyr::ini::cambiar_seccion(texto, "Pad1", nuevas);
    comprobar_forma(puesto);
    auto leidas = emuvyr::ini::lineas_seccion(puesto, "Pad1");
    FUZZ_EXIGIR(leidas.has_value());
    while (!leidas->empty() && leidas->back().empty()) leidas->pop_back();
    FUZZ_EXIGIR(*leidas == nuevas);

    const auto quitado = emuvyr::ini::cambiar_seccion(puesto, "Pad1", std::nullopt);
    comprobar_forma(quitado);
    FUZZ_EXIGIR(!emuvyr::ini::lineas_seccion(quitado, "Pad1"));
    return 0;
}
