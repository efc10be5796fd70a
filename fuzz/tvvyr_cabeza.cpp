// The bytes a TV's connection sends, read as the TV server reads a request head: the head ends at
// its first blank line within the bound and the rest is kept whole, a head with a body never keeps
// the connection, the method and target are words of the head, the Host check and the route rules hold for any target, and a
// route that names no code never comes out as one under the code.
// fuzz-enlaza: kestrun_tvvyr
#include <string>

#include "objetivo.hpp"
#include "tvvyr/web/red_local.hpp"
#include "tvvyr/web/servidor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto todo = fuzz::texto(datos, largo);
    // What one read loop can hold: a head up to the bound and the start of the next request.
    if (todo.size() > 2 * tvvyr::web::kMaximoCabeza) todo = todo.substr(0, 2 * tvvyr::web::kMaximoCabeza);
    const auto partida = tvvyr::web::partir_cabeza(todo);
    if (!partida) {
        FUZZ_EXIGIR(todo.substr(0, tvvyr::web::kMaximoCabeza).find("\r\n\r\n") == std::string::npos);
        return 0;
    }
    FUZZ_EXIGIR(partida->cabeza.size() <= tvvyr::web::kMaximoCabeza);
    FUZZ_EXIGIR(partida->cabeza.ends_with("\r\n\r\n"));
    FUZZ_EXIGIR(partida->cabeza.find("\r\n\r\n") + 4 == partida->cabeza.size());
    FUZZ_EXIGIR(partida->cabeza.size() + partida->resto.size() == todo.size());
    const std::string texto(partida->cabeza);
    const auto k = tvvyr::web::leer_cabeza(texto);
    if (k.cuerpo) FUZZ_EXIGIR(!k.mantener);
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
