// catalogo.json and the community records of emulated games: any text is the state or an error,
// the state written out reads back the same, and any record gives an "emuvyr:" key.
// fuzz-enlaza: kestrun_biblioteca_juegos
#include "biblioteca/juegos/catalogo.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    if (auto j = nucleo::json::analizar(texto)) FUZZ_EXIGIR(catalogo::registro_emulado(*j).clave.starts_with("emuvyr:"));
    if (auto t = catalogo::limpiar_plantilla(texto)) FUZZ_EXIGIR(t->starts_with("<") && t->find("..") == std::string::npos);
    auto e = nucleo::json::registro_de_texto<catalogo::Estado>(texto);
    if (!e) {
        FUZZ_EXIGIR(!e.mensaje().empty());
        return 0;
    }
    auto otra = nucleo::json::registro_de_texto<catalogo::Estado>(nucleo::json::escribir(Json(*e)));
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *e);
    return 0;
}
