// Window "main": first-run size, fits into the work area, corners, rest and wake, return log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "app/ventana_principal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;
using app::ventana::Colocacion;
using plataforma::Monitor;
using plataforma::Rectangulo;
using plataforma::prueba::MonitoresFalsos;

// The first size is 92% of the monitor, centred from that monitor's own origin. At scale 1.0, 1920
// x 1080 gives 1766 x 994, leaving margins of (1920 - 1766) / 2 = 77 and (1080 - 994) / 2 = 43.
TEST(VentanaPrincipal, primera_colocacion_es_el_92_por_ciento_centrado) {
    struct Caso {
        Monitor monitor;
        Colocacion esperado;
    };
    // Size is in logical units and position in physical pixels. At scale 1.5 the width is 1920 *
    // 0.92 / 1.5 = 1177.6, rounded to 1178; that covers 1767 physical pixels, so the left margin
    // is 76.5, cut to 76.
    const Caso casos[] = {
        {MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0), {77, 43, 1766, 994}},
        {MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.5), {76, 43, 1178, 662}},
        // A second monitor to the right keeps its own origin.
        {MonitoresFalsos::monitor(1920, 0, 2560, 1440, 1.0), {1920 + 102, 57, 2355, 1325}},
        // A monitor left of the primary one has negative coordinates.
        {MonitoresFalsos::monitor(-1280, -200, 1280, 1024, 1.0), {-1280 + 51, -200 + 41, 1178, 942}},
    };
    for (const auto& c : casos) {
        auto r = app::ventana::primera_colocacion(c.monitor);
        EXPECT_EQ(r, c.esperado) << fmt::format("monitor {}x{} at ({},{}) scale {}: got {}x{} at ({},{})",
                                                c.monitor.area.ancho, c.monitor.area.alto, c.monitor.area.x,
                                                c.monitor.area.y, c.monitor.escala, r.ancho, r.alto, r.x, r.y);
    }
}

// Only a window that covers the whole monitor is fitted at creation. The last argument takes 40
// pixels off the bottom, so the work area is 1920 x 1040.
TEST(VentanaPrincipal, al_crear_una_ventana_que_cubre_el_monitor_toma_la_zona_util) {
    const Monitor m = MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40);
    struct Caso {
        const char* nombre;
        Rectangulo ventana;
        std::optional<Rectangulo> esperado;
    };
    // Covering includes overhanging: from -8, a width of 1936 reaches 1928, past the right edge.
    // At 1919 wide, one uncovered column is enough to leave the window alone.
    const Caso casos[] = {
        {"cubre exactamente", {0, 0, 1920, 1080}, Rectangulo{0, 0, 1920, 1040}},
        {"sobresale por todos lados", {-8, -8, 1936, 1096}, Rectangulo{0, 0, 1920, 1040}},
        {"no llega al borde derecho", {0, 0, 1919, 1080}, std::nullopt},
        {"ventana pequeña", {100, 100, 800, 600}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(app::ventana::encaje_al_crear(c.ventana, m), c.esperado) << c.nombre;

    // Without anything taken from the monitor there is nothing to fit.
    const Monitor sin_barra = MonitoresFalsos::monitor(0, 0, 1920, 1080);
    EXPECT_EQ(app::ventana::encaje_al_crear({0, 0, 1920, 1080}, sin_barra), std::nullopt);
}

// After a resize, a window is touched only if it is larger than the work area in some direction.
// It is then cut to size and moved inside, keeping whatever already fits.
TEST(VentanaPrincipal, tras_redimensionar_se_encoge_y_se_mete_en_la_zona_util) {
    const Monitor m = MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40);  // work area 1920 x 1040
    struct Caso {
        const char* nombre;
        Rectangulo ventana;
        std::optional<Rectangulo> esperado;
    };
    // In the third case the height is cut to 1040, and since 1500 + 800 passes 1920, x becomes
    // 1920 - 800 = 1120. The fourth overhangs just as far but its size fits, so it stays. The last
    // is taller than the work area, yet a window equal to the monitor is left as it is here,
    // unlike at creation.
    const Caso casos[] = {
        {"más grande en las dos direcciones", {-50, -30, 2200, 1300}, Rectangulo{0, 0, 1920, 1040}},
        {"más alta que la zona, dentro de lado", {300, 20, 800, 1060}, Rectangulo{300, 0, 800, 1040}},
        {"más alta y colgando por la derecha", {1500, 100, 800, 1100}, Rectangulo{1120, 0, 800, 1040}},
        {"cabe aunque cuelgue: no se toca", {1500, 100, 800, 600}, std::nullopt},
        {"igual al monitor: solo las esquinas", {0, 0, 1920, 1080}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(app::ventana::ajuste_zona_util(c.ventana, m), c.esperado) << c.nombre;
}

TEST(VentanaPrincipal, esquinas_redondeadas_salvo_si_llena_la_pantalla) {
    const Monitor m = MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40);
    const Rectangulo normal{100, 100, 1400, 860};
    // The diameter is 28 times the scale: 28 * 1.5 = 42 and 28 * 1.25 = 35. With no scale given
    // the result here is the plain 28.
    EXPECT_EQ(app::ventana::diametro_esquinas(normal, m, false, 1.0), 28);
    EXPECT_EQ(app::ventana::diametro_esquinas(normal, m, false, 1.5), 42);
    EXPECT_EQ(app::ventana::diametro_esquinas(normal, m, false, 1.25), 35);
    EXPECT_EQ(app::ventana::diametro_esquinas(normal, m, false, std::nullopt), 28);
    // No value means square corners. The maximised flag is enough by itself, even with a rectangle
    // that does not fill the screen.
    EXPECT_EQ(app::ventana::diametro_esquinas(normal, m, true, 1.0), std::nullopt) << "maximizada";
    EXPECT_EQ(app::ventana::diametro_esquinas({0, 0, 1920, 1040}, m, false, 1.0), std::nullopt) << "zona útil";
    EXPECT_EQ(app::ventana::diametro_esquinas({0, 0, 1920, 1080}, m, false, 1.0), std::nullopt) << "monitor";
}

TEST(VentanaPrincipal, monitor_cercano_por_area_compartida_y_luego_por_distancia) {
    std::vector<Monitor> lista = {MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 0, true),
                                  MonitoresFalsos::monitor(1920, 0, 1920, 1080)};
    lista[1].nombre = "derecha";
    // The window spans x 1800 to 2600: 120 pixels lie on the left monitor and 680 on the right
    // one, so the right one wins although the window starts on the left.
    EXPECT_EQ(plataforma::monitor_cercano(lista, {1800, 100, 800, 600})->nombre, "derecha");
    // No overlap with either monitor, so distance decides: the right one ends at 3840, the left
    // one at 1920.
    EXPECT_EQ(plataforma::monitor_cercano(lista, {5000, 100, 800, 600})->nombre, "derecha");
    EXPECT_TRUE(plataforma::monitor_cercano(lista, {-900, 0, 800, 600})->primario);
    // A monitor owns its left edge but not its right: x = 1920 belongs to the second one. A point
    // outside them all gets no monitor, with no fallback to the nearest.
    EXPECT_EQ(plataforma::monitor_en(lista, {1920, 5})->nombre, "derecha");
    EXPECT_FALSE(plataforma::monitor_en(lista, {-1, 5}));
    EXPECT_FALSE(plataforma::monitor_cercano({}, {0, 0, 1, 1}));
}

