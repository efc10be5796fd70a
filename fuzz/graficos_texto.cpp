// A game's settings file decoded by its byte-order mark: any bytes give valid UTF-8 text, and a
// UTF-8 file without invalid bytes comes back as it was (its mark removed).
// fuzz-enlaza: kestrun_graficos
#include "carpeta.hpp"
#include "graficos/graficos.hpp"
#include "graficos/graficos_editar.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view bytes = fuzz::texto(datos, largo);
    const auto ruta = fuzz::carpeta("graficos_texto", {}) / "archivo.ini";
    fuzz::poner(ruta, bytes);
    auto t = graficos::leer_texto_bom(ruta);
    FUZZ_EXIGIR(t.has_value());
    FUZZ_EXIGIR(nucleo::utf8::es_valido(*t));
    std::string_view sin_marca = bytes;
    if (!bytes.starts_with("\xFF\xFE") && sin_marca.starts_with("\xEF\xBB\xBF")) sin_marca.remove_prefix(3);
    if (!bytes.starts_with("\xFF\xFE") && nucleo::utf8::es_valido(sin_marca)) FUZZ_EXIGIR(*t == sin_marca);
    auto estricto = graficos_editar::bytes_a_texto(ruta);
    FUZZ_EXIGIR(estricto.ok() == nucleo::utf8::es_valido(bytes));
    if (estricto) FUZZ_EXIGIR(*estricto == bytes);
    return 0;
}
