// The firewall rule for the home network: values that cannot go into it, its exact rules, adding
// what is missing (and nothing more) over a test firewall and over firewalld's own interface on a
// private bus, no firewall at all, and the TV page's panel choices.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <sys/stat.h>

#include <fstream>

#include "apoyo/dbusmock.hpp"
#include "apoyo/rutas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/cortafuegos.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/cortafuegos.hpp"

namespace {

namespace fs = std::filesystem;
using plataforma::prueba::AdaptadoresFijos;

const std::vector<tvvyr::Abertura> kAberturas = {{8765, 8769, "tcp"}, {8770, 8774, "udp"}};
const std::string kTv = R"(rule family="ipv4" source address="192.168.1.0/24" port port="8765-8769" protocol="tcp" accept)";
const std::string kMovil = R"(rule family="ipv4" source address="192.168.1.0/24" port port="8770-8774" protocol="udp" accept)";

class Cortafuegos : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    // Kept as a shared pointer so that a test can swap the adapters with fijar() after SetUp has
    // installed this object.
    std::shared_ptr<AdaptadoresFijos> red = std::make_shared<AdaptadoresFijos>(
        std::vector{AdaptadoresFijos::adaptador("enp3s0", AdaptadoresFijos::ipv4(192, 168, 1, 37), true)});
    plataforma::prueba::CortafuegosFalso& cf = maquina.cortafuegos();
    // Tests look at whether this file exists: as long as it does not, no setting has been saved.
    fs::path archivo = *nucleo::carpeta_datos() / "tvvyr.json";

    void SetUp() override { plataforma::fijar_adaptadores(red); }
    // The adapters are set for the whole process, so they are cleared here or the next test would
    // see this one's.
    void TearDown() override { plataforma::fijar_adaptadores(nullptr); }
};

}  // namespace

TEST(ReglaCortafuegos, valores_que_no_caben_en_la_regla) {
    // The true rows are the refused characters: double quote, percent, ampersand, angle brackets,
    // caret, pipe, line feed and carriage return. Spaces, slashes, colons and backslashes are
    // accepted, as ordinary program paths contain them.
    const std::pair<const char*, bool> casos[] = {
        {"enp3s0", false},         {"/opt/Vornelle Kestrun/kestrun", false}, {"C:\\Juegos\\Kestrun", false},
        {"wl\"an0", true},         {"100%", true},                          {"a&b", true},
        {"a<b", true},             {"a>b", true},                           {"a^b", true},
        {"a|b", true},             {"a\nb", true},                          {"a\rb", true},
    };
    for (const auto& [valor, raro] : casos) EXPECT_EQ(tvvyr::es_ruta_rara(valor), raro) << valor;
}

TEST(ReglaCortafuegos, una_regla_por_subred_de_casa_y_servidor) {
    using plataforma::prueba::AdaptadoresFijos;
    std::vector<tvvyr::Candidato> red = {
        {true, false, AdaptadoresFijos::ipv4(192, 168, 1, 37), 24, "enp3s0"},
        {false, false, AdaptadoresFijos::ipv4(10, 20, 30, 40), 16, "wlan0"},
        {false, true, AdaptadoresFijos::ipv4(172, 17, 0, 1), 16, "docker0"},  // a container's bridge
        {false, false, AdaptadoresFijos::ipv4(192, 168, 1, 80), 24, "enp4s0"},  // the same subnet again
    };
    EXPECT_EQ(tvvyr::reglas_cortafuegos(red, {{8765, 8769, "tcp"}, {9000, 9000, "udp"}, {1, 2, "sctp"}}),
              (std::vector<std::string>{
                  kTv,
                  R"(rule family="ipv4" source address="192.168.1.0/24" port port="9000" protocol="udp" accept)",
                  R"(rule family="ipv4" source address="10.20.0.0/16" port port="8765-8769" protocol="tcp" accept)",
                  R"(rule family="ipv4" source address="10.20.0.0/16" port port="9000" protocol="udp" accept)",
              }));
    EXPECT_TRUE(tvvyr::reglas_cortafuegos({}, kAberturas).empty());
}

// The test firewall is never turned on here, and that counts as success: nothing blocks the ports,
// so the panel answers true with no rule added and the network is not reported as public.
TEST_F(Cortafuegos, sin_cortafuegos_no_hay_nada_que_abrir) {
    EXPECT_TRUE(tvvyr::abrir_cortafuegos(kAberturas, false).ok());
    tvvyr::comprobar_cortafuegos(kAberturas);
    EXPECT_EQ(*tvvyr::panel("cortafuegos", kAberturas), true);
    EXPECT_TRUE(cf.anadidas().empty());
    EXPECT_FALSE(tvvyr::red_publica());
}

