// Opening a clip in the editor: its timeline, the files beside it, the player's cache, and the
// temporary folder left behind by an earlier run.
#include <gtest/gtest.h>

#include "apoyo/clip_grabado.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "replay/editor/abrir.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"

namespace prueba_abrir {
namespace {

namespace fs = std::filesystem;
namespace ed = replay::editor;
using apoyo::escribir;

TEST(AbrirEnEditor, marcas_y_enlace_junto_al_clip) {
    struct Caso {
        const char* texto;
        std::vector<double> marcas;
    };
    const Caso casos[] = {
        {"[12.5, -3, 4]", {4, 12.5}},
        {"[12.5, 4] x", {}},
        {"[1, \"2\"]", {}},
        {"[0, -0.0, 1e300]", {0, 0, 1e300}},
        {"  [3]\n ", {3}},
        {"{\"a\": 1}", {}},
        {"", {}},
    };
    apoyo::CarpetaTemporal tmp;
    for (const auto& c : casos) {
        escribir(tmp / "Clip 3.marcas", c.texto);
        EXPECT_EQ(ed::leer_marcas(tmp / "Clip 3.mkv"), c.marcas) << c.texto;
    }
    fs::remove(tmp / "Clip 3.marcas");
    EXPECT_TRUE(ed::leer_marcas(tmp / "Clip 3.mkv").empty());
}

ed::ClipEnEditor abrir(const fs::path& ruta, ed::UltimoClip& cache) {
    auto r = ed::abrir_en_editor(ruta, cache);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.mensaje());
    return r.ok() ? *r : ed::ClipEnEditor{};
}

TEST(AbrirEnEditor, la_linea_de_tiempo_de_un_clip_grabado_y_la_cache_del_reproductor) {
    apoyo::CarpetaTemporal tmp;
    apoyo::ClipGrabado g;
    g.segundos = 3;
    g.tonos = {440, 1000};
    g.nombres = {"Juego", "Micro"};
    // The audio starts 0.5 s before the video and runs past it.
    g.audio_desde = -5'000'000;
    g.segundos = 3;
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        g.mkv = mkv;
        const fs::path ruta = tmp / (mkv ? "Clip 3.mkv" : "Clip 3.mp4");
        ASSERT_TRUE(apoyo::grabar_clip(ruta, g).ok());
        escribir(tmp / "Clip 3.marcas", "[2.5, 0.5]");
        escribir(tmp / "Clip 3.enlace", "  https://drive.example/c \n");
        ed::UltimoClip cache;
        const auto c = abrir(ruta, cache);
        EXPECT_EQ(c.ruta, ruta.string());
        // Every key frame of the clip, in seconds from its first picture.
        auto leido = ed::abrir_clip(ruta);
        ASSERT_TRUE(leido.ok());
        std::vector<double> claves;
        for (const auto& m : leido->muestras)
            if (m.pista == 0 && m.clave) claves.push_back(static_cast<double>(m.tiempo - ed::tiempo_base(leido->muestras)) / 1e7);
        std::sort(claves.begin(), claves.end());
        EXPECT_EQ(c.claves, claves);
        ASSERT_GE(c.claves.size(), 3u);
        EXPECT_EQ(c.claves[0], 0);
        EXPECT_EQ(c.claves[1], 1);
        EXPECT_EQ(c.pistas, g.nombres);
        EXPECT_EQ(c.ancho, 64u);
        EXPECT_EQ(c.alto, 48u);
        EXPECT_EQ(c.codec, "H.264");
        EXPECT_EQ(c.marcas, (std::vector<double>{0.5, 2.5}));
        EXPECT_EQ(c.enlace, "https://drive.example/c");
        // The last video frame ends at 3 s; the audio, which started earlier, ends near 2.5 s.
        EXPECT_NEAR(c.duracion, 3.0, 0.02);
        const Json j = c;
        EXPECT_EQ(j.dump().substr(0, 9), "{\"ruta\":\"");
        EXPECT_EQ(j["pistas"], Json::parse(R"([{"nombre":"Juego"},{"nombre":"Micro"}])"));
        // The player finds the clip's audio without opening it again.
        const auto clave = ed::clave_de_clip(ruta);
        ASSERT_TRUE(clave);
        const auto en_cache = cache.buscar(*clave);
        ASSERT_TRUE(en_cache);
        EXPECT_EQ(en_cache->pistas.size(), 2u);
        escribir(tmp / "Clip 3.enlace", "http://drive.example/c");
        EXPECT_EQ(abrir(ruta, cache).enlace, std::nullopt);
        fs::remove(tmp / "Clip 3.enlace");
    }
    // The audio running past the video counts in the length.
    g.audio_desde = 5'000'000;
    g.mkv = true;
    const fs::path tarde = tmp / "tarde.mkv";
    ASSERT_TRUE(apoyo::grabar_clip(tarde, g).ok());
    ed::UltimoClip cache;
    EXPECT_GT(abrir(tarde, cache).duracion, 3.3);
}

TEST(AbrirEnEditor, lo_que_no_se_abre_da_la_frase_del_lector) {
    apoyo::CarpetaTemporal tmp;
    escribir(tmp / "roto.mkv", "no soy un mkv");
    ed::UltimoClip cache;
    auto r = ed::abrir_en_editor(tmp / "roto.mkv", cache);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.mensaje().empty());
}

TEST(AbrirEnEditor, la_carpeta_temporal_del_editor_se_quita_sin_seguir_enlaces) {
    apoyo::CarpetaTemporal tmp, fuera;
    escribir(fuera / "mio.txt", "x");
    const fs::path editor = tmp / "VornelleReplayvyr" / "editor";
    escribir(editor / "a" / "b.wav", "x");
    fs::create_directory_symlink(fuera.ruta(), editor / "enlace");
    ed::quitar_carpeta_editor(tmp.ruta());
    EXPECT_FALSE(fs::exists(editor));
    EXPECT_TRUE(fs::exists(tmp / "VornelleReplayvyr"));
    EXPECT_EQ(apoyo::leer(fuera / "mio.txt"), "x");

    // "editor" as a link: left alone, and so is what it points at.
    fs::create_directory_symlink(fuera.ruta(), editor);
    ed::quitar_carpeta_editor(tmp.ruta());
    EXPECT_TRUE(fs::is_symlink(editor));
    EXPECT_EQ(apoyo::leer(fuera / "mio.txt"), "x");
    fs::remove(editor);
    // The parent as a link is not followed either.
    fs::remove_all(tmp / "VornelleReplayvyr");
    escribir(fuera / "editor" / "c.txt", "x");
    fs::create_directory_symlink(fuera.ruta(), tmp / "VornelleReplayvyr");
    ed::quitar_carpeta_editor(tmp.ruta());
    EXPECT_EQ(apoyo::leer(fuera / "editor" / "c.txt"), "x");
    // Nothing there is no failure.
    apoyo::CarpetaTemporal vacio;
    ed::quitar_carpeta_editor(vacio.ruta());
    ed::quitar_carpeta_editor({});
}

}  // namespace
}  // namespace prueba_abrir
