// The TV page's settings, projection and firewall commands through the real start-up, each answer
// checked against its declared shape, and the tray's TV entry they keep current.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/esperar.hpp"
#include "app/aplicacion.hpp"
#include "app/configuracion_shell.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/proyeccion.hpp"
#include "puente/formas_comprobar.hpp"
#include "tvvyr/ajustes.hpp"

namespace {

namespace fs = std::filesystem;
using plataforma::prueba::AdaptadoresFijos;

// A projecting PC: its one path is a wireless display of 1280×720 at 59.94 Hz while `activa`.
class ProyeccionActiva final : public plataforma::Proyeccion {
public:
    // solo_interna() clears this and a test sets it, so config_activa() answers from its value at
    // the moment of the call. Being atomic, it can be read from another thread without a lock.
    std::atomic<bool> activa{false};
    // While inactive the answer is a success with no paths at all, which is how a PC that projects
    // nothing looks to the commands. An error is never returned, so these tests don't exercise a
    // failed query.
    nucleo::Resultado<plataforma::ConfigPantallas> config_activa() override {
        plataforma::ConfigPantallas c;
        if (!activa) return c;
        plataforma::RutaPantalla r;
        r.tecnologia = plataforma::kTecnologiaInalambrica;
        r.modo_origen = 0;
        r.modo_destino = 0;
        // 59940 / 1000 = 59.94 Hz, a rate that is not whole, so that the rounding to 60 in
        // tvvyr_miracast_info has something to work on.
        r.hz_numerador = 59940;
        r.hz_denominador = 1000;
        c.rutas = {r};
        c.modos = {{1, 1280, 720}};
        return c;
    }
    // With this answer fixed at no, the path's technology is what makes it count as a TV.
    bool monitor_inalambrico(const plataforma::RutaPantalla&) override { return false; }
    // Clearing the flag makes the next config_activa() come back empty, as if Windows' or the PC's
    // own screen were the one left. The 0 is taken as success: tvvyr_desconectar answers without
    // an error after it.
    std::int32_t solo_interna() override {
        activa = false;
        return 0;
    }
    bool aplicar(const plataforma::ConfigPantallas&) override { return true; }
    // Returns at once with no receivers, whatever search time is asked for.
    nucleo::Resultado<std::vector<plataforma::Receptor>> buscar(std::chrono::seconds) override {
        return std::vector<plataforma::Receptor>{};
    }
    bool emparejar(const std::string&) override { return false; }
    plataforma::RadioWifi radio_wifi() override { return plataforma::RadioWifi::ninguna; }
    // Reports success without opening anything, which lets the toggle reach its "panel" answer.
    nucleo::Resultado<void> abrir_panel(plataforma::PanelSistema) override { return nucleo::hecho(); }
};

// Stands in for the desktop's notifications and keeps title and text in the order they were shown.
// Both methods take the mutex, because a notification may come from a thread other than the
// test's.
class AvisosGrabados final : public plataforma::Notificaciones {
public:
    nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) override {
        std::lock_guard g(m);
        vistos.emplace_back(titulo, cuerpo);
        return nucleo::hecho();
    }
    // Hands out a copy made under the lock, so a test can compare it while further notifications
    // are being added.
    std::vector<std::pair<std::string, std::string>> copia() {
        std::lock_guard g(m);
        return vistos;
    }
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> vistos;
};