TEST_F(Cortafuegos, la_regla_que_falta_se_anade_en_la_zona_de_la_red_y_la_que_esta_no) {
    // The default zone is public but the interface belongs to home, so a rule sent to public would
    // be in the wrong place. Home already holds the first rule, which leaves just the second one
    // missing.
    cf.encender("public");
    cf.zona_de("enp3s0", "home");
    cf.poner("home", kTv);
    tvvyr::comprobar_cortafuegos(kAberturas);
    // Each entry is the zone followed by the rule.
    EXPECT_EQ(cf.anadidas(), (std::vector<std::pair<std::string, std::string>>{{"home", kMovil}}));
    // Everything in place: the check adds nothing.
    tvvyr::comprobar_cortafuegos(kAberturas);
    // The explicit opening, here with its flag set, also finds both rules in place: the list still
    // has the one entry from the first check.
    EXPECT_TRUE(tvvyr::abrir_cortafuegos(kAberturas, true).ok());
    EXPECT_EQ(cf.anadidas().size(), 1u);
    EXPECT_FALSE(fs::exists(archivo)) << "checking changes no setting";
}

TEST_F(Cortafuegos, un_nombre_raro_no_llega_al_cortafuegos) {
    cf.encender();
    // The quote in the adapter's name would end a quoted value early, so the opening fails before
    // any rule is sent.
    red->fijar({AdaptadoresFijos::adaptador("enp\"3s0", AdaptadoresFijos::ipv4(192, 168, 1, 37), true)});
    EXPECT_EQ(tvvyr::abrir_cortafuegos(kAberturas, false).mensaje(), "ruta rara");
    // The check returns nothing to look at, so the empty list of added rules is the evidence that
    // it stopped too.
    tvvyr::comprobar_cortafuegos(kAberturas);
    EXPECT_TRUE(cf.anadidas().empty());
    red->fijar({AdaptadoresFijos::adaptador("enp3s0", AdaptadoresFijos::ipv4(192, 168, 1, 37), true)});
    // With a good adapter name again, the zone's name has to pass the same test, and the pipe in
    // it is refused.
    cf.zona_de("enp3s0", "casa|x");
    EXPECT_EQ(tvvyr::abrir_cortafuegos(kAberturas, false).mensaje(), "ruta rara");
    EXPECT_TRUE(cf.anadidas().empty());
}

TEST_F(Cortafuegos, paneles_de_la_pagina) {
    cf.encender();
    cf.rechazar("Not authorized");
    // Declined: false, and the settings untouched.
    EXPECT_EQ(*tvvyr::panel("cortafuegos_publicas", kAberturas), false);
    EXPECT_FALSE(fs::exists(archivo));

    // Clearing the refusal lets the same choice succeed. The setting follows the accepted choice:
    // public networks turn abierto_en_publicas on, private ones turn it off again.
    cf.rechazar(std::nullopt);
    EXPECT_EQ(*tvvyr::panel("cortafuegos_publicas", kAberturas), true);
    EXPECT_TRUE(tvvyr::leer_ajustes().abierto_en_publicas);
    EXPECT_EQ(*tvvyr::panel("cortafuegos_privadas", kAberturas), true);
    EXPECT_FALSE(tvvyr::leer_ajustes().abierto_en_publicas);

    // "cortafuegos" declined opens the desktop's firewall settings where there are some; without
    // them the firewall's own refusal is the answer.
    cf.rechazar("Not authorized");
    // PATH is cut down to one empty folder, so a firewall tool installed on the computer running
    // the tests cannot be found.
    const fs::path bin = maquina.raiz() / "bin";
    fs::create_directories(bin);
    maquina.variable("PATH", bin.string());
    // Port 9999 is used because the rules for kAberturas were added a few lines above: with
    // nothing missing, the firewall would not be asked and could not refuse.
    EXPECT_EQ(tvvyr::panel("cortafuegos", {{9999, 9999, "tcp"}}).mensaje(), "Not authorized");
    std::ofstream(bin / "firewall-config") << "#!/bin/sh\n";
    ::chmod((bin / "firewall-config").c_str(), 0755);
    // Opening the settings program is not the same as opening the ports, so the answer is false
    // and not an error.
    EXPECT_EQ(*tvvyr::panel("cortafuegos", {{9999, 9999, "tcp"}}), false);
    ASSERT_EQ(maquina.procesos().iniciados().size(), 1u);
    EXPECT_EQ(maquina.procesos().iniciados()[0].programa, bin / "firewall-config");

    // Values compared exactly: "Wifi" is the connect panel, which Linux does not have.
    EXPECT_EQ(tvvyr::panel("Wifi", kAberturas).mensaje(), idioma::traducir("La proyección inalámbrica no está disponible en Linux"));
    // In lower case it is another choice, a desktop panel. It fails because the only program on
    // PATH is firewall-config.
    EXPECT_EQ(tvvyr::panel("wifi", kAberturas).mensaje(), idioma::traducir("El escritorio no ha podido abrir el panel"));
}

