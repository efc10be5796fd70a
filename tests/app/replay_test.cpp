// The recorder's page commands and start-up through the real application object.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/imagenes.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/prueba/entrada_falsa.hpp"
#include "plataforma/prueba/teclas_falsas.hpp"
#include "plataforma/teclas_globales.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/ajustes.hpp"
#include "replay/alertas.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/conectar.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/estado.hpp"
#include "apoyo/servidor_http.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "replay_directo/tls_prueba.hpp"

#include <algorithm>
#include <csignal>

namespace {

namespace fs = std::filesystem;

// A fixed answer about encoders, so the expected formats don't depend on the machine running the
// tests. The card has no av1, and the software side offers just h264, which is what makes the
// lists differ when a test picks "cpu".
class UnaGrafica final : public plataforma::Codificadores {
public:
    std::vector<plataforma::GraficaCodificadora> graficas() override {
        // The number 0x300 comes back in the page's status as the site id "gpu:300", in
        // hexadecimal. hevc is listed before h264 on purpose: the status still picks h264, so the
        // choice can't come from the list order.
        return {{0x300, "Tarjeta", true, {{"hevc", "hevc_vaapi"}, {"h264", "h264_vaapi"}}}};
    }
    std::vector<plataforma::CodificadorVideo> software() override { return {{"h264", "libx264"}}; }
};

// The order is: the constructor installs the fakes, the test prepares its files, arrancar() builds
// the application, TearDown destroys it, and the destructor then removes the fakes. The
// application therefore never outlives what it was given.
class Grabador : public ::testing::Test {
protected:
    // Declared first because the members below are initialised in order and the recordings path is
    // computed from this object.
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path grabaciones = m.carpeta(plataforma::Carpeta::videos) / "Replayvyr";
    // Empty until arrancar(), so a test can leave files on disk or mark keys as busy before
    // start-up looks at them.
    std::optional<apoyo::AplicacionPrueba> a;
    // The interface language is shared by the whole process, so the earlier one is kept here and
    // put back in TearDown.
    std::string idioma_antes = idioma::codigo_actual();

    // The machine's free memory moves between two answers: a fixed one.
    Grabador() {
        // Installed before any application exists, since start-up already makes use of these
        // pieces.
        plataforma::fijar_codificadores(std::make_shared<UnaGrafica>());
        plataforma::fijar_equipo(std::make_shared<plataforma::prueba::EquipoFalso>());
        // This machine's own pads and keys must not leak into the answers.
        plataforma::fijar_mandos(plataforma::mandos_linux(m.raiz()));
        // The shared pointers are declared further down but are already built here: member
        // initialisers run before the constructor's body. The fixture keeps its own reference so
        // that tests can press keys and inspect what was taken.
        plataforma::fijar_teclas_globales_aparte(teclas);
        plataforma::fijar_entrada_global(entrada);
    }
    ~Grabador() override {
        // GoogleTest runs TearDown before this destructor, so the application is already gone when
        // the fakes are withdrawn.
        plataforma::fijar_codificadores(nullptr);
        plataforma::fijar_equipo(nullptr);
        plataforma::fijar_mandos(nullptr);
        plataforma::fijar_teclas_globales_aparte(nullptr);
        plataforma::fijar_entrada_global(nullptr);
    }
    std::shared_ptr<plataforma::prueba::TeclasFalsas> teclas = std::make_shared<plataforma::prueba::TeclasFalsas>();
    std::shared_ptr<plataforma::prueba::EntradaFalsa> entrada = std::make_shared<plataforma::prueba::EntradaFalsa>();

