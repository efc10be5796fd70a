// The chat area on its own: chat.json (reading, the order it is written in, the sealed key), the
// pure placement and reconnection rules, and the chats' own window made through the application's
// window capability. The windows' behaviour through the real start-up is in tests/app.
#include "replay/directo/chats.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>

#include "apoyo/grabador.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"
#include "puente/shell.hpp"

namespace {

namespace fs = std::filesystem;

// A window system that keeps which windows and views exist and runs everything on the caller's
// thread; every other question has no answer.
class ShellMinimo final : public puente::Shell {
public:
    // Guards both containers below. Each shell method that touches them takes it itself, and it
    // isn't recursive, so a test that locks it to read a field directly must not call `vistas()`
    // or `ventanas()` while holding it.
    std::mutex m;
    std::vector<std::string> ventanas_hechas;
    std::map<std::string, std::string> vistas_hechas;  // label → window

    bool motor_web_presente() override { return true; }
    bool preguntar(const std::string&, const std::string&) override { return false; }
    void abrir_direccion(const std::string&) override {}
    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const puente::DialogoArchivo&) override {
        return std::optional<std::string>{};
    }
    bool reclamar_instancia(std::function<void()>) override { return true; }
    nucleo::Resultado<void> crear_ventana(const puente::ConfigVentana& c) override {
        std::lock_guard g(m);
        ventanas_hechas.push_back(c.etiqueta);
        return nucleo::hecho();
    }
    bool existe_ventana(std::string_view etiqueta) override {
        std::lock_guard g(m);
        return std::find(ventanas_hechas.begin(), ventanas_hechas.end(), etiqueta) != ventanas_hechas.end();
    }
    std::vector<std::string> ventanas() override {
        std::lock_guard g(m);
        return ventanas_hechas;
    }
    nucleo::Resultado<Json> operar_ventana(std::string_view, std::string_view, const Json&) override {
        return nucleo::fallo("sin respuesta");
    }
    std::optional<puente::EstadoVentana> estado_ventana(std::string_view) override { return std::nullopt; }
    void evaluar(std::string_view, const std::string&) override {}
    void entregar_evento(std::string_view, const std::string&, const Json&) override {}
    // Runs the work before returning, so the tests need no event loop and see its effects as soon
    // as the call ends. A lock the caller holds is still held while `f` runs.
    void en_hilo_principal(std::function<void()> f) override { f(); }
    int ejecutar() override { return 0; }
    void salir(int) override {}
    // Keyed by label: making a view again under the same label replaces its window instead of
    // adding an entry. The window is not checked for existence here, so tests must check the order
    // of window and views by other means.
    nucleo::Resultado<void> crear_vista(std::string_view ventana, const puente::ConfigVista& c) override {
        std::lock_guard g(m);
        vistas_hechas[c.etiqueta] = std::string(ventana);
        return nucleo::hecho();
    }
    std::vector<std::string> vistas() override {
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (const auto& [etiqueta, _] : vistas_hechas) r.push_back(etiqueta);
        return r;
    }
    nucleo::Resultado<void> operar_vista(std::string_view, std::string_view, const Json&) override {
        return nucleo::hecho();
    }
    void borrar_datos_origen(std::string_view, const std::string&, AlBorrar fin) override { fin(nucleo::hecho()); }
};

// The application's window maker: it hands the window to the shell, or refuses with a sentence.
class VentanasPrueba final : public chats::Ventanas, public puente::DeArea {
public:
    // The area name given here is the one that `ChatsConectar` expects to find in the list of
    // connections.
    explicit VentanasPrueba(std::shared_ptr<ShellMinimo> shell) : DeArea("prueba"), shell_(std::move(shell)) {}
    std::vector<puente::ConfigVentana> pedidas;
    std::optional<std::string> rechazo;
    nucleo::Resultado<void> crear_ventana(const puente::ConfigVentana& c) override {
        // Recorded before the refusal is looked at, so a refused request counts too. That lets a
        // test inspect the configuration asked for even when no window was made.
        pedidas.push_back(c);
        if (rechazo) return nucleo::fallo(*rechazo);
        return shell_->crear_ventana(c);
    }

private:
    std::shared_ptr<ShellMinimo> shell_;
};

