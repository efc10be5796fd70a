// HID++ 2.0 replies: any report is someone else's, an error or a reply to the request it echoes,
// and a battery result gives a level within 0..100 or none.
// fuzz-enlaza: kestrun_fps
#include "fps/protocolos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> r(datos, largo);
    const std::uint8_t parametros[] = {0x10, 0x04};
    const auto pedido = bateria::pedido_logi(largo > 1 ? datos[1] : 0xFF, largo > 2 ? datos[2] : 0, 1, parametros);
    if (bateria::clase_respuesta_logi(r, pedido) == bateria::LogiRespuesta::respuesta) FUZZ_EXIGIR(r.size() >= bateria::kLargoLogi);
    const auto resto = r.size() > 4 ? r.subspan(4) : std::span<const std::uint8_t>{};
    for (std::uint16_t rasgo : {0x1004, 0x1000, 0x1001, 0x1F20})
        if (auto n = bateria::nivel_logi(rasgo, resto)) FUZZ_EXIGIR(!n->nivel || *n->nivel <= 100);
    if (r.size() >= 2) {
        FUZZ_EXIGIR(bateria::logi_voltaje_a_porcentaje((r[0] << 8) | r[1]) <= 100);
        FUZZ_EXIGIR(bateria::voltaje_cloud_flight((r[0] << 8) | r[1]) <= 100);
    }
    return 0;
}
