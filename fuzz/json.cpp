// The common JSON reader: any text is a value or an error, and a value written out reads back the
// same. With bounded lists, a text is accepted exactly when it is accepted whole (or would be but
// for a repeated key in what is left out), and nothing is cut from a text within its bounds.
// fuzz-enlaza: kestrun_nucleo
#include "objetivo.hpp"
#include "nucleo/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto valor = nucleo::json::analizar(texto);
    static constexpr nucleo::json::TopeLista kAmplios[] = {{"", 1u << 30}, {"*", 1u << 30}, {"*/*", 1u << 30}};
    static constexpr nucleo::json::TopeLista kEstrechos[] = {{"", 2}, {"*", 1}, {"*/curva", 0}, {"a", 3}};
    bool recortada = true;
    const auto amplio = nucleo::json::analizar(texto, kAmplios, &recortada);
    FUZZ_EXIGIR(amplio.ok() == valor.ok());
    if (amplio) FUZZ_EXIGIR(!recortada && nucleo::json::iguales(*amplio, *valor));
    const auto estrecho = nucleo::json::analizar(texto, kEstrechos, &recortada);
    if (valor) FUZZ_EXIGIR(estrecho.ok());
    if (estrecho && estrecho->is_array()) FUZZ_EXIGIR(estrecho->size() <= 2);
    if (!valor) {
        FUZZ_EXIGIR(!valor.mensaje().empty());
        return 0;
    }
    for (auto formato : {nucleo::json::Formato::compacto, nucleo::json::Formato::bonito}) {
        auto escrito = nucleo::json::escribir(*valor, formato);
        auto otra_vez = nucleo::json::analizar(escrito);
        FUZZ_EXIGIR(static_cast<bool>(otra_vez));
        FUZZ_EXIGIR(nucleo::json::iguales(*valor, *otra_vez));
        FUZZ_EXIGIR(nucleo::json::escribir(*otra_vez, formato) == escrito);
    }
    return 0;
}
