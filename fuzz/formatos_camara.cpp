// A capture device's answers to the format enumeration: whatever it reports, the listing ends,
// stays bounded, and the choice is one of the listed formats this reader can convert.
// fuzz-enlaza: kestrun_replay
#include <linux/videodev2.h>

#include <cstring>

#include "objetivo.hpp"
#include "plataforma/camaras.hpp"
#include "replay/camaras_escena.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::size_t pos = 0;
    // Each answer takes the next bytes: a "no more" byte, then the structure's payload.
    auto tomar = [&](void* destino, std::size_t n) {
        std::memset(destino, 0, n);
        const std::size_t k = std::min(n, largo - pos);
        std::memcpy(destino, datos + pos, k);
        pos += k;
    };
    auto responder = [&](unsigned long peticion, void* arg) -> int {
        if (pos >= largo) return -1;
        if (datos[pos++] % 4 == 0) return -1;
        if (peticion == VIDIOC_ENUM_FMT) {
            auto* d = static_cast<v4l2_fmtdesc*>(arg);
            tomar(&d->pixelformat, sizeof d->pixelformat);
        } else if (peticion == VIDIOC_ENUM_FRAMESIZES) {
            auto* t = static_cast<v4l2_frmsizeenum*>(arg);
            tomar(&t->type, sizeof t->type);
            tomar(&t->stepwise, sizeof t->stepwise);
        } else if (peticion == VIDIOC_ENUM_FRAMEINTERVALS) {
            auto* v = static_cast<v4l2_frmivalenum*>(arg);
            tomar(&v->type, sizeof v->type);
            tomar(&v->stepwise, sizeof v->stepwise);
        }
        return 0;
    };
    const auto lista = plataforma::enumerar_formatos_v4l2(responder);
    FUZZ_EXIGIR(lista.size() <= 64u * 64u * 32u);
    for (const auto& f : lista) (void)replay::escena::puntuar_formato(f);
    if (const auto i = replay::escena::elegir_formato(lista)) {
        FUZZ_EXIGIR(*i < lista.size());
        FUZZ_EXIGIR(lista[*i].codigo == plataforma::kYuyv || lista[*i].codigo == plataforma::kMjpg);
        FUZZ_EXIGIR(lista[*i].ancho <= replay::escena::kLadoMaximoCuadro && lista[*i].alto <= replay::escena::kLadoMaximoCuadro);
    }
    return 0;
}
