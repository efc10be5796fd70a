// The session report: which game a counted process belongs to, the session built from its
// counters, and the whole report against a real data folder (fps.json, informe.json, events and
// notifications).
#include "supabase/informe/informe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <mutex>

#include "apoyo/temporal.hpp"
#include "fps/captura.hpp"
#include "hw/estado.hpp"
#include "fps/sesion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "puente/formas_comprobar.hpp"
#include "supabase/informe/conectar.hpp"
#include "supabase/informe/datos/datos.hpp"

namespace prueba_informe {

namespace fs = std::filesystem;

// Builds frame counters by hand and follows them through the report: juego_del_proceso picks the
// game of a process, construir_sesion turns its counters into a session, and crear_informe does
// both for a whole capture, then saves, announces and asks for contributions. The early tests call
// the first two alone. The Informe fixture joins the stages with doubles that run background work
// in place, and records the events it receives so that their shape is checked at TearDown. The
// last test takes one closed game out of a capture that is still running.
biblioteca::Juego juego(std::string id, std::string nombre, std::optional<std::string> carpeta) {
    biblioteca::Juego j;
    j.id = std::move(id);
    j.nombre = std::move(nombre);
    j.carpeta = std::move(carpeta);
    return j;
}

// Counters of `frames` frames of `ms_frame` each, all in one bucket.
fps::Estadisticas contadores(std::uint64_t frames, double ms_frame = 16.0, std::string ruta = {}, std::string exe = {}) {
    fps::Estadisticas e;
    e.ruta = std::move(ruta);
    e.nombre = std::move(exe);
    e.histograma = std::make_unique<std::array<std::uint32_t, fps::kCubetas>>();
    e.histograma->fill(0);
    // The cast drops the fraction, and times longer than the table covers go into the last bucket.
    // A rate read from the buckets therefore has a floor: 300 ms is 3.3 FPS, but the test of long
    // frames expects 4.
    const auto cubeta = std::min<std::size_t>(static_cast<std::size_t>(ms_frame / fps::kAnchoCubeta), fps::kCubetas - 1);
    (*e.histograma)[cubeta] = static_cast<std::uint32_t>(frames);
    e.frames = frames;
    // A frame over kNormalMaxMs counts in largos and adds nothing to ms, so the mean and the
    // session's seconds do not see it. total_ms takes both kinds: 100 frames of 1400 ms add 140
    // 000 ms there and none to ms.
    if (ms_frame > fps::kNormalMaxMs) e.largos = frames;
    else e.ms = ms_frame * static_cast<double>(frames);
    e.total_ms = ms_frame * static_cast<double>(frames);
    return e;
}

void tocar(const fs::path& p) {
    fs::create_directories(p.parent_path());
    apoyo::escribir(p, "x");
}

// ---- which game a process belongs to ------------------------------------------------------

TEST(JuegoDelProceso, la_carpeta_mas_larga_gana_sin_mirar_mayusculas_ni_barras) {
    const std::vector<biblioteca::Juego> juegos = {juego("a", "Games", "C:\\Games"), juego("b", "Foo", "C:\\Games\\Foo"),
                                                   juego("c", "Corta", "C:\\"), juego("d", "Otra", "c:/games/foo/"),
                                                   juego("e", "Sin carpeta", std::nullopt)};
    struct Caso {
        const char* ruta;
        std::optional<std::string> id;
    } casos[] = {
        {"C:\\GAMES\\FOO\\bin\\x.exe", "d"},  // b and d normalise alike: the later one wins the tie
        {"c:/games/bar/x.exe", "a"},
        {"C:\\x.exe", std::nullopt},  // "c:/" is too short to match anything by prefix
        {"D:\\Games\\Foo\\x.exe", std::nullopt},
        {"C:\\Gamesx\\y.exe", std::nullopt},  // a prefix of the folder's text, not of the folder
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta);
        auto j = informe::juego_del_proceso(contadores(300, 16, c.ruta, "<desconocido>"), juegos, {"a", "b", "c", "d"});
        EXPECT_EQ(j ? std::optional<std::string>(j->id) : std::nullopt, c.id);
    }
    // Only "b" folder-matches once "d" is gone: a tie is broken by list order, not by length alone.
    const std::vector<biblioteca::Juego> dos = {juego("a", "Games", "C:\\Games"), juego("b", "Foo", "C:\\Games\\Foo")};
    // The list of measured games is empty and b still matches: a folder match does not ask whether
    // the game was measured, unlike a match by name.
    EXPECT_EQ(informe::juego_del_proceso(contadores(300, 16, "C:\\GAMES\\FOO\\bin\\x.exe"), dos, {})->id, "b");
}