    void arrancar() {
        // Does nothing if a test has already written into the data folder.
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // Set after the preparation so that it has the last word: the tests compare notices,
        // dialog titles and errors with literal Spanish texts.
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // The application goes before the language is restored. Resetting an empty optional is
        // harmless, so a test may close the application itself.
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // For commands that must succeed. A failure is recorded with the command's name and the test
    // goes on with a null value; tests that expect a refusal call a->llamar directly to read the
    // error.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
};

TEST_F(Grabador, el_arranque_quita_la_carpeta_temporal_sin_seguir_enlaces_y_abre_el_canal) {
    // A folder outside the recordings, reached through a link planted inside the temporary folder.
    // Clean-up has to remove the link itself and must not descend into its target.
    const fs::path ajeno = m.raiz() / "ajeno";
    apoyo::escribir(ajeno / "importante.txt", "no se toca");
    apoyo::escribir(grabaciones / ".temporal" / "trozo_1.bin", "x");
    fs::create_directory_symlink(ajeno, grabaciones / ".temporal" / "enlace");
    arrancar();
    // symlink_status looks at the entry itself. A plain exists() would follow a link and report a
    // dangling one as absent, hiding a leftover.
    EXPECT_FALSE(fs::exists(fs::symlink_status(grabaciones / ".temporal")));
    EXPECT_EQ(apoyo::leer(ajeno / "importante.txt"), "no se toca");

    // The control thread took the receiving end at start-up, and it acts on the page's orders:
    // test mode captures the desktop with a buffer, and turning it off stops the capture.
    EXPECT_FALSE(replay::tomar_receptor((*a)->grabador()));
    // A clip order with nothing captured tells the user why no clip was saved.
    auto avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    // Installed before the order is sent, so the notice can't be shown before there is somewhere
    // to record it.
    plataforma::fijar_notificaciones(avisos);
    EXPECT_EQ(ok("replay_clip_ya"), Json(nullptr));
    // The command answers null without telling the outcome, which arrives as a notice from another
    // thread. The loop allows 3000 waits of 20 ms, about 60 seconds, but leaves as soon as a
    // notice appears.
    for (int i = 0; i < 3000 && avisos->mostradas().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(avisos->mostradas(), (std::vector<plataforma::prueba::Notificacion>{
                                       {"Replayvyr", "Replayvyr no está grabando: enciéndelo y abre un juego"}}));
    plataforma::fijar_notificaciones(nullptr);
    EXPECT_EQ(ok("replay_pausar"), Json(nullptr));
    EXPECT_EQ(ok("replay_probar", {{"activo", true}}), Json(nullptr));
    // Polls the page's own status until the condition holds, for up to about a minute. The
    // condition is evaluated once more at the end, so the result reflects a fresh status even
    // after a timeout.
    auto esperar = [&](auto cond) {
        for (int i = 0; i < 3000 && !cond(ok("replay_estado")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return cond(ok("replay_estado"));
    };
    // The is_object() check must come first: with nothing captured the value is null, and looking
    // up a key in a constant null value is an error.
    EXPECT_TRUE(esperar([](const Json& e) { return e["grabando"].is_object() && e["grabando"]["nombre"] == "Escritorio"; }));
    EXPECT_EQ(ok("replay_estado")["probando"], Json(true));
    EXPECT_EQ(ok("replay_probar", {{"activo", false}}), Json(nullptr));
    EXPECT_TRUE(esperar([](const Json& e) { return e["grabando"].is_null(); }));
    // Closing the application ends the control thread through its exit order.
    a.reset();
}

// Unlike the previous test, the temporary folder itself is the link here, so even its top level
// must be removed without being followed.
TEST_F(Grabador, un_enlace_temporal_a_otro_arbol_lo_deja_intacto) {
    const fs::path ajeno = m.raiz() / "ajeno";
    apoyo::escribir(ajeno / "importante.txt", "no se toca");
    fs::create_directories(grabaciones);
    fs::create_directory_symlink(ajeno, grabaciones / ".temporal");
    arrancar();
    EXPECT_FALSE(fs::exists(fs::symlink_status(grabaciones / ".temporal")));
    EXPECT_EQ(apoyo::leer(ajeno / "importante.txt"), "no se toca");
}

TEST_F(Grabador, estado_de_la_pagina_en_una_carpeta_de_datos_nueva) {
    arrancar();
    const Json e = ok("replay_estado");
    // With no settings file, the page gets the defaults.
    EXPECT_EQ(e["ajustes"], Json(replay::ajustes_por_defecto()));
    EXPECT_EQ(e["carpeta"], Json(grabaciones.string()));
    // The primary card offers no av1: h264 comes before hevc.
    EXPECT_EQ(e["calculo"]["formato"], "h264");
    EXPECT_EQ(e["formatos"], Json::parse(R"([{"id":"hevc","codificador":"hevc_vaapi"},{"id":"h264","codificador":"h264_vaapi"}])"));
    // Each place lists its own formats: the card keeps hevc and h264, while the processor has just
    // h264 and an empty name.
    EXPECT_EQ(e["sitios"], Json::parse(R"([{"id":"gpu:300","nombre":"Tarjeta","formatos":["hevc","h264"]},)"
                                       R"({"id":"cpu","nombre":"","formatos":["h264"]}])"));
    EXPECT_EQ(e["hud"], Json({"directo", "grabando", "libre", "clip"}));
    EXPECT_TRUE(e["grabando"].is_null());
    EXPECT_TRUE(e["grabacion"].is_null());
    EXPECT_TRUE(e["error"].is_null());
    EXPECT_TRUE(e["ultimo_clip"].is_null());
    EXPECT_EQ(e["micro_silenciado"], Json(false));
    EXPECT_EQ(e["teclas_escena_ocupadas"], Json::array());
    // Asking for the status must not create the settings file; it first appears on a save.
    EXPECT_FALSE(fs::exists(datos / replay::kArchivoAjustes));
    // AV1 clips can be played exactly when libavcodec has its AV1 decoder.
    EXPECT_EQ(ok("replay_extensiones"), Json({{"av1", avcodec_find_decoder_by_name("libdav1d") != nullptr}}));
}

// Numbers out of range are corrected, while a value of the wrong type is refused. This test covers
// both, and checks that the reply, the file and the running recorder agree on the result.
TEST_F(Grabador, guardar_normaliza_escribe_y_contesta_la_pagina) {
    arrancar();
    Json ajustes = replay::ajustes_por_defecto();
    // Every value here needs correcting: 0 seconds becomes 5, 31 fps becomes 60, a volume of 250
    // becomes 200, and the root folder is dropped to null.
    ajustes["segundos"] = 0;
    ajustes["fps"] = 31;
    ajustes["volumen"] = {250, 0, 200, 100};
    ajustes["carpeta"] = "/";
    // Choosing the processor narrows the formats in the reply to h264 through libx264.
    ajustes["codificador"] = "cpu";
    const Json e = ok("replay_guardar", {{"ajustes", ajustes}});
    EXPECT_EQ(e["ajustes"]["segundos"], 5);
    EXPECT_EQ(e["ajustes"]["fps"], 60);
    EXPECT_EQ(e["ajustes"]["volumen"], Json({200, 0, 200, 100}));
    EXPECT_TRUE(e["ajustes"]["carpeta"].is_null());
    // The estimate is worked out from the corrected 5 seconds, not from the 0 that was sent.
    EXPECT_EQ(e["calculo"]["segundos"], 5);
    EXPECT_EQ(e["formatos"], Json::parse(R"([{"id":"h264","codificador":"libx264"}])"));
    // The file holds the corrected settings, identical to those in the reply, so a later start
    // reads what the page was shown.
    EXPECT_EQ(*nucleo::json::analizar(apoyo::leer(datos / replay::kArchivoAjustes)), e["ajustes"]);
    // The save also reaches the live volume, so a running capture need not be restarted to hear
    // it.
    EXPECT_EQ((*a)->grabador().volumenes_audio[0].load(), 200u);
    // The save answers with the whole page status, which lets the page redraw without asking
    // again.
    EXPECT_EQ(ok("replay_estado"), e);

    // A bad value is refused with the bridge's text and nothing is saved.
    const std::string antes = apoyo::leer(datos / replay::kArchivoAjustes);
    // The text "60" is not converted to a number. The error has to name the argument, and the file
    // must stay byte for byte as it was.
    auto r = a->llamar("replay_guardar", {{"ajustes", {{"fps", "60"}}}});
    EXPECT_FALSE(r.exito);
    EXPECT_NE(r.error.find("ajustes"), std::string::npos) << r.error;
    EXPECT_EQ(apoyo::leer(datos / replay::kArchivoAjustes), antes);
}

// On Linux the folders where a file starts a program and the shared temporary folders never take
// recordings, nor does a Windows path (here a relative name): saved there, the choice is dropped
// and the recordings go to Videos.
TEST_F(Grabador, guardar_no_acepta_carpetas_que_ejecutan_ni_compartidas) {
    arrancar();
    const fs::path casa = m.carpeta(plataforma::Carpeta::perfil);
    // Two kinds of place are mixed here: folders inside the user's own home whose contents are run
    // or hold keys, and shared ones such as /tmp and /dev/shm. Being under the home folder is
    // therefore not enough to be accepted.
    for (const fs::path& carpeta : {casa / ".config" / "autostart", casa / ".config" / "systemd" / "user",
                                    casa / ".local" / "bin", casa / ".ssh", fs::path("/tmp/clips"),
                                    fs::path("/dev/shm"), fs::path("C:\\Windows\\System32")}) {
        SCOPED_TRACE(carpeta.string());
        Json ajustes = replay::ajustes_por_defecto();
        ajustes["carpeta"] = carpeta.string();
        const Json e = ok("replay_guardar", {{"ajustes", ajustes}});
        EXPECT_TRUE(e["ajustes"]["carpeta"].is_null());
        // The setting and the folder in use are separate values: the first is null, and the second
        // shows the default that null leads to.
        EXPECT_EQ(ok("replay_estado")["carpeta"], Json(grabaciones.string()));
    }
}

TEST_F(Grabador, calcular_no_escribe_nada_y_topa_los_segundos) {
    arrancar();
    // The settings may be partial: just the encoder is given and the rest is filled in. The 9000
    // seconds are cut to 7200.
    const Json c = ok("replay_calcular", {{"ajustes", {{"codificador", "cpu"}}}, {"segundos", 9000}});
    EXPECT_EQ(c["segundos"], 7200);
    EXPECT_EQ(c["formato"], "h264");
    EXPECT_EQ(c["qp"], 23);
    // The keys are collected by walking the object, so the comparison also fixes their order and
    // not just their presence.
    std::vector<std::string> claves;
    for (auto it = c.begin(); it != c.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"ancho", "alto", "fps", "formato", "mbps", "qp", "max_mbps",
                                                "mbps_normal", "pistas", "segundos", "mb_clip", "mb_memoria",
                                                "ram_libre"}));
    EXPECT_FALSE(fs::exists(datos / replay::kArchivoAjustes));
    // The volume list needs one entry for each of the four sources, so three entries are refused.
    EXPECT_FALSE(a->llamar("replay_calcular", {{"ajustes", {{"volumen", {1, 2, 3}}}}, {"segundos", 5}}).exito);
}

// The track count depends on what is being captured, or would be, and not just on the settings.
// The cases set the recorder's state by hand and ask for the same estimate each time.
TEST_F(Grabador, la_estimacion_cuenta_las_pistas_de_lo_que_se_captura) {
    arrancar();
    auto& g = (*a)->grabador();
    // All four sources on separate tracks: a game gives 4, while the desktop gives 3 because the
    // rest of the PC gets no track of its own there.
    const Json todas = {{"audio_juego", true}, {"audio_discord", true}, {"audio_micro", true}, {"audio_resto", true},
                        {"pistas_separadas", true}};
    // In juego, no value means nothing is captured, an empty string means the desktop, and any
    // other text names a game.
    const struct {
        const char* que;
        std::optional<std::string> juego;  // none: nothing captured
        bool juego_abierto;                // a game runs
        int pistas;
    } casos[] = {{"nada en marcha ni abierto: se grabaría el escritorio", std::nullopt, false, 3},
                 {"nada en marcha con un juego abierto: las de un juego", std::nullopt, true, 4},
                 {"un juego", std::string("steam_1"), true, 4},
                 {"el escritorio: sin el resto del PC aparte", std::string(), false, 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        {
            // The inner braces release the lock before the command below runs, since its answer
            // depends on this same state.
            auto e = g.estado.bloquear();
            // Starts each case from a fresh state, so the capture set by the previous one doesn't
            // carry over.
            e->emplace();
            if (c.juego) (*e)->grabando.emplace().juego = *c.juego;
        }
        // Matters when nothing is captured: the same empty state gives 3 tracks with no game open
        // and 4 with one. An actual capture decides by itself.
        g.juego_abierto = c.juego_abierto;
        EXPECT_EQ(ok("replay_calcular", {{"ajustes", todas}, {"segundos", 30}})["pistas"], c.pistas);
    }
    g.juego_abierto = false;
    // A recording without a store for clips shows no capture in the state: the capture's own
    // mark says it is the desktop's.
    g.estado.bloquear()->reset();
    // With the state empty and no game open this would also give the desktop's answer, so the mark
    // is set here as the recorder leaves it during such a capture.
    g.captura_escritorio = true;
    EXPECT_EQ(ok("replay_calcular", {{"ajustes", todas}, {"segundos", 30}})["pistas"], 3);
    g.captura_escritorio = false;
}

TEST_F(Grabador, volumen_y_niveles) {
    arrancar();
    auto& g = (*a)->grabador();
    // Sources are numbered 0 to 3. Number 4 is ignored without an error, and the loop below checks
    // that no neighbouring volume changed.
    EXPECT_EQ(ok("replay_volumen", {{"fuente", 4}, {"porcentaje", 10}}), Json(nullptr));
    for (auto& v : g.volumenes_audio) EXPECT_EQ(v.load(), 100u);
    // The live command has the same ceiling as a save: 250 becomes 200.
    EXPECT_EQ(ok("replay_volumen", {{"fuente", 2}, {"porcentaje", 250}}), Json(nullptr));
    EXPECT_EQ(g.volumenes_audio[2].load(), 200u);
    EXPECT_EQ(ok("replay_volumen", {{"fuente", 0}, {"porcentaje", 40}}), Json(nullptr));
    EXPECT_EQ(g.volumenes_audio[0].load(), 40u);
    // Moving a volume changes the running values without writing the settings; that is left to a
    // save.
    EXPECT_FALSE(fs::exists(datos / replay::kArchivoAjustes));

    // Levels are stored as integers in ten-thousandths: 5000 is answered as 0.5, 1250 as 0.125 and
    // 1000 as 0.1.
    g.niveles_audio[0] = 5000;
    g.niveles_audio[2] = 1250;
    g.niveles_audio[3] = 1000;
    // Compared as raw text to fix the short decimals the page receives. Reading also empties the
    // levels, so the second call gives zeros until new sound arrives.
    EXPECT_EQ(a->llamar("replay_niveles").json, "[0.5,0.0,0.125,0.1]");
    EXPECT_EQ(a->llamar("replay_niveles").json, "[0.0,0.0,0.0,0.0]");
}

// Two pads held at once: the first contributes two button bits, and the second has no buttons but
// its last value at 255, which has to count as a button too.
class DosMandos final : public plataforma::Mandos {
public:
    std::vector<plataforma::EstadoMando> estados() override { return {{0x1000 | 0x2000, 0, 0}, {0, 0, 255}}; }
};

TEST_F(Grabador, botones_de_los_mandos) {
    arrancar();
    // The fixture's pads are read from the test machine's root, which has none, so the answer is
    // 0.
    EXPECT_EQ(ok("replay_mando_botones"), Json(0));
    plataforma::fijar_mandos(std::make_shared<DosMandos>());
    // The pads are merged into one mask: 0x1000 and 0x2000 from the first make 12288, and the
    // second's full value adds 2048, giving 14336.
    EXPECT_EQ(ok("replay_mando_botones"), Json(14336));
    plataforma::fijar_mandos(nullptr);
}

TEST_F(Grabador, las_teclas_del_grabador_se_toman_al_arrancar_y_dan_sus_ordenes) {
    // Marked as busy before start-up, because that is when the keys are first requested.
    teclas->ocupados.insert({1, 120});  // another program holds Alt+F9
    arrancar();
    // The keys are taken on another thread, so the test waits for them. One busy combination must
    // not stop the remaining five from being taken.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return teclas->tomados().size() == 5; }, std::chrono::seconds(60)));
    // Input sent before the listener is ready could be lost, so the press below has to wait for
    // it.
    ASSERT_TRUE(entrada->esperar_escucha());
    const Json e = ok("replay_estado");
    EXPECT_EQ(e["tecla_ocupada"], Json(false));
    EXPECT_EQ(e["tecla_grabar_ocupada"], Json(true));

    // Alt+F10 seen both ways: one clip order, which says that nothing is being recorded.
    auto avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(avisos);
    // The same press is delivered by both routes, as a registered key and as raw input with Alt
    // held. The two must add up to one order.
    entrada->poner_modificadores(1);
    teclas->pulsar(21064);
    entrada->enviar({plataforma::TipoEntrada::tecla_abajo, 121});
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !avisos->mostradas().empty(); }, std::chrono::seconds(60)));
    // A settings save takes the keys again: the clip key moves to Ctrl+K.
    auto a = replay::leer_ajustes();
    // This local object hides the fixture's application of the same name; ok() still uses the
    // fixture's.
    a.tecla = {2, 'K', "Ctrl + K"};
    Json ajustes;
    replay::to_json(ajustes, a);
    ok("replay_guardar", {{"ajustes", ajustes}});
    // 21064 is the number under which the clip key was pressed above. It stays the same while its
    // combination changes, and the change happens after the save has answered, hence the wait.
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] { return teclas->tomados()[21064] == std::pair<std::uint32_t, std::uint32_t>{2, 'K'}; },
        std::chrono::seconds(60)));
    plataforma::fijar_notificaciones(nullptr);
    // Checked at the end, after the keys have been taken again, so a duplicate order from the
    // earlier press has had time to show up as a second notice.
    EXPECT_EQ(avisos->mostradas(), (std::vector<plataforma::prueba::Notificacion>{
                                       {"Replayvyr", "Replayvyr no está grabando: enciéndelo y abre un juego"}}));
}

