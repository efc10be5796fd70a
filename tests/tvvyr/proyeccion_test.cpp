// Wireless projection over a display seam: the disconnection's outcome table and the other screens
// put back, the wireless display's mode, connecting, the tray's toggle and label, the receiver
// list's merge and numbering, and the Linux host's answers (rfkill, no projection, its panels).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/proyeccion.hpp"

namespace tvvyr {
// GoogleTest finds this by the argument's namespace, so it has to live in tvvyr beside Pantalla;
// elsewhere a failed comparison would not use it.
void PrintTo(const Pantalla& p, std::ostream* o) { *o << "{" << p.id << ", " << p.nombre << "}"; }
}  // namespace tvvyr

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::ConfigPantallas;
using plataforma::ModoPantalla;
using plataforma::PanelSistema;
using plataforma::RutaPantalla;

// The display configuration of a PC projecting on a TV: the wireless path goes once the internal
// screen alone has been asked for and `sigue` more checks have still seen it (-1: it never goes).
class ProyeccionFalsa final : public plataforma::Proyeccion {
public:
    ConfigPantallas config;
    bool falla_config = false;
    int sigue = 0;
    std::int32_t respuesta_interna = 0;
    bool acepta = true;
    // When set, opening a panel fails with this text.
    std::optional<std::string> panel_falla;
    bool empareja = false;
    // False: the wireless path of `config` shows only after a pairing, once `aparece_tras` more
    // checks have not seen it.
    bool tv_al_empezar = true;
    int aparece_tras = 0;
    std::vector<plataforma::Receptor> oidos;
    plataforma::RadioWifi radio = plataforma::RadioWifi::encendida;

    // From here on, what the code under test asked for, in call order, for the tests to compare.
    int internas = 0;
    std::vector<ConfigPantallas> aplicadas;
    std::vector<PanelSistema> paneles;
    std::vector<std::string> emparejados;
    std::vector<std::chrono::seconds> escuchas;

    // Each call counts as one check, so the answers depend on how many times the code asks. A
    // reading failure comes first and uses up no check.
    nucleo::Resultado<ConfigPantallas> config_activa() override {
        if (falla_config) return nucleo::fallo("sin configuración");
        // Counting starts once the internal screen has been asked for, because the earlier
        // conditions cut the expression short. With sigue at 2, the checks compare 0, 1 and 2
        // against it: two still see the TV and the third does not.
        if (internas > 0 && sigue >= 0 && tras_interna_++ >= sigue) return sin_tv();
        // Checks made before a pairing are not counted. With aparece_tras at 2, the first two
        // checks after it miss the TV and the third sees it.
        if (!tv_al_empezar && (emparejados.empty() || tras_emparejar_++ < aparece_tras)) return sin_tv();
        return config;
    }
    // Destination 99 plays a monitor known as wireless by its driver, whatever technology its path
    // declares.
    bool monitor_inalambrico(const RutaPantalla& r) override { return r.destino == 99; }
    std::int32_t solo_interna() override {
        ++internas;
        return respuesta_interna;
    }
    bool aplicar(const ConfigPantallas& c) override {
        aplicadas.push_back(c);
        return acepta;
    }
    nucleo::Resultado<std::vector<plataforma::Receptor>> buscar(std::chrono::seconds s) override {
        escuchas.push_back(s);
        return oidos;
    }
    bool emparejar(const std::string& id) override {
        emparejados.push_back(id);
        return empareja;
    }
    plataforma::RadioWifi radio_wifi() override { return radio; }
    // The panel is noted before the failure is returned, so the list counts attempts and not just
    // panels that opened.
    nucleo::Resultado<void> abrir_panel(PanelSistema p) override {
        paneles.push_back(p);
        if (panel_falla) return nucleo::fallo(*panel_falla);
        return nucleo::hecho();
    }

private:
    // Removes the paths but leaves the modes alone: the remaining paths hold positions in that
    // list, and erasing modes would shift them.
    ConfigPantallas sin_tv() const {
        ConfigPantallas c = config;
        std::erase_if(c.rutas, [](const RutaPantalla& r) { return r.tecnologia == plataforma::kTecnologiaInalambrica; });
        return c;
    }
    int tras_interna_ = 0;
    int tras_emparejar_ = 0;
};

