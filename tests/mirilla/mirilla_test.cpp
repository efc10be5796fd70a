// The crosshair's record and settings file, its colours, the monitor's size factor and the
// drawing: masks against the golden set the page's renderer shares, the outline against a
// brute-force neighbourhood, sub-pixel offsets and placement.
#include "mirilla/mirilla.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "apoyo/rutas.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using mirilla::Mirilla;

// Folders are made first because an ofstream creates none itself, and binary mode keeps the bytes
// exactly as the test gives them.
void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << t;
}

// GoogleTest builds a new fixture object for each test, so m is constructed before SetUp runs and
// lives until that test ends.
class ArchivoMirilla : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    // The optional is dereferenced without a check, so a data folder must be available whenever a
    // test asks for the path.
    fs::path ruta() { return *mirilla::ruta_config(); }
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        // Taking the list also empties it, so damaged files noted before the test are not counted
        // among its own.
        nucleo::tomar_danados();
    }
};

TEST_F(ArchivoMirilla, vacio_o_ausente_da_los_valores_por_defecto) {
    std::vector<std::string> lineas;
    // The call hands back the previous sink. The new one holds a reference to the local lineas, so
    // the old one has to be put back before this test returns; the checks in between are EXPECT,
    // which don't leave the function early.
    auto antes = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    const mirilla::Ajustes ausente = mirilla::leer_config();
    EXPECT_EQ(ausente, mirilla::Ajustes{});
    EXPECT_TRUE(lineas.empty()) << "a missing file is said nowhere";
    escribir(ruta(), "{}");
    EXPECT_EQ(mirilla::leer_config(), mirilla::Ajustes{});
    nucleo::capturar_diag(antes);
    const auto& a = ausente;
    EXPECT_FALSE(a.activa);
    EXPECT_FALSE(a.juegos.has_value());
    EXPECT_TRUE(a.guardadas.empty() && a.anteriores.empty());
}