TEST_F(Grabador, registro_y_su_borrado) {
    arrancar();
    EXPECT_EQ(ok("replay_registro"), Json(""));
    replay::registrar("uno");
    replay::registrar("dos");
    const std::string texto = ok("replay_registro");
    // Each line is a 19-character time, a space, the text and a line break. The first entry
    // therefore takes 24 characters and the second time starts at position 24. It is copied from
    // the text itself, so the clock needn't be predicted.
    EXPECT_EQ(texto.substr(19), " uno\n" + texto.substr(24, 19) + " dos\n");
    EXPECT_TRUE(fs::exists(datos / replay::kArchivoRegistro));
    EXPECT_EQ(ok("replay_registro_borrar"), Json(nullptr));
    EXPECT_EQ(ok("replay_registro"), Json(""));
    // Clearing removes the file instead of leaving an empty one, and reading without a file gives
    // an empty text.
    EXPECT_FALSE(fs::exists(datos / replay::kArchivoRegistro));
}

TEST_F(Grabador, elegir_carpeta_con_el_dialogo_del_shell) {
    arrancar();
    const fs::path casa = m.carpeta(plataforma::Carpeta::perfil);
    // Pairs what the user picks in the dialog with the command's answer; no value in elegida
    // stands for a cancel.
    struct Caso {
        std::optional<std::string> elegida;
        Json respuesta;
    };
    // An ordinary folder is taken as it is, while the root and the home folder get a Replayvyr
    // subfolder so clips aren't scattered there. A refused folder and a cancel both answer null.
    const Caso casos[] = {
        {"/srv/clips", Json("/srv/clips")},
        {"/", Json("/Replayvyr")},
        {casa.string(), Json((casa / "Replayvyr").string())},
        {"/usr", Json(nullptr)},
        {(casa / ".ssh").string(), Json(nullptr)},
        {std::nullopt, Json(nullptr)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.elegida.value_or("(cancelled)"));
        // Answers are queued and each call opens one dialog, so exactly one is added per round.
        a->shell->respuestas_dialogo.push_back(c.elegida);
        EXPECT_EQ(ok("replay_elegir_carpeta"), c.respuesta);
        // Stops the test here if no dialog was opened, because back() on an empty list is
        // undefined.
        ASSERT_FALSE(a->shell->dialogos.empty());
        EXPECT_TRUE(a->shell->dialogos.back().carpeta);
        EXPECT_EQ(a->shell->dialogos.back().titulo, "¿Dónde guardo los clips?");
    }
    // Choosing just returns the path to the page; nothing is stored until the settings are saved.
    EXPECT_FALSE(fs::exists(datos / replay::kArchivoAjustes));
    // The title speaks the interface's language.
    idioma::poner_idioma("en");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>());
    ok("replay_elegir_carpeta");
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Where should I save the clips?");
}

}  // namespace