// The source and target values are positions in the configuration's mode list, not mode ids. The
// default technology is an ordinary, non-wireless one.
RutaPantalla ruta(std::uint32_t destino, std::uint32_t origen, std::uint32_t modo, std::uint32_t tecnologia = 5) {
    RutaPantalla r;
    r.destino = destino;
    r.modo_origen = origen;
    r.modo_destino = modo;
    r.tecnologia = tecnologia;
    return r;
}

// Tests give each mode its own id, so a mode can still be recognised after its position in the
// list changes.
ModoPantalla modo(std::uint64_t id, std::uint32_t ancho = 1920, std::uint32_t alto = 1080) { return {id, ancho, alto}; }

// The seam keeps the same object for the whole test. Assigning a fresh ProyeccionFalsa to *p
// therefore resets both its settings and its counters without installing it again.
class Proyeccion : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<ProyeccionFalsa> p = std::make_shared<ProyeccionFalsa>();

    void SetUp() override { plataforma::fijar_proyeccion(p); }
    void TearDown() override { plataforma::fijar_proyeccion(nullptr); }

    // A TV (wireless, modes 0 and 1) and two screens sharing their source mode 2.
    void con_tv_y_dos_pantallas() {
        // Positions 0 to 4 hold ids 10 to 14. The TV uses 0 and 1, the first screen 2 and 3, the
        // second 2 and 4, so position 2 is the shared one.
        p->config.rutas = {ruta(7, 0, 1, plataforma::kTecnologiaInalambrica), ruta(1, 2, 3), ruta(2, 2, 4)};
        p->config.modos = {modo(10), modo(11), modo(12), modo(13), modo(14)};
    }
};

}  // namespace

// With no wireless path there is nothing to disconnect, and success must not come at the price of
// switching the user's screens.
TEST_F(Proyeccion, desconectar_sin_tv_no_toca_las_pantallas) {
    p->config.rutas = {ruta(1, 0, 1)};
    p->config.modos = {modo(10), modo(11)};
    EXPECT_TRUE(tvvyr::desconectar().ok());
    EXPECT_EQ(p->internas, 0);
    EXPECT_TRUE(p->aplicadas.empty());
    EXPECT_TRUE(p->paneles.empty());
}

TEST_F(Proyeccion, las_otras_pantallas_vuelven_con_cada_modo_copiado_una_vez) {
    con_tv_y_dos_pantallas();
    ASSERT_TRUE(tvvyr::desconectar().ok());
    ASSERT_EQ(p->aplicadas.size(), 1u);
    const auto& c = p->aplicadas[0];
    ASSERT_EQ(c.rutas.size(), 2u);
    // The shared source mode is copied once and both screens point to it.
    EXPECT_EQ(c.modos, (std::vector<ModoPantalla>{modo(12), modo(13), modo(14)}));
    // The TV's two modes are gone, so the positions are renumbered: 2 becomes 0, 3 becomes 1 and 4
    // becomes 2. A path that kept its old number would point to another mode or past the end.
    EXPECT_EQ(c.rutas[0].destino, 1u);
    EXPECT_EQ(c.rutas[0].modo_origen, 0u);
    EXPECT_EQ(c.rutas[0].modo_destino, 1u);
    EXPECT_EQ(c.rutas[1].modo_origen, 0u);
    EXPECT_EQ(c.rutas[1].modo_destino, 2u);
}

TEST_F(Proyeccion, un_indice_que_no_apunta_a_nada_se_queda_como_estaba) {
    // Neither index can be followed: one is the "no mode" mark and 9 is past a list of one. Both
    // are kept as they are, and mode 10, which no path uses, is not copied.
    p->config.rutas = {ruta(1, plataforma::kSinModo, 9)};
    p->config.modos = {modo(10)};
    auto c = tvvyr::sin_inalambricas(*p, p->config);
    ASSERT_EQ(c.rutas.size(), 1u);
    EXPECT_EQ(c.rutas[0].modo_origen, plataforma::kSinModo);
    EXPECT_EQ(c.rutas[0].modo_destino, 9u);
    EXPECT_TRUE(c.modos.empty());
}

