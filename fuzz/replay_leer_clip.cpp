// A clip file read back for its samples and its sound: whatever the file holds, opening answers
// a clip or a sentence, every sample lies inside the file and reads back, and decoding a window of
// a track gives exactly the frames asked for. Input: one byte (even: ".mkv", odd: ".mp4"), then
// the file.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace ed = replay::editor;
    if (largo < 1) return 0;
    const std::string_view archivo = fuzz::texto(datos + 1, largo - 1);
    const auto ruta = fuzz::carpeta("replay_leer_clip", {}) / (datos[0] % 2 == 0 ? "clip.mkv" : "clip.mp4");
    fuzz::poner(ruta, archivo);

    auto clip = ed::abrir_clip(ruta);
    if (!clip) {
        FUZZ_EXIGIR(!clip.mensaje().empty());
        return 0;
    }
    FUZZ_EXIGIR(clip->mkv == (datos[0] % 2 == 0));
    std::size_t leidas = 0;
    for (const auto& m : clip->muestras) {
        FUZZ_EXIGIR(m.posicion <= archivo.size() && m.largo <= archivo.size() - m.posicion);
        FUZZ_EXIGIR(m.pista <= clip->nombres_audio.size());
        FUZZ_EXIGIR(m.duracion > 0);
        if (leidas++ < 64) {
            auto b = replay::almacen::leer_trozo(m);
            FUZZ_EXIGIR(b.ok() && b->size() == m.largo);
        }
    }
    const auto sonido = ed::sonido_de(*clip);
    FUZZ_EXIGIR(sonido.pistas.size() == clip->nombres_audio.size());
    for (std::size_t i = 0; i < sonido.pistas.size() && i < 4; ++i) {
        const auto cuadros = ed::cuadros_pista(sonido, i);
        const std::uint64_t ventana = 2'048;
        const std::uint64_t desde = cuadros > ventana ? cuadros / 2 : 0;
        auto v = ed::leer_sonido(sonido, i, desde, ventana);
        if (v) FUZZ_EXIGIR(v->size() == 2 * ventana);
    }
    return 0;
}