namespace {

// The store the capture start makes in the recordings folder, as the page's status sees it.
TEST_F(Grabador, el_estado_cuenta_los_bytes_del_almacen_en_marcha) {
    // Must come before the store is made: start-up deletes the temporary folder, and would take
    // the store's files with it.
    arrancar();
    auto creado = replay::almacen::crear(grabaciones / ".temporal", 32 * 10'000'000LL);
    ASSERT_TRUE(creado.ok()) << creado.mensaje();
    auto almacen = replay::almacen::compartir(std::move(*creado));
    auto aac = replay::editor::crear_codificador_aac();
    ASSERT_TRUE(aac.ok());
    std::vector<std::int16_t> bloque(960 * 2, 1000);
    // Ten encoded blocks at rising times give the store real content.
    for (int b = 0; b < 10; ++b)
        ASSERT_TRUE(replay::editor::codificar_audio(**aac, bloque, b * 200'000, *almacen, 1).ok());
    // A count above zero is required so that the comparison with the status can't pass as zero
    // against zero.
    const auto bytes = almacen->bytes_muestras();
    ASSERT_TRUE(bytes && *bytes > 0);
    EXPECT_TRUE(fs::is_regular_file(grabaciones / ".temporal" / "trozo_1.bin"));

    auto& g = (*a)->grabador();
    {
        // The state has to show a capture for the page to get a size at all. The lock is released
        // at the closing brace, before the status command reads the state.
        auto e = g.estado.bloquear();
        e->emplace();
        (*e)->grabando.emplace();
    }
    *g.almacen_actual.bloquear() = almacen;
    const Json e = ok("replay_estado");
    // The page's megabytes are decimal: bytes divided by 1,000,000.
    EXPECT_DOUBLE_EQ(e["grabando"]["mb"].get<double>(), static_cast<double>(*bytes) / 1'000'000.0);
    *g.almacen_actual.bloquear() = nullptr;
    // The recorder's pointer is cleared first, so a status request can't reach a store that is
    // being closed. Closing also deletes the temporary folder.
    replay::almacen::cerrar(*almacen->cerrojo.bloquear());
    EXPECT_FALSE(fs::exists(grabaciones / ".temporal"));
}

}  // namespace

TEST_F(Grabador, los_ajustes_del_directo_se_eligen_y_aconsejan_por_el_arranque_real) {
    // Written before start-up, with bad values among good ones. One wrong entry must be replaced
    // on its own without discarding its neighbours or the whole file.
    apoyo::escribir(datos / "replayvyr_directo.json",
                    R"({"plataforma": "nada", "elegidas": ["twitch", "nada"],
                        "destinos": {"youtube": {"servidor": "  ", "clave": "protegida", "mbps": 0, "formato": "av1",
                                                 "resolucion": "480", "fps": 30},
                                     "kick": {"servidor": "rtmps://k/app", "clave": "", "de_sesion": true, "mbps": 7.5}}})");
    arrancar();
    const Json p = ok("replay_directo_ajustes");
    EXPECT_EQ(p["plataforma"], "twitch");
    EXPECT_EQ(p["elegidas"], Json({"twitch"}));
    // The checks below index into this list, so a wrong size has to stop the test.
    ASSERT_EQ(p["destinos"].size(), 5u);
    std::vector<std::string> ids;
    for (const auto& d : p["destinos"]) ids.push_back(d["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"twitch", "youtube", "kick", "tiktok", "otro"}));
    const Json& yt = p["destinos"][1];
    // A server made of blanks counts as none, and the platform's built-in address is used.
    EXPECT_EQ(yt["servidor"], yt["servidor_de_serie"]);
    // The page learns that a key is stored, but the view has no field with the key itself.
    EXPECT_EQ(yt["tiene_clave"], true);
    // A rate of 0 is replaced by 12, and the resolution "480" becomes "nativa", while the valid
    // av1 and 30 fps beside them are kept.
    EXPECT_EQ(yt["mbps"], 12.0);
    EXPECT_EQ(yt["formato"], "av1");
    EXPECT_EQ(yt["resolucion"], "nativa");
    EXPECT_EQ(yt["fps"], 30);
    EXPECT_FALSE(yt.contains("clave"));
    const Json& kick = p["destinos"][2];
    EXPECT_EQ(kick["servidor"], "rtmps://k/app");
    EXPECT_EQ(kick["tiene_clave"], false);
    EXPECT_EQ(kick["de_sesion"], false);  // no key, so not the sign-in's
    EXPECT_EQ(kick["mbps"], 7.5);
    EXPECT_EQ(kick["resolucion"], "1080");
    EXPECT_EQ(kick["fps"], 60);
    EXPECT_EQ(p["destinos"][4]["nombre"], "Otro servidor");
    EXPECT_EQ(p["mbps_tope"], 100.0);

    // Unknown and repeated ids are dropped; the rest of the file is kept.
    const Json elegido = ok("replay_directo_elegir", {{"plataformas", {"youtube", "x", "twitch", "youtube"}}});
    // The surviving ids keep the order in which they were sent: youtube first, then twitch, with
    // the second youtube dropped.
    EXPECT_EQ(elegido["elegidas"], Json({"youtube", "twitch"}));
    EXPECT_EQ(ok("replay_directo_ajustes"), elegido);
    // Choosing platforms rewrites the file, and the stored key must survive that even though the
    // command never mentions it.
    EXPECT_NE(apoyo::leer(datos / "replayvyr_directo.json").find("\"clave\": \"protegida\""), std::string::npos);

    // Of 10 Mbps of upload, 7 count as usable. Each of the two chosen platforms is advised 3,
    // below its ideal of 12 or 6, and they are listed in the order chosen.
    const Json r = ok("replay_directo_recomendar", {{"subida", 10.0}});
    EXPECT_EQ(r, Json::parse(R"({"usable": 7.0, "plataformas": [
        {"id": "youtube", "nombre": "YouTube", "mbps": 3.0, "ideal": 12.0},
        {"id": "twitch", "nombre": "Twitch", "mbps": 3.0, "ideal": 6.0}], "poca": false})"));
    EXPECT_EQ(ok("replay_directo_recomendar", {{"subida", 2.0}})["poca"], true);
    // A bare text where a list is expected is refused rather than treated as a list of one.
    EXPECT_FALSE(a->llamar("replay_directo_elegir", {{"plataformas", "twitch"}}).exito);
}

TEST_F(Grabador, las_escenas_opciones_imagenes_y_colecciones_de_obs_llegan_por_el_arranque_real) {
    const fs::path appdata = *plataforma::entorno()->carpeta(plataforma::Carpeta::appdata);
    const fs::path obs = appdata / "obs-studio" / "basic";
    const fs::path fotos = m.raiz() / "fotos";
    const std::string logo = apoyo_imagenes::png(40, 20, true);
    apoyo::escribir(fotos / "logo.png", logo);
    // Has a picture's extension but not its contents, so it tells a check of the contents from a
    // check of the name.
    apoyo::escribir(fotos / "falsa.png", std::string(100, 'x'));
    // The canvas size comes from the profile, not from the scene collection; positions are later
    // divided by it.
    apoyo::escribir(obs / "profiles" / "Perfil" / "basic.ini", "[Video]\nBaseCX=1280\nBaseCY=720\n");
    const Json imagen = {{"id", "image_source"}, {"name", "Logo"}, {"settings", {{"file", (fotos / "logo.png").string()}}}};
    const Json item = {{"name", "Logo"}, {"pos", {{"x", 640}, {"y", 360}}}, {"align", 5}};
    // The logo is placed twice in this scene and once in the next, beside a sound source. This
    // sets up the later counts: three items, one copied picture and one reported failure.
    const Json escena_obs = {{"id", "scene"}, {"name", "Charla"}, {"settings", {{"items", {item, item, {{"name", "Micro"}}}}}}};
    const Json otra_obs = {{"id", "scene"}, {"name", "Juego OBS"}, {"settings", {{"items", Json::array({item})}}}};
    apoyo::escribir(obs / "scenes" / "Directo.json",
                    Json({{"name", "Directo"},
                          {"sources", {escena_obs, otra_obs, imagen, {{"id", "pulse_input_capture"}, {"name", "Micro"}}}}})
                        .dump());
    arrancar();

    // The whole scene set from the editor: cleaned, stored and put in use.
    Json escenas = Json(replay::ajustes::Escenas{});
    escenas["version"] = 2;
    // The id has a letter outside plain ASCII, which is stripped to leave "ma". The second element
    // has an unknown type and is dropped, leaving one.
    escenas["propias"] = {{{"id", "mía"}, {"nombre", "Mía"}, {"elementos", {{{"tipo", "pantalla"}}, {{"tipo", "?"}}}}}};
    const Json vista = ok("replay_directo_escenas", {{"escenas", escenas}});
    EXPECT_EQ(vista["escenas"]["propias"][0]["id"], "ma");
    EXPECT_EQ(vista["escenas"]["propias"][0]["elementos"].size(), 1u);
    // Read back from disk, to show that the cleaned set was stored and not merely returned.
    EXPECT_EQ(replay::ajustes::leer_directo().escenas.propias.at(0).id, "ma");
    {
        // The recorder holds its own copy of the scenes in use, separate from the file, so a save
        // has to update both.
        auto uso = (*a)->grabador().escenas_directo.bloquear();
        ASSERT_TRUE(*uso);
        EXPECT_EQ((*uso)->propias.at(0).nombre, "ma");
    }
    EXPECT_FALSE(a->llamar("replay_directo_escenas", Json::object()).exito);
    EXPECT_FALSE(a->llamar("replay_directo_escenas", {{"escenas", {{"propias", 3}}}}).exito);
    // A bad value names the argument and what was wrong; nothing of the set is stored.
    const auto mal = a->llamar("replay_directo_escenas", {{"escenas", {{"alertas", {{"segundos", 5.5}}}}}});
    EXPECT_FALSE(mal.exito);
    EXPECT_NE(mal.error.find("invalid args `escenas` for command `replay_directo_escenas`: alertas: segundos: invalid type: "
                             "floating point `5.5`, expected an integer"),
              std::string::npos)
        << mal.error;
    // The error reaches down to the nested field that is absent, not just to the argument.
    const auto sin_texto = a->llamar("replay_directo_escenas", {{"escenas", {{"teclas", {{"juego", {{"mods", 1}, {"vk", 2}}}}}}}});
    EXPECT_NE(sin_texto.error.find("missing field `texto`"), std::string::npos) << sin_texto.error;
    // None of the refused sets has replaced the stored one.
    EXPECT_EQ(replay::ajustes::leer_directo().escenas.propias.at(0).id, "ma");

    // Both values are above their limits and are lowered, 900 to 600 and 70 to 50, instead of
    // being refused.
    const Json general = ok("replay_directo_general", {{"general", {{"retraso", 900}, {"reintentos", 70}}}});
    EXPECT_EQ(general["general"]["retraso"], 600);
    EXPECT_EQ(general["general"]["reintentos"], 50);
    EXPECT_EQ(replay::ajustes::leer_directo().general.reintentos, 50u);
    EXPECT_FALSE(a->llamar("replay_directo_general", {{"general", {{"retraso", "no"}}}}).exito);

    // A picture the user chooses is checked and copied; a cancel answers null.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((fotos / "logo.png").string()));
    const Json copia = ok("replay_directo_imagen");
    // The path is read as text below, which would throw on a null answer.
    ASSERT_TRUE(copia.is_string());
    EXPECT_EQ(fs::path(copia.get<std::string>()).parent_path(), datos / "replayvyr_escenas");
    EXPECT_EQ(apoyo::leer(copia.get<std::string>()), logo);
    // The scene editor draws the copy it was given.
    EXPECT_EQ(ok("replay_directo_miniatura", {{"ruta", copia}}), Json(imagenes::url_datos("image/png", logo)));
    // A file that is not a picture gives null here, so the editor can simply draw nothing.
    // Choosing the same file in the dialog gives an error with a text for the user.
    EXPECT_EQ(ok("replay_directo_miniatura", {{"ruta", (fotos / "falsa.png").string()}}), Json(nullptr));
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Elige una imagen");
    EXPECT_EQ(a->shell->dialogos.back().extensiones, (std::vector<std::string>{"png", "jpg", "jpeg"}));
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>());
    EXPECT_EQ(ok("replay_directo_imagen"), Json(nullptr));
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((fotos / "falsa.png").string()));
    auto falsa = a->llamar("replay_directo_imagen", Json::object());
    EXPECT_FALSE(falsa.exito);
    EXPECT_EQ(falsa.error, "No se puede abrir esa imagen: tiene que ser PNG o JPG.");