// Members are built in the order they are declared and destroyed in reverse: the test machine
// exists before carpeta_datos() is asked for the settings path, and outlives the application that
// runs on it.
class TvProyeccionArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<AvisosGrabados> avisos = std::make_shared<AvisosGrabados>();
    fs::path archivo = *nucleo::carpeta_datos() / "tvvyr.json";
    // The TV's block runs from base to base + 4, the range the firewall test expects in its rule.
    // A value of 0 means none was found, and SetUp() stops there.
    std::uint16_t base = apoyo::puertos_libres(5);
    // A block of its own past the TV's (the search starts at the same place each time).
    std::uint16_t base_movil = apoyo::puertos_libres(10) + 5;
    std::shared_ptr<AdaptadoresFijos> red = std::make_shared<AdaptadoresFijos>(
        std::vector{AdaptadoresFijos::adaptador("wlp2s0", AdaptadoresFijos::ipv4(192, 168, 50, 12), true)});
    // Optional so that it can be started after the fakes are installed and destroyed before they
    // are taken out.
    std::optional<apoyo::AplicacionPrueba> a;

    // The order matters: the fake services and both port variables are in place before the
    // application is built, so its start-up already sees them.
    void SetUp() override {
        ASSERT_NE(base, 0);
        // The Linux host's projection over a /sys of a PC whose Wi-Fi is switched off.
        const fs::path rfkill = maquina.raiz() / "sysfs/sys/class/rfkill/rfkill0";
        fs::create_directories(rfkill);
        std::ofstream(rfkill / "type") << "wlan\n";
        // Blocked by software and not by a hardware switch; the search command reports this pair
        // as "apagado".
        std::ofstream(rfkill / "soft") << "1\n";
        std::ofstream(rfkill / "hard") << "0\n";
        plataforma::fijar_proyeccion(plataforma::proyeccion_linux(maquina.raiz() / "sysfs"));
        plataforma::fijar_adaptadores(red);
        plataforma::fijar_notificaciones(avisos);
        maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(base));
        maquina.variable("KESTRUN_REMOTEVYR_PUERTO", std::to_string(base_movil));
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    // The application goes first, while the fakes it may still call are installed. Passing nullptr
    // afterwards keeps them from reaching the next test in this process.
    void TearDown() override {
        a.reset();
        plataforma::fijar_adaptadores(nullptr);
        plataforma::fijar_proyeccion(nullptr);
        plataforma::fijar_notificaciones(nullptr);
    }

    // The answer, checked against the command's declared shape.
    Json llamar(const std::string& comando, Json args = Json::object()) {
        auto r = a->llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        // A failed command has already been recorded as a test failure; the null value skips the
        // shape check, which would have nothing to look at.
        if (!r.exito) return Json();
        Json v = *nucleo::json::analizar(r.json);
        // comprobar_respuesta() lists the mismatches, so an empty list means the answer fits its
        // shape.
        EXPECT_EQ(puente::formas::comprobar_respuesta(comando, v), std::vector<std::string>{}) << comando << ": " << r.json;
        return v;
    }
    // Menu changes are queued for the shell, so the queue is run first; otherwise the text read
    // here could be the one from before the last command.
    std::string texto_tv() {
        a->shell->procesar_pendientes();
        for (const auto& e : a->icono->creado->menu)
            if (e.id == "tv") return e.texto;
        // Not a possible menu text, so a missing entry fails the comparison with a readable
        // message.
        return "(sin entrada)";
    }
    // Reads the whole file unchanged, so that two readings can be compared byte for byte.
    static std::string leer(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

}  // namespace

TEST_F(TvProyeccionArranque, estado_y_aviso_visto_una_sola_vez) {
    const Json e = llamar("tvvyr_estado");
    // With no settings file the answer carries the default settings.
    EXPECT_EQ(e.dump(), Json({{"ajustes", Json(tvvyr::Ajustes{})}, {"conectada", false}, {"version", app::kVersion}}).dump());
    EXPECT_FALSE(fs::exists(archivo)) << "reading writes nothing";

    EXPECT_TRUE(llamar("tvvyr_aviso_visto").is_null());
    ASSERT_TRUE(fs::exists(archivo));
    EXPECT_EQ(tvvyr::leer_ajustes().aviso_version, app::kVersion);
    // The inode number identifies the file itself, so it tells a rewritten file from an untouched
    // one even when the content is the same.
    struct stat antes {};
    ASSERT_EQ(::stat(archivo.c_str(), &antes), 0);
    EXPECT_TRUE(llamar("tvvyr_aviso_visto").is_null());
    struct stat despues {};
    ASSERT_EQ(::stat(archivo.c_str(), &despues), 0);
    // A second write would have put a new file in place (the safe write renames over it).
    EXPECT_EQ(antes.st_ino, despues.st_ino) << "seen already: not written again";
    EXPECT_EQ(llamar("tvvyr_estado")["ajustes"]["aviso_version"], app::kVersion);
}