TEST(JuegoDelProceso, por_nombre_solo_entre_los_medidos_y_hasta_la_profundidad_4) {
    apoyo::CarpetaTemporal t;
    const fs::path uno = t.ruta() / "uno", dos = t.ruta() / "dos", tres = t.ruta() / "tres";
    // The depth counts the folders below the game's own: a, b, c and d make 4. The search also
    // ignores case, since juego.exe must find Juego.EXE.
    tocar(uno / "a" / "b" / "c" / "d" / "Juego.EXE");       // depth 4: seen
    tocar(dos / "a" / "b" / "c" / "d" / "e" / "hondo.exe");  // depth 5: not seen
    tocar(tres / "juego.exe");
    // tres comes before uno here but after it in the second case's measured list, so a result of
    // tres shows which of the two orders decides.
    const std::vector<biblioteca::Juego> juegos = {juego("tres", "Tres", tres.string()), juego("uno", "Uno", uno.string()),
                                                   juego("dos", "Dos", dos.string())};
    struct Caso {
        const char* exe;
        std::vector<std::string> medidos;
        std::optional<std::string> id;
    } casos[] = {
        {"juego.exe", {"uno", "dos"}, "uno"},  // "tres" holds it too but was not measured
        {"juego.exe", {"uno", "tres"}, "tres"},  // the first measured game in list order
        {"hondo.exe", {"dos"}, std::nullopt},
        {"<juego.exe", {"uno"}, std::nullopt},
        {"", {"uno"}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.exe);
        auto j = informe::juego_del_proceso(contadores(300, 16, "", c.exe), juegos, c.medidos);
        EXPECT_EQ(j ? std::optional<std::string>(j->id) : std::nullopt, c.id);
    }
}

// ---- one session from its counters ---------------------------------------------------------

informe::Contexto contexto() {
    informe::Contexto c;
    c.fecha = 1'750'000'000;
    return c;
}

TEST(Sesion, solo_frames_largos_da_media_0_y_4_fps_y_se_escribe_y_se_lee) {
    prueba::Maquina m;
    // 400 frames of 300 ms are 120 s, yet all of them are long, so ms stays 0. The mean and the
    // seconds must come out as 0, not as the result of a division by zero.
    auto e = contadores(400, 300.0);
    e.gpu_ocupada = 90;
    e.gpu_frames = 100;  // the bottleneck rules run on finite figures too
    auto s = informe::construir_sesion(juego("j", "J", std::nullopt), e, contexto());
    EXPECT_EQ(s.fps_media, 0.0f);
    EXPECT_EQ(s.fps_mediana, 4.0f);
    EXPECT_EQ(s.fps_1_bajo, 4.0f);
    EXPECT_EQ(s.segundos, 0u);
    EXPECT_EQ(s.cuello, "gpu");
    // JSON has no infinity or NaN, so the figures must be finite before they are written; reading
    // the file back shows that the reader accepts them.
    fps::guardar_sesiones({s});
    auto leidas = fps::leer_sesiones();
    ASSERT_EQ(leidas.size(), 1u) << "the file was set aside";
    EXPECT_EQ(leidas[0].fps_media, 0.0f);
}