    // The page offers the collections it finds; the one listed is the one imported.
    const Json lista = ok("replay_directo_obs");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["archivo"], "Directo.json");

    // An OBS collection becomes two more scenes; its picture is copied once for its three items.
    const Json r = ok("replay_directo_obs_importar", {{"archivo", "Directo.json"}});
    // Two scenes with three usable items between them. The sound source is left out of the count
    // and reported with the reason.
    EXPECT_EQ(r["escenas"], 2);
    EXPECT_EQ(r["fuentes"], 3);
    EXPECT_EQ(r["fallos"], Json::parse(R"([{"fuente": "Micro", "motivo": "Es sonido: se elige en los ajustes de sonido de Replayvyr."}])"));
    EXPECT_EQ(r["avisos"], Json::array());
    const auto guardado = replay::ajustes::leer_directo().escenas;
    ASSERT_EQ(guardado.propias.size(), 3u);  // "ma" and the two imported
    const auto& charla = guardado.propias[1];
    EXPECT_EQ(charla.nombre, "Charla");
    EXPECT_TRUE(charla.id.starts_with("o"));
    ASSERT_EQ(charla.elementos.size(), 2u);
    // The same source picture leads to the same copied file, both within a scene and across the
    // two scenes.
    EXPECT_EQ(charla.elementos[0].imagen, charla.elementos[1].imagen);
    EXPECT_EQ(guardado.propias[2].elementos.at(0).imagen, charla.elementos[0].imagen);
    EXPECT_EQ(apoyo::leer(charla.elementos[0].imagen), logo);
    // Positions become fractions of the canvas: 640 of 1280 is 0.5.
    EXPECT_FLOAT_EQ(charla.elementos[0].x, 0.5f);  // on the profile's 1280 by 720 canvas
    EXPECT_EQ(guardado.orden.back(), guardado.propias[2].id);
    {
        auto uso = (*a)->grabador().escenas_directo.bloquear();
        EXPECT_EQ((*uso)->propias.size(), 3u);
    }
    std::size_t copias = 0;
    // Adds one for each file name ending in "-1". The folder also holds the picture chosen earlier
    // by hand, so counting every file would not tell how many the import copied.
    for (const auto& e : fs::directory_iterator(datos / "replayvyr_escenas")) copias += e.path().stem().string().ends_with("-1");
    EXPECT_EQ(copias, 1u);

    // The name must be a plain one with the exact .json ending: parent and sub folders,
    // backslashes, other endings, other letter case and an empty name are all refused as invalid.
    // A well-formed name that doesn't exist gets a different error, checked below.
    for (const char* archivo : {"../Directo.json", "Directo.JSON", "Directo.txt", "sub/Directo.json", "", "a\\b.json"}) {
        auto mal = a->llamar("replay_directo_obs_importar", {{"archivo", archivo}});
        EXPECT_FALSE(mal.exito);
        EXPECT_EQ(mal.error, "archivo no válido") << archivo;
    }
    auto falta = a->llamar("replay_directo_obs_importar", {{"archivo", "Otra.json"}});
    EXPECT_EQ(falta.error, "No se ha podido leer esa colección de OBS.");
    // The failed imports have left the stored scenes exactly as they were.
    EXPECT_EQ(replay::ajustes::leer_directo().escenas, guardado);
    *(*a)->grabador().escenas_directo.bloquear() = std::nullopt;
}

