// Exports of clips the recorder's own encoders made, read back by our reader and by outside
// tools: copies keep container, codec private bytes and packets; mixes hold both tones at their
// gains; vertical exports are 1080×1920 H.264; no failure leaves a partial file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <thread>

#include "apoyo/clip_grabado.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "replay/editor/exportar.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"

namespace prueba_extremo {
namespace {

namespace fs = std::filesystem;
namespace ed = replay::editor;
namespace al = replay::almacen;
using Bytes = std::vector<std::uint8_t>;
// Sample times are counted in units of 100 ns, so one second is 10,000,000 and 3.5 s is written 35
// * S / 10.
constexpr std::int64_t S = 10'000'000;

const std::vector<double> kTonos = {440, 1000, 2500};
const std::vector<std::string> kNombres = {"Juego", "Micro", "PC"};

// Returns what the command prints on standard output. A failed start gives an empty string and the
// exit status is dropped, so callers notice a failing tool by its output alone.
std::string ejecutar(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}
bool hay(const char* programa) { return std::system(fmt::format("command -v {} >/dev/null 2>&1", programa).c_str()) == 0; }
// The file names here contain spaces, so the shell needs them quoted. The path itself must hold no
// single quote, which would end the quoting early.
std::string comillas(const fs::path& p) { return "'" + p.string() + "'"; }

// Records a fresh source clip with three tones, one per audio track, inside its own temporary
// folder. tmp is declared before fuente because the constructor builds the path from it.
struct Caso {
    apoyo::CarpetaTemporal tmp;
    fs::path fuente;
    explicit Caso(bool mkv, double segundos = 4) {
        apoyo::ClipGrabado g;
        g.segundos = segundos;
        g.tonos = kTonos;
        g.nombres = kNombres;
        g.mkv = mkv;
        fuente = tmp / "Carreras" / (std::string("Carreras 2025-03-14 21-07-45.") + (mkv ? "mkv" : "mp4"));
        fs::create_directories(fuente.parent_path());
        auto r = apoyo::grabar_clip(fuente, g);
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // recording is reported here and the test body still runs.
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.mensaje());
    }
    fs::path clips() const { return tmp / "Carreras" / "Clips"; }
    // Asks for the given range with all three tracks on at gain 1. Tests then change only the
    // fields they are about.
    ed::Exportar pedido(double desde, double hasta) const {
        ed::Exportar e;
        e.ruta = fuente.string();
        e.desde = desde;
        e.hasta = hasta;
        e.pistas = {{true, 1}, {true, 1}, {true, 1}};
        return e;
    }
    // Nothing half-written beside the clips.
    void sin_parciales() const {
        for (const auto& n : apoyo::entradas(clips())) EXPECT_EQ(n.find(".parcial"), std::string::npos) << n;
    }
};

// Collects a track's packets in the order of muestras. Track 0 is the video and audio tracks count
// from 1.
std::vector<Bytes> bytes_de(const ed::ClipAbierto& c, int pista) {
    std::vector<Bytes> r;
    for (const auto& m : c.muestras)
        if (m.pista == pista) r.push_back(*al::leer_trozo(m));
    return r;
}

// The amplitude of one frequency in the left side (Goertzel).
double amplitud(const std::vector<std::int16_t>& v, double hz) {
    // Samples are interleaved left and right, so the vector holds half as many frames as values,
    // and index 2 * i picks the left one.
    const std::size_t n = v.size() / 2;
    const double w = 2 * M_PI * hz / 48'000, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = v[2 * i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The recurrence's final state gives the magnitude, and 2 / n scales it to the sine's peak.
    // With 48,000 frames at 48 kHz the bins are 1 Hz apart, so 440, 1000 and 2500 Hz each fall
    // exactly on one and do not leak into each other.
    return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) * 2 / static_cast<double>(n);
}

// Gives "?" when the output is not JSON and "-" when there is no video track or it has no private
// data, so callers can tell the two apart.
std::string privado_mkvmerge(const fs::path& p) {
    auto j = nucleo::json::analizar(ejecutar("mkvmerge -J " + comillas(p)));
    if (!j) return "?";
    for (const auto& t : (*j)["tracks"])
        if (t["type"] == "video") return t["properties"].value("codec_private_data", std::string("-"));
    return "-";
}

// -show_data makes ffprobe include the extradata as a text dump, which is enough to compare two
// files.
std::string privado_ffprobe(const fs::path& p) {
    auto j = nucleo::json::analizar(
        ejecutar("ffprobe -v error -select_streams v:0 -show_streams -show_data -of json " + comillas(p)));
    if (!j || !j->contains("streams") || (*j)["streams"].empty()) return "?";
    return (*j)["streams"][0].value("extradata", std::string("-"));
}