TEST(Sesion, cuello_por_limite_por_grafica_o_por_procesador) {
    struct Caso {
        const char* que;
        double ms_frame;  // the frames' time: both mean and median follow it
        double uso;       // GPU busy share
        std::uint32_t hz;
        Json graficos;
        std::optional<std::string> cuello;
    } casos[] = {
        {"vsync on a 144 Hz display at a median of 143", 1000.0 / 143.0, 0.99, 144, Json{{"vsync", true}}, "limite"},
        {"no vsync or limit, GPU at 90 %", 1000.0 / 143.0, 0.90, 0, nullptr, "gpu"},
        {"no vsync or limit, GPU at 87 %: the rates are tried below 85 only", 1000.0 / 60.0, 0.87, 0, nullptr, "cpu"},
        {"GPU at 80 % near 60", 1000.0 / 59.5, 0.80, 0, nullptr, "limite"},
        {"a frame limit of 100 reached", 10.0, 0.95, 0, Json{{"limite_fps", 100}}, "limite"},
    };
    // A limit is looked for before the GPU's share: at 99 % and 95 % busy the answer is still
    // limite when vsync or a frame cap is reached. With neither, 90 % gives gpu, while 80 % close
    // to 60 FPS gives limite because the usual rates are tried. At 87 % and 60 FPS they are not
    // tried and the answer is cpu.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto e = contadores(1000, c.ms_frame);
        // gpu_ocupada is a sum of shares over gpu_frames, so 0.90 × 1000 over 1000 frames averages
        // back to 0.90.
        e.gpu_ocupada = c.uso * 1000;
        e.gpu_frames = 1000;
        if (c.hz) e.pantalla = fps::DatosPantalla{"GSM1", "2560x1440", c.hz};
        auto ctx = contexto();
        if (!c.graficos.is_null()) ctx.graficos = c.graficos;
        auto s = informe::construir_sesion(juego("j", "J", std::nullopt), e, ctx);
        EXPECT_EQ(s.cuello, c.cuello);
    }
    // Without GPU busy times there is no bottleneck at all.
    EXPECT_FALSE(informe::construir_sesion(juego("j", "J", std::nullopt), contadores(1000), contexto()).cuello);
}

TEST(Sesion, maximos_temperaturas_y_pantalla) {
    struct Caso {
        std::optional<double> max, min;
        std::optional<float> ram;
    } casos[] = {{45.4, 44.6, std::nullopt}, {46.0, 44.6, 46.0f}, {46.0, 0.0, std::nullopt}, {std::nullopt, 40.0, std::nullopt}};
    // The memory's maximum counts only if it rose clearly above its minimum: 45.4 against 44.6 is
    // 0.8 apart and gives nothing, 46.0 against 44.6 is 1.4 apart and is kept. A minimum of 0 is
    // no reading, so there is nothing to compare the maximum with.
    for (const auto& c : casos) {
        auto ctx = contexto();
        ctx.maximos.memoria_temp_max = c.max;
        ctx.maximos.memoria_temp_min = c.min;
        EXPECT_EQ(informe::construir_sesion(juego("j", "J", std::nullopt), contadores(300), ctx).ram_temp_max, c.ram);
    }
    auto ctx = contexto();
    ctx.maximos.memoria_max = 0.0;  // not measured
    // Percentages and temperatures are rounded to whole numbers: 41.6 gives 42, and the 71.5 below
    // gives 72.
    ctx.maximos.paginacion_max = 41.6;
    ctx.maximos.cpu_temp_max = 71.5;
    ctx.maximos.gpu_temp_max = 0.0;
    hw::Hw perfil;
    perfil.gpu_modelo = "GPU X";
    perfil.monitores.push_back({"OTRO", "Otro", "1920x1080", 60, true, 24, ""});
    // The display is looked up by its id, not by its place: the game ran on GSM5B7F, the second
    // entry, and taking the first would report the name Otro.
    perfil.monitores.push_back({"GSM5B7F", "LG 27GL850", "2560x1440", 144, false, 27, ""});
    ctx.perfil = perfil;
    auto e = contadores(300);
    e.pantalla = fps::DatosPantalla{"GSM5B7F", "2560x1440", 144};
    e.en_directo = 31;  // more than a tenth of 300
    auto s = informe::construir_sesion(juego("j", "J", std::nullopt), e, ctx);
    EXPECT_FALSE(s.ram_max_pct);
    EXPECT_EQ(s.virtual_max_pct, 42u);
    EXPECT_EQ(s.cpu_temp_max, 72.0f);
    EXPECT_FALSE(s.gpu_temp_max);
    EXPECT_EQ(s.monitor, "2560x1440@144 LG 27GL850");
    EXPECT_EQ(s.gpu, "GPU X");
    EXPECT_EQ(s.en_directo, true);
    e.pantalla.reset();
    EXPECT_FALSE(informe::construir_sesion(juego("j", "J", std::nullopt), e, ctx).monitor);
}