// ---- firewalld's own interface, on a private bus ----------------------------------------------

namespace {

// Puts firewalld's real client in place of the machine's test firewall. The inherited TearDown
// clears the adapters but not the firewall, so each test here has to reset it itself before its
// bus goes away.
class Firewalld : public Cortafuegos {
protected:
    std::string plantilla = apoyo::carpeta_fixtures() + "/tvvyr/firewalld.py";
    // Saved rules are added on the zone's own object, while the running ones go through the main
    // object with the zone as an argument.
    static constexpr const char* kZonaHome = "/org/fedoraproject/FirewallD1/config/zone/4";

    // Text arguments of each call that adds a running rule: the zone, then the rule.
    std::vector<std::vector<std::string>> anadidas_ahora(apoyo::MockDbus& m) {
        return m.textos("/org/fedoraproject/FirewallD1", "addRichRule");
    }
};

}  // namespace

TEST_F(Firewalld, la_regla_que_falta_se_anade_ahora_y_para_siempre) {
    // The first rule is in home both in the running state and in the saved one, so a correct
    // opening adds the second rule once to each.
    const Json p = {{"zonas", {{"enp3s0", "home"}}}, {"ahora", Json::array({Json::array({"home", kTv})})},
                    {"guardadas", {{"home", Json::array({kTv})}}}};
    apoyo::MockDbus m(plantilla.c_str(), "org.fedoraproject.FirewallD1", p.dump());
    ASSERT_TRUE(m.listo());
    plataforma::fijar_cortafuegos(plataforma::cortafuegos_firewalld(m.direccion()));
    ASSERT_TRUE(tvvyr::abrir_cortafuegos(kAberturas, false).ok());
    EXPECT_EQ(anadidas_ahora(m), (std::vector<std::vector<std::string>>{{"home", kMovil}}));
    // firewalld drops running rules on a reload and does not apply saved ones until then, so both
    // calls are needed. This one names no zone because the object is the zone.
    EXPECT_EQ(m.textos(kZonaHome, "addRichRule"), (std::vector<std::vector<std::string>>{{kMovil}}));

    // In place now: nothing more is asked for.
    m.olvidar_llamadas("/org/fedoraproject/FirewallD1");
    m.olvidar_llamadas(kZonaHome);
    tvvyr::comprobar_cortafuegos(kAberturas);
    EXPECT_TRUE(anadidas_ahora(m).empty());
    EXPECT_TRUE(m.textos(kZonaHome, "addRichRule").empty());
    plataforma::fijar_cortafuegos(nullptr);
}

TEST_F(Firewalld, una_interfaz_sin_zona_va_a_la_zona_por_defecto_y_un_rechazo_se_dice) {
    // No interface is assigned to a zone, which leaves the default, public, and the service is
    // told to refuse.
    const Json p = {{"defecto", "public"}, {"rechazar", true}};
    apoyo::MockDbus m(plantilla.c_str(), "org.fedoraproject.FirewallD1", p.dump());
    ASSERT_TRUE(m.listo());
    plataforma::fijar_cortafuegos(plataforma::cortafuegos_firewalld(m.direccion()));
    auto r = tvvyr::abrir_cortafuegos(kAberturas, false);
    // Translating with an empty error leaves just the text before the placeholder, so the
    // comparison holds in whichever language is active.
    const auto prefijo = idioma::traducir("El cortafuegos no ha dejado pasar a Kestrun: {error}", {{"error", ""}});
    EXPECT_TRUE(r.mensaje().starts_with(prefijo)) << r.mensaje();
    EXPECT_NE(r.mensaje().find("Not authorized"), std::string::npos) << r.mensaje();
    EXPECT_EQ(m.textos("/org/fedoraproject/FirewallD1/config", "getZoneByName"),
              (std::vector<std::vector<std::string>>{{"public"}}));
    plataforma::fijar_cortafuegos(nullptr);
}

TEST_F(Firewalld, sin_firewalld_en_el_bus_todo_pasa) {
    {
        // The bus works but nobody on it answers as firewalld, unlike the last case, where even
        // the connection fails.
        apoyo::BusPrivado bus;
        ASSERT_FALSE(bus.direccion().empty()) << "dbus-daemon did not start";
        plataforma::fijar_cortafuegos(plataforma::cortafuegos_firewalld(bus.direccion()));
        EXPECT_TRUE(tvvyr::abrir_cortafuegos(kAberturas, false).ok());
        EXPECT_EQ(*tvvyr::panel("cortafuegos", kAberturas), true);
        plataforma::fijar_cortafuegos(nullptr);
    }
    // No bus at all: nothing filters either.
    plataforma::fijar_cortafuegos(plataforma::cortafuegos_firewalld("unix:path=/no/existe/bus"));
    EXPECT_TRUE(tvvyr::abrir_cortafuegos(kAberturas, false).ok());
    plataforma::fijar_cortafuegos(nullptr);
}