TEST(ExportarClip, una_copia_guarda_contenedor_privado_y_paquetes_tal_cual) {
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        Caso c(mkv);
        auto e = c.pedido(1.2, 3.5);
        // Track 2 is off, and track 3 asks for gain 1.004, which is close enough to 1 that its
        // packets must still be copied and not encoded again.
        e.pistas = {{true, 1}, {false, 1}, {true, 1.004f}};
        auto r = ed::exportar(e);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        const fs::path salida = *r;
        EXPECT_EQ(salida, c.clips() / (std::string("Clip 1 - Carreras - 2025-03-14 21-07-45.") + (mkv ? "mkv" : "mp4")));
        c.sin_parciales();

        auto a = ed::abrir_clip(c.fuente);
        auto b = ed::abrir_clip(salida);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(b->mkv, mkv);
        EXPECT_EQ(b->privado, a->privado);
        EXPECT_EQ(b->nombres_audio, (std::vector<std::string>{"Juego", "PC"}));
        // The cut starts at the key frame of 1 s and ends before 3.5 s: frames 30 to 104.
        auto video_a = bytes_de(*a, 0);
        auto video_b = bytes_de(*b, 0);
        // At 30 frames a second, 3.5 s is frame 105, which is left out: 105 - 30 = 75 frames.
        ASSERT_EQ(video_b.size(), 75u);
        EXPECT_TRUE(std::equal(video_b.begin(), video_b.end(), video_a.begin() + 30));
        // Audio packets from 1 s to 3.5 s, copied byte for byte from tracks 1 and 3.
        for (auto [de, a_pista] : {std::pair{1, 1}, {3, 2}}) {
            // The pairs map source track to exported track. With track 2 dropped, source track 3
            // becomes track 2 in the copy.
            std::vector<Bytes> esperados;
            for (const auto& m : a->muestras)
                if (m.pista == de && m.tiempo >= S && m.tiempo < 35 * S / 10) esperados.push_back(*al::leer_trozo(m));
            EXPECT_EQ(bytes_de(*b, a_pista), esperados) << de;
            // Without this, two empty lists would compare equal and the check above would prove
            // nothing.
            EXPECT_GT(esperados.size(), 100u);
        }
        if (mkv && hay("mkvmerge")) {
            EXPECT_EQ(privado_mkvmerge(salida), privado_mkvmerge(c.fuente));
            // Equality alone would also hold if both files lacked private data, since both would
            // give "-".
            EXPECT_NE(privado_mkvmerge(salida), "-");
        }
        if (hay("ffprobe")) {
            EXPECT_EQ(privado_ffprobe(salida), privado_ffprobe(c.fuente));
            EXPECT_GT(privado_ffprobe(salida).size(), 10u);
        }
        // The source is untouched and a second export gets the next number.
        auto otra = ed::exportar(e);
        ASSERT_TRUE(otra.ok());
        EXPECT_EQ(fs::path(*otra).filename().string().substr(0, 7), "Clip 2 ");
    }
}

TEST(ExportarClip, una_mezcla_es_una_pista_con_los_dos_tonos_a_su_volumen) {
    Caso c(true);
    auto e = c.pedido(0, 3);
    // The third track is off, so its 2500 Hz tone must be missing from the mix and its name from
    // the joined title.
    e.pistas = {{true, 1}, {true, 0.5f}, {false, 1}};
    e.juntar = true;
    auto r = ed::exportar(e);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    auto b = ed::abrir_clip(*r);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->nombres_audio, std::vector<std::string>{"Juego + Micro"});
    std::int64_t ultimo = 0;
    for (const auto& m : b->muestras) {
        // Only track 0, the video, and track 1, the single mixed audio track, may appear.
        EXPECT_LE(m.pista, 1);
        if (m.pista == 1) ultimo = std::max(ultimo, m.tiempo);
    }
    EXPECT_LT(ultimo, 3 * S);
    // 213,333 units are about 21.3 ms, so the last audio packet must start within the final 42.7
    // ms before 3 s: the mix neither stops early nor runs past the cut.
    EXPECT_GT(ultimo, 3 * S - 2 * 213'333);
    const auto p = ed::sonido_de(*b);
    auto v = ed::leer_sonido(p, 0, 48'000, 48'000);
    ASSERT_TRUE(v.ok()) << v.mensaje();
    const double a440 = amplitud(*v, 440), a1000 = amplitud(*v, 1000), a2500 = amplitud(*v, 2500);
    // Gain 1 should leave a peak near 8000 and gain 0.5 one near 4000. The margins allow for the
    // loss of encoding the sound again.
    EXPECT_NEAR(a440, 8000 * 32767.0 / 32768, 400);
    EXPECT_NEAR(a1000, 4000, 300);
    EXPECT_LT(a2500, 100);
}

