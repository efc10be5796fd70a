// savevyr.json: any text is settings or an error, and settings written out read back the same.
// fuzz-enlaza: kestrun_savevyr
#include "objetivo.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "savevyr/ajustes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const bool listo = [] {
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
            std::map<std::string, std::string>{{"USERPROFILE", "/home/jugador"}}));
        return true;
    }();
    (void)listo;
    auto a = savevyr::leer_ajustes_json(fuzz::texto(datos, largo));
    if (!a) {
        FUZZ_EXIGIR(!a.mensaje().empty());
        return 0;
    }
    auto texto = savevyr::texto_ajustes(*a);
    auto otra = savevyr::leer_ajustes_json(texto);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *a);
    FUZZ_EXIGIR(savevyr::texto_ajustes(*otra) == texto);
    return 0;
}