class Chats : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    plataforma::prueba::ProteccionInstalada proteccion{std::make_shared<plataforma::prueba::ProteccionFalsa>()};
    std::shared_ptr<ShellMinimo> shell = std::make_shared<ShellMinimo>();
    // Built from `shell`, so it has to stay declared after it: members are initialised in
    // declaration order.
    std::shared_ptr<VentanasPrueba> ventanas = std::make_shared<VentanasPrueba>(shell);

    // `escribir_chat` does not create folders, and its stream would fail silently without one, so
    // the data folder must exist before each test body.
    void SetUp() override { fs::create_directories(*nucleo::carpeta_datos()); }

    // Each call builds a fresh object over the same shell and data folder. Tests use it as a
    // restart: settings held only in memory by an earlier object are gone, and what is read comes
    // from chat.json.
    std::unique_ptr<chats::Chats> nuevos() { return std::make_unique<chats::Chats>(shell, ventanas, apoyo::grabador_compartido()); }
    fs::path ruta_chat() { return *nucleo::ruta_datos("chat.json"); }
    void escribir_chat(const std::string& texto) { std::ofstream(ruta_chat(), std::ios::binary) << texto; }
};

// A repeated key, text after the object or a value of the wrong type damages the whole file, and
// every setting falls back to its default: `{"acoplado": false} x` reads as docked. Unknown keys,
// nulls and trailing blanks do not. The array row gives the seven values by position, in the order
// they are saved, so its fifth value, false, is `acoplado`.
TEST_F(Chats, lectura_de_chat_json) {
    struct Caso {
        const char* texto;
        bool danado;
        bool acoplado;
        std::optional<std::string> ultimo;
    } casos[] = {
        {R"({"acoplado": false})", false, false, std::nullopt},
        {R"({"acoplado": false, "acoplado": true})", true, true, std::nullopt},
        {R"({"otra": 1, "ultimo_servicio": "steam"})", false, true, "steam"},
        {R"({"ts_clave": null, "ultimo_servicio": null})", false, true, std::nullopt},
        {R"({"acoplado": false} x)", true, true, std::nullopt},
        {"{\"acoplado\": false}\n  \t", false, false, std::nullopt},
        {R"([["discord"], true, true, false, false, null, "steam"])", false, false, "steam"},
        {R"({"teamspeak": "si"})", true, true, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto carpeta = ruta_chat().parent_path();
        // Removes the copies set aside by earlier rows as well as chat.json. One left over would
        // satisfy the `apartado` check of a later row whose own file had not been set aside.
        for (const auto& e : fs::directory_iterator(carpeta))
            if (e.path().filename().string().starts_with("chat.json")) fs::remove(e.path());
        escribir_chat(c.texto);
        auto aj = nuevos()->leer_ajustes();
        EXPECT_EQ(aj.acoplado, c.acoplado);
        EXPECT_EQ(aj.ultimo_servicio, c.ultimo);
        // These four hold in every row, because the texts either leave the setting out, give it
        // its default value or are rejected as a whole.
        EXPECT_TRUE(aj.mantener_al_cerrar);
        EXPECT_TRUE(aj.teamspeak);
        EXPECT_FALSE(aj.abrir_al_iniciar);
        EXPECT_FALSE(aj.ts_clave);
        EXPECT_EQ(fs::exists(ruta_chat()), !c.danado) << "a damaged file is set aside";
        if (c.danado) {
            bool apartado = false;
            for (const auto& e : fs::directory_iterator(carpeta))
                apartado |= e.path().filename().string().starts_with("chat.json.dañado-");
            EXPECT_TRUE(apartado);
        }
    }
    nucleo::tomar_danados();
}

TEST_F(Chats, guardar_escribe_en_orden_y_la_clave_sellada_nunca_en_claro) {
    std::mutex m;
    std::vector<Json> eventos;
    // Must be listening before the save below, which is what sends the event. The handler and the
    // later check share `eventos`, so both take `m`.
    nucleo::Suscripcion oido([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        if (n == "chat_ajustes") eventos.push_back(c);
    });
    // One key the program does not know and one value that differs from its default: the save must
    // drop the first and carry the second through.
    escribir_chat(R"({"desconocida": 1, "acoplado": false})");
    auto chats = nuevos();
    auto aj = chats->leer_ajustes();
    aj.ts_clave = "ABCD-clave-secreta";
    aj.silenciados = {"discord"};
    ASSERT_TRUE(chats->guardar_ajustes(aj));

    std::string texto = apoyo::leer(ruta_chat());
    EXPECT_EQ(texto.find("ABCD-clave-secreta"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("desconocida"), std::string::npos);
    auto j = nucleo::json::analizar(texto);
    ASSERT_TRUE(j);
    std::vector<std::string> claves;
    // Iteration gives the order in the file because the parsed object keeps insertion order. One
    // that sorted its keys would put `abrir_al_iniciar` first and fail the comparison below.
    for (auto it = j->begin(); it != j->end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"silenciados", "teamspeak", "mantener_al_cerrar", "abrir_al_iniciar",
                                                "acoplado", "ts_clave", "ultimo_servicio"}));
    EXPECT_TRUE((*j)["ts_clave"].is_string());
    EXPECT_NE(texto.find("\n  \"teamspeak\": true,\n"), std::string::npos) << texto;

    // Pages learn only that a key is set.
    {
        std::lock_guard g(m);
        ASSERT_FALSE(eventos.empty());
        EXPECT_EQ(nucleo::json::escribir(eventos.back()),
                  R"({"silenciados":["discord"],"teamspeak":true,"mantener_al_cerrar":true,"abrir_al_iniciar":false,)"
                  R"("acoplado":false,"ts_clave":true,"ultimo_servicio":null})");
    }

    // A new process reads the key back; another account cannot.
    EXPECT_EQ(nuevos()->leer_ajustes().ts_clave, "ABCD-clave-secreta");

    // A key that cannot be sealed is not written at all.
    proteccion->fallar_con("sin protección");
    // With sealing broken the save still succeeds, and the key becomes null in the file rather
    // than plain text or an error.
    ASSERT_TRUE(chats->guardar_ajustes(aj));
    proteccion->fallar_con(std::nullopt);
    EXPECT_TRUE(nucleo::json::analizar(apoyo::leer(ruta_chat()))->at("ts_clave").is_null());
    // The file holds null at this point, so the answer comes from the object's memory. A new
    // object would find no key.
    EXPECT_EQ(chats->leer_ajustes().ts_clave, "ABCD-clave-secreta") << "it holds for this run";
    // Seals the key into the file again. Without this save the next block would read a null and
    // pass without ever trying to open a key sealed by someone else.
    ASSERT_TRUE(chats->guardar_ajustes(aj));
    {
        plataforma::prueba::ProteccionInstalada ajena{std::make_shared<plataforma::prueba::ProteccionFalsa>("otro")};
        // Needs a new object, since `chats` would answer from memory. A key that cannot be opened
        // costs only the key: the muted services are still read, so the file is not treated as
        // damaged.
        auto leida = nuevos()->leer_ajustes();
        EXPECT_FALSE(leida.ts_clave);
        EXPECT_EQ(leida.silenciados, std::vector<std::string>{"discord"});
    }
}