TEST(ExportarClip, en_vertical_un_mp4_de_1080_por_1920_en_h264) {
    Caso c(true, 2);
    auto e = c.pedido(0, 2);
    e.vertical = 0.5;
    auto r = ed::exportar(e);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    const fs::path salida = *r;
    // The source is MKV, so a vertical export does not keep the source's container as a copy does.
    EXPECT_EQ(salida.extension(), ".mp4");
    c.sin_parciales();
    auto b = ed::abrir_clip(salida);
    ASSERT_TRUE(b.ok()) << b.mensaje();
    EXPECT_FALSE(b->mkv);
    EXPECT_EQ(b->ancho, 1080u);
    EXPECT_EQ(b->alto, 1920u);
    // A vertical export mixes its tracks into one.
    EXPECT_EQ(b->nombres_audio, std::vector<std::string>{"Juego + Micro + PC"});
    if (hay("ffprobe")) {
        const auto t = ejecutar("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " +
                                comillas(salida));
        // csv=p=0 drops the section name from the line, leaving just the three values.
        EXPECT_EQ(t, "h264,1080,1920\n");
    }
    if (hay("mediainfo")) {
        const auto t = ejecutar("mediainfo --Inform='Video;%Format%,%Width%,%Height%' " + comillas(salida));
        // MediaInfo reports H.264 under its other name, AVC.
        EXPECT_EQ(t, "AVC,1080,1920\n");
    }
}

TEST(ExportarClip, ningun_fallo_deja_un_archivo_parcial) {
    Caso c(true, 2);
    // The rename refused.
    auto r = ed::exportar(c.pedido(0, 1), [](const fs::path&, const fs::path&) {
        return std::make_error_code(std::errc::permission_denied);
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), std::make_error_code(std::errc::permission_denied).message());
    c.sin_parciales();
    EXPECT_TRUE(apoyo::entradas(c.clips()).empty());

    // The writer fails: files may grow no further than 4 KiB while it writes.
    {
        struct sigaction viejo {}, nada {};
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an
        // error that the exporter can handle.
        nada.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &nada, &viejo);
        rlimit antes{};
        ::getrlimit(RLIMIT_FSIZE, &antes);
        rlimit poco = antes;
        // Only the soft limit is lowered, so it can be raised again without privileges. It holds
        // for the whole process, which is why it and the signal are restored before any assertion
        // can return from the test.
        poco.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &poco);
        auto w = ed::exportar(c.pedido(0, 2));
        ::setrlimit(RLIMIT_FSIZE, &antes);
        ::sigaction(SIGXFSZ, &viejo, nullptr);
        ASSERT_FALSE(w.ok());
        EXPECT_NE(w.mensaje().find("Error al escribir el archivo"), std::string::npos) << w.mensaje();
    }
    c.sin_parciales();
    EXPECT_TRUE(apoyo::entradas(c.clips()).empty());

    // The cut's end not after its start.
    auto mal = ed::exportar(c.pedido(1, 1));
    ASSERT_FALSE(mal.ok());
    EXPECT_EQ(mal.mensaje(), "El final tiene que ir después del principio");
    c.sin_parciales();
}

TEST(ExportarClip, dos_exportaciones_con_el_mismo_nombre_no_se_pisan) {
    Caso c(true, 2);
    // The final name taken by someone else between the write and the rename: the next number.
    const fs::path ajeno = c.clips() / "Clip 1 - Carreras - 2025-03-14 21-07-45.mkv";
    auto r = ed::exportar(c.pedido(0, 1), [&](const fs::path& de, const fs::path& a) {
        // The first call plants the rival file just before the real move, which then refuses to
        // replace it. The retry calls this again with the next number, finds the rival already
        // there and goes through.
        if (!fs::exists(ajeno)) apoyo::escribir(ajeno, "ajeno");
        return plataforma::archivos::mover_sin_reemplazar(de, a);
    });
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(fs::path(*r).filename(), "Clip 2 - Carreras - 2025-03-14 21-07-45.mkv");
    EXPECT_EQ(apoyo::leer(ajeno), "ajeno");
    // The no-replace move itself.
    apoyo::escribir(c.tmp / "x", "x");
    EXPECT_EQ(plataforma::archivos::mover_sin_reemplazar(c.tmp / "x", ajeno), std::errc::file_exists);
    EXPECT_EQ(apoyo::leer(ajeno), "ajeno");

    // Four exports at once: four files, none written over.
    std::vector<std::string> rutas(4);
    {
        // The jthreads join when this block closes, so rutas is complete before it is read. Each
        // thread writes only its own element and the vector is never resized, so no lock is
        // needed.
        std::vector<std::jthread> hilos;
        for (std::size_t i = 0; i < rutas.size(); ++i)
            hilos.emplace_back([&, i] {
                auto x = ed::exportar(c.pedido(0, 1 + static_cast<double>(i) * 0.25));
                // A failed export leaves its message here instead of a path, and opening that as a
                // clip below then fails and prints it.
                rutas[i] = x.ok() ? *x : x.mensaje();
            });
    }
    // std::unique only finds equal neighbours, hence the sort first.
    std::sort(rutas.begin(), rutas.end());
    EXPECT_EQ(std::unique(rutas.begin(), rutas.end()), rutas.end());
    for (const auto& p : rutas) {
        auto b = ed::abrir_clip(p);
        EXPECT_TRUE(b.ok()) << p;
    }
    c.sin_parciales();
    // The planted Clip 1, the earlier Clip 2 and the four made at once.
    EXPECT_EQ(apoyo::entradas(c.clips()).size(), 6u);
}

}  // namespace
}  // namespace prueba_extremo
