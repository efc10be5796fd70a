// The capture tool's CSV: headers and their column maps, the row rules, process identification,
// the display check's cadence, and the two games' menu limits from their settings files.
#include "fps/csv.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "apoyo/temporal.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/ventana_activa.hpp"

namespace prueba_csv {

namespace fs = std::filesystem;

// Answers from fixtures and keeps what it was asked.
class EntornoFijo : public fps::Entorno {
public:
    // Executable path by process id. A process that is not listed gets an empty path, and the
    // lookup counts first so that asking does not add an entry.
    std::map<std::uint32_t, std::string> rutas;
    std::vector<double> limites;
    std::optional<fps::DatosPantalla> datos;
    bool directo = false;
    // One entry for each identification attempt, in order and with the name as it was passed, so a
    // test sees both how often the reader asked and with what.
    std::vector<std::string> nombres_pedidos;
    int pantallas_pedidas = 0;

    std::string ruta_ejecutable(std::uint32_t pid) override { return rutas.count(pid) ? rutas[pid] : ""; }
    std::vector<double> limites_menu(std::string_view nombre) override {
        nombres_pedidos.emplace_back(nombre);
        return limites;
    }
    // Counts the request even when datos is empty, so the counter measures how often the reader
    // asks, not how often it gets a display.
    std::optional<fps::DatosPantalla> pantalla(std::uint32_t) override {
        ++pantallas_pedidas;
        return datos;
    }
    bool emitiendo() override { return directo; }
};

// Eighteen columns, and fila below fills them by position: the frame type is the 9th, the frame
// time the 12th and the GPU time the last. Changing one without the other shifts the values under
// the wrong names.
const char* kCabecera =
    "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,"
    "PresentMode,FrameType,TimeInSeconds,MsBetweenSimulationStart,MsBetweenPresents,MsBetweenDisplayChange,"
    "MsInPresentAPI,MsRenderPresentLatency,MsUntilDisplayed,MsPCLatency,MsGPUBusy\r\n";

std::string fila(std::string_view app, std::string_view pid, std::string_view tipo, std::string_view ms,
                 std::string_view gpu = "") {
    return fmt::format("{},{},0x0,DXGI,0,0,0,Hardware,{},1.0,0,{},0,0,0,0,0,{}\r\n", app, pid, tipo, ms, gpu);
}

// A table, a fixed environment and a reader joined to both. The order of the fields matters:
// members are built as declared, and the reader's initializer uses the other two.
struct Lectura {
    fps::TablaContadores tabla;
    EntornoFijo entorno;
    fps::LectorCsv lector{tabla, entorno};
    void lineas(const std::vector<std::string>& ls) {
        for (const auto& l : ls) lector.linea(l);
    }
    // Uses find, not the index operator, so asking about a process without rows gives null and
    // adds no entry that would upset the checks on the table's size.
    const fps::Estadisticas* de(std::uint32_t pid) {
        auto it = tabla.procesos.find(pid);
        return it == tabla.procesos.end() ? nullptr : &it->second;
    }
};

TEST(Csv, las_filas_sin_cabecera_se_ignoran_y_las_de_despues_cuentan) {
    Lectura l;
    // The first row is well formed and differs from the last only in its GPU time. Had it counted
    // before the header, the total would be 33.2 and not 16.6.
    l.lineas({fila("game.exe", "10", "Application", "16.6"), "basura\n", kCabecera,
              fila("game.exe", "10", "Application", "16.6", "8.0")});
    ASSERT_TRUE(l.de(10));
    EXPECT_DOUBLE_EQ(l.de(10)->total_ms, 16.6);
    EXPECT_EQ(l.de(10)->nombre, "game.exe");
    EXPECT_EQ(l.tabla.procesos.size(), 1u);
}

TEST(Csv, una_segunda_cabecera_rehace_las_columnas_y_sigue_en_los_mismos_contadores) {
    Lectura l;
    // The last row is process 10 with 20 ms under the new header, so the total is 10 + 20 = 30.
    // Under the old columns it would be process 20 with no frame time.
    l.lineas({kCabecera, fila("game.exe", "10", "Application", "10"),
              // the tool starts its table again, with other columns in another order
              "Application,MsBetweenPresents,ProcessID\n", "game.exe,20,10\n"});
    ASSERT_TRUE(l.de(10));
    EXPECT_DOUBLE_EQ(l.de(10)->total_ms, 30.0);
    EXPECT_EQ(l.tabla.procesos.size(), 1u);
}

TEST(Csv, reglas_de_las_filas) {
    struct Caso {
        const char* que;
        std::string cabecera;
        std::string fila;
        std::optional<double> ms;  // total time of pid 7, nothing: the row is skipped
    };
    const std::string c = "Application,ProcessID,MsBetweenPresents\n";
    // Some values sit right on an edge. 4294967303 is 2^32 + 7, which would pass for process 7 if
    // it were cut to 32 bits. A day is 86400000 ms: exactly that is accepted, and half a
    // millisecond more is skipped.
    const Caso casos[] = {
        {"plain row", c, "a.exe,7,16.5\n", 16.5},
        {"fields are trimmed", c, " a.exe , 7 , 16.5 \r\n", 16.5},
        {"a leading plus on the pid", c, "a.exe,+7,16.5\n", 16.5},
        {"a minus sign on the pid", c, "a.exe,-7,16.5\n", std::nullopt},
        {"an empty pid", c, "a.exe,,16.5\n", std::nullopt},
        {"a pid beyond 32 bits", c, "a.exe,4294967303,16.5\n", std::nullopt},
        {"a frame time that is no number", c, "a.exe,7,abc\n", std::nullopt},
        {"a frame time of NaN", c, "a.exe,7,NaN\n", std::nullopt},
        {"a row too short for the frame time", c, "a.exe,7\n", std::nullopt},
        {"the app-start column stands in", "Application,ProcessID,MsBetweenAppStart\n", "a.exe,7,12.5\n", 12.5},
        {"the presents column wins", "Application,ProcessID,MsBetweenAppStart,MsBetweenPresents\n", "a.exe,7,12.5,20\n",
         20.0},
        {"neither frame-time column", "Application,ProcessID,Other\n", "a.exe,7,12.5\n", std::nullopt},
        {"a repeated column keeps its last position", "Application,ProcessID,MsBetweenPresents,MsBetweenPresents\n",
         "a.exe,7,1,2\n", 2.0},
        {"a later Application line is a header, never data", c, "Application,7,16.5\n", std::nullopt},
        {"columns after the last one read are left alone", c, "a.exe,7, 16.5 ,x,,\"y,z\"\r\n", 16.5},
        {"the frame time as the last column, with the line's end", "Application,Other,ProcessID,MsBetweenPresents\n",
         "a.exe,x,7,16.5\r\n", 16.5},
        {"a row cut before the frame time", "Application,ProcessID,Other,MsBetweenPresents\n", "a.exe,7,x\n",
         std::nullopt},
        {"a negative frame time", c, "a.exe,7,-16.5\n", std::nullopt},
        {"a frame time of zero", c, "a.exe,7,0\n", 0.0},
        {"a frame time of a whole day", c, "a.exe,7,86400000\n", 86400000.0},
        {"a frame time past a day", c, "a.exe,7,86400000.5\n", std::nullopt},
        {"a frame time beyond any counter", c, "a.exe,7,1e34\n", std::nullopt},
    };
    for (const auto& caso : casos) {
        Lectura l;
        l.lineas({caso.cabecera, caso.fila});
        if (caso.ms) {
            ASSERT_TRUE(l.de(7)) << caso.que;
            EXPECT_DOUBLE_EQ(l.de(7)->total_ms, *caso.ms) << caso.que;
        } else {
            // Checks the whole table and not just process 7, so a bad row that created an entry
            // under some other id, or an entry with no time, would also fail.
            EXPECT_TRUE(l.tabla.procesos.empty()) << caso.que;
        }
    }
}

TEST(Csv, tipo_de_frame_generado) {
    struct Caso {
        const char* tipo;
        bool generado;
    };
    // The comparison ignores case but takes the whole word: "APPLICATION" is an ordinary frame,
    // while "Applications" is a generated one. An unfamiliar name counts as generated; an empty
    // one does not.
    const Caso casos[] = {{"Application", false}, {"APPLICATION", false}, {"application", false},
                          {"NotSet", false},      {"Repeated", false},    {"", false},
                          {"Intel XeSS-FG", true}, {"AMD_AFMF", true},    {"Applications", true}};
    for (const auto& c : casos) {
        Lectura l;
        l.lineas({kCabecera});
        // past the warm-up minute so the frame is counted
        for (int i = 0; i < 30; ++i) l.lector.linea(fila("g.exe", "3", "Application", "2001"));
        l.lector.linea(fila("g.exe", "3", c.tipo, "16"));
        // The thirty rows of 2001 ms bring the total to 60030 ms and none of them shows up in
        // frames, so the single counted frame is the row under test.
        ASSERT_EQ(l.de(3)->frames, 1u) << c.tipo;
        EXPECT_EQ(l.de(3)->generados, c.generado ? 1u : 0u) << c.tipo;
    }
    // Without the column nothing is generated.
    Lectura l;
    l.lineas({"Application,ProcessID,MsBetweenPresents\n"});
    for (int i = 0; i < 30; ++i) l.lector.linea("g.exe,3,2001\n");
    l.lector.linea("g.exe,3,300\n");
    // The 300 ms row is the only long frame counted, although each of the thirty warm-up rows
    // lasted far longer.
    EXPECT_EQ(l.de(3)->largos, 1u);
    EXPECT_EQ(l.de(3)->generados, 0u);
}

TEST(Csv, un_proceso_se_identifica_una_vez_y_otra_mientras_no_tiene_nombre) {
    Lectura l;
    l.entorno.rutas[5] = "/juegos/G/g.exe";
    l.entorno.limites = {8.0};
    // The first two rows have no name, so each one asks again. The third brings "G.EXE" and
    // settles the process; the fourth is not looked up, and its different name does not replace
    // the first.
    l.lineas({kCabecera, fila("", "5", "Application", "10"), fila("", "5", "Application", "10"),
              fila("G.EXE", "5", "Application", "10"), fila("other.exe", "5", "Application", "10")});
    const auto& e = *l.de(5);
    EXPECT_EQ(e.nombre, "G.EXE");
    EXPECT_EQ(e.ruta, "/juegos/G/g.exe");
    EXPECT_EQ(e.limites_menu, std::vector<double>{8.0});
    EXPECT_EQ(l.entorno.nombres_pedidos, (std::vector<std::string>{"", "", "G.EXE"}));
}

TEST(Csv, el_directo_cuenta_los_frames_mientras_dura) {
    Lectura l;
    l.lineas({kCabecera});
    for (int i = 0; i < 30; ++i) l.lector.linea(fila("g.exe", "3", "Application", "2001"));
    // The flag changes between two equal rows. Both count as frames, but only the one that arrives
    // while it is on adds to en_directo, so the state must be asked for as rows come and not once
    // per process.
    l.entorno.directo = true;
    l.lector.linea(fila("g.exe", "3", "Application", "16"));
    l.entorno.directo = false;
    l.lector.linea(fila("g.exe", "3", "Application", "16"));
    EXPECT_EQ(l.de(3)->en_directo, 1u);
    EXPECT_EQ(l.de(3)->frames, 2u);
}

TEST(Csv, cadencia_de_la_revision_de_pantalla) {
    struct Caso {
        const char* que;
        double total;
        std::uint64_t frames, ultima;
        bool con_pantalla;
        bool toca;
    };
    // The cases by frame count use a total of 70000 ms, which is 1000 ms past a multiple of 3 s,
    // so the early check by time cannot be what fires. There 2001 and 1 leave a remainder of 1
    // when divided by 2000 and are due, while 2000 leaves 0 and is not. The total of 1e34 must be
    // turned away before any conversion to an integer, since C++ does not define one that does not
    // fit.
    const Caso casos[] = {
        {"not before 5 s", 3000.0, 0, 0, false, false},
        {"at 6 s, the first multiple of 3 s past 5 s", 6000.0, 0, 0, false, true},
        {"within the 20 ms after it", 6019.9, 0, 0, false, true},
        {"past those 20 ms", 6020.0, 0, 0, false, false},
        {"once a display is known the early check stops", 6000.0, 0, 0, true, false},
        {"every 2000 counted frames, plus one", 70000.0, 2001, 0, true, true},
        {"but not twice at the same count", 70000.0, 2001, 2001, true, false},
        {"frame 1 counts too", 70000.0, 1, 0, true, true},
        {"other counts do not", 70000.0, 2000, 0, true, false},
        {"a total past what 64 bits count", 1e34, 0, 0, false, false},
    };
    for (const auto& c : casos) {
        fps::Estadisticas e;
        e.total_ms = c.total;
        e.frames = c.frames;
        e.ultima_revision = c.ultima;
        // An empty display is enough: what stops the early check is that a value is present, not
        // what it says.
        if (c.con_pantalla) e.pantalla = fps::DatosPantalla{};
        EXPECT_EQ(fps::toca_pantalla(e), c.toca) << c.que;
    }
}

TEST(Csv, la_pantalla_se_busca_primero_pasados_seis_segundos) {
    Lectura l;
    l.entorno.datos = fps::DatosPantalla{"GSM5B7F", "2560x1440", 144};
    l.lineas({kCabecera});
    double total = 0;
    // Six hundred rows of 10 ms bring the total to 6000, and still nothing has been asked. The
    // check looks at the total before adding the row in hand, so row 600 sees 5990 and row 601,
    // below, is the first to see 6000.
    while (total < 6000.0) {
        l.lector.linea(fila("g.exe", "3", "Application", "10"));
        total += 10;
        EXPECT_EQ(l.entorno.pantallas_pedidas, 0) << total;
    }
    l.lector.linea(fila("g.exe", "3", "Application", "10"));
    EXPECT_EQ(l.entorno.pantallas_pedidas, 1);
    EXPECT_EQ(l.de(3)->pantalla, l.entorno.datos);
    // These rows take the total from 6010 to 16010 ms, past the marks at 9, 12 and 15 s where an
    // unknown display would be looked up again. The total also stays under the first minute, so
    // the check by counted frames has nothing to act on.
    for (int i = 0; i < 1000; ++i) l.lector.linea(fila("g.exe", "3", "Application", "10"));
    EXPECT_EQ(l.entorno.pantallas_pedidas, 1);
}

TEST(Csv, leer_csv_lee_lineas_partidas_entre_lecturas_hasta_el_final) {
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    fps::TablaContadores tabla;
    EntornoFijo entorno;
    // The reader must already run on its own thread when the writes start. The text is about 192
    // KB, more than a Linux pipe holds by default, so without a reader the first write would block
    // for good.
    std::thread lector([&] { fps::leer_csv(tubo[0], tabla, entorno); });
    std::string todo = kCabecera;
    for (int i = 0; i < 3000; ++i) todo += fila("g.exe", std::to_string(1 + i % 3), "Application", "2");
    todo += "g.exe,1";  // a last line without its end, cut in two writes below
    // Rows here are 64 bytes long and the cut falls inside one of them, so the reader has to keep
    // the start of a row until the rest arrives.
    const std::size_t mitad = todo.size() / 2 + 7;
    ASSERT_EQ(write(tubo[1], todo.data(), mitad), static_cast<ssize_t>(mitad));
    ASSERT_EQ(write(tubo[1], todo.data() + mitad, todo.size() - mitad), static_cast<ssize_t>(todo.size() - mitad));
    // Closing the write end is what gives the reader its end of file; without it join would never
    // return. The read end stays open until after join, because the thread is still using it.
    close(tubo[1]);
    lector.join();
    close(tubo[0]);
    ASSERT_EQ(tabla.procesos.size(), 3u);
    // Each process gets 1000 of the 3000 rows at 2 ms, which makes 2000. The unfinished "g.exe,1"
    // at the end has no frame time and must add nothing to process 1.
    for (std::uint32_t pid = 1; pid <= 3; ++pid) EXPECT_DOUBLE_EQ(tabla.procesos[pid].total_ms, 2000.0) << pid;
}

// ---- menu limits ------------------------------------------------------------------------------

TEST(Csv, claves_de_vcfg_e_ini) {
    const std::string vcfg =
        "\"config\"\n{\n"
        "\t\"fps_max_menu\"\t\t\"30\"\n"
        "\t\"FPS_MAX$x\"\t\t\"400\"\n"
        "\t\"fps_max_ui\"\t\t\"abc\"\n"
        "\t\"fps_max_ui\"\t\t\"120\"\n"
        "\t\"short\"\n"
        "}\n";
    // The key matches without regard to case and with its "$x" ending left out. The "fps_max_menu"
    // line comes earlier and begins with the same letters, but it is a different key and is passed
    // over.
    EXPECT_EQ(fps::valor_vcfg(vcfg, "fps_max"), 400.0);
    EXPECT_EQ(fps::valor_vcfg(vcfg, "fps_max_ui"), std::nullopt);  // the first matching line decides
    EXPECT_EQ(fps::valor_vcfg(vcfg, "fps_max_menu"), 30.0);
    EXPECT_EQ(fps::valor_vcfg(vcfg, "fps"), std::nullopt);  // equal length only
    EXPECT_EQ(fps::valor_vcfg(vcfg, "short"), std::nullopt);

    const std::string ini = "[S]\r\nFrameRateLimit = 144.000000\r\nframeratelimitlobby=60\r\nFrameRateLimitLobby=30\r\nX\r\n";
    // Spaces around the equals sign are dropped.
    EXPECT_EQ(fps::valor_ini(ini, "FrameRateLimit"), 144.0);
    // The lower-case line matches and comes first, so 60 wins over the 30 of the exactly spelled
    // one.
    EXPECT_EQ(fps::valor_ini(ini, "FrameRateLimitLobby"), 60.0);
    EXPECT_EQ(fps::valor_ini(ini, "X"), std::nullopt);
}

TEST(Csv, limites_de_menu_de_los_dos_juegos) {
    apoyo::CarpetaTemporal t;
    // Writes one account's settings file and sets its modification time to the given number of
    // hours ago. The time is set by hand so that which file is newest does not depend on how fast
    // the test writes them.
    auto vcfg = [&](std::string_view cuenta, std::string_view ui, std::string_view max, int antiguedad) {
        auto r = t / fmt::format("steam/userdata/{}/730/local/cfg/cs2_machine_convars.vcfg", cuenta);
        fs::create_directories(r.parent_path());
        apoyo::escribir(r, fmt::format("\"config\"\n{{\n\t\"fps_max_ui\"\t\t\"{}\"\n\t\"fps_max\"\t\t\"{}\"\n}}\n", ui, max));
        fs::last_write_time(r, fs::file_time_type::clock::now() - std::chrono::hours(antiguedad));
    };
    vcfg("111", "120", "400", 1);
    vcfg("222", "240", "240", 5);
    fs::create_directories(t / "steam/userdata/333");  // no cs2 there
    const auto cs2 = fps::configs_cs2(t / "steam");
    EXPECT_EQ(cs2.size(), 2u);
    // Account 111 has the newest file, and its menu limit of 120 differs from the game's 400, so
    // it is reported. The name matches in capitals too.
    EXPECT_EQ(fps::limites_de("CS2.EXE", cs2, std::nullopt), std::vector<double>{120.0});
    // The list in cs2 is not gathered again, so the answer below can only change if limites_de
    // looks at the files' times and contents when it is called.
    vcfg("222", "240", "240", 0);  // now the newest: both 240, no menu limit
    EXPECT_TRUE(fps::limites_de("cs2.exe", cs2, std::nullopt).empty());
    EXPECT_TRUE(fps::limites_de("cs2.exe", {}, std::nullopt).empty());

    const auto marvel = t / "Marvel/Saved";
    fs::create_directories(marvel / "Config/Windows");
    // UTF-16LE with its mark, as the game writes it.
    std::u16string ini = u"\uFEFF[S]\r\nFrameRateLimit=144\r\nFrameRateLimitLobby=60\r\nFrameRateLimitBackground=144\r\n";
    // The text goes out as raw memory, two bytes per unit, so the file is little-endian only
    // because the machine running the test is.
    apoyo::escribir(marvel / "Config/Windows/GameUserSettings.ini",
                    std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2));
    // The lobby's 60 differs from the main 144 and stays; the background's 144 equals it and is
    // dropped.
    EXPECT_EQ(fps::limites_de("Marvel-Win64-Shipping.exe", {}, marvel), std::vector<double>{60.0});
    EXPECT_TRUE(fps::limites_de("Marvel-Win64-Shipping.exe", {}, t / "nada").empty());
    EXPECT_TRUE(fps::limites_de("other.exe", cs2, marvel).empty());