TEST(VentanaPrincipal, la_ventana_se_crea_escondida_sin_marco_y_con_su_tamano) {
    auto c = app::ventana::config_principal();
    EXPECT_EQ(c.etiqueta, "main");
    EXPECT_EQ(c.pagina, "index.html");
    EXPECT_EQ(c.titulo, "Vornelle Kestrun");
    EXPECT_EQ(std::make_pair(c.ancho, c.alto), std::make_pair(1400, 860));
    EXPECT_EQ(std::make_pair(c.ancho_minimo, c.alto_minimo), std::make_pair(1130, 600));
    // Created hidden, so showing it is a separate, later step.
    EXPECT_FALSE(c.visible);
    EXPECT_FALSE(c.decorada);
    EXPECT_FALSE(c.vista.has_value());
}

TEST(VentanaPrincipal, linea_de_vuelta_con_y_sin_marca) {
    using namespace std::chrono;
    // 42 ms checks that milliseconds are padded to three digits, as ".042".
    auto t = nucleo::reloj::Sistema::time_point{seconds{1'750'000'000} + milliseconds{42}};
    std::string sin = app::ventana::linea_vuelta(t, std::nullopt, "interfaz a la vista");
    // The optional time is written in seconds with two decimals: 2345 ms becomes "+2.35 s".
    std::string con = app::ventana::linea_vuelta(t, milliseconds{2345}, "interfaz a la vista");
    // The expected date uses the same local-time conversion, so the test passes in any time zone.
    std::string fecha = nucleo::reloj::hora_local(t, "%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(sin, fecha + ".042 interfaz a la vista\n");
    EXPECT_EQ(con, fecha + ".042 (+2.35 s) interfaz a la vista\n");
}

TEST(VentanaPrincipal, el_registro_de_vuelta_empieza_de_nuevo_pasados_32000_bytes) {
    apoyo::CarpetaTemporal tmp;
    ::setenv("APPDATA", tmp.ruta().c_str(), 1);
    // Resolved only after APPDATA points to the temporary folder, so the log is written there and
    // not among the user's data.
    auto ruta = *nucleo::ruta_datos(app::ventana::kArchivoVuelta);
    fs::create_directories(ruta.parent_path());

    app::ventana::Marcas marcas;
    app::ventana::marcar_vuelta(marcas, std::nullopt);
    app::ventana::anotar_vuelta(marcas, "primera");
    app::ventana::anotar_vuelta(marcas, "segunda");
    std::string dos = apoyo::leer(ruta);
    // The leading space and the line break show that each note is a whole line after its
    // timestamp, and that the second note did not replace the first.
    EXPECT_NE(dos.find(" primera\n"), std::string::npos);
    EXPECT_NE(dos.find(" segunda\n"), std::string::npos);

    // The size is checked before writing, and only a file above 32,000 bytes is started again.
    // This one sits exactly on the limit, so the next note is added and takes it over.
    apoyo::escribir(ruta, std::string(32000, 'x'));
    app::ventana::anotar_vuelta(marcas, "sigue");  // exactly 32,000 bytes: still appended
    EXPECT_GT(fs::file_size(ruta), 32000u);
    app::ventana::anotar_vuelta(marcas, "nueva");  // now past the limit: a new file
    std::string nueva = apoyo::leer(ruta);
    // No filler left means the old content was dropped as a whole, not trimmed.
    EXPECT_EQ(nueva.find('x'), std::string::npos);
    EXPECT_NE(nueva.find(" nueva\n"), std::string::npos);
    ::unsetenv("APPDATA");
}

}  // namespace
