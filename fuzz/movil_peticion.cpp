// The bytes a phone's connection sends: at most one request comes out, its head ends its last
// header line and stays within the head bound, its body is exactly the declared length, and every
// header the server looks at reads without fault.
// fuzz-enlaza: kestrun_nucleo kestrun_tvvyr
// fuzz-compila: src/movil/peticion.cpp
#include <string>

#include "movil/peticion.hpp"
#include "objetivo.hpp"
#include "tvvyr/web/red_local.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto r = movil::leer_peticion(texto);
    if (auto* corte = std::get_if<movil::Corte>(&r)) {
        if (*corte == movil::Corte::falta) FUZZ_EXIGIR(texto.size() <= movil::kMaximoCabeza || texto.find("\r\n\r\n") != std::string_view::npos);
        return 0;
    }
    const auto& p = std::get<movil::Peticion>(r);
    FUZZ_EXIGIR(p.cabeza.size() + 2 <= movil::kMaximoCabeza);
    FUZZ_EXIGIR(p.cabeza.ends_with("\r\n"));
    FUZZ_EXIGIR(texto.starts_with(p.cabeza));
    FUZZ_EXIGIR(p.cuerpo.size() <= movil::kMaximoCuerpo);
    FUZZ_EXIGIR(texto.substr(p.cabeza.size() + 2, p.cuerpo.size()) == p.cuerpo);
    FUZZ_EXIGIR(!tvvyr::web::cabecera(p.cabeza, "transfer-encoding"));
    auto host = tvvyr::web::cabecera(p.cabeza, "host");
    if (host) FUZZ_EXIGIR(host->find("\r\n") == std::string::npos);
    (void)tvvyr::web::host_sin_puerto(host);
    (void)tvvyr::web::es_red_local(host.value_or(""));
    return 0;
}
