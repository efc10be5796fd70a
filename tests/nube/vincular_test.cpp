// Linking the main and clips accounts, unlinking with the revocation rule, and the cloud commands
// as the card calls them.
#include "puente/despachador.hpp"
#include "savevyr/ajustes.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/navegador_falso.hpp"
#include "configuracion/estado_nube.hpp"
#include "maquina.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nube/restaurar.hpp"
#include "nube/indice.hpp"
#include "nube/oauth.hpp"
#include "plataforma/acciones.hpp"

namespace prueba_nube {
namespace {

using Paso = apoyo::NavegadorFalso::Paso;

// The application's threads, run where they start: a revocation is over when the call returns.
class HilosEnLinea final : public nube::Hilos, public puente::DeArea {
public:
    HilosEnLinea() : DeArea("app") {}
    // Grows by one for each thread started. Tests use its size to tell whether a revocation was
    // launched, and clear it by hand between cases.
    std::vector<std::string> nombres;
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) override {
        nombres.push_back(nombre);
        // A default-constructed stop_token has no stop state, so the body is never asked to stop
        // and runs to its end before arrancar returns true.
        cuerpo(std::stop_token{});
        return true;
    }
};

// Linking never asks for a game.
class PartidasSinJuegos final : public nube::PartidasDeJuego, public puente::DeArea {
public:
    // Satisfies the interface that nube::conectar needs in SetUp. Looking up a game fails, so a
    // command that needed one would report "sin juegos" instead of touching saves.
    PartidasSinJuegos() : DeArea("savevyr") {}
    nucleo::Resultado<biblioteca::Juego> juego(std::string_view) override { return nucleo::fallo("sin juegos"); }
    bool abierto(const biblioteca::Juego&) override { return false; }
    fs::path carpeta_copias(const biblioteca::Juego&) override { return {}; }
    std::vector<Lugar> lugares(const biblioteca::Juego&) override { return {}; }
    nucleo::Resultado<void> comprobar_ajena(const biblioteca::Juego&, const fs::path&) override {
        return nucleo::fallo("sin juegos");
    }
    nucleo::Resultado<bool> restaurar(const biblioteca::Juego&, std::string_view) override {
        return nucleo::fallo("sin juegos");
    }
    nucleo::Resultado<void> terminar_cambio_huecos(const biblioteca::Juego&) override { return nucleo::hecho(); }
};

// Fixture for two ways into the same state: tests call the nube functions on propio directly, or
// go through the dispatcher with llamar and error. Inside it, nube followed by a dot is the fake
// cloud object, while nube followed by :: is still the namespace, because lookup before :: ignores
// variables.
class Vincular : public Maquina {
protected:
    // The same object is handed to the commands in SetUp, so the names read here are those of the
    // threads the commands started.
    std::shared_ptr<HilosEnLinea> hilos = std::make_shared<HilosEnLinea>();
    std::unique_ptr<apoyo::NavegadorFalso> navegador;
    // Declared before d, so it is destroyed after the dispatcher it was wired to.
    puente::Conexiones conexiones;
    // Made after the fixture's fresh context, which its calls run in; asynchronous calls run in
    // place, so every answer is there when a call returns.
    std::unique_ptr<puente::Despachador> d;

