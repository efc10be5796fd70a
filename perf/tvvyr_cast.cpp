// A cast's time to its first frame, beside a plain HLS player. Two network namespaces joined by
// a veth: the PC (192.168.77.1) runs the TV server and the cast session, the TV (192.168.77.2) a
// Cast V2 receiver written for the tests. Each round the session is started, launches the player
// and sends its LOAD; the receiver then has ffmpeg open the LOAD's address inside the TV's
// namespace, fetch the playlists and the first segment and decode one frame. Timed: the LOAD's
// arrival to that frame (and, as a counter, the start of the cast to the LOAD). Beside it, ffmpeg
// in the same namespace reads its own fMP4 HLS output of the same picture from nginx on the PC's
// side. Needs root (namespaces), ffmpeg, nginx and the openssl command.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "apoyo/emision_tv.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/nginx.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/receptor_falso.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using plataforma::prueba::AdaptadoresFijos;
constexpr std::uint32_t kTv = AdaptadoresFijos::ipv4(192, 168, 77, 2);

// ffmpeg inside the TV's namespace, to its first decoded frame.
bool primer_cuadro_en_tv(const std::string& espacio, const std::string& url) {
    return std::system(fmt::format("ip netns exec {} ffmpeg -v error -i '{}' -frames:v 1 -f null - >/dev/null 2>&1", espacio, url).c_str()) ==
           0;
}

std::size_t contar(const std::vector<tvvyr::cast::Mensaje>& recibidos, const char* tipo) {
    std::size_t n = 0;
    for (const auto& m : recibidos)
        if (m.carga.is_object() && m.carga.value("type", "") == tipo) ++n;
    return n;
}

void BM_cast_primer_cuadro_tv(benchmark::State& estado) {
    std::signal(SIGPIPE, SIG_IGN);
    apoyo::CasaConTv casa("pc");
    if (!casa.posible() || !casa.lista()) return estado.SkipWithError("network namespaces need root");
    apoyo::CarpetaTemporal tmp;
    // The settings the cast reads stay in this run's own folder.
    auto contexto = nucleo::Contexto::crear(tmp / "datos");
    nucleo::Ambito ambito(contexto);
    if (prueba_cast::certificado(tmp.ruta(), "a").size() != 64) return estado.SkipWithError("openssl failed");
    plataforma::fijar_adaptadores(
        std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)}));
    auto tv = apoyo::en_espacio(casa.tv, [&] { return std::make_unique<prueba_cast::Receptor>(tmp.ruta(), "a", 8009, kTv); }).get();
    auto web = std::make_shared<tvvyr::web::Estado>();
    // A first Chromecast is cast to at "media": the server runs at that quality, so the cast
    // keeps it and the stream already in its store.
    const tvvyr::web::Opciones opciones{"123456", "media", "tv", "", std::nullopt};
    const tvvyr::Equipo equipo{"sala-id", "Sala", "Chromecast", "192.168.77.2", 8009, {}};
    auto en_pc = [&](auto f) {
        return apoyo::en_espacio(casa.pc, [&, f]() mutable {
                   nucleo::Ambito a(contexto);
                   return f();
               })
            .get();
    };
    if (!en_pc([&] { return tvvyr::web::empezar(*web, opciones).ok(); })) return estado.SkipWithError("no server");
    if (!perf::publicar_en_tv(*web, tmp)) return estado.SkipWithError("ffmpeg failed");

    double hasta_carga = 0;
    int vuelta = 0;
    for (auto _ : estado) {
        const auto recibidos = tv->esperar(0);
        const auto lanzados = contar(recibidos, "LAUNCH"), cargas = contar(recibidos, "LOAD");
        const auto inicio = Reloj::now();
        if (!en_pc([&] { return tvvyr::cast::empezar(web, equipo, opciones).ok(); })) return estado.SkipWithError("the cast did not start");
        tv->esperar_que([&](const auto& r) { return contar(r, "LAUNCH") > lanzados; });
        tv->enviar("receiver-0", tvvyr::cast::kEspacioReceptor,
                   {{"type", "RECEIVER_STATUS"},
                    {"requestId", 1},
                    {"status",
                     {{"applications",
                       Json::array({{{"appId", tvvyr::cast::kAppReproductor}, {"transportId", "web-7"}, {"sessionId", fmt::format("s-{}", ++vuelta)}}})}}}});
        std::string url;
        for (const auto& m : tv->esperar_que([&](const auto& r) { return contar(r, "LOAD") > cargas; }))
            if (m.carga.is_object() && m.carga.value("type", "") == "LOAD") url = m.carga["media"].value("contentUrl", "");
        const auto carga = Reloj::now();
        if (url.empty()) return estado.SkipWithError("no LOAD came");
        if (!primer_cuadro_en_tv(casa.tv, url)) return estado.SkipWithError("ffmpeg could not read the cast's stream");
        estado.SetIterationTime(std::chrono::duration<double>(Reloj::now() - carga).count());
        hasta_carga += std::chrono::duration<double, std::milli>(carga - inicio).count();
        en_pc([&] {
            tvvyr::parar_servidor(*web);
            return 0;
        });
    }
    estado.counters["enviar_a_load_ms"] = benchmark::Counter(hasta_carga / static_cast<double>(estado.iterations()));
    en_pc([&] {
        tvvyr::web::parar(*web);
        return 0;
    });
    tv.reset();
    plataforma::fijar_adaptadores(nullptr);
}
BENCHMARK(BM_cast_primer_cuadro_tv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_cast_primer_cuadro_nginx(benchmark::State& estado) {
    apoyo::CasaConTv casa("pn");
    if (!casa.posible() || !casa.lista()) return estado.SkipWithError("network namespaces need root");
    apoyo::CarpetaTemporal tmp;
    if (!perf::hls_de_ffmpeg(tmp / "hls")) return estado.SkipWithError("ffmpeg failed");
    // nginx sees whether it listens by connecting to itself: through the PC's loopback.
    if (!apoyo::orden_ip(fmt::format("-n {} link set lo up", casa.pc))) return estado.SkipWithError("no loopback in the PC's namespace");
    perf::Nginx n(tmp, (tmp / "hls").string(), 8080, casa.pc, "192.168.77.1");
    if (n.pid < 0) return estado.SkipWithError("nginx did not start");
    const std::string url = "http://192.168.77.1:8080/lista.m3u8";
    for (auto _ : estado) {
        const auto inicio = Reloj::now();
        if (!primer_cuadro_en_tv(casa.tv, url)) return estado.SkipWithError("ffmpeg could not read the playlist");
        estado.SetIterationTime(std::chrono::duration<double>(Reloj::now() - inicio).count());
    }
}
BENCHMARK(BM_cast_primer_cuadro_nginx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