    struct Caso {
        const char* ini;
        std::vector<double> limites;
    };
    // A menu limit is kept when it is above zero and differs from the main one. With no main limit
    // both 60 and 30 stay; zero and -5 are dropped, and so is a 60 equal to the main 60.
    const Caso casos[] = {
        {"FrameRateLimitLobby=60\nFrameRateLimitBackground=30\n", {60.0, 30.0}},  // no main limit: 0
        {"FrameRateLimit=0\nFrameRateLimitLobby=0\nFrameRateLimitBackground=-5\n", {}},
        {"FrameRateLimit=60\nFrameRateLimitLobby=60\n", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fps::limites_ini(c.ini, {"FrameRateLimitLobby", "FrameRateLimitBackground"}, "FrameRateLimit"),
                  c.limites)
            << c.ini;
}

// ---- the display check ------------------------------------------------------------------------

TEST(Csv, la_pantalla_es_la_de_la_ventana_visible_mas_grande) {
    using plataforma::Rectangulo;
    // The two windows that must not count are the largest, 3000 by 3000, so a missing test for
    // process or visibility would change the result. The last two have the same area, 1920 x 1080,
    // with the sides swapped.
    std::vector<plataforma::VentanaSuperior> ventanas = {
        {9, true, u"", Rectangulo{0, 0, 3000, 3000}, false},    // another process
        {3, false, u"", Rectangulo{0, 0, 3000, 3000}, false},   // hidden
        {3, true, u"", std::nullopt, false},                    // no area
        {3, true, u"", Rectangulo{100, 100, 800, 600}, false},  // on the first monitor
        {3, true, u"", Rectangulo{2000, 0, 1920, 1080}, false}, // larger, on the second
        {3, true, u"", Rectangulo{2000, 0, 1080, 1920}, false}, // as large: the first wins
    };
    std::vector<plataforma::Monitor> monitores(2);
    monitores[0].codigo = "AAA0001";
    monitores[0].area = {0, 0, 1920, 1080};
    monitores[0].hz = 60;
    monitores[1].codigo = "GSM5B7F";
    // This monitor covers x from 1920 to 4480, so the chosen window, from 2000 to 3920, lies
    // wholly inside it.
    monitores[1].area = {1920, 0, 2560, 1440};
    monitores[1].hz = 144;
    auto v = fps::buscar_ventana(ventanas, 3);
    ASSERT_TRUE(v);
    // The width tells the two equal windows apart: 1920 is the first, and 1080 would be the
    // second.
    EXPECT_EQ(v->area->ancho, 1920);
    // The resolution reported is the monitor's, 2560x1440, not the window's 1920x1080.
    EXPECT_EQ(fps::pantalla_de(ventanas, monitores, 3), (fps::DatosPantalla{"GSM5B7F", "2560x1440", 144}));
    // Without a window for the process, or without any monitor to place it on, there is no answer
    // rather than a default display.
    EXPECT_EQ(fps::pantalla_de(ventanas, monitores, 4), std::nullopt);
    EXPECT_EQ(fps::pantalla_de(ventanas, {}, 3), std::nullopt);
}

}  // namespace prueba_csv