TEST(Sesion, generacion_de_frames) {
    apoyo::CarpetaTemporal t;
    const fs::path con_dll = t.ruta() / "con_dll", en_paks = t.ruta() / "en_paks", con_ini = t.ruta() / "cfg";
    tocar(con_dll / "bin" / "nvngx_DLSSG.dll");
    tocar(en_paks / "Paks" / "nvngx_dlssg.dll");  // asset folders are never searched
    tocar(con_ini / "FrameGeneration.ini");
    struct Caso {
        const char* que;
        std::uint64_t generados;
        std::optional<Json> graficos;
        std::optional<std::string> carpeta;
        bool detectada, desconocida;
    } casos[] = {
        {"more than a tenth of the frames generated", 31, std::nullopt, con_dll.string(), true, false},
        {"a tenth exactly is not enough", 30, std::nullopt, std::nullopt, false, false},
        {"the settings name it", 0, Json{{"origen", "x"}, {"generacion_frames", "dlss"}, {"generacion_leida", true}},
         std::nullopt, true, false},
        {"the settings read it as off", 0, Json{{"origen", "x"}, {"generacion_frames", nullptr}, {"generacion_leida", true}},
         con_dll.string(), false, false},
        {"a library in the game folder", 0, std::nullopt, con_dll.string(), false, true},
        {"only inside an asset folder", 0, std::nullopt, en_paks.string(), false, false},
        {"an ini beside the settings file", 0,
         Json{{"origen", (con_ini / "GameUserSettings.ini").string()}, {"generacion_leida", false}}, std::nullopt, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto e = contadores(300);
        // Of 300 frames a tenth is 30, so 30 generated are not enough and 31 are. The settings
        // come next: once they have been read as off, the library in the folder no longer counts.
        // Only when they say nothing does a library or an ini file make the answer unknown, not
        // detected.
        e.generados = c.generados;
        auto ctx = contexto();
        ctx.graficos = c.graficos;
        auto s = informe::construir_sesion(juego("j", "J", c.carpeta), e, ctx);
        EXPECT_EQ(s.generacion_detectada, c.detectada);
        EXPECT_EQ(s.generacion_desconocida, c.desconocida);
    }
}

TEST(BuscarGeneracion, se_rinde_tras_50000_entradas) {
    apoyo::CarpetaTemporal t;
    tocar(t.ruta() / "zz" / "xefg.dll");
    // Starting one below the limit, the entry zz uses up the budget before xefg.dll inside it is
    // reached. The second search starts from 0 on the same tree and finds it, so the count is what
    // stopped the first.
    std::uint64_t entradas = informe::kEntradasGeneracion - 1;  // already spent on the way here
    EXPECT_FALSE(informe::buscar_generacion(t.ruta(), 0, entradas));
    entradas = 0;
    EXPECT_TRUE(informe::buscar_generacion(t.ruta(), 0, entradas));
}

// ---- the whole report ----------------------------------------------------------------------

struct GraficosFijos final : informe::Graficos {
    std::optional<Json> ajustes(const biblioteca::Juego&) override { return std::nullopt; }
};
struct ContribucionContada final : informe::Contribucion {
    std::mutex m;
    int veces = 0;
    std::optional<std::string> enviar_contribuciones() override {
        std::lock_guard g(m);
        ++veces;
        return "nada nuevo";
    }
};
struct HilosEnLinea final : fps::Hilos {
    // Runs the body at once on the caller's thread, with a stop token that can never ask for a
    // stop. Work handed over here is finished when arrancar returns, so the tests can read veces
    // and the files without waiting.
    bool arrancar(const std::string&, std::function<void(std::stop_token)> cuerpo) override {
        cuerpo({});
        return true;
    }
};
struct NingunJuego final : fps::JuegosAbiertos {
    std::vector<std::string> juegos_en_marcha() override { return {}; }
};

class Informe : public ::testing::Test {
protected:
    void SetUp() override {
        plataforma::fijar_notificaciones(avisos);
        v.biblioteca->reemplazar({juego("steam:1", "Uno", (m.raiz() / "uno").string()),
                                  juego("steam:2", "Dos", (m.raiz() / "dos").string())});
    }
    void TearDown() override {
        plataforma::fijar_notificaciones(nullptr);
        // Whatever the report sends, the page receives in the shape it was declared with.
        std::lock_guard g(em);
        EXPECT_TRUE(fuera_de_forma.empty()) << ::testing::PrintToString(fuera_de_forma);
    }

    // A process of game "uno" or "dos" by its folder.
    fps::Estadisticas de(const char* carpeta, std::uint64_t frames, double ms_frame = 10.0) {
        return contadores(frames, ms_frame, (m.raiz() / carpeta / "juego.exe").string(), "juego.exe");
    }
    void informar(std::map<std::uint32_t, fps::Estadisticas> p, std::int64_t duracion = 0, bool anunciar = true,
                  fps::Muestras maximos = {}) {
        // Both games count as measured, and the start is 1000 s before the clock time the sessions
        // are dated with.
        informe::crear_informe(v, std::move(p), {"steam:1", "steam:2"}, maximos, 1'749'999'000, duracion, anunciar, false);
    }
    std::vector<Json> eventos(const std::string& nombre) {
        std::lock_guard g(em);
        std::vector<Json> r;
        for (const auto& [n, c] : vistos)
            if (n == nombre) r.push_back(c);
        return r;
    }

    prueba::Maquina m;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    std::shared_ptr<ContribucionContada> contribucion = std::make_shared<ContribucionContada>();
    informe::Vecinos v{std::make_shared<hw::Estado>(), std::make_shared<biblioteca::Biblioteca>(), std::make_shared<GraficosFijos>(), contribucion,
                       std::make_shared<HilosEnLinea>(), std::make_shared<NingunJuego>()};
    std::mutex em;
    std::vector<std::pair<std::string, Json>> vistos;
    std::vector<std::string> fuera_de_forma;
    // Declared last so that it is destroyed first: a handler still subscribed after vistos or em
    // were gone would write to dead members. Each event is checked as it arrives, and its faults
    // wait in fuera_de_forma for TearDown.
    nucleo::Suscripcion sub{[this](const std::string& n, const Json& c) {
        std::lock_guard g(em);
        vistos.emplace_back(n, c);
        for (auto& f : puente::formas::comprobar_evento(n, c)) fuera_de_forma.push_back(n + " " + c.dump() + ": " + f);
    }};
};

TEST_F(Informe, trescientos_frames_cuentan_y_299_no) {
    std::map<std::uint32_t, fps::Estadisticas> p;
    p.emplace(1, de("uno", 299));
    p.emplace(2, de("dos", 300));
    informar(std::move(p));
    auto s = fps::leer_sesiones();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, "steam:2");
    EXPECT_EQ(s[0].nombre, "Dos");
    // The session is dated by the clock, 1'750'000'000, not by the start passed in.
    EXPECT_EQ(s[0].fecha, 1'750'000'000u);
    EXPECT_EQ(s[0].fps_media, 100.0f);
    EXPECT_EQ(eventos("fps"), std::vector<Json>{(Json{{"midiendo", false}, {"guardado", true}})});
    EXPECT_EQ(contribucion->veces, 1);
}

TEST_F(Informe, de_dos_procesos_del_mismo_juego_gana_el_de_mas_frames_y_en_empate_el_primero) {
    std::map<std::uint32_t, fps::Estadisticas> p;
    p.emplace(10, de("uno", 400, 20.0));  // the launcher
    p.emplace(11, de("uno", 900, 10.0));
    // The map goes through processes by pid, so 12 is met before 13. Equal at 500 frames, 12
    // stays, and its 20 ms per frame give the 50 FPS checked below.
    p.emplace(12, de("dos", 500, 20.0));
    p.emplace(13, de("dos", 500, 10.0));
    informar(std::move(p));
    auto s = fps::leer_sesiones();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].frames, 900u);
    EXPECT_EQ(s[1].fps_media, 50.0f) << "equal frames: the one met first stays";
}

