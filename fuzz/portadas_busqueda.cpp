// The store's search answers: any bytes give a result, and a found app id is one the answer holds.
// fuzz-enlaza: kestrun_fichas
#include "fichas/portadas.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto t = fuzz::texto(datos, largo);
    // The first line is the game's name, the rest the answer.
    auto fin = t.find('\n');
    std::string_view nombre = t.substr(0, fin);
    std::string_view cuerpo = fin == std::string_view::npos ? std::string_view() : t.substr(fin + 1);
    auto b = portadas::leer_busqueda(cuerpo, portadas::clave(nombre), nombre);
    if (b.tipo == portadas::Hallazgo::encontrado) FUZZ_EXIGIR(cuerpo.find(std::to_string(b.appid)) != std::string_view::npos);
    // The clean-ups never grow a name and are stable.
    const auto q = portadas::quitar_edicion(nombre);
    FUZZ_EXIGIR(q.size() <= nombre.size());
    const auto s = portadas::sin_parentesis(nombre);
    FUZZ_EXIGIR(portadas::sin_parentesis(s) == s);
    return 0;
}
