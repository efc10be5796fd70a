// A file or folder name as the save-folder outline shapes it, the input cut at its first NUL into
// the user's name and the entry's name (a second NUL after it marks a folder): a shape is never
// empty, is valid text, keeps no decimal digit of the name's stem and is never longer than the
// name by more than its two marks.
// fuzz-enlaza: kestrun_contribuir_contenido
#include <string>

#include "contribuir/contenido/contenido.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view entrada = fuzz::texto(datos, largo);
    const auto corte = entrada.find('\0');
    contribuir_contenido::ContextoPalabras contexto;
    contexto.extra = {"hollowfield"};
    contexto.usuario = nucleo::texto::minusculas(entrada.substr(0, corte));
    std::string_view nombre = corte == std::string_view::npos ? std::string_view() : entrada.substr(corte + 1);
    bool carpeta = false;
    if (auto otro = nombre.find('\0'); otro != std::string_view::npos) {
        carpeta = true;
        nombre = nombre.substr(0, otro);
    }
    const std::string forma = contribuir_contenido::forma_nombre(nombre, carpeta, contexto);
    FUZZ_EXIGIR(!forma.empty());
    FUZZ_EXIGIR(nucleo::utf8::es_valido(forma));
    FUZZ_EXIGIR(forma.size() <= nombre.size() + 2);
    const auto punto = forma.rfind('.');
    const std::string_view tallo = carpeta || punto == std::string::npos || punto == 0 ? std::string_view(forma)
                                                                                      : std::string_view(forma).substr(0, punto);
    FUZZ_EXIGIR(tallo.find_first_of("0123456789") == std::string_view::npos);
    return 0;
}