// A save the disk refuses answers its error and keeps the settings the file still holds, so none
// vanish at the next start.
TEST_F(Chats, un_guardado_que_falla_responde_error_y_deja_los_de_antes) {
    auto chats = nuevos();
    auto aj = chats->leer_ajustes();
    fs::remove_all(ruta_chat().parent_path());
    // Puts a plain file where the data folder was, so nothing can be created beneath that path.
    // Unlike removing write permission, this also stops an account that ignores permissions.
    std::ofstream(ruta_chat().parent_path().string()) << "no es una carpeta";
    aj.abrir_al_iniciar = true;
    EXPECT_FALSE(chats->guardar_ajustes(aj));
    // The other two ways of changing settings go through a save as well, and each must report the
    // failure.
    EXPECT_FALSE(chats->silenciar("discord", true));
    EXPECT_FALSE(chats->aplicar_interruptores(false, true, true));
    // The failed save asked for true, but reading gives false: the object drops the change in
    // memory too. The next two checks show the same for muting and for the switches.
    EXPECT_FALSE(chats->leer_ajustes().abrir_al_iniciar);
    EXPECT_TRUE(chats->leer_ajustes().silenciados.empty());
    EXPECT_TRUE(chats->leer_ajustes().mantener_al_cerrar);
    fs::remove(ruta_chat().parent_path());
    fs::create_directories(ruta_chat().parent_path());
    // The same object saves once the folder is back, so an earlier failure does not stick. `aj`
    // still carries the change that was refused.
    ASSERT_TRUE(chats->guardar_ajustes(aj));
    EXPECT_TRUE(chats->leer_ajustes().abrir_al_iniciar);
}