TEST_F(ArchivoMirilla, una_mirilla_a_medias_completa_con_la_de_defecto) {
    // Three rules in one text: a field left out of the inner record takes its default, a list
    // given for juegos makes the optional present, and an unknown key is ignored rather than
    // treated as damage.
    escribir(ruta(), R"({"activa":true,"mirilla":{"forma":"t"},"juegos":["a"],"desconocida":1})");
    const auto a = mirilla::leer_config();
    Mirilla esperada;
    esperada.forma = "t";
    EXPECT_TRUE(a.activa);
    EXPECT_EQ(a.mirilla, esperada);
    EXPECT_EQ(a.juegos, std::vector<std::string>{"a"});
    // An array in field order is a record too.
    escribir(ruta(), R"([false,["punto","#ff0000"]])");
    // Arrays may stop early: false fills activa, the inner pair fills forma and color, and the
    // fields after them keep their defaults.
    EXPECT_EQ(mirilla::leer_config().mirilla.color, "#ff0000");
    EXPECT_EQ(mirilla::leer_config().mirilla.forma, "punto");
}

TEST_F(ArchivoMirilla, un_campo_invalido_aparta_el_archivo_como_danado) {
    // Each text breaks one thing: a negative or fractional value in a whole-number field, one too
    // large for its field, a saved entry lacking a field, a repeated key, an array with an element
    // too many, a null among strings, and broken syntax. Unlike mirilla itself, an entry of
    // guardadas can't be partial.
    const char* casos[] = {
        R"({"mirilla":{"grosor":-1}})",
        R"({"mirilla":{"grosor":1.5}})",
        R"({"mirilla":{"opacidad":300}})",
        R"({"guardadas":[{"nombre":"a","mirilla":{}}]})",
        R"({"activa":true,"activa":false})",
        R"({"mirilla":[ "cruz","#fff",1,1,1,1,1,false,1,1,"#000",0,0,"de más"]})",
        R"({"juegos":[null]})",
        // Past a float: it would be kept as infinity and written back as null.
        R"({"mirilla":{"dx":1e300}})",
        "{no",
    };
    for (const char* c : casos) {
        // The folder is emptied for each case; otherwise the file set aside by the previous one
        // would satisfy the search below.
        for (const auto& e : fs::directory_iterator(ruta().parent_path())) fs::remove_all(e.path());
        escribir(ruta(), c);
        // One bad field rejects the whole file: even the case with a readable activa gives plain
        // defaults, not a mixture.
        EXPECT_EQ(mirilla::leer_config(), mirilla::Ajustes{}) << c;
        EXPECT_FALSE(fs::exists(ruta())) << c;
        bool apartado = false;
        // Only the start of the name is compared, so whatever follows the last hyphen is free to
        // vary.
        for (const auto& e : fs::directory_iterator(ruta().parent_path()))
            apartado |= e.path().filename().string().starts_with("mirilla.json.dañado-");
        EXPECT_TRUE(apartado) << c;
        // Exactly one report per bad file. Since taking the list empties it, the next case counts
        // from zero again.
        EXPECT_EQ(nucleo::tomar_danados().size(), 1u) << c;
    }
}

TEST_F(ArchivoMirilla, se_escribe_sangrado_y_en_el_orden_de_los_campos) {
    mirilla::Ajustes a;
    a.guardadas.push_back({"Verde", Mirilla{}, 5});
    ASSERT_TRUE(mirilla::guardar_config(a));
    std::ifstream f(ruta());
    const std::string t((std::istreambuf_iterator<char>(f)), {});
    // Fixes both the two-space indentation and the order, with activa first and forma leading the
    // nested record; a writer that sorted keys alphabetically would put color before forma.
    EXPECT_TRUE(t.starts_with("{\n  \"activa\": false,\n  \"mirilla\": {\n    \"forma\": \"cruz\"")) << t;
    EXPECT_NE(t.find("\"dx\": 0.0"), std::string::npos) << "floats carry their point";
    EXPECT_EQ(mirilla::leer_config(), a);
}

TEST_F(ArchivoMirilla, sin_carpeta_de_datos_o_sin_poder_escribir_dice_por_que) {
    fs::create_directories(ruta());  // a folder where the file goes
    const auto r = mirilla::guardar_config({});
    // ASSERT rather than EXPECT, because the next line reads the error, which exists only when the
    // save failed.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().plantilla, "no se pudo guardar");
}

// Commands run on several threads: each change must survive the others.
TEST_F(ArchivoMirilla, cambios_a_la_vez_no_se_pierden) {
    // Eight threads add five entries each, named from "0-0" to "7-4", so no two names coincide.
    std::vector<std::jthread> hilos;
    for (int i = 0; i < 8; ++i)
        hilos.emplace_back([i] {
            for (int k = 0; k < 5; ++k) {
                // The callback edits the settings inside cambiar_config, which has to read, change
                // and write as one step. If two threads could read the same old list, the later
                // write would drop the other's entry and the count would fall below 40.
                auto r = mirilla::cambiar_config([&](mirilla::Ajustes& a) {
                    a.guardadas.push_back({std::to_string(i) + "-" + std::to_string(k), Mirilla{}, 0});
                });
                EXPECT_TRUE(r);
            }
        });
    // Destroying a jthread joins it, so every change is finished before the file is read back.
    hilos.clear();
    std::set<std::string> nombres;
    for (const auto& g : mirilla::leer_config().guardadas) nombres.insert(g.nombre);
    EXPECT_EQ(nombres.size(), 40u);
}

TEST(MirillaColor, textos_de_color) {
    struct Caso {
        const char* texto;
        std::uint32_t esperado;
    } casos[] = {{"#2ee6a0", 0x2EE6A0}, {"#FF0000", 0xFF0000},   {"##ff0000", 0xFF0000}, {"#ff000080", 0xFF0000},
                 {"ff8800", 0xFF8800},  {"red", 0xFFFFFF},       {"#ff000", 0xFFFFFF},   {"#zzzzzz", 0xFFFFFF},
                 {"", 0xFFFFFF},        {"#12345\xC3\xA9", 0xFFFFFF}, {"#+12345", 0x012345}};
    // Leading # signs are skipped and six characters are read, so extra alpha digits are dropped.
    // Text that is too short or not hexadecimal gives white. In the accented case the sixth byte
    // falls inside a two-byte character; in the last one the plus sign takes a place and leaves
    // five digits, 0x012345.
    for (const auto& c : casos) EXPECT_EQ(mirilla::color_rgb(c.texto), c.esperado) << c.texto;
}

TEST(MirillaEscala, factor_del_monitor_por_su_modo) {
    auto monitor = [](plataforma::Rectangulo r, std::int32_t modo, bool primario = false) {
        plataforma::Monitor m;
        m.area = r;
        m.alto_modo = modo;
        m.primario = primario;
        return m;
    };
    const std::vector<plataforma::Monitor> lista = {monitor({0, 0, 2560, 1440}, 2160, true),
                                                    monitor({2560, 0, 1920, 1080}, 1080),
                                                    monitor({4480, 0, 1920, 1080}, 0)};
    // The factor is the area's height over the height of the monitor's mode: 1440 / 2160 = 0.667.
    EXPECT_NEAR(mirilla::escala_monitor({0, 0, 2560, 1440}, lista), 0.667, 1e-3);
    EXPECT_EQ(mirilla::escala_monitor({2560, 0, 1920, 1080}, lista), 1.0);
    EXPECT_EQ(mirilla::escala_monitor({4480, 0, 1920, 1080}, lista), 1.0) << "mode not known";
    // 10 / 2160 is about 0.005, so the result shows the lower limit of 0.25.
    EXPECT_EQ(mirilla::escala_monitor({-5000, 0, 10, 10}, lista), 0.25) << "no monitor holds it: the primary one's mode";
    EXPECT_EQ(mirilla::escala_monitor({0, 0, 10, 10}, {}), 1.0);
}

// ---- drawing ---------------------------------------------------------------------------------

std::vector<std::string> filas(const mirilla::Mascara& k) {
    // The cell's value indexes the three characters: 0 empty, 1 shape, 2 outline. The mask is
    // asked by column then row, while the text is stored row first.
    std::vector<std::string> r(k.n, std::string(k.n, '.'));
    for (std::uint32_t y = 0; y < k.n; ++y)
        for (std::uint32_t x = 0; x < k.n; ++x) r[y][x] = ".#o"[k.en(x, y)];
    return r;
}

// Starts from the default crosshair as JSON, overwrites just the given keys and converts back, so
// a test states only what differs from the defaults.
Mirilla desde(const Json& cambios) {
    Json j = Mirilla{};
    for (auto& [k, v] : cambios.items()) j[k] = v;
    return j.get<Mirilla>();
}

const plataforma::Rectangulo kMonitor{0, 0, 1920, 1080};

// The golden masks are the page's too: both renderers must give these exact pixels.
TEST(MirillaDibujo, mascaras_doradas) {
    std::ifstream f(fs::path(apoyo::carpeta_fixtures()) / "mirilla" / "mascaras.json");
    ASSERT_TRUE(f) << "fixture missing";
    const auto j = nucleo::json::analizar(std::string((std::istreambuf_iterator<char>(f)), {}));
    ASSERT_TRUE(j);
    // Without a minimum, an empty fixture would run the loop zero times and pass.
    ASSERT_GE(j->size(), 6u);
    for (const auto& caso : *j) {
        const Mirilla m = caso["mirilla"].get<Mirilla>();
        const auto img = mirilla::renderizar(m, kMonitor, caso.value("factor", 1.0));
        EXPECT_EQ(filas(img.mascara), caso["mascara"].get<std::vector<std::string>>()) << caso["nombre"];
    }
}

// Half side h = separacion 3 + largo 6 + grosor 2 + contorno 1 + 2 = 14, and the full side is 2 *
// 14 + 1 = 29.
TEST(MirillaDibujo, la_cruz_por_defecto) {
    const auto img = mirilla::renderizar(Mirilla{}, kMonitor, 1.0);
    const auto& k = img.mascara;
    ASSERT_EQ(k.h, 14u);
    ASSERT_EQ(k.n, 29u);
    // Shifts coordinates so that (0, 0) is the centre cell, with i growing to the right and j
    // downwards.
    const auto en = [&](int i, int j) { return k.en(static_cast<std::uint32_t>(14 + i), static_cast<std::uint32_t>(14 + j)); };
    // An even thickness of 2 can't straddle one pixel, so it covers 0 and 1. The axis of symmetry
    // is therefore 0.5: the right arm's 4 to 9 mirrors to -3 to -8 on the left.
    for (int j : {0, 1}) {
        for (int i = 4; i <= 9; ++i) EXPECT_EQ(en(i, j), 1) << i << "," << j;
        for (int i = -8; i <= -3; ++i) EXPECT_EQ(en(i, j), 1) << i << "," << j;
        EXPECT_EQ(en(3, j), 2) << "outline before the right arm";
        EXPECT_EQ(en(10, j), 2) << "outline after it";
        EXPECT_EQ(en(0, j), 0) << "the gap stays empty";
    }
    EXPECT_EQ(en(5, -1), 2);
    EXPECT_EQ(en(5, 2), 2);
    EXPECT_EQ(en(5, 3), 0) << "one pixel of outline";
    EXPECT_EQ(en(0, 4), 1) << "lower arm";
    EXPECT_EQ(en(0, -3), 1) << "upper arm";
    // Opaque green where the shape is, opaque black on the outline, nothing elsewhere.
    EXPECT_EQ(img.lado, 29u);
    // Pixels are stored by rows as 0xAARRGGBB: row 14, column 14 + 4, the first pixel of the right
    // arm.
    EXPECT_EQ(img.pixeles[14 * 29 + 14 + 4], 0xFF2EE6A0u);
    EXPECT_EQ(img.pixeles[14 * 29 + 14 + 3], 0xFF000000u);
    EXPECT_EQ(img.pixeles[0], 0u);
    // The centre pixel on the middle of the monitor.
    EXPECT_EQ(img.x, 960 - 14);
    // x and y are the image's top left corner, the monitor's middle less h: 946 and 526.
    EXPECT_EQ(img.y, 540 - 14);
}

TEST(MirillaDibujo, formas) {
    // Cells are offsets from the centre. Those in llenos must be shape; those in vacios must
    // merely not be shape, so outline is accepted there, as at (2, 0) beside a dot of size 3
    // covering -1 to 1.
    struct Caso {
        const char* nombre;
        Json cambios;
        std::vector<std::pair<int, int>> llenos, vacios;
    } casos[] = {
        {"t sin brazo de arriba", {{"forma", "t"}}, {{4, 0}, {-4, 0}, {0, 4}}, {{0, -4}, {0, -3}}},
        {"solo punto", {{"forma", "punto"}, {"punto_tam", 3}}, {{-1, -1}, {1, 1}, {0, 0}}, {{4, 0}, {2, 0}}},
        {"cruz maciza", {{"grosor", 3}, {"separacion", 0}}, {{0, 0}, {-1, -1}, {1, 1}, {5, 0}, {0, -5}}, {{2, 2}}},
        {"desconocida sin punto", {{"forma", "estrella"}}, {}, {{0, 0}, {4, 0}}},
        {"desconocida con punto", {{"forma", "estrella"}, {"punto", true}}, {{0, 0}, {1, 1}}, {{4, 0}}},
        {"punto en cruz de grosor par crece a par", {{"punto", true}, {"punto_tam", 3}}, {{-1, -1}, {2, 2}}, {}},
    };
    for (const auto& c : casos) {
        const auto img = mirilla::renderizar(desde(c.cambios), kMonitor, 1.0);
        const auto h = static_cast<int>(img.mascara.h);
        for (auto [i, j] : c.llenos)
            EXPECT_EQ(img.mascara.en(static_cast<std::uint32_t>(h + i), static_cast<std::uint32_t>(h + j)), 1)
                << c.nombre << " (" << i << "," << j << ")";
        for (auto [i, j] : c.vacios)
            EXPECT_NE(img.mascara.en(static_cast<std::uint32_t>(h + i), static_cast<std::uint32_t>(h + j)), 1)
                << c.nombre << " (" << i << "," << j << ")";
    }
}

TEST(MirillaDibujo, anillo_a_su_radio) {
    const auto img = mirilla::renderizar(desde({{"forma", "circulo"}}), kMonitor, 1.0);
    const auto h = static_cast<int>(img.mascara.h);
    EXPECT_EQ(h, 8 + 2 + 1 + 2);
    for (int j = -h; j <= h; ++j)
        for (int i = -h; i <= h; ++i) {
            // Thickness 2 puts the ring's centre at 0.5, and the ring takes distances within 1 of
            // radius 8. On row 0, i = 8 and i = 9 give 7.52 and 8.51, inside; i = 10 gives 9.51,
            // outside.
            const double d = std::hypot(i - 0.5, j - 0.5);
            const bool anillo = std::abs(d - 8) <= 1;
            const auto v = img.mascara.en(static_cast<std::uint32_t>(h + i), static_cast<std::uint32_t>(h + j));
            EXPECT_EQ(v == 1, anillo) << i << "," << j;
        }
}

// Any outline width is the square neighbourhood of the shape, whatever the passes do inside.
TEST(MirillaDibujo, contorno_de_1_y_de_8_es_el_vecindario_cuadrado) {
    for (std::uint32_t c : {1u, 8u}) {
        Mirilla m;
        m.contorno = c;
        m.forma = "circulo";
        m.punto = true;
        const auto img = mirilla::renderizar(m, kMonitor, 1.0);
        const auto& k = img.mascara;
        const int n = static_cast<int>(k.n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (k.en(x, y) == 1) continue;
                bool cerca = false;
                // The window is clipped to the mask. The break leaves only the inner loop, so the
                // outer condition also tests cerca.
                for (int v = std::max(0, y - static_cast<int>(c)); v <= std::min(n - 1, y + static_cast<int>(c)) && !cerca; ++v)
                    for (int u = std::max(0, x - static_cast<int>(c)); u <= std::min(n - 1, x + static_cast<int>(c)); ++u)
                        if (k.en(u, v) == 1) {
                            cerca = true;
                            break;
                        }
                ASSERT_EQ(k.en(x, y), cerca ? 2 : 0) << "outline " << c << " at " << x << "," << y;
            }
    }
}

TEST(MirillaDibujo, desplazamiento_con_fraccion) {
    const auto nitida = mirilla::renderizar(Mirilla{}, kMonitor, 1.0);
    const auto media = mirilla::renderizar(desde({{"dx", 0.5}}), kMonitor, 1.0);
    // A fractional shift spills into one more column, and the image stays square, so it gains a
    // row as well.
    ASSERT_EQ(media.lado, nitida.lado + 1) << "one pixel wider and taller";
    const std::uint32_t n = nitida.lado, m = media.lado;
    // A shape pixel whose left neighbour is empty spreads half-and-half over two columns.
    const std::uint32_t y = 14, x = 14 + 4 - 1;  // the outline just left of the right arm
    EXPECT_EQ(nitida.pixeles[y * n + x + 1] >> 24, 0xFFu);
    EXPECT_EQ(media.pixeles[y * m + 0] >> 24, 0u);
    EXPECT_EQ(media.x, nitida.x) << "the whole part is 0";
    // Alpha of a pixel is the mean of its own and its left neighbour's.
    for (std::uint32_t fila = 0; fila < n; ++fila)
        for (std::uint32_t col = 0; col < m; ++col) {
            // Past either edge the missing neighbour counts as 0. An opaque pixel beside an empty
            // one gives 255 / 2 = 127.5, which rounds to 128.
            const double izq = col >= 1 ? (nitida.pixeles[fila * n + col - 1] >> 24) : 0;
            const double yo = col < n ? (nitida.pixeles[fila * n + col] >> 24) : 0;
            ASSERT_EQ(media.pixeles[fila * m + col] >> 24, static_cast<std::uint32_t>(std::round((izq + yo) / 2)))
                << col << "," << fila;
        }
    EXPECT_EQ(mirilla::renderizar(desde({{"dx", 0.04}}), kMonitor, 1.0).lado, n) << "0.04 rounds to a sharp 0.0";
    const auto negativa = mirilla::renderizar(desde({{"dx", -0.5}}), kMonitor, 1.0);
    EXPECT_EQ(negativa.lado, n + 1);
    // The whole part is rounded down, so the fraction is never negative: -0.5 moves the image one
    // pixel left and then blends half a pixel to the right.
    EXPECT_EQ(negativa.x, nitida.x - 1) << "ix = -1, fx = 0.5";
    EXPECT_EQ(mirilla::renderizar(desde({{"dx", 250}}), kMonitor, 1.0).x, nitida.x + 100) << "limited to 100";
}

TEST(MirillaDibujo, factor_de_monitor_escala_las_medidas) {
    const auto img = mirilla::renderizar(Mirilla{}, kMonitor, 1440.0 / 2160.0);
    // grosor 2 → 1, largo 6 → 4, separacion 3 → 2, contorno 1 → 1: h = 2 + 4 + 1 + 1 + 2.
    EXPECT_EQ(img.mascara.h, 10u);
    const auto en = [&](int i, int j) { return img.mascara.en(static_cast<std::uint32_t>(10 + i), static_cast<std::uint32_t>(10 + j)); };
    // With the gap scaled to 2 and the length to 4, the arm covers 2 to 5. Thickness 1 is odd, so
    // the half-pixel lean of the default cross is gone.
    EXPECT_EQ(en(2, 0), 1);
    EXPECT_EQ(en(5, 0), 1);
    EXPECT_NE(en(6, 0), 1);
    EXPECT_NE(en(2, 1), 1) << "one pixel thick";
    // A ring of radius 1 stays 1 at factor 1 but becomes 2 at any other.
    const auto r1 = mirilla::renderizar(desde({{"forma", "circulo"}, {"radio", 1}}), kMonitor, 1.0);
    // At 1.5 the radius goes from 1.5 to 2, the thickness from 2 to 3 and the outline from 1.5 to
    // 2, so h is 9 against 6.
    const auto r2 = mirilla::renderizar(desde({{"forma", "circulo"}, {"radio", 1}}), kMonitor, 1.5);
    EXPECT_EQ(r1.mascara.h, 1u + 2 + 1 + 2);
    EXPECT_EQ(r2.mascara.h, 2u + 3 + 2 + 2);
}

TEST(MirillaDibujo, limites_colores_y_opacidad) {
    // The sum would be 100 + 100 + 20 + 1 + 2 = 223, so this meets the limit of 200 on h.
    const auto grande = mirilla::renderizar(desde({{"largo", 100}, {"separacion", 100}, {"grosor", 20}}), kMonitor, 1.0);
    EXPECT_EQ(grande.mascara.h, 200u);
    EXPECT_EQ(grande.mascara.n, 401u);
    // Two such values add up to 8000000000, past 32 bits; a wrapped sum could come out small and
    // give a wrong size.
    const auto enorme = mirilla::renderizar(desde({{"grosor", 4000000000u}, {"largo", 4000000000u}}), kMonitor, 1.0);
    EXPECT_EQ(enorme.mascara.n, 401u) << "sums saturate, the square stays bounded";
    for (const char* color : {"red", "#ff000", "#zzzzzz"}) {
        const auto img = mirilla::renderizar(desde({{"color", color}}), kMonitor, 1.0);
        EXPECT_EQ(img.pixeles[14 * 29 + 14 + 4], 0xFFFFFFFFu) << color;
    }
    const auto roja = mirilla::renderizar(desde({{"color", "#ff000080"}}), kMonitor, 1.0);
    EXPECT_EQ(roja.pixeles[14 * 29 + 14 + 4], 0xFFFF0000u) << "only opacidad sets transparency";
    const auto mitad = mirilla::renderizar(desde({{"opacidad", 50}, {"color", "#ffffff"}}), kMonitor, 1.0);
    // Half of 255 rounds to 128, 0x80, and white scaled by that alpha has the same value in all
    // four channels.
    EXPECT_EQ(mitad.pixeles[14 * 29 + 14 + 4], 0x80808080u) << "premultiplied";
    const auto nada = mirilla::renderizar(desde({{"opacidad", 0}}), kMonitor, 1.0);
    // The whole pixel must be 0, not just its alpha, since premultiplied colour vanishes along
    // with it.
    EXPECT_TRUE(std::all_of(nada.pixeles.begin(), nada.pixeles.end(), [](std::uint32_t p) { return p == 0; }));
    const auto llena = mirilla::renderizar(desde({{"opacidad", 255}}), kMonitor, 1.0);
    EXPECT_EQ(llena.pixeles[14 * 29 + 14 + 4] >> 24, 0xFFu) << "above 100 draws as 100";
}

TEST(MirillaDibujo, se_centra_en_el_monitor_del_juego) {
    // Even sides: the right and lower of the two middle pixels.
    const auto img = mirilla::renderizar(desde({{"dx", 3}, {"dy", -2}}), {1920, 0, 2560, 1440}, 1.0);
    // The monitor's own origin is added before its half width: 1920 + 1280 + 3 - 14 = 3189. Whole
    // offsets move the image without blending.
    EXPECT_EQ(img.x, 1920 + 1280 + 3 - 14);
    EXPECT_EQ(img.y, 720 - 2 - 14);
    const auto impar = mirilla::renderizar(Mirilla{}, {0, 0, 1365, 767}, 1.0);
    // An odd width has one true middle pixel: 1365 / 2 gives 682, with 682 pixels on each side.
    EXPECT_EQ(impar.x, 682 - 14);
    EXPECT_EQ(impar.y, 383 - 14);
}

}  // namespace