TEST_F(Proyeccion, tabla_del_resultado_de_desconectar) {
    // The first fields set up the fake display and the rest, from esperado on, are what must
    // follow, including how long the test clock was made to sleep.
    struct Caso {
        const char* nombre;
        bool solo_tv;
        int sigue;
        std::int32_t interna;
        bool acepta;
        std::optional<std::string> panel_falla;
        std::string esperado;  // "" success
        bool restaura;
        bool abre_panel;
        std::chrono::milliseconds dormido;
    };
    const std::string otras = idioma::traducir(tvvyr::kSinEncenderOtras), no_deja = idioma::traducir(tvvyr::kNoDejaDesconectar);
    // Screens that do not come back outrank the other failures, even while the TV stays. A refused
    // change is reported next, and the panel is opened only if the change was accepted and the TV
    // is still there. In the TV-only row a refusal does no harm, since there is nothing to apply.
    // Leaving at the third check costs two pauses, 600 ms; a TV that never leaves costs the full
    // 3000 ms.
    const Caso casos[] = {
        {"se va a la primera", false, 0, 0, true, {}, "", true, false, 0ms},
        {"se va a la tercera", false, 2, 0, true, {}, "", true, false, 600ms},
        {"solo la TV: nada que restaurar", true, 0, 0, false, {}, "", false, false, 0ms},
        {"se va pero no vuelven las otras", false, 0, 0, false, {}, otras, true, false, 0ms},
        {"sigue y no vuelven las otras", false, -1, 0, false, {}, otras, true, false, 3000ms},
        {"sigue y el cambio fue rechazado", false, -1, 5, true, {}, no_deja, true, false, 3000ms},
        {"sigue y el cambio fue aceptado: el panel", false, -1, 0, true, {}, "", true, true, 3000ms},
        {"sigue y el panel no se abre", false, -1, 0, true, "sin panel", "sin panel", true, true, 3000ms},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        *p = ProyeccionFalsa{};
        if (c.solo_tv) {
            p->config.rutas = {ruta(7, 0, 1, plataforma::kTecnologiaInalambrica)};
            p->config.modos = {modo(10), modo(11)};
        } else {
            // Has to come after the reset above, which would otherwise wipe this configuration.
            con_tv_y_dos_pantallas();
        }
        p->sigue = c.sigue;
        p->respuesta_interna = c.interna;
        p->acepta = c.acepta;
        p->panel_falla = c.panel_falla;
        // The machine and its clock serve the whole table, so the time slept keeps adding up and
        // each case measures a difference.
        const auto antes = maquina.reloj().dormido();
        auto r = tvvyr::desconectar();
        EXPECT_EQ(r.ok() ? "" : r.mensaje(), c.esperado);
        // The internal screen is asked for once in each case: a TV that lingers is waited for, not
        // asked again.
        EXPECT_EQ(p->internas, 1);
        EXPECT_EQ(p->aplicadas.size(), c.restaura ? 1u : 0u);
        EXPECT_EQ(p->paneles.size(), c.abre_panel ? 1u : 0u);
        EXPECT_EQ(maquina.reloj().dormido() - antes, c.dormido);
    }
}

TEST_F(Proyeccion, la_tv_se_reconoce_por_su_tecnologia_o_por_su_monitor) {
    p->config.rutas = {ruta(1, 0, 1)};
    EXPECT_FALSE(tvvyr::leer_config_pantallas());
    p->config.rutas = {ruta(1, 0, 1), ruta(99, 0, 1)};  // the driver's monitor, another technology
    EXPECT_TRUE(tvvyr::leer_config_pantallas());
    // A configuration that cannot be read counts as no TV, even though the one stored here has it.
    p->falla_config = true;
    EXPECT_FALSE(tvvyr::leer_config_pantallas());
}