// Three kinds of field meet here: those the page sets (a_la_primera), those it sends in vain
// (codigo_web, aviso_version), and those it leaves out, of which some are kept and others return
// to their default.
TEST_F(TvProyeccionArranque, guardar_conserva_lo_que_la_pagina_no_manda) {
    tvvyr::Ajustes guardados;
    guardados.tv = tvvyr::Pantalla{"id-1", "Sala"};
    guardados.calidad_web = "alta";
    guardados.codigo_web = "123456";
    guardados.cast = tvvyr::Equipo{"cc1", "Salón", "Chromecast", "192.168.50.20", 8009, ""};
    guardados.aviso_version = "1.0";
    guardados.abierto_en_publicas = true;
    tvvyr::guardar_ajustes(guardados);

    // The code 999999 and the version "9" must be ignored in favour of the stored 123456 and
    // "1.0"; a_la_primera is the one value of the three that is taken.
    const Json r = llamar("tvvyr_guardar", {{"ajustes", {{"codigo_web", "999999"}, {"a_la_primera", true}, {"aviso_version", "9"}}}});
    // Starts from the defaults, so `tv` and `calidad_web`, saved above but not sent by the page,
    // are expected to be lost.
    tvvyr::Ajustes esperado;
    esperado.a_la_primera = true;
    esperado.codigo_web = "123456";
    esperado.cast = guardados.cast;
    esperado.aviso_version = "1.0";
    esperado.abierto_en_publicas = true;
    EXPECT_EQ(r.dump(), Json(esperado).dump());
    EXPECT_EQ(tvvyr::leer_ajustes(), esperado);

    // A value of the wrong type is refused, under an ignored key too; nothing is written.
    const auto texto = leer(archivo);
    // Three refusals: text where a boolean belongs, a number under the ignored codigo_web, and no
    // "ajustes" at all.
    EXPECT_FALSE(a->llamar("tvvyr_guardar", {{"ajustes", {{"a_la_primera", "sí"}}}}).exito);
    EXPECT_FALSE(a->llamar("tvvyr_guardar", {{"ajustes", {{"codigo_web", 5}}}}).exito);
    EXPECT_FALSE(a->llamar("tvvyr_guardar", Json::object()).exito);
    EXPECT_EQ(leer(archivo), texto);
}