    void SetUp() override {
        Maquina::SetUp();
        d = std::make_unique<puente::Despachador>([](std::string, std::function<void()> f) { f(); });
        // This overload registers the cloud commands on the dispatcher. The one the tests call
        // with propio and a provider is a different function, which links an account.
        nube::conectar(*d, conexiones,
                      nube::Vecinos{propio, hilos, std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr()),
                                    std::make_shared<PartidasSinJuegos>(), ajustes});
    }
    // Sends one command through the dispatcher as the card would and returns its answer. The
    // callback writes into locals by reference, which works only because the answer arrives before
    // despachar returns.
    puente::Respuesta llamar(const std::string& comando, Json argumentos = Json::object()) {
        puente::Respuesta r;
        int respuestas = 0;
        puente::Invocacion inv;
        inv.comando = comando;
        inv.argumentos = std::move(argumentos);
        inv.webview = inv.ventana = "main";
        inv.contestar = [&](puente::Respuesta x) {
            r = std::move(x);
            ++respuestas;
        };
        d->despachar(std::move(inv));
        // Fails both when a command never answers and when it answers twice. In the first case the
        // caller gets a default Respuesta.
        EXPECT_EQ(respuestas, 1) << comando;
        return r;
    }
    // For commands that must fail: returns the message so the test can compare it. The check is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string error(const std::string& comando, Json argumentos = Json::object()) {
        auto r = llamar(comando, std::move(argumentos));
        EXPECT_FALSE(r.exito) << comando << " answered " << r.json;
        return r.error;
    }
    void TearDown() override {
        // The registered actions belong to navegador, a member that is destroyed after TearDown,
        // so they are unregistered while it still exists.
        plataforma::fijar_acciones(nullptr);
        Maquina::TearDown();
    }
    // The browser the next link opens: it comes back with a code.
    void navegador_para(const std::string& proveedor, std::vector<Paso> pasos = {Paso::codigo}) {
        navegador = std::make_unique<apoyo::NavegadorFalso>(nube, proveedor, std::move(pasos));
        // A cancel step in the script goes through oauth::cancelar on this context's own
        // cancellation state, the way a user's cancel would reach a link in progress.
        navegador->al_cancelar = [this] { nube::oauth::cancelar(propio->cancelar_conexion); };
        plataforma::fijar_acciones(navegador->acciones());
    }
    // Seeds a main account already in use: token "viejo", 1 used of 2, and one upload owed. Tests
    // later look for these values to tell kept data from replaced data.
    void con_pendiente_y_cuenta(Proveedor p, const std::string& nombre, bool caducada) {
        auto b = nube::bloquear_local(*propio);
        // The token's expiry lies in the future, so only the caducada flag below decides whether
        // the account counts as expired.
        b->token = token(p, "viejo", "viejo-r", static_cast<std::uint64_t>(ahora() + 3600));
        b->cuenta = supabase::Cuenta{nombre, 1, 2};
        b->caducada = caducada;
        b->pendientes = {supabase::Pendiente{"steam:1", "Uno", "a.zip"}};
        // Takes b, so the generation changes under the same lock as the fields above, and one
        // guardar then writes it all.
        nube::nueva_generacion(*propio, b, nube::Ranura::principal);
        b.guardar();
    }
    // A missing file gives nullopt, which differs from an empty one, so tests can check that
    // nothing was ever written.
    std::optional<std::string> configuracion_nube() {
        auto r = datos() / "configuracion_nube.json";
        if (!fs::exists(r)) return std::nullopt;
        return apoyo::leer(r);
    }
};

TEST_F(Vincular, una_cuenta_nueva_avisa_antes_de_leer_sus_datos_y_empieza_los_ajustes_de_cero) {
    con_pendiente_y_cuenta(Proveedor::dropbox, "otra@dropbox.com", false);
    navegador_para("google");
    ASSERT_TRUE(nube::conectar(*propio, Proveedor::google));
    auto l = nube::local(*propio);
    ASSERT_TRUE(l.token);
    EXPECT_EQ(l.token->proveedor, Proveedor::google);
    ASSERT_TRUE(l.cuenta);
    EXPECT_EQ(l.cuenta->nombre, "ana@gmail.com");
    EXPECT_FALSE(l.caducada);
    EXPECT_TRUE(l.pendientes.empty());
    // Compared as exact text, so key order and spacing count too.
    EXPECT_EQ(configuracion_nube(), R"({"pendiente":true,"base_comun":null,"base_sistema":null})");
    // The whole list is compared: a second event, or an extra key in this one, would fail.
    EXPECT_EQ(eventos_nube(), (std::vector<Json>{Json{{"conectada", true}}}));
    EXPECT_TRUE(hilos->nombres.empty()) << "linking over an account revokes nothing";
    EXPECT_EQ(apoyo::leer(ruta_nube()).find("google-acceso"), std::string::npos) << "never stored in clear";
}

