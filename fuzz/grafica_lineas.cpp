// A GPU child's output cut into lines as the parent reads it, in reads of any size: no line
// passes the bound, and while none does the lines are the output's, each without its "\n" or
// "\r\n", the last one kept without an ending. The first byte sets the size of the reads.
// fuzz-enlaza: kestrun_bench
#include "bench/grafica.hpp"
#include "objetivo.hpp"

namespace g = bench::grafica;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    // Long lines take long inputs; the first byte also repeats the rest to reach past the bound.
    const std::size_t trozo = 1 + datos[0] % 64 * 97;
    std::string salida(fuzz::texto(datos + 1, largo - 1));
    if (datos[0] & 0x80) while (!salida.empty() && salida.size() <= g::kLineaMaxima) salida += salida;
    g::CortadorLineas c;
    std::string todas, bloque;
    bool cortado = false;
    for (std::size_t i = 0; i < salida.size() && !cortado; i += trozo) {
        if (!c.anadir(std::string_view(salida).substr(i, trozo), bloque)) cortado = true;
        else todas += bloque;
    }
    if (!cortado)
        if (auto r = c.resto()) todas += *r + "\n";
    // Every line within the bound.
    for (std::size_t i = 0; i < todas.size();) {
        const auto fin = todas.find('\n', i);
        FUZZ_EXIGIR(fin != std::string::npos && fin - i <= g::kLineaMaxima);
        i = fin + 1;
    }
    if (cortado) return 0;
    // The output itself, line ends made plain.
    std::string esperado;
    std::size_t i = 0;
    while (i < salida.size()) {
        const auto fin = salida.find('\n', i);
        std::string linea = salida.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        esperado += linea + "\n";
        if (fin == std::string::npos) break;
        i = fin + 1;
    }
    FUZZ_EXIGIR(todas == esperado);
    return 0;
}
