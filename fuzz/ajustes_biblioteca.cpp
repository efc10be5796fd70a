// sin_launcher.json and opciones_lanzar.json: any text is settings or an error, settings written
// out read back the same, and every option text splits without fault.
// fuzz-enlaza: kestrun_biblioteca_juegos
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace {

template <class T>
void ida_y_vuelta(std::string_view texto) {
    auto r = nucleo::json::registro_de_texto<T>(texto);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return;
    }
    const std::string escrito = nucleo::json::escribir(Json(*r));
    auto otra = nucleo::json::registro_de_texto<T>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(nucleo::json::escribir(Json(*otra)) == escrito);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    ida_y_vuelta<biblioteca::AjustesSueltos>(texto);
    ida_y_vuelta<opciones_lanzar::Archivo>(texto);
    auto a = nucleo::json::registro_de_texto<opciones_lanzar::Archivo>(texto);
    if (a)
        for (const auto& [id, _] : a->juegos) (void)opciones_lanzar::argumentos_extra(*a, id);
    for (const auto& arg : opciones_lanzar::partir_argumentos(texto)) FUZZ_EXIGIR(arg.find('"') == std::string::npos);
    return 0;
}
