// Copy exports keep what the source clip was: its container, its codec and its codec private
// bytes, so the new file's track is the old one's.
#include "replay/editor/exportar.hpp"
#include "replay/fmp4.hpp"
#include "replay/leer_clip.hpp"
#include "replay/mkv.hpp"

namespace replay::fmp4 {

nucleo::Resultado<void> guardar_muestras(const std::filesystem::path& ruta, const editor::ClipAbierto& c,
                                         const std::vector<std::string>& audio, std::span<const almacen::Muestra> muestras) {
    mkv::PistaVideo video;
    video.privado = c.privado;
    video.ancho = c.ancho;
    video.alto = c.alto;
    video.codec = c.codec;
    if (!c.mkv) return guardar_mp4(ruta, video, audio, muestras);
    auto e = mkv::abrir(ruta, video, audio);
    if (!e) return e.error();
    // One batch: the Matroska writer holds one cluster at a time whatever it is given.
    if (auto r = mkv::escribir_muestra(*e, muestras); !r) return r;
    return mkv::terminar(std::move(*e));
}

nucleo::Resultado<void> guardar_mp4(const std::filesystem::path& ruta, const mkv::PistaVideo& video,
                                    const std::vector<std::string>& audio, std::span<const almacen::Muestra> muestras) {
    auto e = fmp4::abrir(ruta, video, audio);
    if (!e) return e.error();
    for (auto& g : agrupar_muestras(muestras)) {
        if (auto r = escribir_muestras(*e, g); !r) return r;
        g.clear();
        g.shrink_to_fit();
    }
    return fmp4::terminar(std::move(*e));
}

}  // namespace replay::fmp4