TEST_F(Proyeccion, modo_de_la_tv) {
    auto tv = ruta(7, 0, 1, plataforma::kTecnologiaInalambrica);
    tv.hz_numerador = 59940;
    tv.hz_denominador = 1000;
    // The TV is the second path and its target is position 1, so the answer must be 1280×720.
    // Taking the first path, or the TV's source mode, would give 1920×1080. The rate is 59940 /
    // 1000 = 59.94, rounded to 60.
    p->config.rutas = {ruta(1, 0, 0), tv};
    p->config.modos = {modo(10), modo(11, 1280, 720)};
    EXPECT_EQ(tvvyr::modo_miracast(), (tvvyr::ModoMiracast{1280, 720, 60}));
    // A TV that has no target mode gives no mode at all, the same as having no TV.
    p->config.rutas[1].modo_destino = plataforma::kSinModo;
    EXPECT_EQ(tvvyr::modo_miracast(), std::nullopt);
    p->config.rutas = {ruta(1, 0, 0)};
    EXPECT_EQ(tvvyr::modo_miracast(), std::nullopt);

    EXPECT_EQ(tvvyr::hz_redondeados(59940, 1000), 60u);
    EXPECT_EQ(tvvyr::hz_redondeados(59500, 1000), 60u);  // halves away from zero
    EXPECT_EQ(tvvyr::hz_redondeados(59499, 1000), 59u);
    // A zero denominator gives 0 instead of a division by zero.
    EXPECT_EQ(tvvyr::hz_redondeados(60, 0), 0u);
}

TEST_F(Proyeccion, conectar) {
    const auto tv = ruta(7, 0, 0, plataforma::kTecnologiaInalambrica);
    // Already showing something: true at once, nothing paired.
    p->config.rutas = {tv};
    // The stored path is enough for a true answer, whichever receiver was asked for.
    EXPECT_EQ(*tvvyr::conectar("tv-1"), true);
    EXPECT_TRUE(p->emparejados.empty());

    // Paired, and the display shows on the third check after it: two pauses of 500 ms.
    *p = ProyeccionFalsa{};
    p->config.rutas = {tv};
    p->tv_al_empezar = false;
    p->empareja = true;
    p->aparece_tras = 2;
    auto antes = maquina.reloj().dormido();
    EXPECT_EQ(*tvvyr::conectar("tv-2"), true);
    EXPECT_EQ(p->emparejados, std::vector<std::string>{"tv-2"});
    EXPECT_TRUE(p->paneles.empty());
    EXPECT_EQ(maquina.reloj().dormido() - antes, 1000ms);

    // Cannot be paired, already paired or any failure: the connect panel, false.
    *p = ProyeccionFalsa{};
    // The fresh fake refuses to pair, so there is no display to wait for and the panel comes
    // straight away.
    EXPECT_EQ(*tvvyr::conectar("tv-3"), false);
    EXPECT_EQ(p->paneles, std::vector<PanelSistema>{PanelSistema::conectar});

    // Paired but the display never shows: 24 checks 500 ms apart, then the panel.
    *p = ProyeccionFalsa{};
    p->config.rutas = {tv};
    p->tv_al_empezar = false;
    p->empareja = true;
    p->aparece_tras = 1000;
    antes = maquina.reloj().dormido();
    EXPECT_EQ(*tvvyr::conectar("tv-4"), false);
    // A pause follows each failed check, the last one included: 24 × 500 ms = 12000 ms. The
    // earlier case stopped at its third check and so had just two.
    EXPECT_EQ(maquina.reloj().dormido() - antes, 12000ms);
    EXPECT_EQ(p->paneles.size(), 1u);

    // A panel that cannot be opened is the failure.
    *p = ProyeccionFalsa{};
    p->panel_falla = "sin panel";
    // The panel's own text replaces the false answer, so the caller can tell "panel open" from
    // "nothing opened".
    EXPECT_EQ(tvvyr::conectar("tv-5").mensaje(), "sin panel");
}

