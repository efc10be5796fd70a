#include <gtest/gtest.h>

#include <deque>

#include "apoyo/grabador.hpp"
#include "apoyo/despacho.hpp"
#include "apoyo/temporal.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "hud/ajustes.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"
#include "replay/ajustes.hpp"
#include "replay/carpeta.hpp"
#include "replay/conectar.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace {

namespace fs = std::filesystem;

// One object fills two roles: the fixture passes the same pointer as processor and as HUD
// sections. Its queries come back empty and saving reports success, so no test depends on the
// hardware it runs on.
class SinPerfil final : public replay::Procesador, public replay::SeccionesHud, public puente::DeArea {
public:
    SinPerfil() : DeArea("hw") {}
    std::optional<std::string> cpu_modelo() override { return std::nullopt; }
    std::vector<hud::Elemento> secciones_hud() override { return {}; }
    nucleo::Resultado<void> guardar_datos_replay(std::vector<std::string>) override { return nucleo::hecho(); }
};

// Answers the folders the test queued, then cancels.
class DialogoFijo final : public replay::DialogoCarpeta, public puente::DeArea {
public:
    DialogoFijo() : DeArea("app") {}
    // Taken from the front, one per dialog. A queued nullopt and an empty queue look the same to
    // the caller: a successful result with no folder, not a failure.
    std::deque<std::optional<std::string>> respuestas;
    nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string&, const std::string&) override {
        if (respuestas.empty()) return std::optional<std::string>();
        auto r = respuestas.front();
        respuestas.pop_front();
        return r;
    }
    nucleo::Resultado<std::optional<std::string>> elegir_abrir(const std::string& t, const std::string&,
                                                              const std::vector<std::string>&) override {
        // Both dialogs draw on the same queue, so answers must be queued in the order the dialogs
        // open, whichever kind they are.
        return elegir_carpeta(t, "");
    }
};

// No cloud account for clips.
class SinNube final : public replay::NubeClips, public puente::DeArea {
public:
    SinNube() : DeArea("nube") {}
    nucleo::Resultado<replay::ClipSubido> subir_clip(const fs::path&, const fs::path&) override {
        return nucleo::fallo("sin nube");
    }
    // Listing succeeds with nothing in it, while uploading and deleting fail with "sin nube".
    nucleo::Resultado<std::vector<std::string>> clips_en_nube() override { return std::vector<std::string>{}; }
    nucleo::Resultado<void> borrar_clip(const fs::path&) override { return nucleo::fallo("sin nube"); }
    // Built from the path alone, without touching the disk: a clip at Juego/clip.mkv gives
    // "clip.mkv".
    std::optional<std::string> leer_subido(const fs::path& clip) override { return clip.filename().string(); }
    nucleo::Resultado<void> marcar_subido(const fs::path&, std::string_view) override { return nucleo::hecho(); }
};

// GoogleTest builds a new fixture for each test, so the machine, the connections and the dialog
// queue start fresh. The machine is declared first, hence built before the other members and
// destroyed after them.
class ArranqueReplay : public ::testing::Test, public apoyo::Despacho {
protected:
    plataforma::prueba::Maquina maquina;
    puente::Conexiones conexiones;
    // Kept here as well as handed to the module, so a test can still queue answers after the
    // wiring is done.
    std::shared_ptr<DialogoFijo> dialogo = std::make_shared<DialogoFijo>();

    ArranqueReplay() {
        auto p = std::make_shared<SinPerfil>();
        replay::conectar(d, conexiones, replay::Vecinos{apoyo::grabador_compartido(), p, p, dialogo, std::make_shared<SinNube>(), nullptr});
    }

    // Worked out from leer_ajustes on each call, not stored, so the path is not tied to the
    // settings read at construction.
    fs::path grabaciones() { return replay::carpeta_grabaciones(replay::leer_ajustes()); }
};

// The nested piece requires the removal to be recursive; the clip in a sibling folder shows that
// only .temporal goes.
TEST_F(ArranqueReplay, la_carpeta_temporal_de_una_sesion_anterior_desaparece) {
    const fs::path temporal = grabaciones() / ".temporal";
    apoyo::escribir(temporal / "trozo_1.bin", "x");
    apoyo::escribir(temporal / "dentro" / "trozo_2.bin", "y");
    apoyo::escribir(grabaciones() / "Juego" / "clip.mkv", "clip");
    replay::iniciar(apoyo::grabador());
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporal)));
    EXPECT_EQ(apoyo::leer(grabaciones() / "Juego" / "clip.mkv"), "clip");
}