namespace {

// A loopback port that takes connections and never answers.
struct Mudo {
    // Port 0 makes the system pick a free port, which getsockname then reports, so parallel runs
    // don't collide. There is no accept(): the system completes connections in the listening
    // queue, so a client connects and then waits for a reply.
    Mudo() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        // Has to hold the size of the address buffer before the call, which overwrites it with the
        // size used.
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        puerto = ntohs(a.sin_port);
    }
    ~Mudo() { ::close(fd); }
    int fd = -1;
    std::uint16_t puerto = 0;
};

TEST_F(Grabador, el_directo_se_guarda_empieza_informa_y_para_por_el_arranque_real) {
    arrancar();
    // Since this server never replies, the output stays at "conectando" and the test can examine
    // that phase without racing against it.
    Mudo servidor;
    const std::string direccion = "rtmp://127.0.0.1:" + std::to_string(servidor.puerto) + "/app";
    const Json vista = ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", direccion}, {"clave", "live_clave_secreta"},
                                                     {"mbps", 4.0}, {"formato", nullptr}, {"resolucion", nullptr}, {"fps", nullptr}});
    // The key must not appear in the reply or, in readable form, in the file. The same search is
    // repeated on the live status and on the log.
    EXPECT_EQ(vista.dump().find("live_clave_secreta"), std::string::npos);
    EXPECT_EQ(apoyo::leer(datos / "replayvyr_directo.json").find("live_clave_secreta"), std::string::npos);
    EXPECT_EQ(a->llamar("replay_directo_empezar", {{"plataformas", Json::array()}}).error, "Elige dónde emitir.");
    EXPECT_EQ(a->llamar("replay_directo_escena", {{"escena", "x"}}).error, "sin escenas");

    ok("replay_directo_elegir", {{"plataformas", {"otro"}}});
    // A test alert is queued while nothing is being streamed, so that the start has something to
    // discard.
    ok("replay_directo_alerta_probar");
    ASSERT_EQ((*a)->grabador().cola_alertas.bloquear()->esperando.size(), 1u);
    EXPECT_EQ(ok("replay_directo_empezar", {{"plataformas", {"otro"}}}), Json(nullptr));
    EXPECT_TRUE((*a)->grabador().cola_alertas.bloquear()->esperando.empty()) << "a fresh stream starts with no alert";
    Json e = ok("replay_directo_estado");
    EXPECT_EQ(e["activo"], Json(true));
    ASSERT_EQ(e["destinos"].size(), 1u);
    EXPECT_EQ(e["destinos"][0]["id"], Json("otro"));
    EXPECT_EQ(e["destinos"][0]["fase"], Json("conectando"));
    EXPECT_EQ(e["destinos"][0]["mbps"], Json(4.0));
    EXPECT_EQ(e.dump().find("live_clave_secreta"), std::string::npos);
    EXPECT_TRUE((*a)->grabador().directo_activo.load());
    // The stream's scenes are in use whole, for the video thread to draw; a scene that fails to
    // draw is reported by its name.
    EXPECT_EQ(e["tapado"], Json(false));
    EXPECT_EQ(e["escenas_rotas"], Json::array());
    const auto juego = replay::video::escena_en_uso((*a)->grabador(), "juego");
    // Both checks stop the test, because the next lines dereference the scene and its first
    // element.
    ASSERT_TRUE(juego);
    ASSERT_FALSE(juego->definicion.elementos.empty());
    EXPECT_EQ(juego->definicion.elementos[0].tipo, "pantalla");
    // Scenes are published by id, and the page gets the name the user knows: "vuelvo" is shown as
    // "Ahora vuelvo".
    replay::video::publicar_escenas_fallidas((*a)->grabador(), {"vuelvo"});
    EXPECT_EQ(ok("replay_directo_estado")["escenas_rotas"], Json::array({"Ahora vuelvo"}));
    replay::video::publicar_escenas_fallidas((*a)->grabador(), {});

    // Stopping a platform that isn't an output changes nothing: "otro" is still on the air.
    ok("replay_directo_parar", {{"plataforma", "kick"}});
    EXPECT_EQ(ok("replay_directo_estado")["activo"], Json(true));
    // A null platform stops the whole stream. The output remains in the status afterwards, marked
    // as inactive.
    EXPECT_EQ(ok("replay_directo_parar_ya", {{"plataforma", nullptr}}), Json(nullptr));
    e = ok("replay_directo_estado");
    EXPECT_EQ(e["activo"], Json(false));
    EXPECT_EQ(e["destinos"][0]["activo"], Json(false));
    // No frame went on the air (this machine has no screen to capture): nothing to sum up.
    EXPECT_FALSE(e["resumen"].is_object()) << e["resumen"];
    EXPECT_EQ(apoyo::leer(datos / "replayvyr_registro.log").find("live_clave_secreta"), std::string::npos);
}

