// The potato interface's rules apart from its window: the list's filter, sort, groups and columns,
// the notice's life, the colour texts, the phase table, its options and window, the messages it
// applies, and which face it finds for Japanese and Chinese text.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/utf8.hpp"
#include "pintar_cpu/gui.hpp"
#include "potato_ui/interfaz.hpp"
#include "potato_ui/lista.hpp"
#include "potato_ui/pantallas.hpp"

namespace {

namespace fs = std::filesystem;
using namespace potato_ui;
using namespace std::chrono_literals;

// Two stores get a display name, and any other shows its own identifier as its name. Colour splits
// differently: epic has one and everything else shares the second. `tienda` is copied into the
// record, not moved, because the colour choice further along the same list still reads it.
JuegoPotato juego(std::string id, std::string nombre, std::string tienda, std::optional<std::uint64_t> ultima = std::nullopt) {
    const std::string nombre_tienda = tienda == "epic" ? "Epic Games" : tienda == "steam" ? "Steam" : tienda;
    return {std::move(id), std::move(nombre), tienda, nombre_tienda, tienda == "epic" ? "#e8ecf6" : "#66c0f4", ultima};
}

// Reduces a result to identifiers so a whole order can be compared in one expectation. The
// pointers lead into the vector that was filtered, so that vector must still be alive here.
std::vector<std::string> ids(const std::vector<const JuegoPotato*>& v) {
    std::vector<std::string> r;
    for (const auto* j : v) r.push_back(j->id);
    return r;
}

TEST(ListaPotato, tiendas_en_el_orden_en_que_aparecen) {
    const std::vector<JuegoPotato> l = {juego("e1", "A", "epic"), juego("s1", "B", "steam"), juego("e2", "C", "epic")};
    auto t = tiendas_de(l);
    // This has to be an ASSERT: the lines after it index the vector, and a shorter one would be
    // read past its end.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].tienda, "epic") << "Epic first, whatever the sort";
    // The third game joins the entry its store already has, so epic counts e1 and e2 and keeps the
    // first place.
    EXPECT_EQ(t[0].juegos, 2);
    EXPECT_EQ(t[1].tienda_nombre, "Steam");
    EXPECT_TRUE(tiendas_de({}).empty());
}

TEST(ListaPotato, filtro_busqueda_y_orden) {
    // The data carries the edge cases: 2 and 3 tie at 300, while 4 and 5 have no last time. By
    // recency that gives alpha and Beta from the tie, then Zelda at 100, then Gamma and Élite. In
    // lower case é begins with a byte above the ASCII letters, so Élite sorts after Zelda by name.
    const std::vector<JuegoPotato> l = {
        juego("1", "Zelda", "steam", 100), juego("2", "alpha", "steam", 300), juego("3", "Beta", "epic", 300),
        juego("4", "Gamma", "steam"),      juego("5", "Élite Dangerous", "epic"),
    };
    struct Caso {
        const char* nombre;
        std::string filtro, busqueda;
        bool por_nombre;
        std::vector<std::string> esperado;
    } casos[] = {
        {"recent first, ties by name, none last by name", "", "", false, {"2", "3", "1", "4", "5"}},
        {"by name, bytes of the lower case", "", "", true, {"2", "3", "4", "1", "5"}},
        {"one store", "epic", "", false, {"3", "5"}},
        {"a store no longer listed shows none", "gog", "", false, {}},
        {"search trimmed, any case, in the name", "", "  ÉLITE ", false, {"5"}},
        {"search and store", "steam", "a", true, {"2", "4", "1"}},
        {"nothing matches", "", "zzz", false, {}},
    };
    // The search text passes through `termino` before it reaches the filter, which is where a case
    // such as "  ÉLITE " can lose its spaces and capitals. Store and search must both match:
    // "steam" with "a" leaves alpha, Gamma and Zelda, and drops Beta, which has an a but is from
    // epic.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ids(mostrados(l, c.filtro, termino(c.busqueda), c.por_nombre)), c.esperado);
    }
}