TEST_F(TvProyeccionArranque, en_linux_no_hay_proyeccion_y_la_bandeja_lo_sabe) {
    EXPECT_EQ(texto_tv(), idioma::traducir("Jugar en la TV"));
    EXPECT_EQ(llamar("tvvyr_conectada"), false);
    EXPECT_TRUE(llamar("tvvyr_miracast_info").is_null());
    // The answer is compared as text, so the order of the keys counts too. The switched-off Wi-Fi
    // comes from the rfkill files of SetUp(); it is a state and not an error, which is why "error"
    // stays null.
    EXPECT_EQ(llamar("tvvyr_buscar", {{"segundos", 3}}).dump(),
              R"({"wifi":"apagado","pantallas":[],"conectada":false,"error":null})");
    // The search time may be left out.
    EXPECT_EQ(llamar("tvvyr_buscar").dump(), R"({"wifi":"apagado","pantallas":[],"conectada":false,"error":null})");
    EXPECT_TRUE(llamar("tvvyr_desconectar").is_null());
    EXPECT_EQ(a->error("tvvyr_conectar", {{"id", "x"}}), idioma::traducir("La proyección inalámbrica no está disponible en Linux"));
    // Without an id the command is refused as well.
    EXPECT_FALSE(a->llamar("tvvyr_conectar").exito);
    EXPECT_EQ(a->error("tvvyr_panel", {{"que", "proyectar"}}), idioma::traducir("La proyección inalámbrica no está disponible en Linux"));

    // The tray's entry: the toggle says so in a notification, and the menu is rebuilt.
    const int menus = a->icono->menus;
    // Does what a click on the entry would do. The result comes later, so the wait below keeps
    // running the shell's queue until the menu count goes up.
    a->icono->creado->al_elegir("tv");
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        a->shell->procesar_pendientes();
        return a->icono->menus > menus;
    }));
    // Exactly one notification, so the failed toggle is reported once.
    EXPECT_EQ(avisos->copia(), (std::vector<std::pair<std::string, std::string>>{
                                   {"TVvyr", idioma::traducir("La proyección inalámbrica no está disponible en Linux")}}));
    EXPECT_EQ(texto_tv(), idioma::traducir("Jugar en la TV"));
}

// The menu count is the evidence: the state last shown by the tray is compared with each new
// answer, and a rebuild happens when the two differ.
TEST_F(TvProyeccionArranque, conectada_rehace_el_menu_de_la_bandeja_solo_si_cambia) {
    auto p = std::make_shared<ProyeccionActiva>();
    plataforma::fijar_proyeccion(p);
    const int menus = a->icono->menus;
    // The projection was swapped after start-up, but it is inactive too, so the answer is still
    // false.
    EXPECT_EQ(llamar("tvvyr_conectada"), false);
    a->shell->procesar_pendientes();
    EXPECT_EQ(a->icono->menus, menus) << "the same answer as the start";

    p->activa = true;
    EXPECT_EQ(llamar("tvvyr_conectada"), true);
    EXPECT_EQ(texto_tv(), idioma::traducir("Desconectar la TV"));
    const int tras_cambio = a->icono->menus;
    // One rebuild for the change from false to true; the repeated question below leaves the count
    // where it is.
    EXPECT_EQ(tras_cambio, menus + 1);
    EXPECT_EQ(llamar("tvvyr_conectada"), true);
    a->shell->procesar_pendientes();
    EXPECT_EQ(a->icono->menus, tras_cambio);

    // The 59.94 Hz of the path is rounded to the nearest whole number, 60.
    EXPECT_EQ(llamar("tvvyr_miracast_info").dump(), R"({"ancho":1280,"alto":720,"hz":60})");
    EXPECT_EQ(llamar("tvvyr_estado")["conectada"], true);

    // Disconnecting rebuilds the menu, which now offers to play again.
    EXPECT_TRUE(llamar("tvvyr_desconectar").is_null());
    EXPECT_EQ(texto_tv(), idioma::traducir("Jugar en la TV"));
}

TEST_F(TvProyeccionArranque, el_atajo_alterna_la_tv_y_rehace_el_menu_de_la_bandeja) {
    // Linux: nothing projects, and there is no connect panel to finish in.
    int menus = a->icono->menus;
    // The command fails, yet the count below must go up by one, unlike the question in the
    // previous test, which rebuilds on a change.
    EXPECT_EQ(a->error("tvvyr_atajo"), idioma::traducir("La proyección inalámbrica no está disponible en Linux"));
    a->shell->procesar_pendientes();
    EXPECT_EQ(a->icono->menus, menus + 1) << "rebuilt whether it worked or not";

    auto p = std::make_shared<ProyeccionActiva>();
    plataforma::fijar_proyeccion(p);
    p->activa = true;
    // Asking first makes the tray notice the new state, so its text can be checked before the
    // toggle.
    EXPECT_EQ(llamar("tvvyr_conectada"), true);
    EXPECT_EQ(texto_tv(), idioma::traducir("Desconectar la TV"));
    // While projecting, the toggle disconnects through solo_interna(), which is what clears
    // `activa`.
    EXPECT_EQ(llamar("tvvyr_atajo"), "desconectada");
    EXPECT_FALSE(p->activa.load());
    EXPECT_EQ(texto_tv(), idioma::traducir("Jugar en la TV"));
    // No everyday TV is saved: the connect panel is opened for the user to choose one.
    EXPECT_EQ(llamar("tvvyr_atajo"), "panel");
    EXPECT_FALSE(fs::exists(archivo)) << "toggling writes no settings";
}