// The outside folder is written once and shared by the four cases, so damage done by one would
// also show in those after it.
TEST_F(ArranqueReplay, un_enlace_temporal_se_quita_como_enlace_sin_tocar_lo_que_senala) {
    const fs::path ajeno = maquina.raiz() / "ajeno";
    apoyo::escribir(ajeno / "importante.txt", "no se toca");
    apoyo::escribir(ajeno / "sub" / "otro.txt", "tampoco");
    struct Caso {
        const char* nombre;
        // A plain function pointer is enough because the lambdas capture nothing; both paths
        // arrive as arguments.
        void (*preparar)(const fs::path& temporal, const fs::path& ajeno);
    };
    const Caso casos[] = {
        {"enlace a una carpeta", [](const fs::path& t, const fs::path& a) { fs::create_directory_symlink(a, t); }},
        {"enlace dentro de la carpeta",
         [](const fs::path& t, const fs::path& a) {
             // Here .temporal is a real folder with links inside: a recursive removal must unlink
             // the entries and not descend through them.
             fs::create_directories(t);
             fs::create_directory_symlink(a, t / "enlace");
             fs::create_symlink(a / "importante.txt", t / "archivo");
         }},
        {"archivo suelto", [](const fs::path& t, const fs::path&) { apoyo::escribir(t, "x"); }},
        {"enlace roto", [](const fs::path& t, const fs::path& a) { fs::create_symlink(a / "no-existe", t); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The links are created directly inside this folder, so it has to exist first. From the
        // second case on this does nothing. Each case also relies on the previous .temporal being
        // gone, since creating a link over an existing name throws.
        fs::create_directories(grabaciones());
        const fs::path temporal = grabaciones() / ".temporal";
        c.preparar(temporal, ajeno);
        replay::quitar_temporal(grabaciones());
        // symlink_status looks at the link itself. A plain exists follows it, so a broken link
        // left behind would pass as removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporal)));
        EXPECT_EQ(apoyo::leer(ajeno / "importante.txt"), "no se toca");
        EXPECT_EQ(apoyo::leer(ajeno / "sub" / "otro.txt"), "tampoco");
    }
}

TEST_F(ArranqueReplay, la_bandera_del_hud_sigue_a_los_ajustes) {
    auto& g = apoyo::grabador();
    replay::iniciar(apoyo::grabador());
    EXPECT_FALSE(g.hud_fuera_de_captura);
    // Read after the first start, so the +1 below counts only what the second start changes.
    const auto cambios = g.cambios_hud_fuera.load();
    replay::Ajustes a;
    a.hud_en_grabacion = false;
    // The settings are written straight to their file, so the second start has to pick them up
    // from disk. The senses are opposite: hud_en_grabacion false must give hud_fuera_de_captura
    // true.
    const fs::path ruta = *replay::ruta_ajustes();
    fs::create_directories(ruta.parent_path());
    apoyo::escribir(ruta, replay::escribir_ajustes(a));
    replay::iniciar(apoyo::grabador());
    EXPECT_TRUE(g.hud_fuera_de_captura);
    EXPECT_EQ(g.cambios_hud_fuera.load(), cambios + 1);
}

TEST_F(ArranqueReplay, instala_el_registro_con_sus_ultimas_lineas) {
    const fs::path ruta = *nucleo::ruta_datos(replay::kArchivoRegistro);
    fs::create_directories(ruta.parent_path());
    // The blank line and the missing final newline are deliberate input: the answer must drop the
    // first and end both remaining lines with a newline.
    apoyo::escribir(ruta, "2025-01-01 10:00:00 una\n\n2025-01-01 10:00:01 dos");
    replay::iniciar(apoyo::grabador());
    EXPECT_EQ(llamar("replay_registro").json, Json("2025-01-01 10:00:00 una\n2025-01-01 10:00:01 dos\n").dump());
    replay::registrar("tres");
    // Only the end of the new line is compared, because the text before it varies with the moment
    // of writing.
    EXPECT_NE(apoyo::leer(ruta).find(" tres\n"), std::string::npos);
}

// An order's name, for comparing what the channel received.
std::string nombre(const replay::OrdenGrabador& o) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The branches must be if constexpr: only Probar is read for activo, and an ordinary
            // if would have to compile that access for the other orders too. An unlisted order
            // becomes "otra", so it makes a comparison fail instead of vanishing.
            if constexpr (std::is_same_v<T, replay::orden::ClipYa>) return "ClipYa";
            else if constexpr (std::is_same_v<T, replay::orden::Grabar>) return "Grabar";
            else if constexpr (std::is_same_v<T, replay::orden::Pausar>) return "Pausar";
            else if constexpr (std::is_same_v<T, replay::orden::Probar>) return v.activo ? "Probar(si)" : "Probar(no)";
            else if constexpr (std::is_same_v<T, replay::orden::AjustesCambiados>) return "AjustesCambiados";
            else return "otra";
        },
        o);
}

// Empties the receiver: a second call returns only the orders sent since the first.
std::vector<std::string> recibidas(replay::Receptor& r) {
    std::vector<std::string> v;
    while (auto o = r.intentar_recibir()) v.push_back(nombre(*o));
    return v;
}