TEST(ListaPotato, columnas_de_tarjetas) {
    // The cases fit cards at least 290 wide with gaps of 6: two need 2 x 290 + 6 = 586, so 585
    // still gives one, and four need 4 x 290 + 18 = 1178, which lies between 1160 and 1180. A
    // width of 0 still gives one column, so a division by the count stays defined.
    struct Caso {
        float ancho;
        int columnas;
    } casos[] = {{0, 1}, {100, 1}, {296, 1}, {585, 1}, {586, 2}, {597, 2}, {900, 3}, {1160, 3}, {1180, 4}};
    for (const auto& c : casos) EXPECT_EQ(columnas(c.ancho), c.columnas) << c.ancho;
    // The gap is taken off before dividing: 597 - 6 = 591, so each of the two cards is 295.5 wide.
    // A single column has no gap and takes the full 296.
    EXPECT_FLOAT_EQ(ancho_tarjeta(597, 2), (597 - 6) / 2.0f);
    EXPECT_FLOAT_EQ(ancho_tarjeta(296, 1), 296);
}

TEST(ListaPotato, el_aviso_dura_segundos_enteros) {
    const Instante t0{};
    // The last field marks an error, and it alone decides the life: 3 seconds for a plain notice,
    // 8 for an error. Both start at the same instant, so the limits below are measured from `t0`.
    const Aviso abriendo{"Abriendo Uno…", t0, false}, error{"Uno: no arranca", t0, true};
    EXPECT_FALSE(abriendo.caducado(t0 + 2999ms));
    EXPECT_TRUE(abriendo.caducado(t0 + 3s));
    EXPECT_FALSE(error.caducado(t0 + 7999ms));
    EXPECT_TRUE(error.caducado(t0 + 8s));
    // The repaint is asked for 100 ms past the end of the life. A frame drawn at that moment finds
    // the notice expired and can leave it out; one drawn earlier could still show it and have
    // nothing to wake the window again.
    EXPECT_EQ(abriendo.repintar_tras(), 3100ms);
    EXPECT_EQ(error.repintar_tras(), 8100ms);
}

TEST(ListaPotato, colores_de_texto) {
    // Leading # signs are dropped and each pair of bytes is read by itself, with 0x88 for a pair
    // that cannot be read or is not there. So "#12" gives 12, 88, 88, and "#1x34zz" keeps just its
    // middle 34. A sign is accepted, which makes "+f" 0x0F, and é takes up one whole pair because
    // it is two bytes in UTF-8.
    struct Caso {
        const char* texto;
        ColorRgb color;
    } casos[] = {
        {"#66c0f4", {0x66, 0xC0, 0xF4}}, {"##66C0F4", {0x66, 0xC0, 0xF4}}, {"66c0f4", {0x66, 0xC0, 0xF4}},
        {"", {0x88, 0x88, 0x88}},        {"#zz", {0x88, 0x88, 0x88}},      {"#12", {0x12, 0x88, 0x88}},
        {"#+f+f+f", {0x0F, 0x0F, 0x0F}}, {"#1x34zz", {0x88, 0x34, 0x88}},  {"#é1234", {0x88, 0x12, 0x34}},
    };
    for (const auto& c : casos) EXPECT_EQ(color_hex(c.texto), c.color) << c.texto;
}

TEST(ListaPotato, cabeceras_en_mayusculas) {
    EXPECT_EQ(mayusculas("Epic Games"), "EPIC GAMES");
    EXPECT_EQ(mayusculas("itch.io"), "ITCH.IO");
    // Letters outside ASCII change too, ñ to Ñ, and one that is already a capital stays as it is.
    EXPECT_EQ(mayusculas("Émuvyr ñ"), "ÉMUVYR Ñ");
}

TEST(BenchPotato, fases_y_porcentaje) {
    EXPECT_STREQ(fase_bench("lab_cpu").titulo, "Procesador: pruebas con 1 y con todos los hilos");
    EXPECT_STREQ(fase_bench("lab_cpu").color, "#ff9000");
    EXPECT_STREQ(fase_bench("ram").titulo, "RAM");
    EXPECT_STREQ(fase_bench("fin").titulo, "Terminando…");
    // An empty name, a known one in other capitals and an unknown one fall back to the same first
    // phase, so the caller gets a title to draw in each case.
    for (const char* f : {"", "LAB_CPU", "otra"}) EXPECT_STREQ(fase_bench(f).titulo, "Preparando…") << f;
    EXPECT_EQ(porcentaje_bench(0), 0);
    // 0.125 is exact in binary, so 12.5 is a true tie and tells this rounding apart from rounding
    // to even, which would give 12.
    EXPECT_EQ(porcentaje_bench(0.125f), 13) << "halves away from zero";
    EXPECT_EQ(porcentaje_bench(1.5f), 150) << "the text is not clamped";
}

