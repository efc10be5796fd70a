// The TV's live picture from the store to a TV: each frame of the recorder's own 720p H.264 is
// written as a picture-only fragment and published, at 30 a second, while a C++ reader on loopback
// follows `imagen/0/corrido` of the real TV server; the time from publication to the fragment's
// last byte at the reader, beside the encoder's own time per frame (the floor: what the picture
// costs before it can be published at all). Goal: the median publication-to-reader time stays
// under one frame at 30 fps (33 ms), well below the encoder's own time.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/conexion_cruda.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/config_video.hpp"
#include "replay/fragmentos_tv.hpp"
#include "replay/superficies.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

namespace al = replay::almacen;
namespace co = replay::codificador;
namespace ed = replay::editor;
namespace tw = tvvyr::web;
using Reloj = std::chrono::steady_clock;

// Paced at 33,333 µs a frame, 90 frames make each iteration last about three seconds.
constexpr int kCuadros = 90;
constexpr std::uint32_t kAncho = 1280, kAlto = 720;

// One encoding and its cost; `muestras` left empty is how `codificar` reports that it failed.
struct Codificado {
    std::vector<al::Muestra> muestras;
    std::vector<std::uint8_t> descripcion;
    double ms_por_cuadro = 0;
};

// Three seconds of a moving picture through the recorder's low-latency CPU encoder, timed.
Codificado codificar() {
    Codificado r;
    co::AjustesCodificador a;
    a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
    a.ancho = kAncho;
    a.alto = kAlto;
    a.fps = 30;
    a.bitrate = 5'000'000;
    a.baja_latencia = true;
    auto enc = co::crear_codificador(a);
    if (!enc) return r;
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    // NV12 holds one interleaved chroma pair for each 2×2 block, so `uv` takes half the bytes of
    // `y`: 460,800 against 921,600. The value 128 is neutral chroma, which leaves the picture
    // grey.
    std::vector<std::uint8_t> y(kAncho * kAlto), uv(kAncho * kAlto / 2, 128);
    const auto desde = Reloj::now();
    for (int i = 0; i < kCuadros; ++i) {
        // Row f gets brightness (f + 4i) mod 256, so the gradient climbs four rows a frame: row 0
        // of frame 1 has the 4 that row 4 had in frame 0. The encoder thus has real motion to
        // code.
        for (std::uint32_t f = 0; f < kAlto; ++f)
            std::fill_n(y.begin() + std::ptrdiff_t(f * kAncho), kAncho, static_cast<std::uint8_t>((f + 4 * std::uint32_t(i)) & 0xff));
        // Times are in 100 ns ticks. Multiplying before dividing keeps rounding from adding up:
        // frame 29 starts at 9,666,666, where 29 × 333,333 would give 9,666,657.
        co::CuadroNv12 c{i * 10'000'000LL / 30, 10'000'000 / 30, y.data(), kAncho, uv.data(), kAncho, i == 0};
        if (!ed::procesar_muestra(*enc, c, *almacen, celda)) return r;
    }
    (void)ed::vaciar_codificador(*enc, *almacen, celda);
    // The clock is read after the drain, so frames the encoder was still holding count too, as
    // does painting the pictures.
    r.ms_por_cuadro = std::chrono::duration<double, std::milli>(Reloj::now() - desde).count() / kCuadros;
    ed::cerrar_codificador(*enc);
    r.muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    if (celda.bloquear()->descripcion) r.descripcion = *celda.bloquear()->descripcion;
    return r;
}

// Reads a big-endian MP4 box size: bytes 00 00 01 2C give 300. The casts come before the shifts so
// that a high first byte does not reach the sign bit of an int.
std::uint32_t be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