TEST_F(Informe, sin_juegos_solo_avisa_que_mide_o_no) {
    std::map<std::uint32_t, fps::Estadisticas> p;
    p.emplace(1, contadores(5000, 10, "/otra/parte/x.exe", "x.exe"));
    informar(std::move(p));
    EXPECT_TRUE(fps::leer_sesiones().empty());
    EXPECT_FALSE(fs::exists(*nucleo::ruta_datos("fps.json")));
    EXPECT_EQ(eventos("fps"), std::vector<Json>{(Json{{"midiendo", false}})});
    EXPECT_TRUE(eventos("informe_partida").empty());
    EXPECT_EQ(contribucion->veces, 0);
}

TEST_F(Informe, duraciones_anunciadas_y_textos) {
    struct Caso {
        const char* que;
        std::vector<std::pair<const char*, double>> juegos;  // folder, ms per frame (1000 frames)
        std::int64_t duracion;
        fps::Muestras maximos;
        std::vector<std::uint64_t> segundos;
        std::vector<std::string> textos;
    } casos[] = {
        {"one session takes the capture's length", {{"uno", 100.0}}, 130, {}, {130}, {"2 min · 10 FPS medios · 1 % bajo 10"}},
        {"one session longer than the capture keeps its own", {{"uno", 100.0}}, 20, {}, {100}, {"2 min · 10 FPS medios · 1 % bajo 10"}},
        {"two sessions get a minute each on top",
         {{"uno", 100.0}, {"dos", 200.0}},
         900,
         {.cpu_temp_max = 70.4, .gpu_temp_max = 80.6},
         {160, 260},
         {"3 min · 10 FPS medios · 1 % bajo 10 · Temperatura máxima: gráfica 81 °C, procesador 70 °C",
          "4 min · 5 FPS medios · 1 % bajo 5 · Temperatura máxima: gráfica 81 °C, procesador 70 °C"}},
    };
    // 1000 frames of 100 ms are 100 s. Alone, a session takes the longer of its own time and the
    // capture's: 130 against 100 gives 130, 20 against 100 gives 100. With two, the capture's 900
    // s belong to neither, so each has its own time plus 60: 160 and 260. The texts round these to
    // the nearest minute, 160 s to 3 and 260 s to 4.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        vistos.clear();
        std::map<std::uint32_t, fps::Estadisticas> p;
        std::uint32_t pid = 1;
        for (const auto& [carpeta, ms] : c.juegos) p.emplace(pid++, de(carpeta, 1000, ms));
        // Notifications pile up over the cases, so the count before the call marks where this
        // case's begin; vistos is emptied instead.
        const auto antes = avisos->mostradas().size();
        informar(std::move(p), c.duracion, true, c.maximos);
        auto anunciados = eventos("informe_partida");
        ASSERT_EQ(anunciados.size(), c.segundos.size());
        auto notas = avisos->mostradas();
        ASSERT_EQ(notas.size(), antes + c.segundos.size());
        for (std::size_t i = 0; i < anunciados.size(); ++i) {
            EXPECT_EQ(anunciados[i]["segundos"], c.segundos[i]);
            EXPECT_EQ(anunciados[i]["texto"], c.textos[i]);
            EXPECT_EQ(notas[antes + i].titulo, "Informe de la partida: " + anunciados[i]["nombre"].get<std::string>());
            EXPECT_EQ(notas[antes + i].cuerpo, c.textos[i]);
        }
    }
}