TEST(InterfazPotato, opciones_y_ventana) {
    // The mistyped "--Plus" is passed over without an error and does not stop the reading, since
    // "--bench" after it still counts.
    auto o = leer_opciones({"kestrun", "--potato-ui", "--idioma=ja", "--idioma=de", "--Plus", "--bench"});
    EXPECT_EQ(o.idioma, "ja") << "the first one counts";
    EXPECT_FALSE(o.plus) << "exact and case-sensitive";
    EXPECT_TRUE(o.bench);
    EXPECT_FALSE(leer_opciones({"kestrun", "--potato-ui"}).idioma);
    auto lista = ventana_de(leer_opciones({"--potato-ui", "--plus"}));
    EXPECT_EQ(lista.titulo, "Vornelle Kestrun · POTATO MODE+");
    EXPECT_EQ(std::pair(lista.ancho, lista.alto), std::pair(1180, 760));
    EXPECT_EQ(lista.minimo, (std::pair{520, 360}));
    EXPECT_TRUE(lista.redimensionable);
    EXPECT_EQ(ventana_de(leer_opciones({"--potato-ui"})).titulo, "Vornelle Kestrun · POTATO MODE");
    // Both flags are given on purpose, to show that bench decides title, size and resizing before
    // plus is looked at.
    auto bench = ventana_de(leer_opciones({"--potato-ui", "--plus", "--bench"}));
    EXPECT_EQ(bench.titulo, "Vornelle Kestrun · Benchvyr") << "whatever the plus flag";
    EXPECT_EQ(std::pair(bench.ancho, bench.alto), std::pair(480, 230));
    EXPECT_FALSE(bench.redimensionable);
}