TEST_F(Proyeccion, alternar_y_texto_de_la_bandeja) {
    const auto tv = ruta(7, 0, 0, plataforma::kTecnologiaInalambrica);
    // No everyday TV: the connect panel.
    EXPECT_EQ(tvvyr::elementos_bandeja_tv(), idioma::traducir("Jugar en la TV"));
    // With no TV saved there is no id to pair with, hence the empty list of pairings.
    EXPECT_EQ(*tvvyr::alternar_tv(), "panel");
    EXPECT_TRUE(p->emparejados.empty());
    EXPECT_EQ(p->paneles, std::vector<PanelSistema>{PanelSistema::conectar});

    // With one, it is tried even though "a la primera" is off.
    tvvyr::Ajustes a;
    // Saved in the settings and not in the fake, so it outlives the resets of *p below and serves
    // the rest of the test.
    a.tv = tvvyr::Pantalla{"id-sala", "Sala"};
    tvvyr::guardar_ajustes(a);
    *p = ProyeccionFalsa{};
    // The saved TV is tried first; the fake refuses to pair, and the answer falls back to the
    // panel.
    EXPECT_EQ(*tvvyr::alternar_tv(), "panel");
    EXPECT_EQ(p->emparejados, std::vector<std::string>{"id-sala"});
    *p = ProyeccionFalsa{};
    p->config.rutas = {tv};
    p->tv_al_empezar = false;
    p->empareja = true;
    // With aparece_tras at 0 the display is there on the first check after pairing.
    EXPECT_EQ(*tvvyr::alternar_tv(), "conectada");

    // Connected: the label changes and the toggle disconnects.
    *p = ProyeccionFalsa{};
    p->config.rutas = {tv};
    // The label comes from the current display configuration, not from what the last toggle did.
    EXPECT_EQ(tvvyr::elementos_bandeja_tv(), idioma::traducir("Desconectar la TV"));
    EXPECT_EQ(*tvvyr::alternar_tv(), "desconectada");
    EXPECT_EQ(p->internas, 1);

    // A failure is the failure's text.
    *p = ProyeccionFalsa{};
    // A second screen is needed for this failure: with the TV alone there would be nothing to put
    // back and the refusal would go unnoticed.
    p->config.rutas = {tv, ruta(1, 0, 0)};
    p->config.modos = {modo(1)};
    p->acepta = false;
    EXPECT_EQ(tvvyr::alternar_tv().mensaje(), idioma::traducir(tvvyr::kSinEncenderOtras));
}