TEST_F(Informe, sin_anunciar_o_con_el_interruptor_apagado_se_guarda_sin_avisar) {
    std::map<std::uint32_t, fps::Estadisticas> p;
    p.emplace(1, de("uno", 1000));
    // The first run is silent because the caller asks for it, the second although it asks for an
    // announcement, because partida is off in the file.
    informar(std::move(p), 0, false);
    apoyo::escribir(*nucleo::ruta_datos("informe.json"), R"({"partida":false})");
    std::map<std::uint32_t, fps::Estadisticas> q;
    q.emplace(1, de("uno", 1000));
    informar(std::move(q), 0, true);
    EXPECT_EQ(fps::leer_sesiones().size(), 2u);
    EXPECT_TRUE(eventos("informe_partida").empty());
    EXPECT_TRUE(avisos->mostradas().empty());
    EXPECT_EQ(contribucion->veces, 2) << "the contribution pass follows every saved report";
}

TEST_F(Informe, con_1000_sesiones_guardadas_dos_nuevas_quitan_las_dos_mas_viejas) {
    std::vector<fps::Sesion> viejas(1000);
    for (std::size_t i = 0; i < viejas.size(); ++i) {
        viejas[i].id = "viejo:" + std::to_string(i);
        viejas[i].fecha = i;
    }
    fps::guardar_sesiones(viejas);
    std::map<std::uint32_t, fps::Estadisticas> p;
    p.emplace(1, de("uno", 1000));
    p.emplace(2, de("dos", 1000));
    informar(std::move(p));
    auto s = fps::leer_sesiones();
    ASSERT_EQ(s.size(), 1000u);
    // 1000 + 2 is two over what is kept; viejo:0 and viejo:1 go from the front, and the last old
    // one ends at index 999 - 2 = 997. The new sessions follow in pid order.
    EXPECT_EQ(s.front().id, "viejo:2");
    EXPECT_EQ(s[997].id, "viejo:999");
    EXPECT_EQ(s[998].id, "steam:1");
    EXPECT_EQ(s[999].id, "steam:2");
}

}  // namespace prueba_informe

