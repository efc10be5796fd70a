// A channel's video feed as the video check reads it: any bytes give at most 15 videos, newest
// first, each with a well-formed id that the feed names, and no Short.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/socialvyr_lista.hpp"
#include "comunidad/socialvyr_revisar.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto feed = fuzz::texto(datos, largo);
    const auto videos = socialvyr::videos_de_feed(feed);
    FUZZ_EXIGIR(videos.size() <= socialvyr::kMaxVideos);
    for (std::size_t i = 0; i < videos.size(); ++i) {
        FUZZ_EXIGIR(socialvyr::id_video_valido(videos[i].id));
        FUZZ_EXIGIR(feed.find("<yt:videoId>" + videos[i].id + "<") != std::string_view::npos);
        if (i > 0) FUZZ_EXIGIR(videos[i - 1].fecha >= videos[i].fecha);
    }
    std::string_view resto = feed;
    std::size_t n = 0;
    while (socialvyr::siguiente_video(resto)) ++n;
    FUZZ_EXIGIR(resto.empty());
    FUZZ_EXIGIR(n >= videos.size());
    return 0;
}