// The undocked window is made by the application, with the chats' own size and frame; a window it
// cannot make stops the opening with its reason, before any view exists.
TEST_F(Chats, la_ventana_propia_la_hace_la_aplicacion_y_su_rechazo_llega_al_que_abre) {
    // Undocked, so that opening a service needs the chats' own window.
    escribir_chat(R"({"acoplado": false})");
    ventanas->rechazo = "No se ha podido crear la ventana";
    auto chats = nuevos();
    auto r = chats->abrir("discord", true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido crear la ventana");
    EXPECT_TRUE(shell->vistas().empty());
    ASSERT_EQ(ventanas->pedidas.size(), 1u);
    // Refers into the vector, so it is good only until the next request is recorded: the second
    // `abrir` below adds an element and may move the storage.
    const auto& c = ventanas->pedidas.front();
    EXPECT_EQ(c.etiqueta, chats::kVentana);
    EXPECT_EQ(c.titulo, "Chat · Vornelle Kestrun");
    EXPECT_EQ(std::pair(c.ancho, c.alto), std::pair(1100, 780));
    EXPECT_FALSE(c.visible);
    EXPECT_FALSE(c.decorada);
    EXPECT_TRUE(c.sin_pagina);

    // A second request reaching the maker shows that the failed opening left nothing behind that
    // counts the window as already made.
    ventanas->rechazo.reset();
    ASSERT_TRUE(chats->abrir("discord", true));
    EXPECT_EQ(ventanas->pedidas.size(), 2u);
    // Taken only after `abrir` has returned, because opening goes through shell methods that lock
    // the same mutex.
    std::lock_guard g(shell->m);
    // Opening one service makes three views in the same window: the service, the bar and the
    // background. A map is compared, so the order in which they were made is not checked.
    EXPECT_EQ(shell->vistas_hechas, (std::map<std::string, std::string>{
                                        {"chat-discord", "chats"}, {"chats-barra", "chats"}, {"chats-fondo", "chats"}}));
}

TEST(ChatsConectar, anota_la_capacidad_de_ventanas_y_registra_los_comandos) {
    auto shell = std::make_shared<ShellMinimo>();
    puente::Despachador d;
    puente::Conexiones c;
    auto hechos = chats::conectar(d, c, chats::Vecinos{shell, std::make_shared<VentanasPrueba>(shell), apoyo::grabador_compartido()});
    ASSERT_TRUE(hechos);
    EXPECT_EQ(c.lista(), (std::vector<puente::Conexion>{{"replay/directo", "ventanas", "prueba", false}}));
    // A missing window maker is a wiring mistake, so it throws while connecting instead of
    // answering an error the first time someone opens a chat.
    EXPECT_THROW(chats::conectar(d, c, chats::Vecinos{shell, nullptr, apoyo::grabador_compartido()}), std::logic_error);
}

TEST(ChatsReglas, zonas_de_barra_y_servicio) {
    auto b = chats::zona_barra({0, 0, 1100, 780});
    EXPECT_DOUBLE_EQ(b.ancho, 1100);
    EXPECT_DOUBLE_EQ(b.alto, 46);
    // The margin of 5 applies to both sides and the bottom, and the bar takes the top: 1100 - 2·5
    // = 1090 wide and 780 - 46 - 5 = 729 high.
    auto s = chats::zona_servicio({0, 0, 1100, 780}, 5);
    EXPECT_DOUBLE_EQ(s.x, 5);
    EXPECT_DOUBLE_EQ(s.y, 46);
    EXPECT_DOUBLE_EQ(s.ancho, 1090);
    EXPECT_DOUBLE_EQ(s.alto, 729);
    // Here the sums go negative, 4 - 10 = -6 and 30 - 46 - 5 = -21, and each side is held at 1 so
    // the view never gets an empty or inverted area.
    auto diminuta = chats::zona_servicio({0, 0, 4, 30}, 5);
    EXPECT_DOUBLE_EQ(diminuta.ancho, 1);
    EXPECT_DOUBLE_EQ(diminuta.alto, 1);
    EXPECT_DOUBLE_EQ(chats::ancho_minimo_principal(std::nullopt), 1124);
}

TEST(ChatsReglas, reconexion_abre_el_activo_el_ultimo) {
    EXPECT_EQ(chats::orden_reconexion({"steam", "discord"}, "steam"), (std::vector<std::string>{"discord", "steam"}));
    // The active service sits in the middle here, which the first case cannot show: it moves to
    // the end and the others keep their order. Sorting would have put discord before steam.
    EXPECT_EQ(chats::orden_reconexion({"steam", "teamspeak", "discord"}, "teamspeak"),
              (std::vector<std::string>{"steam", "discord", "teamspeak"}));
}

}  // namespace