TEST_F(Grabador, el_chat_del_directo_conecta_por_el_arranque_real_y_acaba_con_el) {
    using namespace std::chrono_literals;
    // Writing to a connection the other side has closed raises SIGPIPE, which by default ends the
    // process. Ignoring it turns that into an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};
    // One certificate covers both host names, so the two TLS servers below can share it.
    const auto cert = prueba_tls::autoridad().emitir({"irc.twitch.test", "ws.pusher.test"}, "chat");
    // Declared before the IRC server because its handler holds a reference to this flag, and
    // locals are destroyed in reverse order.
    std::atomic<bool> cerrar{false};
    prueba_tls::ServidorTls irc(cert.first, cert.second, [&](SSL* s) {
        // The handler speaks after the client has asked to join the channel. Reply 366 ends the
        // channel's name list, and a chat message follows it.
        if (prueba_tls::leer_hasta(s, "JOIN #ana\r\n").find("JOIN #ana\r\n") == std::string::npos) return;
        prueba_tls::escribir(s, ":tmi.twitch.test 366 j #ana :End\r\n:ana!a@a PRIVMSG #ana :hola desde twitch\r\n");
        while (!cerrar.load()) std::this_thread::sleep_for(20ms);
    });
    apoyo::ServidorHttp web(2);
    // The Kick chat first asks for the channel's chat room by name, and gets its number from this
    // reply.
    web.responder("GET", "/api/v2/channels/luna/chatroom", 200, R"({"id":77})");
    prueba_tls::ServidorTls pusher(cert.first, cert.second, [&](SSL* s) {
        const auto peticion = prueba_tls::leer_hasta(s, "\r\n\r\n");
        if (peticion.find("\r\n\r\n") == std::string::npos) return;
        // Pusher carries an event's data as JSON text inside the outer JSON, so this object is
        // dumped to a string before it is placed there.
        const Json dentro = {{"content", "hola desde kick"}, {"sender", {{"username", "luna"}}}};
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(peticion) +
                                    prueba_tls::trama_servidor(0x1, R"({"event":"pusher_internal:subscription_succeeded","data":"{}"})") +
                                    prueba_tls::trama_servidor(0x1, Json({{"event", "App\\Events\\ChatMessageEvent"}, {"data", dentro.dump()}}).dump()));
        // Waits for a text that isn't sent, which keeps the connection open until the client
        // closes it.
        prueba_tls::leer_hasta(s, "nunca-llega");
    });
    // The three addresses are set before start-up and send the chats to the local servers.
    m.entorno().fijar_variable("KESTRUN_TWITCH_IRC", "irc.twitch.test:" + std::to_string(irc.puerto()));
    m.entorno().fijar_variable("KESTRUN_KICK_WEB", web.base());
    m.entorno().fijar_variable("KESTRUN_KICK_PUSHER", "ws.pusher.test:" + std::to_string(pusher.puerto()));
    arrancar();
    Mudo servidor;
    ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", "rtmp://127.0.0.1:" + std::to_string(servidor.puerto) + "/app"},
                                  {"clave", "live_clave"}, {"mbps", 4.0}, {"formato", nullptr}, {"resolucion", nullptr}, {"fps", nullptr}});
    Json escenas = Json(replay::ajustes::Escenas{});
    escenas["version"] = 2;
    escenas["propias"] = {{{"id", "juego"}, {"nombre", "Juego"},
                           {"elementos", {{{"tipo", "pantalla"}, {"on", true}}, {{"tipo", "chat"}, {"on", true}}, {{"tipo", "alertas"}, {"on", true}}}}}};
    // The channels come from the scene settings, not from the outputs: the single output is a
    // plain server, yet both chats connect.
    escenas["chat"]["twitch"] = "ana";
    escenas["chat"]["kick"] = "luna";
    ok("replay_directo_escenas", {{"escenas", escenas}});
    EXPECT_TRUE(replay::chat::chats_en_marcha((*a)->grabador()).empty()) << "no stream yet: no chat";
    ok("replay_directo_elegir", {{"plataformas", {"otro"}}});
    ok("replay_directo_empezar", {{"plataformas", {"otro"}}});

    // Sorted because the two chats run independently and either message may arrive first.
    const auto textos = [this] {
        std::vector<std::string> r;
        for (const auto& x : *replay::chat::mensajes_chat((*a)->grabador()).bloquear()) r.push_back(x.plataforma + " " + x.autor + ": " + x.texto);
        std::sort(r.begin(), r.end());
        return r;
    };
    const auto conectados = [&] {
        int n = 0;
        const Json e = ok("replay_directo_estado");
        for (const auto& c : e["chat"]) n += c["conectado"] == Json(true);
        return n;
    };
    // Waits for the messages and the connected marks together, since neither guarantees that the
    // other is already visible.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return textos().size() == 2 && conectados() == 2; }, 30s));
    EXPECT_EQ(textos(), (std::vector<std::string>{"kick luna: hola desde kick", "twitch ana: hola desde twitch"}));
    const Json chat = ok("replay_directo_estado")["chat"];
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0], Json::parse(R"({"plataforma":"twitch","canal":"ana","conectado":true,"error":null})"));
    EXPECT_EQ(chat[1], Json::parse(R"({"plataforma":"kick","canal":"luna","conectado":true,"error":null})"));
    EXPECT_EQ(ok("replay_directo_estado")["alertas"], Json::array()) << "no Twitch or Kick output: no alert connection";

    // Ends the handler's loop and with it the connection. The chat must then report the cut while
    // the stream goes on.
    cerrar = true;  // the IRC server goes
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_estado")["chat"][0]["error"] == Json("Se ha cortado"); }, 30s));
    EXPECT_EQ(ok("replay_directo_estado")["chat"][0]["conectado"], Json(false));

    ok("replay_directo_parar_ya", {{"plataforma", nullptr}});
    // Counts the chat threads still running by the prefix of their names, because the list holds
    // the stream's other threads as well.
    const auto hilos_de_chat = [this] {
        int n = 0;
        auto l = (*a)->grabador().hilos_directo.bloquear();
        for (const auto& h : *l) n += h.en_marcha() && h.nombre().starts_with("replayvyr-chat-");
        return n;
    };
    // The threads wait on the test machine's clock, which doesn't move by itself. Each round
    // advances it 250 ms when somebody is waiting, so a chat paused before a retry wakes up and
    // can see that the stream has ended.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (m.reloj().esperando() > 0) m.reloj().avanzar(250ms);
        return hilos_de_chat() == 0;
    }, 30s));
    EXPECT_TRUE(replay::chat::chats_en_marcha((*a)->grabador()).empty());
    EXPECT_EQ(ok("replay_directo_estado")["chat"], Json::array());
}

}  // namespace
