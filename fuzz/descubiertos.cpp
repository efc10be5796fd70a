// descubiertos.json: any text is the record or an error, and the record written out reads back
// the same. Registry keys of a session are filtered without fault whatever their text.
// fuzz-enlaza: kestrun_savevyr_observar
#include "objetivo.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/observar/descubiertos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace o = savevyr::observar;
    const auto texto = fuzz::texto(datos, largo);
    const savevyr::bd_vornelle::Tablas sin_reglas;
    for (const auto& clave : o::filtrar_claves(sin_reglas, {std::string(texto)})) FUZZ_EXIGIR(clave.starts_with("HKCU\\Software\\"));
    auto g = nucleo::json::registro_de_texto<o::Guardado>(texto);
    if (!g) {
        FUZZ_EXIGIR(!g.mensaje().empty());
        return 0;
    }
    auto escrito = o::guardar_descubiertos(*g, nucleo::json::Formato::bonito);
    auto otra = nucleo::json::registro_de_texto<o::Guardado>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *g);
    return 0;
}