TEST_F(ArranqueReplay, las_ordenes_de_la_pagina_llegan_al_canal_en_su_orden) {
    // Before the start-up there is no channel: the order is lost, the answer is still null.
    EXPECT_EQ(llamar("replay_clip_ya").json, "null");
    EXPECT_FALSE(replay::tomar_receptor(apoyo::grabador()));
    replay::iniciar(apoyo::grabador());
    auto receptor = replay::tomar_receptor(apoyo::grabador());
    ASSERT_TRUE(receptor);
    // Each start hands out its receiver once; a second request gets nothing.
    EXPECT_FALSE(replay::tomar_receptor(apoyo::grabador()));
    for (const char* c : {"replay_clip_ya", "replay_grabar", "replay_pausar"}) EXPECT_EQ(llamar(c).json, "null");
    EXPECT_EQ(llamar("replay_probar", {{"activo", true}}).json, "null");
    EXPECT_EQ(llamar("replay_probar", {{"activo", false}}).json, "null");
    // Saving settings sends an order as well, and it must queue behind the five from the page.
    // Nothing is drained until all six are sent, so the comparison covers their relative order.
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), replay::Ajustes{}));
    EXPECT_EQ(recibidas(*receptor),
              (std::vector<std::string>{"ClipYa", "Grabar", "Pausar", "Probar(si)", "Probar(no)", "AjustesCambiados"}));
    EXPECT_NE(error("replay_probar", {{"activo", "si"}}), "");
}

TEST_F(ArranqueReplay, un_segundo_arranque_cambia_de_canal_y_el_anterior_ya_no_recibe) {
    replay::iniciar(apoyo::grabador());
    auto primero = replay::tomar_receptor(apoyo::grabador());
    ASSERT_TRUE(primero);
    replay::iniciar(apoyo::grabador());
    auto segundo = replay::tomar_receptor(apoyo::grabador());
    ASSERT_TRUE(segundo);
    llamar("replay_grabar");
    // The first receiver is still held and can be polled, but the order sent after the second
    // start reaches only the new one.
    EXPECT_TRUE(recibidas(*primero).empty());
    EXPECT_EQ(recibidas(*segundo), std::vector<std::string>{"Grabar"});
    // Once the control thread's end is dropped, orders vanish without a word.
    segundo.reset();
    EXPECT_EQ(llamar("replay_clip_ya").json, "null");
}

TEST_F(ArranqueReplay, el_estado_antes_de_grabar_nada) {
    const Json e = Json::parse(llamar("replay_estado").json);
    EXPECT_TRUE(e["grabando"].is_null());
    EXPECT_TRUE(e["grabacion"].is_null());
    EXPECT_TRUE(e["error"].is_null());
    EXPECT_TRUE(e["ultimo_clip"].is_null());
    for (const char* f : {"tecla_ocupada", "tecla_grabar_ocupada", "tecla_pausa_ocupada", "tecla_escena_ocupada",
                          "tecla_micro_ocupada", "tecla_marca_ocupada", "micro_silenciado", "probando"})
        EXPECT_EQ(e[f], Json(false)) << f;
    EXPECT_EQ(e["teclas_escena_ocupadas"], Json::array());
    EXPECT_EQ(e["hud"], Json({"directo", "grabando", "libre", "clip"}));
    // Compares the key order too. The list is not alphabetical (carpeta comes before calculo), so
    // adding, removing or moving a key in the answer means updating it here.
    std::vector<std::string> claves;
    for (auto it = e.begin(); it != e.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"ajustes", "carpeta", "calculo", "formatos", "sitios", "hud", "grabando",
                                                "grabacion", "perdida", "error", "tecla_ocupada", "tecla_grabar_ocupada",
                                                "tecla_pausa_ocupada", "tecla_escena_ocupada", "tecla_micro_ocupada",
                                                "tecla_marca_ocupada", "micro_silenciado", "teclas_escena_ocupadas",
                                                "ultimo_clip", "probando"}));
}

TEST_F(ArranqueReplay, elegir_carpeta_ofrece_la_elegida_o_su_subcarpeta_replayvyr) {
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"USERPROFILE", "/home/ana"}, {"SystemRoot", "/usr"}}));
    struct Caso {
        std::optional<std::string> elegida;
        Json respuesta;
    };
    // With the profile at /home/ana and the system at /usr, the root and the profile folder are
    // answered with their Replayvyr subfolder, the system folder with null, and an ordinary folder
    // unchanged.
    const Caso casos[] = {
        {"/", Json("/Replayvyr")},
        {"/home/ana", Json("/home/ana/Replayvyr")},
        {"/usr", Json(nullptr)},
        {"/media/disco/Clips", Json("/media/disco/Clips")},
        // A Windows path is a relative name here: neither it nor its subfolder is a folder.
        {"C:\\Users\\Ana\\Videos", Json(nullptr)},
        {std::nullopt, Json(nullptr)},
        {"", Json(nullptr)},
    };
    // The whole queue is filled first, then matched by position: each command must open exactly
    // one dialog, or later cases would get another's answer.
    for (const auto& c : casos) dialogo->respuestas.push_back(c.elegida);
    for (const auto& c : casos)
        EXPECT_EQ(llamar("replay_elegir_carpeta").json, c.respuesta.dump()) << c.elegida.value_or("(cancelled)");
    // The replaced environment is not a fixture member, so it is reset by hand. EXPECT in the
    // loop, unlike ASSERT, lets a mismatch still reach this line.
    plataforma::fijar_entorno(nullptr);
}

}  // namespace
