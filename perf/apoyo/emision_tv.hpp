#pragma once
// The same twelve seconds of 720p H.264 for the TV server and for its peers: ffmpeg's fragmented
// MP4 cut into the stream store as the capture publishes it (2 s keyframe fragments), and
// ffmpeg's own fMP4 HLS output of the same picture for nginx to serve.
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "apoyo/temporal.hpp"
#include "replay/fragmentos_tv.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/servidor.hpp"

namespace perf {

inline constexpr const char* kFuenteTv =
    "-f lavfi -i testsrc2=size=1280x720:rate=30 -t 12 -c:v libx264 -pix_fmt yuv420p -g 60 -keyint_min 60 -sc_threshold 0";

// Into the running server's store; false when ffmpeg failed or the server is not running.
inline bool publicar_en_tv(tvvyr::web::Estado& e, const apoyo::CarpetaTemporal& tmp) {
    const auto ruta = tmp / "f.mp4";
    if (std::system(fmt::format("ffmpeg -v error {} -video_track_timescale 10000000 -movflags frag_keyframe+empty_moov+default_base_moof "
                                "-f mp4 -y {}",
                                kFuenteTv, ruta.string())
                        .c_str()) != 0)
        return false;
    const auto texto = apoyo::leer(ruta);
    const std::vector<std::uint8_t> b(texto.begin(), texto.end());
    const auto cajas = tvvyr::web::leer_cajas(b, 0, b.size());
    if (cajas.size() < 4) return false;
    std::lock_guard g(e.cerrojo_servidor);
    if (!e.servidor) return false;
    auto& c = *e.servidor->compartido;
    {
        std::lock_guard l(c.emision.cerrojo);
        c.emision.inicio = std::make_shared<const std::vector<std::uint8_t>>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cajas[1].fin));
        c.emision.codecs = "avc1.64001F";
    }
    for (std::size_t i = 2; i + 1 < cajas.size(); i += 2)
        replay::fmp4::publicar_trozo(c.emision, tvvyr::web::kFragmentos,
                                     std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(cajas[i].datos - 8),
                                                               b.begin() + static_cast<std::ptrdiff_t>(cajas[i + 1].fin)),
                                     true);
    return true;
}

// ffmpeg's HLS of the same picture in `carpeta`/lista.m3u8; false when ffmpeg failed.
inline bool hls_de_ffmpeg(const std::filesystem::path& carpeta) {
    std::filesystem::create_directories(carpeta);
    return std::system(fmt::format("ffmpeg -v error {} -f hls -hls_time 2 -hls_list_size 0 -hls_segment_type fmp4 -y {}", kFuenteTv,
                                   (carpeta / "lista.m3u8").string())
                           .c_str()) == 0;
}

}  // namespace perf
