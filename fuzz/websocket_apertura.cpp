// A server's answer to the WebSocket opening request, as it arrives: any bytes, whole or cut in
// two at any point, give the same outcome; an opening is accepted only for status 101 with the
// accept key this request's key asks for, the frames start right after its head, and a refusal's
// text is one line of visible characters.
// fuzz-enlaza: kestrun_replay_directo
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/directo/websocket.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    namespace c = replay::chat;
    constexpr std::string_view kClave = "dGhlIHNhbXBsZSBub25jZQ==";
    const auto bytes = fuzz::texto(datos + 1, largo - 1);
    const auto entero = c::leer_apertura(bytes, 0, kClave);
    // Cut at a point the first byte picks: the first part alone, then the whole searched from
    // where the first part's look left off.
    const std::size_t corte = bytes.empty() ? 0 : datos[0] % (bytes.size() + 1);
    const auto primera = c::leer_apertura(bytes.substr(0, corte), 0, kClave);
    if (primera && !*primera) {
        const auto segunda = c::leer_apertura(bytes, corte > 3 ? corte - 3 : 0, kClave);
        FUZZ_EXIGIR(segunda.ok() == entero.ok());
        if (segunda && entero) FUZZ_EXIGIR(*segunda == *entero);
    }
    if (!entero) {
        const auto& m = entero.mensaje();
        FUZZ_EXIGIR(nucleo::utf8::es_valido(m));
        for (std::size_t i = 0; i < m.size();) FUZZ_EXIGIR(!nucleo::utf8::es_control_o_formato(nucleo::utf8::siguiente(m, i)));
        return 0;
    }
    if (!*entero) {
        FUZZ_EXIGIR(bytes.size() <= c::tope_cabecera_apertura);
        return 0;
    }
    const std::size_t fin = **entero;
    FUZZ_EXIGIR(fin <= bytes.size() && fin >= 4 && bytes.substr(fin - 4, 4) == "\r\n\r\n");
    FUZZ_EXIGIR(bytes.starts_with("HTTP/1.1 101"));
    FUZZ_EXIGIR(bytes.substr(0, fin).find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string_view::npos);
    return 0;
}