TEST(Receptores, mezcla_orden_y_numeros) {
    struct Caso {
        const char* nombre;
        std::vector<plataforma::Receptor> oidos;
        std::vector<tvvyr::Pantalla> esperado;
    };
    // Two entries are one receiver when their names match without case or outer blanks and their
    // ids agree in at least seven tenths. The WFD ids share 17 of 18 characters and merge into the
    // first one heard; ABCDEF1234 and ABCDEF9999 share 6 of 10 and stay apart. Numbers go to names
    // that are exactly equal, so "TV " gets none and does not use one up. The order is by
    // character value, which puts "ÁRBOL" after "beta".
    const Caso casos[] = {
        {"mismo nombre, ids sin relación: el segundo con su número",
         {{"aaaa-1111", "Salón"}, {"zzzz-9999", "Salón"}},
         {{"aaaa-1111", "Salón"}, {"zzzz-9999", "Salón (2)"}}},
        {"el mismo receptor dos veces, ids distintos cerca del final",
         {{"WFD#0A1B2C3D4E5F#1", "Sala"}, {"wfd#0a1b2c3d4e5f#2", "SALA "}},
         {{"WFD#0A1B2C3D4E5F#1", "Sala"}}},
        {"ids que coinciden en menos de siete décimas",
         {{"ABCDEF1234", "Sala"}, {"ABCDEF9999", "Sala"}},
         {{"ABCDEF1234", "Sala"}, {"ABCDEF9999", "Sala (2)"}}},
        {"un nombre en blanco no se lista", {{"x", "   "}, {"y", ""}, {"z", "Cocina"}}, {{"z", "Cocina"}}},
        {"por nombre en minúsculas, estable",
         {{"1", "beta"}, {"2", "Alfa"}, {"3", "ÁRBOL"}, {"4", "alfa"}},
         {{"2", "Alfa"}, {"4", "alfa"}, {"1", "beta"}, {"3", "ÁRBOL"}}},
        {"tres iguales y uno que solo difiere en blancos",
         {{"a1", "TV"}, {"b2", "TV"}, {"c3", "TV "}, {"d4", "TV"}},
         {{"a1", "TV"}, {"b2", "TV (2)"}, {"d4", "TV (3)"}, {"c3", "TV "}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(tvvyr::ordenar_receptores(c.oidos), c.esperado);
    }
}

TEST(Receptores, tiempo_de_escucha) {
    // No time given means 8 seconds; a given one is kept between 1 and 30.
    EXPECT_EQ(tvvyr::tiempo_de_escucha(std::nullopt), 8s);
    EXPECT_EQ(tvvyr::tiempo_de_escucha(0), 1s);
    EXPECT_EQ(tvvyr::tiempo_de_escucha(12), 12s);
    EXPECT_EQ(tvvyr::tiempo_de_escucha(120), 30s);
}

TEST_F(Proyeccion, busqueda) {
    p->oidos = {{"b", "Dormitorio"}, {"a", "Cocina"}};
    p->radio = plataforma::RadioWifi::apagada;
    // The 0 asked for reaches the display seam as 1 second. A radio that is off is reported next
    // to the receivers and does not empty the list or become an error.
    auto b = tvvyr::buscar_receptores(0);
    EXPECT_EQ(p->escuchas, std::vector<std::chrono::seconds>{1s});
    EXPECT_EQ(b.pantallas, (std::vector<tvvyr::Pantalla>{{"a", "Cocina"}, {"b", "Dormitorio"}}));
    EXPECT_EQ(b.wifi, plataforma::RadioWifi::apagada);
    EXPECT_FALSE(b.conectada);
    EXPECT_EQ(b.error, std::nullopt);
}

// ---- the Linux host --------------------------------------------------------------------------

namespace {

// Ends the text with a line break, so whoever reads a "0" or a "wlan" written here has to cope
// with it.
void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << t << "\n";
}

}  // namespace

TEST(ProyeccionLinux, radio_wifi_de_rfkill) {
    // A null hard means that file is not written, which stands for a state that cannot be read.
    struct Interruptor {
        const char* tipo;
        const char* soft;
        const char* hard;
    };
    struct Caso {
        const char* nombre;
        std::vector<Interruptor> interruptores;
        plataforma::RadioWifi esperado;
    };
    using enum plataforma::RadioWifi;
    // Only wlan switches count. A radio is on when both soft and hard read 0, and one such radio
    // is enough even if another is blocked; bluetooth alone is the same as having no switches.
    const Caso casos[] = {
        {"sin interruptores", {}, ninguna},
        {"solo bluetooth", {{"bluetooth", "0", "0"}}, ninguna},
        {"wifi encendida", {{"wlan", "0", "0"}}, encendida},
        {"wifi apagada por software", {{"wlan", "1", "0"}}, apagada},
        {"wifi apagada por el botón", {{"wlan", "0", "1"}}, apagada},
        {"dos radios, una encendida", {{"wlan", "1", "1"}, {"bluetooth", "0", "0"}, {"wlan", "0", "0"}}, encendida},
        {"un estado que no se lee cuenta como bloqueado", {{"wlan", "0", nullptr}}, apagada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        prueba::Maquina maquina;
        const fs::path raiz = maquina.raiz() / "sysfs";
        const fs::path carpeta = raiz / "sys/class/rfkill";
        fs::create_directories(carpeta);
        int n = 0;
        for (const auto& i : c.interruptores) {
            const fs::path d = carpeta / ("rfkill" + std::to_string(n++));
            escribir(d / "type", i.tipo);
            escribir(d / "soft", i.soft);
            if (i.hard) escribir(d / "hard", i.hard);
        }
        EXPECT_EQ(plataforma::radio_de_rfkill(carpeta), c.esperado);
        // The host is given the root of the tree and must reach the same folder by itself, so both
        // ways have to agree.
        EXPECT_EQ(plataforma::proyeccion_linux(raiz)->radio_wifi(), c.esperado);
    }
    // A missing folder means no radio, not a blocked one.
    EXPECT_EQ(plataforma::radio_de_rfkill("/no/existe/rfkill"), plataforma::RadioWifi::ninguna);
}

TEST(ProyeccionLinux, nada_se_proyecta_y_el_panel_de_conectar_lo_dice) {
    prueba::Maquina maquina;
    plataforma::fijar_proyeccion(plataforma::proyeccion_linux(maquina.raiz()));
    EXPECT_FALSE(tvvyr::leer_config_pantallas());
    EXPECT_EQ(tvvyr::modo_miracast(), std::nullopt);
    // Disconnecting succeeds because there is no TV to remove, while connecting fails with the
    // host's explanation.
    EXPECT_TRUE(tvvyr::desconectar().ok());
    EXPECT_EQ(tvvyr::conectar("cualquiera").mensaje(), idioma::traducir("La proyección inalámbrica no está disponible en Linux"));
    EXPECT_EQ(tvvyr::alternar_tv().mensaje(), idioma::traducir("La proyección inalámbrica no está disponible en Linux"));
    auto b = tvvyr::buscar_receptores(std::nullopt);
    EXPECT_TRUE(b.pantallas.empty());
    // A host that cannot project gives an empty list without an error.
    EXPECT_EQ(b.error, std::nullopt);
    EXPECT_TRUE(maquina.procesos().iniciados().empty());
    plataforma::fijar_proyeccion(nullptr);
}

TEST(ProyeccionLinux, paneles_del_escritorio) {
    struct Caso {
        const char* escritorio;
        std::vector<const char*> programas;
        PanelSistema panel;
        std::string programa;  // "" none opens
        std::vector<std::string> argumentos;
    };
    // The desktop decides when several programs are installed: KDE takes systemsettings although
    // GNOME's is there too. XFCE uses the connection editor, with no arguments. GNOME's control
    // centre does not serve for the firewall, so that row opens nothing.
    const Caso casos[] = {
        {"GNOME", {"gnome-control-center", "systemsettings"}, PanelSistema::wifi, "gnome-control-center", {"wifi"}},
        {"KDE", {"gnome-control-center", "systemsettings"}, PanelSistema::estado_red, "systemsettings", {"kcm_networkmanagement"}},
        {"XFCE", {"nm-connection-editor"}, PanelSistema::estado_red, "nm-connection-editor", {}},
        {"GNOME", {"firewall-config"}, PanelSistema::cortafuegos, "firewall-config", {}},
        {"GNOME", {"gnome-control-center"}, PanelSistema::cortafuegos, "", {}},
        {"GNOME", {}, PanelSistema::wifi, "", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.escritorio) + " " + (c.programa.empty() ? "(ninguno)" : c.programa));
        prueba::Maquina maquina;
        const fs::path bin = maquina.raiz() / "bin";
        fs::create_directories(bin);
        for (const char* nombre : c.programas) {
            escribir(bin / nombre, "#!/bin/sh");
            ::chmod((bin / nombre).c_str(), 0755);
        }
        // Not a program: a file of the same name without the permission to run is passed over.
        const fs::path antes = maquina.raiz() / "bin0";
        // This folder goes first on PATH, so a search that looked only at names would stop at
        // these files. The expected path under bin shows that it went on.
        for (const char* nombre : c.programas) escribir(antes / nombre, "");
        maquina.variable("PATH", antes.string() + ":" + bin.string());
        maquina.variable("XDG_CURRENT_DESKTOP", c.escritorio);
        auto r = plataforma::proyeccion_linux(maquina.raiz())->abrir_panel(c.panel);
        const auto iniciados = maquina.procesos().iniciados();
        if (c.programa.empty()) {
            EXPECT_EQ(r.mensaje(), "El escritorio no ha podido abrir el panel");  // the host's own, before the edge translates it
            // A failure must leave no process started, not even one that was tried.
            EXPECT_TRUE(iniciados.empty());
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.mensaje();
        ASSERT_EQ(iniciados.size(), 1u);
        EXPECT_EQ(iniciados[0].programa, bin / c.programa);
        EXPECT_EQ(iniciados[0].argumentos, c.argumentos);
        // The panel is asked for as a detached process, not as one tied to the program that opens
        // it.
        EXPECT_TRUE(iniciados[0].separado);
    }
}
