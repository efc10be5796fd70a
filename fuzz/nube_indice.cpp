// The shared sync index as another machine may have written it. Any text is an index or the
// parser's description; an index written back reads the same, and writing it again gives the
// same bytes.
// fuzz-enlaza: kestrun_nube
#include "nube/indice.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto i = nube::analizar_indice(fuzz::texto(datos, largo));
    if (!i) {
        FUZZ_EXIGIR(!i.mensaje().empty());
        return 0;
    }
    auto texto = nube::serializar_indice(*i);
    FUZZ_EXIGIR(texto.ok());
    auto otra = nube::analizar_indice(*texto);
    FUZZ_EXIGIR(otra.ok());
    auto de_nuevo = nube::serializar_indice(*otra);
    FUZZ_EXIGIR(de_nuevo.ok() && *de_nuevo == *texto);
    return 0;
}
