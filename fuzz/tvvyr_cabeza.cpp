// The bytes a TV's connection sends, read as the TV server reads a request head: the method and
// target are words of the head, the Host check and the route rules hold for any target, and a
// route that names no code never comes out as one under the code.
// fuzz-enlaza: kestrun_tvvyr
#include <string>

#include "objetivo.hpp"
#include "tvvyr/web/red_local.hpp"
#include "tvvyr/web/servidor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    if (texto.size() > tvvyr::web::kMaximoCabeza) texto = texto.substr(0, tvvyr::web::kMaximoCabeza);
    const auto k = tvvyr::web::leer_cabeza(texto);
    FUZZ_EXIGIR(k.metodo.size() + k.objetivo.size() <= texto.size());
    FUZZ_EXIGIR(texto.find(k.metodo) != std::string_view::npos);
    FUZZ_EXIGIR(texto.find(k.objetivo) != std::string_view::npos);
    if (k.host) FUZZ_EXIGIR(k.host->find("\r\n") == std::string::npos);
    (void)tvvyr::web::host_sin_puerto(k.host);
    const auto d = tvvyr::web::clasificar(k.objetivo, "123456");
    using R = tvvyr::web::Ruta;
    if (d.ruta == R::reproductor || d.ruta == R::del_codigo || d.ruta == R::otra_del_codigo) FUZZ_EXIGIR(d.primer_tramo == "123456");
    if (d.mantener) FUZZ_EXIGIR(d.ruta == R::del_codigo);
    const auto cifras = tvvyr::web::solo_cifras(k.objetivo);
    FUZZ_EXIGIR(cifras.find_first_not_of("0123456789") == std::string::npos);
    (void)tvvyr::web::es_cast(k.objetivo);
    return 0;
}