namespace prueba_informe {

// One object stands in for the three sources a capture reads, so the capture below gets the same
// pointer three times. Its readings are empty, zero or false, which leaves the counters put in by
// hand as the figures to report.
class SinLecturas : public fps::Entorno, public fps::Memoria, public fps::Sensores {
public:
    std::string ruta_ejecutable(std::uint32_t) override { return {}; }
    std::vector<double> limites_menu(std::string_view) override { return {}; }
    std::optional<fps::DatosPantalla> pantalla(std::uint32_t) override { return std::nullopt; }
    bool emitiendo() override { return false; }
    fps::UsoMemoria uso() override { return {}; }
    fps::Temperaturas temperaturas() override { return {}; }
};

// A capture that goes on while one of its games closes: only that game's processes leave its
// table, reported with the longest time they covered; the others keep counting.
TEST_F(Informe, un_juego_que_se_cierra_sale_de_la_captura_que_sigue) {
    auto lecturas = std::make_shared<SinLecturas>();
    // A tool that writes no rows: the table is filled here, as the reader would fill it.
    auto c = fps::CapturaEnMarcha::iniciar({"/bin/sleep", nucleo::Descriptor(::open("/bin/sleep", O_RDONLY | O_CLOEXEC)),
                                            {"600"}, lecturas, lecturas, lecturas});
    ASSERT_TRUE(c) << c.error().mensaje;
    {
        // The capture is running and shares this table, so it is touched only under its lock. The
        // braces release the lock before the report is asked for, since that call removes entries
        // from the same table.
        std::lock_guard g((*c)->contadores().cerrojo);
        auto& t = (*c)->contadores().procesos;
        t.emplace(1, de("uno", 1000, 100.0));  // 100 s of frames
        // 100 frames are below the 300 a session needs, but the time covered is taken from
        // total_ms, 140 s against the game's own 100 s. A single session takes the longer length,
        // so the announcement says 140.
        t.emplace(2, de("uno", 100, 1400.0));  // the launcher: too few frames, yet it leaves with its game
        t.emplace(3, de("dos", 1000));
    }
    informe::InformeDeSesiones inf(v);
    inf.informar_juegos_cerrados({"steam:1"}, {"steam:1", "steam:2"}, *c);
    {
        std::lock_guard g((*c)->contadores().cerrojo);
        EXPECT_EQ((*c)->contadores().procesos.size(), 1u);
        EXPECT_TRUE((*c)->contadores().procesos.count(3));
    }
    auto s = fps::leer_sesiones();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, "steam:1");
    // midiendo stays true because the capture goes on for dos; the reports made through informar
    // end with it false.
    EXPECT_EQ(eventos("fps"), std::vector<Json>{(Json{{"midiendo", true}, {"guardado", true}})});
    auto anuncio = eventos("informe_partida");
    ASSERT_EQ(anuncio.size(), 1u);
    EXPECT_EQ(anuncio[0]["segundos"], 140) << "the launcher's 140 s of frames is the longest time covered";

    // Nothing of a closed game left: nothing reported.
    inf.informar_juegos_cerrados({"steam:1"}, {"steam:1", "steam:2"}, *c);
    // Process 3 is still being counted, but it belongs to dos, so asking again about uno adds no
    // session.
    EXPECT_EQ(fps::leer_sesiones().size(), 1u);
    (*c)->parar();
}

}  // namespace prueba_informe