// Each iteration starts a new server, lets a reader thread connect, publishes the frames at their
// pace and joins the reader. The waits of all iterations are pooled into the counters; the
// benchmark's own time also includes server start and pacing.
void BM_tv_del_almacen_al_lector(benchmark::State& estado) {
    // Static, so the encoding happens once even if the library calls this function again.
    static const Codificado cod = codificar();
    if (cod.muestras.empty()) {
        estado.SkipWithError("the encoder did not start");
        return;
    }
    const al::Muestra* clave = nullptr;
    for (const auto& m : cod.muestras)
        if (m.clave) {
            clave = &m;
            break;
        }
    auto pista = replay::mkv::pista_desde_descripcion(cod.descripcion, clave);
    if (!pista) {
        estado.SkipWithError("no track");
        return;
    }
    std::vector<double> esperas;
    for (auto _ : estado) {
        tw::Estado e;
        e.primer_puerto = apoyo::puertos_libres(tw::kPuertos);
        tw::Opciones o{"123456", "media", "pc", "", std::nullopt};
        if (!tw::empezar(e, o)) {
            estado.SkipWithError("no server");
            return;
        }
        std::shared_ptr<tw::Compartido> c;
        std::uint16_t puerto = 0;
        {
            // The pointer is copied under the server's lock; the shared copy then keeps the object
            // alive for the publishing loop without holding that lock.
            std::lock_guard g(e.cerrojo_servidor);
            c = e.servidor->compartido;
            puerto = e.servidor->puerto;
        }
        // Value-initialised time points mark frames that never arrived; the final loop leaves
        // those out. The reader alone writes `recibidos`, and it is read only after the join.
        std::vector<Reloj::time_point> publicados(cod.muestras.size()), recibidos(cod.muestras.size());
        std::atomic<bool> conectado{false};
        std::thread lector([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in d{};
            d.sin_family = AF_INET;
            d.sin_port = htons(puerto);
            d.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) return;
            const std::string pet = "GET /123456/imagen/0/corrido HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            (void)::send(fd, pet.data(), pet.size(), 0);
            // The publishing loop waits for this flag, so connecting does not count towards the
            // first frame's wait.
            conectado = true;
            std::vector<std::uint8_t> b;
            bool cabeza = false;
            std::size_t pos = 0, piezas = 0;
            std::uint8_t buf[65536];
            while (piezas < cod.muestras.size()) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                // Taken before parsing, and shared by all fragments that this one read completes.
                const auto ahora = Reloj::now();
                b.insert(b.end(), buf, buf + n);
                // The response header may arrive split over several reads, so the search is
                // repeated on everything gathered until the blank line appears.
                if (!cabeza) {
                    const std::string s(b.begin(), b.end());
                    const auto fin = s.find("\r\n\r\n");
                    if (fin == std::string::npos) continue;
                    cabeza = true;
                    pos = fin + 4;
                }
                // Each fragment is a moof and an mdat: the mdat's last byte completes it.
                while (b.size() - pos >= 8) {
                    // A box starts with a four-byte size, which counts its own eight-byte header,
                    // and a four-byte type. If 300 bytes of a 500-byte box are here, `pos` stays
                    // put until the other 200 arrive.
                    const std::uint32_t largo = be32(b.data() + pos);
                    if (largo < 8 || b.size() - pos < largo) break;
                    const bool mdat = std::string(b.begin() + std::ptrdiff_t(pos) + 4, b.begin() + std::ptrdiff_t(pos) + 8) == "mdat";
                    pos += largo;
                    // Boxes of other types, such as those of an initial segment, are stepped over
                    // without counting as a frame.
                    if (mdat) recibidos[piezas++] = ahora;
                }
            }
            ::close(fd);
        });
        while (!conectado) std::this_thread::yield();
        // The opening segment is taken out of the writer and dropped, so the first published piece
        // holds only its own fragment.
        auto w = tw::segmento_inicial(*pista, {});
        (void)w.salida.sacar();
        // Deadlines are absolute, so time spent writing a fragment does not slow the pace: the
        // 90th frame is due 89 × 33,333 µs, about 2.97 s, after the first.
        auto siguiente = Reloj::now();
        for (std::size_t i = 0; i < cod.muestras.size(); ++i) {
            std::this_thread::sleep_until(siguiente);
            siguiente += std::chrono::microseconds(33'333);
            // A copy, since the encoded samples are const and serve the next iteration too. Its
            // duration becomes 1,333,332 ticks, about 133 ms or four frame periods.
            al::Muestra m = cod.muestras[i];
            m.duracion = 4 * (10'000'000 / 30);
            if (!replay::fmp4::escribir_fragmento(w, std::span(&m, 1))) continue;
            auto bytes = w.salida.sacar();
            // Stamped once the fragment's bytes are ready: the wait leaves out building them but
            // includes the publishing call.
            publicados[i] = Reloj::now();
            replay::fmp4::publicar_trozo(c->emision, tw::kSoloVideo, std::move(bytes), m.clave != 0);
        }
        // The reader ends once it has counted every frame or the connection closes; joining it
        // before stopping the server keeps the last fragments from being cut off.
        lector.join();
        tw::parar(e);
        for (std::size_t i = 0; i < publicados.size(); ++i)
            if (recibidos[i] != Reloj::time_point{})
                esperas.push_back(std::chrono::duration<double, std::milli>(recibidos[i] - publicados[i]).count());
    }
    std::sort(esperas.begin(), esperas.end());
    if (esperas.empty()) return;
    // With all 270 waits present (3 × 90), the median is at index 135 and the 95th percentile at
    // index 256.
    estado.counters["mediana_ms"] = esperas[esperas.size() / 2];
    estado.counters["p95_ms"] = esperas[esperas.size() * 95 / 100];
    estado.counters["codificador_ms_por_cuadro"] = cod.ms_por_cuadro;
}
BENCHMARK(BM_tv_del_almacen_al_lector)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
