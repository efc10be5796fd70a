// Byte ranges of clip requests: the first eight bytes are the size of the resource (at most 64 KiB
// here), the rest the Range header. Whatever is asked, an answer stays inside the resource.
// fuzz-enlaza: kestrun_replay kestrun_tiendas
// fuzz-compila: src/app/esquemas.cpp
#include <cstring>
#include <string>
#include <variant>

#include "app/esquemas.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    using namespace app::esquemas;
    if (largo < 8) return 0;
    std::uint64_t tamano = 0;
    std::memcpy(&tamano, datos, 8);
    const std::string cabecera(reinterpret_cast<const char*>(datos) + 8, largo - 8);

    // The parser alone, on any size.
    auto pedido = leer_rango(cabecera, tamano);
    if (auto* r = std::get_if<Rango>(&pedido)) FUZZ_EXIGIR(r->inicio <= r->fin && r->fin < tamano);

    // A whole answer, on a size that fits in memory.
    tamano %= 65537;
    Peticion p;
    p.webview = "main";
    p.ruta = "/clip.webm";
    p.cabeceras.emplace_back("Range", cabecera);
    std::string bytes(tamano, 'x');
    auto respuesta = responder_bytes(p, bytes, "video/webm");
    FUZZ_EXIGIR(respuesta.estado == 200 || respuesta.estado == 206 || respuesta.estado == 416);
    if (respuesta.estado == 416) {
        FUZZ_EXIGIR(respuesta.cuerpo.empty());
        return 0;
    }
    FUZZ_EXIGIR(respuesta.cabecera("Content-Length") == std::to_string(respuesta.cuerpo.size()));
    if (respuesta.estado == 200) FUZZ_EXIGIR(respuesta.cuerpo.size() == tamano);
    else FUZZ_EXIGIR(respuesta.cuerpo.size() >= 1 && respuesta.cuerpo.size() <= tamano);
    return 0;
}
