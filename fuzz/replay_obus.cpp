// The AV1 OBU walk over any bytes: no read past the input, and what it finds is a sequence
// header OBU that the input holds.
// fuzz-enlaza: kestrun_replay
#include <algorithm>

#include "objetivo.hpp"
#include "replay/mp4.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::span<const std::uint8_t> entrada(datos, largo);
    const auto cabecera = replay::mp4::recorrer_obus(entrada);
    if (cabecera) {
        FUZZ_EXIGIR(!cabecera->empty());
        FUZZ_EXIGIR(((cabecera->front() >> 3) & 0x0F) == 1);
        FUZZ_EXIGIR(std::search(entrada.begin(), entrada.end(), cabecera->begin(), cabecera->end()) != entrada.end());
    }
    return 0;
}