// The rules go to the zone that holds the home adapter, one for the TV's ports and two for the
// phone's, and asking twice must not add them twice.
TEST_F(TvProyeccionArranque, el_cortafuegos_deja_pasar_a_la_tv_y_al_movil_de_casa) {
    EXPECT_EQ(llamar("tvvyr_red_publica").dump(), R"({"publica":false,"abierta":false})");
    // No firewall runs: nothing filters, so the page is told the way is open.
    EXPECT_EQ(llamar("tvvyr_panel", {{"que", "cortafuegos"}}), true);

    // The firewall runs with "public" as its default zone, while the adapter is placed in "home",
    // so a rule in the wrong zone would show.
    auto& cf = maquina.cortafuegos();
    cf.encender("public");
    cf.zona_de("wlp2s0", "home");
    EXPECT_EQ(llamar("tvvyr_panel", {{"que", "cortafuegos_publicas"}}), true);
    const std::string origen = R"(rule family="ipv4" source address="192.168.50.0/24" port port=")";
    // With a base of 20000 the first rule reads port="20000-20004". The phone's block is opened
    // for TCP and for UDP, the TV's for TCP alone.
    EXPECT_EQ(cf.anadidas(), (std::vector<std::pair<std::string, std::string>>{
                                 {"home", origen + fmt::format("{}-{}", base, base + 4) + R"(" protocol="tcp" accept)"},
                                 {"home", origen + fmt::format("{}-{}", base_movil, base_movil + 4) + R"(" protocol="tcp" accept)"},
                                 {"home", origen + fmt::format("{}-{}", base_movil, base_movil + 4) + R"(" protocol="udp" accept)"},
                             }));
    // "publica" stays false because the adapter's zone is "home", not the default one.
    EXPECT_EQ(llamar("tvvyr_red_publica").dump(), R"({"publica":false,"abierta":true})");
    EXPECT_EQ(llamar("tvvyr_panel", {{"que", "cortafuegos"}}), true);
    EXPECT_EQ(cf.anadidas().size(), 3u) << "in place: nothing added again";
}

TEST_F(TvProyeccionArranque, encender_el_mando_del_movil_comprueba_el_cortafuegos) {
    auto& cf = maquina.cortafuegos();
    cf.encender("public");
    const Json e = llamar("movil_encender", {{"si", true}});
    EXPECT_EQ(e["encendido"], true);
    // Switching on answers before the firewall has been dealt with; that runs as a background
    // task, so the rules can be counted once the tasks have ended.
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(30)));
    const auto anadidas = cf.anadidas();
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(anadidas.size(), 3u);
    // No zone placed the adapter: the default one.
    EXPECT_EQ(anadidas[0].first, "public");
    // The second rule is the phone's TCP one, in the same order as in the previous test.
    EXPECT_NE(anadidas[1].second.find(fmt::format("port=\"{}-{}\" protocol=\"tcp\"", base_movil, base_movil + 4)),
              std::string::npos)
        << anadidas[1].second;
    // Switched on again with everything in place: nothing more.
    llamar("movil_encender", {{"si", false}});
    llamar("movil_encender", {{"si", true}});
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(30)));
    // Still three after the second round: the check finds the rules in place.
    EXPECT_EQ(cf.anadidas().size(), 3u);
    llamar("movil_encender", {{"si", false}});
}
