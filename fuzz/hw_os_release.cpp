// os-release and the locale variables: any text gives keys without "=" and values on one line;
// a country is two capital letters or nothing.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    for (const auto& [k, v] : plataforma::leer_os_release(t)) {
        FUZZ_EXIGIR(!k.empty() && k.find('=') == std::string::npos && k.find('\n') == std::string::npos);
        FUZZ_EXIGIR(v.find('\n') == std::string::npos);
    }
    auto pais = plataforma::pais_de_locale(t);
    FUZZ_EXIGIR(pais.empty() || (pais.size() == 2 && pais[0] >= 'A' && pais[0] <= 'Z' && pais[1] >= 'A' && pais[1] <= 'Z'));
    return 0;
}