TEST(InterfazPotato, los_mensajes_reemplazan_lo_que_traen) {
    Compartido c;
    aplicar(c, *leer_mensaje(R"({"juegos":[{"id":"a","nombre":"A","tienda":"gog","tienda_nombre":"GOG","color":"#b06bff"}]})"));
    // `listas` counts the messages that bring games, not messages in general: it is still 1 after
    // the two that follow.
    EXPECT_EQ(c.listas, 1u);
    aplicar(c, *leer_mensaje(R"({"version_nueva":"3.0","jugando":["a"]})"));
    // A key that is present replaces the value even when it is empty, so `[]` clears the running
    // games. A missing key leaves its value alone, which is how the games and the version survive
    // this message.
    aplicar(c, *leer_mensaje(R"({"error":null,"jugando":[]})"));
    ASSERT_TRUE(c.juegos);
    EXPECT_EQ(c.juegos->size(), 1u) << "kept by messages without it";
    EXPECT_EQ(c.version_nueva, "3.0");
    EXPECT_TRUE(c.jugando.empty());
    EXPECT_FALSE(c.error);
    EXPECT_EQ(c.listas, 1u);
}

TEST(InterfazPotato, la_entrada_acaba_en_cerrar_y_pide_un_cuadro_por_linea) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    // Three lines: a good one, one that is not JSON, and one with a byte order mark in front and a
    // carriage return at the end, which must still be understood. They are short enough for the
    // pipe to hold, so they can be written before anyone reads.
    const std::string lineas = "{\"jugando\":[\"a\"]}\nbasura\n\xEF\xBB\xBF{\"error\":\"x\"}\r\n";
    ASSERT_EQ(::write(tubo[1], lineas.data(), lineas.size()), static_cast<ssize_t>(lineas.size()));
    ::close(tubo[1]);
    EstadoCompartido e;
    pintar_cpu::Repintado r;
    int pedidos = 0;
    r.al_pedir([&] { ++pedidos; });
    leer_mensajes(tubo[0], e, r);
    ::close(tubo[0]);
    // Three lines plus the end of input make 4. The request at the end matters because the window
    // needs one more frame to notice `cerrar`.
    EXPECT_EQ(pedidos, 4) << "one per line, the bad one too, and one at the end";
    EXPECT_TRUE(e.c.cerrar);
    EXPECT_EQ(e.c.jugando, std::vector<std::string>{"a"});
    EXPECT_EQ(e.c.error, "x");
}

// A line past the cap ends the reading as the end of input does: the window closes, what came
// before stays, and what follows it is never read.
TEST(InterfazPotato, una_linea_por_encima_del_tope_cierra_sin_leer_mas) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    // The text is longer than `kMaxLinea` and may not fit in the pipe, so a write from the test's
    // own thread could block before the reading starts.
    std::thread escritor([fd = tubo[1]] {
        std::string todo = "{\"jugando\":[\"a\"]}\n{\"error\":\"";
        todo.append(kMaxLinea, 'x');
        todo += "\"}\n{\"jugando\":[\"b\"]}\n";
        // The reader stops at the cap and closes nothing: a write it no longer reads fails here.
        std::size_t hecho = 0;
        // A write to a pipe may take part of the text, so `hecho` carries on from where the last
        // one stopped.
        while (hecho < todo.size()) {
            const auto n = ::write(fd, todo.data() + hecho, todo.size() - hecho);
            if (n <= 0) break;
            hecho += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    EstadoCompartido e;
    pintar_cpu::Repintado r;
    // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the test program. It
    // is ignored before the read end is closed, so the writer gets an error and leaves its loop.
    std::signal(SIGPIPE, SIG_IGN);
    leer_mensajes(tubo[0], e, r);
    ::close(tubo[0]);
    // The join has to follow the closing of the read end: that is what frees a writer blocked on a
    // full pipe. In the other order both sides would wait for ever.
    escritor.join();
    EXPECT_TRUE(e.c.cerrar);
    EXPECT_EQ(e.c.jugando, std::vector<std::string>{"a"});
    EXPECT_FALSE(e.c.error) << "the long line is not a message";
}

// ---- the fallback face ------------------------------------------------------------------------------

// A fontconfig of its own over a folder holding only the given faces (links to the installed ones).
class FuentesFijas {
public:
    // Links are named after the file they point to, so two faces with the same file name cannot be
    // given together. The cache folder is inside the temporary one as well, which keeps the user's
    // own font cache out of the result. The variable is process-wide, so one object at a time
    // should be alive.
    explicit FuentesFijas(const std::vector<fs::path>& caras) {
        fs::create_directories(tmp_ / "caras");
        for (const auto& c : caras) fs::create_symlink(c, tmp_ / "caras" / c.filename());
        apoyo::escribir(tmp_ / "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                                                 (tmp_ / "caras").string() + "</dir><cachedir>" + (tmp_ / "cache").string() +
                                                 "</cachedir></fontconfig>\n");
        const char* antes = std::getenv("FONTCONFIG_FILE");
        // The value is copied because the pointer from `getenv` may stop being valid once `setenv`
        // changes the variable.
        if (antes) antes_ = antes;
        ::setenv("FONTCONFIG_FILE", (tmp_ / "fonts.conf").c_str(), 1);
    }
    // An unset variable is restored by unsetting it, not by leaving it empty. This body runs
    // before `tmp_` is destroyed, so the environment stops naming the configuration first.
    ~FuentesFijas() {
        if (antes_) ::setenv("FONTCONFIG_FILE", antes_->c_str(), 1);
        else ::unsetenv("FONTCONFIG_FILE");
    }

private:
    apoyo::CarpetaTemporal tmp_;
    std::optional<std::string> antes_;
};

TEST(InterfazPotato, la_cara_de_respaldo_sigue_los_candidatos_del_idioma) {
    EXPECT_EQ(candidatos_respaldo("ja").size(), 3u);
    EXPECT_EQ(candidatos_respaldo("zh-CN"), std::vector<std::string>{"sans-serif:lang=zh-cn"});
    EXPECT_EQ(candidatos_respaldo("ar"), std::vector<std::string>{"sans-serif:lang=ar"});
    // The match on the language is exact: "zh-CN" has a candidate and "zh-cn" has none, although
    // the pattern itself is written in lower case.
    for (const char* c : {"zh-cn", "ko", "es", "ru", ""}) EXPECT_TRUE(candidatos_respaldo(c).empty()) << c;

    const fs::path cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const fs::path latina = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(cjk) || !fs::exists(latina)) GTEST_SKIP() << "fonts-noto-cjk and fonts-dejavu-core are dependencies";
    struct Caso {
        std::vector<fs::path> caras;
        const char* idioma;
        const char* hallada;  // "" for none
    } casos[] = {
        {{latina, cjk}, "ja", "NotoSansCJK-Regular.ttc"},
        {{latina, cjk}, "zh-CN", "NotoSansCJK-Regular.ttc"},
        {{latina}, "ja", ""},
        {{latina}, "zh-CN", ""},
        {{latina, cjk}, "zh-cn", ""},
        {{latina, cjk}, "en", ""},
        {{latina, cjk}, "ar", "DejaVuSans.ttf"},
        {{cjk}, "ar", ""},
    };
    // Each turn builds its own font folder and drops it at the end, so a face from one case cannot
    // be found in the next. The rows with "" beside a real candidate show that a face lacking the
    // language is refused, not taken as the nearest match.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.idioma) + " with " + std::to_string(c.caras.size()) + " faces");
        FuentesFijas f(c.caras);
        auto h = buscar_fuente(candidatos_respaldo(c.idioma));
        EXPECT_EQ(h ? h->archivo.filename().string() : "", c.hallada);
        if (h) EXPECT_TRUE(cargar_cara(*h)) << "mapped whole";
    }
}

TEST(InterfazPotato, los_textos_de_la_pantalla_entran_en_el_atlas) {
    const fs::path cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const fs::path latina = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(cjk) || !fs::exists(latina)) GTEST_SKIP() << "fonts-noto-cjk and fonts-dejavu-core are dependencies";
    FuentesFijas f({latina, cjk});
    // Sets Japanese for the test and puts Spanish back on any way out, a failed ASSERT included,
    // since the language is shared by the whole process.
    struct Idioma {
        Idioma() { idioma::poner_idioma("ja"); }
        ~Idioma() { idioma::poner_idioma("es"); }
    } ja;
    auto principal = buscar_fuente({"sans-serif:lang=en"});
    auto respaldo = buscar_fuente(candidatos_respaldo("ja"));
    ASSERT_TRUE(principal && respaldo);
    pintar_cpu::Gui gui(cargar_cara(*principal), cargar_cara(*respaldo), std::make_shared<pintar_cpu::Repintado>());
    aplicar_aspecto();
    EstadoCompartido e;
    e.c.listas = 1;
    e.c.juegos = {{"steam:1", "Half-Life 2", "steam", "Steam", "#66c0f4", std::nullopt}};
    Ordenes o{-1};
    Lista l(e, o, false, false);
    gui.poner_pantalla(&l);
    pintar_cpu::Entrada en;
    en.ppp = 1;
    en.ancho = 1180;
    en.alto = 760;
    // The first frame meets the texts and asks for the next at once, which draws them.
    auto s = gui.cuadro(en);
    // Checked before it is dereferenced below. A wait of zero means another frame straight away.
    ASSERT_TRUE(s.repintar);
    EXPECT_EQ(*s.repintar, std::chrono::nanoseconds(0));
    // Time is moved by hand, 20 ms a frame, so the outcome does not depend on the speed of the
    // machine.
    en.tiempo = 0.02;
    s = gui.cuadro(en);
    EXPECT_FALSE(s.texturas.empty()) << "the atlas again, with them";
    en.tiempo = 0.04;
    s = gui.cuadro(en);
    EXPECT_FALSE(s.repintar) << "then nothing until something comes";
    for (const char* t : {"Jugar", "Nombre", "Jugado hace poco", "Todas las plataformas", "Buscar juego (Intro abre el primero)",
                          "Salir del POTATO MODE"}) {
        const std::string x = idioma::traducir(t);
        std::size_t i = 0;
        // `siguiente` moves `i` past the character it returns, and that is what ends the loop.
        // Going by bytes would ask the atlas for pieces of Japanese characters.
        while (i < x.size()) {
            const char32_t c = nucleo::utf8::siguiente(x, i);
            EXPECT_TRUE(gui.tiene(c)) << x << " U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

}  // namespace