// Linking counts as a renewal only when the stored account is expired and also has the same name.
// The three cases are both conditions together, then each one missing in turn.
TEST_F(Vincular, volver_a_vincular_una_cuenta_caducada) {
    struct Caso {
        const char* nombre;
        bool caducada;
        std::string cuenta_guardada;
        bool renovacion;  // the same account: owed work and settings state kept
    };
    const Caso casos[] = {
        {"the same expired account", true, "ana@gmail.com", true},
        {"another account of the same provider", true, "luis@gmail.com", false},
        {"the same account, not expired", false, "ana@gmail.com", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The file left by the second case would otherwise satisfy the third, even if that link
        // wrote nothing.
        fs::remove(datos() / "configuracion_nube.json");
        {
            // The inner block releases m_ before the link below runs.
            std::lock_guard g(m_);
            eventos.clear();
        }
        con_pendiente_y_cuenta(Proveedor::google, c.cuenta_guardada, c.caducada);
        navegador_para("google");
        ASSERT_TRUE(nube::conectar(*propio, Proveedor::google));
        auto l = nube::local(*propio);
        EXPECT_FALSE(l.caducada);
        ASSERT_TRUE(l.token);
        // Renewed or not, the old access token must be replaced.
        EXPECT_NE(l.token->acceso, "viejo");
        ASSERT_TRUE(l.cuenta);
        if (c.renovacion) {
            EXPECT_EQ(l.pendientes.size(), 1u);
            EXPECT_EQ(l.cuenta->usado, 1u) << "the stored details are kept";
            EXPECT_FALSE(configuracion_nube());
            // Only a renewal carries caducada false in its event; a new account announces
            // conectada alone.
            EXPECT_EQ(eventos_nube(), (std::vector<Json>{Json{{"conectada", true}, {"caducada", false}}}));
        } else {
            EXPECT_TRUE(l.pendientes.empty());
            EXPECT_EQ(l.cuenta->nombre, "ana@gmail.com");
            EXPECT_EQ(configuracion_nube(), R"({"pendiente":true,"base_comun":null,"base_sistema":null})");
            EXPECT_EQ(eventos_nube(), (std::vector<Json>{Json{{"conectada", true}}}));
        }
    }
}

TEST_F(Vincular, un_intento_fallido_no_guarda_nada) {
    // The script has a cancel step and no code, so the attempt ends before there is any token to
    // store.
    navegador_para("onedrive", {Paso::cancelar});
    auto r = nube::conectar(*propio, Proveedor::onedrive);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Conexión cancelada.");
    EXPECT_FALSE(nube::local(*propio).token);
    EXPECT_FALSE(configuracion_nube());
    EXPECT_TRUE(eventos_nube().empty());
}

TEST_F(Vincular, la_cuenta_de_clips_no_toca_la_principal) {
    con_pendiente_y_cuenta(Proveedor::dropbox, "ana@dropbox.com", false);
    nube.cuenta("dropbox", "viejo", "viejo-r");
    // Makes reading the account details fail after the token has been obtained. The second link
    // below succeeds with nothing reset, so the failure no longer applies by then.
    nube.fallar("GET", "/v1.0/me", {500, {}, "caído"});
    navegador_para("onedrive");
    auto r = nube::conectar_clips(*propio, Proveedor::onedrive);
    // A failed result here does not mean that nothing changed: the token is stored, but without
    // account details.
    ASSERT_FALSE(r) << "its details could not be read";
    auto l = nube::local(*propio);
    ASSERT_TRUE(l.token_clips) << "the token stays";
    EXPECT_EQ(l.token_clips->proveedor, Proveedor::onedrive);
    EXPECT_FALSE(l.cuenta_clips);
    EXPECT_EQ(l.token->acceso, "viejo");
    EXPECT_EQ(l.pendientes.size(), 1u);
    EXPECT_FALSE(configuracion_nube());
    EXPECT_TRUE(eventos_nube().empty()) << "no conectada event for clips";

    navegador_para("onedrive");
    ASSERT_TRUE(nube::conectar_clips(*propio, Proveedor::onedrive));
    l = nube::local(*propio);
    ASSERT_TRUE(l.cuenta_clips);
    EXPECT_EQ(l.cuenta_clips->nombre, "ana@ejemplo.com");
    EXPECT_EQ(l.cuenta->nombre, "ana@dropbox.com");
}

// The main token is revoked unless both slots hold Google accounts. Google's revocation ends the
// app's whole grant for a user, so it could also end the clips token if both belong to the same
// person.
TEST_F(Vincular, desconectar_revoca_salvo_dos_cuentas_de_google) {
    struct Caso {
        const char* nombre;
        std::optional<Proveedor> principal, clips;
        bool revocada;
    };
    const Caso casos[] = {
        {"google with a google clips account", Proveedor::google, Proveedor::google, false},
        {"google with a dropbox clips account", Proveedor::google, Proveedor::dropbox, true},
        {"google alone", Proveedor::google, std::nullopt, true},
        {"dropbox with a google clips account", Proveedor::dropbox, Proveedor::google, true},
        {"no account", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Requests are counted below, so those of the previous case must be gone.
        nube.vaciar();
        hilos->nombres.clear();
        {
            std::lock_guard g(m_);
            eventos.clear();
        }
        const auto t = static_cast<std::uint64_t>(ahora() + 3600);
        if (c.principal) vincular(nube::Ranura::principal, token(*c.principal, "acc-p", "ren-p", t));
        if (c.clips) vincular(nube::Ranura::clips, token(*c.clips, "acc-c", "ren-c", t));
        // Read after linking, so that the difference measured below comes from the disconnection
        // alone.
        const auto g = nube::generacion(*propio, nube::Ranura::principal);
        nube.cuenta("dropbox", "acc-p", "ren-p");

        auto r = llamar("nube_desconectar");
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(r.json, "null");
        auto l = nube::local(*propio);
        EXPECT_FALSE(l.token);
        EXPECT_FALSE(l.cuenta);
        EXPECT_EQ(l.token_clips.has_value(), c.clips.has_value()) << "the clips account stays";
        // Holds for the case with no account as well: disconnecting still moves the generation on
        // by one and still sends its event.
        EXPECT_EQ(nube::generacion(*propio, nube::Ranura::principal), g + 1);
        EXPECT_EQ(hilos->nombres.size(), c.revocada ? 1u : 0u);
        // The providers revoke at different paths. A Dropbox main account gives 0 + 1 and a Google
        // one 1 + 0, so the sum is 1 whichever was linked.
        const auto revocaciones = nube.peticiones("/revoke").size() + nube.peticiones("/2/auth/token/revoke").size();
        EXPECT_EQ(revocaciones, c.revocada ? 1u : 0u);
        EXPECT_EQ(eventos_nube(), (std::vector<Json>{Json{{"conectada", false}}}));
        // Also cleans up: a clips account left here would carry over into the next case, such as
        // "google alone".
        if (c.clips) {
            ASSERT_TRUE(llamar("nube_clips_desconectar").exito);
            EXPECT_FALSE(nube::local(*propio).token_clips);
        }
    }
}

TEST_F(Vincular, los_estados_que_ve_la_tarjeta) {
    auto estado = llamar("nube_estado");
    ASSERT_TRUE(estado.exito);
    auto e = Json::parse(estado.json);
    const auto l = nube::local(*propio);
    EXPECT_EQ(e.dump(), Json({{"proveedor", nullptr},
                              {"proveedor_nombre", ""},
                              {"cuenta", nullptr},
                              {"sincronizar", true},
                              {"equipo_id", l.equipo_id},
                              {"equipo_nombre", nube::nombre_equipo()},
                              {"max_equipos", 99},
                              {"caducada", false},
                              {"disponibles", Json::array({"google", "onedrive", "dropbox"})}})
                           .dump());
    // The machine has its identifier before any account is linked.
    EXPECT_EQ(l.equipo_id.size(), 16u);

    vincular(nube::Ranura::principal, token(Proveedor::dropbox, "a", "r", static_cast<std::uint64_t>(ahora() + 3600)));
    {
        // Scoped so that the lock is released before the commands below read the state.
        auto b = nube::bloquear_local(*propio);
        b->cuenta = supabase::Cuenta{"ana@dropbox.com", 300, 1000};
        b->caducada = true;
        b.guardar();
    }
    auto clips = Json::parse(llamar("nube_clips").json);
    // With no clips account of its own, the card is shown the main one, including its expired
    // flag, and propia false tells the two situations apart.
    EXPECT_EQ(clips.dump(), Json({{"proveedor", "dropbox"},
                                  {"proveedor_nombre", "Dropbox"},
                                  {"cuenta", {{"nombre", "ana@dropbox.com"}, {"usado", 300}, {"total", 1000}}},
                                  {"propia", false},
                                  {"subir", true},
                                  {"caducada", true},
                                  {"disponibles", Json::array({"google", "onedrive", "dropbox"})}})
                                .dump());
    e = Json::parse(llamar("nube_estado").json);
    EXPECT_EQ(e["proveedor"], "dropbox");
    EXPECT_EQ(e["caducada"], true);

    ASSERT_TRUE(llamar("nube_clips_subir", {{"si", false}}).exito);
    ASSERT_TRUE(llamar("nube_sincronizar", {{"si", false}}).exito);
    auto archivo = archivo_nube();
    EXPECT_EQ(archivo["clips_subir"], false);
    EXPECT_EQ(archivo["sincronizar"], false);
    // The argument must be a real boolean; a string is refused, not converted.
    EXPECT_FALSE(error("nube_sincronizar", {{"si", "no"}}).empty());
}

TEST_F(Vincular, volver_a_elegir_los_ajustes_pide_una_nube) {
    EXPECT_EQ(error("configuracion_volver_a_elegir"), "Conecta tu nube primero");
    EXPECT_FALSE(configuracion_nube());
    vincular(nube::Ranura::principal, token(Proveedor::google, "a", "r", static_cast<std::uint64_t>(ahora() + 3600)));
    const auto antes = configuracion_nube();
    // Replaces the rename step for the whole process with one that fails as if the disk were full,
    // so saving cannot complete. It must be put back before the successful attempt below.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    EXPECT_FALSE(error("configuracion_volver_a_elegir").empty()) << "a save the disk refused is no success";
    plataforma::prueba::fijar_renombrar(nullptr);
    // The failed save leaves the file as it was, or still absent if it was absent.
    EXPECT_EQ(configuracion_nube(), antes);
    ASSERT_TRUE(llamar("configuracion_volver_a_elegir").exito);
    auto j = *nucleo::json::analizar(*configuracion_nube());
    EXPECT_EQ(j["pendiente"], true);
}

TEST_F(Vincular, los_comandos_de_conectar_rechazan_una_nube_desconocida_sin_abrir_nada) {
    navegador_para("google");
    for (const char* comando : {"nube_conectar", "nube_clips_conectar"})
        for (const char* nombre : {"Google", "icloud", ""}) {
            SCOPED_TRACE(std::string(comando) + " " + nombre);
            EXPECT_EQ(error(comando, {{"proveedor", nombre}}), "Nube desconocida");
        }
    EXPECT_TRUE(navegador->abiertas().empty());
    ASSERT_TRUE(llamar("nube_conectar", {{"proveedor", "google"}}).exito);
    EXPECT_TRUE(nube::local(*propio).token);
    // Exactly one page, from the valid link. The refused calls opened none.
    EXPECT_EQ(navegador->abiertas().size(), 1u);
    navegador_para("dropbox");
    auto r = llamar("nube_clips_conectar", {{"proveedor", "dropbox"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(Json::parse(llamar("nube_clips").json)["cuenta"]["nombre"], "ana@dropbox.com");
    // Cancelling with no link in progress is still a success.
    EXPECT_TRUE(llamar("nube_cancelar_conectar").exito);
}

}  // namespace
}  // namespace prueba_nube

namespace prueba_nube {
namespace {

TEST_F(Vincular, la_tarjeta_ve_los_equipos_la_cuenta_y_la_copia_remota) {
    EXPECT_EQ(error("nube_detalles"), "No hay ninguna nube conectada");
    EXPECT_EQ(error("nube_quitar_equipo", {{"id", "aaaa"}}), "No hay ninguna nube conectada");
    // Unlike the two commands above, this one treats a missing account as an ordinary answer, not
    // an error.
    EXPECT_EQ(llamar("nube_remota", {{"id", "steam:1"}}).json, "null") << "no account, no remote copy";

    nube.cuenta("dropbox", "acceso", "r");
    vincular(nube::Ranura::principal, token(Proveedor::dropbox, "acceso", "r", ahora() + 3600));
    auto r = llamar("nube_detalles");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(Json::parse(r.json)["equipos"], Json::array()) << "no index yet: no machines";

    nube::proveedores::Indice i;
    // Added out of order on purpose of the check below, where the answer lists aaaa before bbbb,
    // as pairs of identifier and data.
    i.equipos["bbbb"] = {"Portátil", 20};
    i.equipos["aaaa"] = {"Sobremesa", 10};
    // The values fill the fields in declaration order and come back by name below: 30 as fecha,
    // "aaaa" as equipo, 99 as tamano.
    i.juegos["steam:1"] = {"2026-01-01 10-00-00.zip", "Uno", 30, "aaaa", "Sobremesa", 99};
    nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));

    r = llamar("nube_detalles");
    ASSERT_TRUE(r.exito) << r.error;
    auto d = Json::parse(r.json);
    EXPECT_EQ(d["equipos"], Json::parse(R"([["aaaa",{"nombre":"Sobremesa","visto":10}],["bbbb",{"nombre":"Portátil","visto":20}]])"));
    ASSERT_TRUE(d["cuenta"].is_object());
    // Asking for details also saves the account to the local file, so the card and the file agree.
    EXPECT_EQ(archivo_nube()["cuenta"]["nombre"], d["cuenta"]["nombre"]) << "the account read is kept";

    r = llamar("nube_remota", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"({"archivo":"2026-01-01 10-00-00.zip","carpeta":"Uno","fecha":30,"equipo":"aaaa","equipo_nombre":"Sobremesa","tamano":99})");
    EXPECT_EQ(llamar("nube_remota", {{"id", "steam:9"}}).json, "null");

    // Taken before the removals, since any write to the index would change it.
    const auto version = nube.version("dropbox", "sincronizacion.json");
    EXPECT_TRUE(llamar("nube_quitar_equipo", {{"id", "cccc"}}).exito);
    EXPECT_EQ(nube.version("dropbox", "sincronizacion.json"), version) << "an unknown machine writes nothing";
    EXPECT_TRUE(llamar("nube_quitar_equipo", {{"id", "aaaa"}}).exito);
    // Read back from the fake cloud, not from the answer, to show that the removal reached the
    // remote index and spared the other machine.
    auto quedan = nube::analizar_indice(*nube.contenido("dropbox", "sincronizacion.json"));
    ASSERT_TRUE(quedan);
    EXPECT_EQ(quedan->equipos.size(), 1u);
    EXPECT_TRUE(quedan->equipos.count("bbbb"));
}

}  // namespace
}  // namespace prueba_nube
