// The TeamSpeak link against a ClientQuery fake on loopback: finding and trying keys, the states
// it publishes, the channel's messages, the requests the commands hand it, and the wire protocol
// on its own (escaping, records, one command's reply) against a peer that answers a script.
#include "replay/directo/teamspeak.hpp"
#include "replay/directo/teamspeak_protocolo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include "apoyo/grabador.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/teamspeak_falso.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "plataforma/red.hpp"
#include "puente/shell.hpp"
#include "replay/directo/chats.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using teamspeak::EstadoTs;

// ---- the wire protocol ---------------------------------------------------------------------------

TEST(TeamSpeakProtocolo, escapar_y_desescapar) {
    // In plain characters, a space becomes \s, a bar \p, a slash \/ and a backslash is doubled.
    // These are the characters that would otherwise split a command or a record.
    EXPECT_EQ(teamspeak::escapar("a b|c/d\\e"), "a\\sb\\pc\\/d\\\\e");
    EXPECT_EQ(teamspeak::escapar("tab\there\nnl\rcr"), "tab\\there\\nnl\\rcr");
    // Bytes outside the escaped set pass through untouched: UTF-8 letters, and also the control
    // characters that get no escape here.
    EXPECT_EQ(teamspeak::escapar("ñandú\a\b\f\v"), "ñandú\a\b\f\v");
    // The odd rows: an unknown escape loses its backslash and keeps the letter (\q gives q), and a
    // lone backslash at the end is dropped. In the third row a doubled backslash is consumed as a
    // pair, so the b after it is not read as part of an escape.
    struct Caso {
        const char* valor;
        const char* esperado;
    } casos[] = {{"x\\qy", "xqy"}, {"fin\\", "fin"}, {"a\\\\b", "a\\b"}, {"\\s\\p\\/\\n\\t\\r", " |/\n\t\r"}};
    for (const auto& c : casos) EXPECT_EQ(teamspeak::desescapar(c.valor), c.esperado) << c.valor;
    // Whatever escapar writes, desescapar must give back unchanged, the empty text included.
    for (std::string t : {"a b|c/d\\e\t\n\r", "", "sin nada"}) EXPECT_EQ(teamspeak::desescapar(teamspeak::escapar(t)), t);
}

TEST(TeamSpeakProtocolo, registros_de_una_linea) {
    // The bar separates records and the space separates fields. Values are unescaped only after
    // the split, so the \s inside the nickname ends up as a space without cutting the field in
    // two.
    auto dos = teamspeak::registros("clid=5 client_nickname=Ana\\sMar|clid=7");
    ASSERT_EQ(dos.size(), 2u);
    EXPECT_EQ(dos[0].at("clid"), "5");
    EXPECT_EQ(dos[0].at("client_nickname"), "Ana Mar");
    EXPECT_EQ(dos[1], (teamspeak::RegistroTs{{"clid", "7"}}));
    // A key without an equals sign is kept, with an empty value.
    EXPECT_EQ(teamspeak::registros("virtualserver_name"), (std::vector<teamspeak::RegistroTs>{{{"virtualserver_name", ""}}}));
    // Three rules in one line: only the first equals sign splits, so "a==b" is a with "=b"; two
    // spaces in a row make no empty field; and of a repeated key the last value stays.
    EXPECT_EQ(teamspeak::registros("a==b  c=1 c=2"), (std::vector<teamspeak::RegistroTs>{{{"a", "=b"}, {"c", "2"}}}));
    EXPECT_EQ(teamspeak::registros("|").size(), 2u) << "empty pieces are records too";
}

// A peer that reads one command line and answers with `guion`, then closes when told to.
class ParGuionizado {
public:
    // The port is bound here, before the thread starts, so puerto() is valid as soon as the object
    // exists and a client can connect even if accept has not run yet. escuchar_local returns
    // something true on failure.
    ParGuionizado(std::string guion, bool cerrar) {
        if (plataforma::red::escuchar_local(aceptor_)) throw std::runtime_error("no port");
        // accept has to block until the client arrives; on a non-blocking acceptor it would return
        // at once with an error and the thread would end without answering.
        aceptor_.non_blocking(false);
        hilo_ = std::thread([this, guion = std::move(guion), cerrar] {
            asio::ip::tcp::socket s(io_);
            std::error_code ec;
            aceptor_.accept(s, ec);
            if (ec) return;
            asio::streambuf b;
            // The script goes out only after a whole command line has come in, so the reply cannot
            // get ahead of the command.
            asio::read_until(s, b, '\n', ec);
            asio::write(s, asio::buffer(guion), ec);
            // The text waited for never comes in these tests, so this read ends when the client
            // closes its socket.
            if (!cerrar) asio::read_until(s, b, "nunca", ec);  // held open until the client goes
        });
    }
    // The thread uses this object's members, so it must end before they are destroyed. With cerrar
    // false it ends only once the client has gone, so the client's connection must be destroyed
    // before this object.
    ~ParGuionizado() { hilo_.join(); }
    std::uint16_t puerto() { return aceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    // Built from io_, so it has to stay declared after it.
    asio::ip::tcp::acceptor aceptor_{io_};
    std::thread hilo_;
};

TEST(TeamSpeakProtocolo, una_orden_y_su_respuesta) {
    // What the rows fix: line ends may be CRLF or LF; an id may carry a plus sign; an error line
    // with no id, or one that is not a number, counts as success; blank lines are skipped; notices
    // go to pendientes instead of the reply, though "notif" alone is ordinary data; and a stream
    // that ends before any error line is an Io failure, even if data lines came first.
    struct Caso {
        const char* guion;
        bool cerrar;
        std::vector<std::string> lineas;
        // Three outcomes in one field: empty means the command succeeds, 0 means the connection
        // failed, and another number is the id the client refused it with.
        std::optional<std::uint32_t> rechazo;  // 0: Io
        std::vector<std::string> pendientes;
    } casos[] = {
        {"uno=1\r\ndos=2\r\nerror id=0 msg=ok\r\n", false, {"uno=1", "dos=2"}, {}, {}},
        {"error id=1794 msg=not\\sconnected\n", false, {}, 1794u, {}},
        {"error id=+7 msg=x\n", false, {}, 7u, {}},
        {"dato\nerror msg=ok\n", false, {"dato"}, {}, {}},
        {"error id=abc\n", false, {}, {}, {}},
        {"notifytextmessage msg=hola\n\nnotif\nerror id=0\n", false, {"notif"}, {}, {"notifytextmessage msg=hola"}},
        {"uno=1\r\n", true, {}, 0u, {}},
        {"a\xff\n", true, {}, 0u, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guion);
        // Declared before the connection, and so destroyed after it: the socket closes first,
        // which lets the destructor's join return.
        ParGuionizado par(c.guion, c.cerrar);
        auto con = teamspeak::ConexionTs::conectar(par.puerto(), 1s, 5s);
        ASSERT_TRUE(con);
        auto r = teamspeak::orden(*con, "whoami");
        // An empty rechazo must be told apart from one that holds 0, so presence is tested before
        // the value is read.
        if (!c.rechazo) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r.lineas, c.lineas);
        } else if (*c.rechazo == 0) {
            ASSERT_TRUE(r.error);
            EXPECT_TRUE(std::holds_alternative<teamspeak::Io>(*r.error));
        } else {
            ASSERT_TRUE(r.error);
            ASSERT_TRUE(std::holds_alternative<teamspeak::Rechazada>(*r.error));
            EXPECT_EQ(std::get<teamspeak::Rechazada>(*r.error).id, *c.rechazo);
        }
        // Checked for each row, so a notice lost from the queue, or a data line wrongly put there,
        // shows up whatever the command's outcome.
        EXPECT_EQ(std::vector<std::string>(con->pendientes.begin(), con->pendientes.end()), c.pendientes);
    }
}

// ---- the link ----------------------------------------------------------------------------------

// The chats need a window system only for their views; the link needs none.
class ShellVacio final : public puente::Shell {
public:
    bool motor_web_presente() override { return true; }
    bool preguntar(const std::string&, const std::string&) override { return false; }
    void abrir_direccion(const std::string&) override {}
    // Succeeds with no path inside, which is different from failing.
    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const puente::DialogoArchivo&) override {
        return std::optional<std::string>{};
    }
    bool reclamar_instancia(std::function<void()>) override { return true; }
    nucleo::Resultado<void> crear_ventana(const puente::ConfigVentana&) override { return nucleo::hecho(); }
    bool existe_ventana(std::string_view) override { return false; }
    std::vector<std::string> ventanas() override { return {}; }
    // The one operation here that reports a failure; the others that return a Resultado succeed.
    nucleo::Resultado<Json> operar_ventana(std::string_view, std::string_view, const Json&) override {
        return nucleo::fallo("sin respuesta");
    }
    std::optional<puente::EstadoVentana> estado_ventana(std::string_view) override { return std::nullopt; }
    void evaluar(std::string_view, const std::string&) override {}
    void entregar_evento(std::string_view, const std::string&, const Json&) override {}
    // Runs the work at once on the calling thread, so whatever the caller has locked is still
    // locked while f runs.
    void en_hilo_principal(std::function<void()> f) override { f(); }
    int ejecutar() override { return 0; }
    void salir(int) override {}
    nucleo::Resultado<void> crear_vista(std::string_view, const puente::ConfigVista&) override { return nucleo::hecho(); }
    std::vector<std::string> vistas() override { return {}; }
    nucleo::Resultado<void> operar_vista(std::string_view, std::string_view, const Json&) override {
        return nucleo::hecho();
    }
    // Calls fin before returning, so a caller sees its callback finish inside its own call.
    void borrar_datos_origen(std::string_view, const std::string&, AlBorrar fin) override { fin(nucleo::hecho()); }
};

class SinVentanas final : public chats::Ventanas {
public:
    nucleo::Resultado<void> crear_ventana(const puente::ConfigVentana&) override { return nucleo::hecho(); }
};

class TeamSpeak : public ::testing::Test {
public:
    prueba::Maquina maquina;
    plataforma::prueba::ProteccionInstalada proteccion{std::make_shared<plataforma::prueba::ProteccionFalsa>()};
    // Guards eventos: states can be published from another thread while the test reads the list.
    std::mutex m;
    std::vector<Json> eventos;
    // Declared after m and eventos because the callback uses both; being destroyed before them, it
    // cannot write to a list that is gone. Events with other names are ignored.
    nucleo::Suscripcion suscripcion{[this](const std::string& nombre, const Json& carga) {
        if (nombre != "teamspeak") return;
        std::lock_guard g(m);
        eventos.push_back(carga);
    }};
    std::optional<apoyo::TeamSpeakFalso> ts;
    std::unique_ptr<chats::Chats> chats;

    void SetUp() override { fs::create_directories(*nucleo::carpeta_datos()); }
    // Ends the chats, and the link with them, while the fake client, the event list and the
    // machine's clock are still alive.
    void TearDown() override { chats.reset(); }

    fs::path appdata() { return *plataforma::entorno()->variable("APPDATA"); }
    void clave_en_ini(const std::string& clave) {
        fs::create_directories(appdata() / "TS3Client");
        // The indent, the trailing spaces and the CRLF are deliberate: the link has to trim the
        // value before it can be accepted. The stream is a temporary, so the file is complete and
        // closed when this statement ends.
        std::ofstream(appdata() / "TS3Client" / "clientquery.ini") << "[General]\r\n  api_key=" << clave << "  \r\nport=25639\r\n";
    }
    void cliente(apoyo::TeamSpeakFalso::Estado e) {
        // The fake must exist before its port can be put in the variable, and both must be done
        // before iniciar() makes the link look for a client.
        ts.emplace(std::move(e));
        maquina.variable("KESTRUN_TS_PUERTO", std::to_string(ts->puerto()));
    }
    // Chats already made are reused, so a test can save settings or hide the window first. Without
    // a key the stored one stays as it was.
    teamspeak::TeamSpeak& iniciar(std::optional<std::string> clave = std::nullopt) {
        if (!chats) chats = std::make_unique<chats::Chats>(std::make_shared<ShellVacio>(), std::make_shared<SinVentanas>(), apoyo::grabador_compartido());
        EXPECT_TRUE(chats->teamspeak().iniciar(std::move(clave)).ok());
        return chats->teamspeak();
    }
    std::vector<Json> vistos() {
        // Returns a copy made under the lock, so the caller can go through it while more states
        // arrive.
        std::lock_guard g(m);
        return eventos;
    }
    // The n-th published state (1-based), waited for.
    Json evento(std::size_t n) {
        EXPECT_TRUE(apoyo::esperar_hasta([&] { return vistos().size() >= n; })) << "state " << n << " never published";
        auto v = vistos();
        // If the wait ran out this gives an empty Json, so the caller's comparison fails instead
        // of reading past the end.
        return v.size() >= n ? v[n - 1] : Json();
    }
    // Compares the whole line as the fake received it, still escaped. It needs a running fake,
    // since ts is dereferenced.
    std::size_t contar(const std::string& orden) {
        std::size_t n = 0;
        for (const auto& o : ts->ordenes()) n += o == orden;
        return n;
    }
    // Waits until the link rests between two polls, so what the client says next arrives with the
    // next poll's replies.
    void en_reposo() { ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(350ms, 1, 10s)); }
    // Lets the link's 350 ms pause pass and waits for the poll after it.
    void otro_sondeo() {
        // The clock may only move once the link is already waiting: time that passes before the
        // wait begins would not count towards it, and the poll would not come.
        en_reposo();
        // Counted while the link rests, so any increase afterwards belongs to the poll that the
        // clock sets off.
        const auto antes = contar("clientlist -voice");
        maquina.reloj().avanzar(350ms);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return contar("clientlist -voice") > antes; }));
    }
};

apoyo::TeamSpeakFalso::Estado con_clave(std::string clave) {
    apoyo::TeamSpeakFalso::Estado e;
    e.claves = {std::move(clave)};
    return e;
}

// Before iniciar() there is no state at all, unlike a link that is switched off, which does have
// one. Requests are refused at once.
TEST_F(TeamSpeak, antes_de_iniciar_no_hay_estado_ni_enlace) {
    chats = std::make_unique<chats::Chats>(std::make_shared<ShellVacio>(), std::make_shared<SinVentanas>(), apoyo::grabador_compartido());
    auto& t = chats->teamspeak();
    EXPECT_FALSE(t.estado());
    EXPECT_EQ(t.enviar("hola").mensaje(), "TeamSpeak no está conectado");
    EXPECT_EQ(t.micro(true).mensaje(), "TeamSpeak no está conectado");
    EXPECT_EQ(t.cascos(true).mensaje(), "TeamSpeak no está conectado");
}

TEST_F(TeamSpeak, conectado_con_los_usuarios_del_canal_en_orden_y_un_evento_por_cambio) {
    auto e = con_clave("CLAVE-INI");
    e.nombre_propio = "zoe";
    e.usuarios = {{"bea", "3", true, false}, {"Ana", "2", false, false}, {"bot", "9", false, true}};
    e.cascos = true;
    cliente(e);
    clave_en_ini("CLAVE-INI");
    auto& t = iniciar();
    auto j = evento(1);
    // The own user comes first although "zoe" sorts last, the others follow by name, and "bot",
    // whose last flag is set, is left out.
    EXPECT_EQ(j, *nucleo::json::analizar(R"({"estado":"conectado","micro_silenciado":false,"cascos_silenciados":true,)"
                                        R"("servidor":"ts.vornelle.gg","canal":"Escuadra 1","usuarios":[)"
                                        R"({"nombre":"zoe","hablando":false,"yo":true},{"nombre":"Ana","hablando":false,"yo":false},)"
                                        R"({"nombre":"bea","hablando":true,"yo":false}],"mensajes":[]})"));
    // The state asked for directly and the one published must be the same thing.
    EXPECT_EQ(Json(*t.estado()), j);
    otro_sondeo();
    otro_sondeo();
    EXPECT_EQ(vistos().size(), 1u) << "identical polls publish nothing";
    EXPECT_EQ(contar("servervariable virtualserver_name"), 1u) << "the names come from the cache";
    en_reposo();
    // Index 0 is bea in the fake's own list; in the published state, once sorted, she is at index
    // 2.
    ts->cambiar([](auto& s) { s.usuarios[0].hablando = false; });
    otro_sondeo();
    EXPECT_FALSE(evento(2)["usuarios"][2]["hablando"].get<bool>());
}

TEST_F(TeamSpeak, una_clave_guardada_rechazada_da_paso_a_la_del_ini) {
    cliente(con_clave("BUENA"));
    clave_en_ini("BUENA");
    iniciar("  MALA  ");
    EXPECT_EQ(evento(1)["estado"], "conectado");
    auto ordenes = ts->ordenes();
    std::vector<std::string> auth;
    // Keeps only the auth lines, so that their order can be compared exactly whatever else was
    // sent.
    for (const auto& o : ordenes)
        if (o.starts_with("auth ")) auth.push_back(o);
    EXPECT_EQ(auth, (std::vector<std::string>{"auth apikey=MALA", "auth apikey=BUENA"})) << "stored trimmed, tried first";
    // The refused key stays stored: success with the one from the ini does not overwrite it.
    EXPECT_EQ(chats->leer_ajustes().ts_clave, "MALA");
}

TEST_F(TeamSpeak, estados_sin_conexion) {
    // The rows share one fixture: preparar sets up the files, the key and the fake each needs, and
    // the end of the loop removes them again.
    struct Caso {
        const char* nombre;
        std::function<void(TeamSpeak&)> preparar;
        const char* estado;
    } casos[] = {
        {"no TeamSpeak at all", [](TeamSpeak&) {}, "sin_teamspeak"},
        {"only a newer TeamSpeak",
         [](TeamSpeak&) { fs::create_directories(*plataforma::entorno()->variable("LOCALAPPDATA") + "/TeamSpeak"); },
         "teamspeak_nuevo"},
        {"TeamSpeak 3 without a key", [](TeamSpeak& t) { fs::create_directories(t.appdata() / "TS3Client"); }, "sin_clave"},
        {"the same refused key stored and in the ini",
         [](TeamSpeak& t) {
             t.cliente(con_clave("OTRA"));
             t.clave_en_ini("VIEJA");
             // The chats are made here so that the key is stored before the link starts; iniciar()
             // then finds them and does not make others.
             t.chats = std::make_unique<chats::Chats>(std::make_shared<ShellVacio>(), std::make_shared<SinVentanas>(), apoyo::grabador_compartido());
             auto a = t.chats->leer_ajustes();
             a.ts_clave = "VIEJA";
             ASSERT_TRUE(t.chats->guardar_ajustes(a));
         },
         "clave_invalida"},
        {"the client not listening", [](TeamSpeak& t) { t.clave_en_ini("X"); }, "sin_teamspeak"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A port where nothing listens unless the case starts the fake.
        maquina.variable("KESTRUN_TS_PUERTO", "1");
        // Runs after the dead port is set, so a row that starts the fake replaces that port with
        // its own.
        c.preparar(*this);
        // Published states pile up over the rows, so each row looks for the first one after those
        // already seen.
        const auto antes = vistos().size();
        iniciar();
        EXPECT_EQ(evento(antes + 1)["estado"], c.estado);
        // The stored key and the one in the ini are each tried even when they are equal, hence
        // two. Only this row starts the fake that contar needs.
        if (std::string(c.estado) == "clave_invalida") EXPECT_EQ(contar("auth apikey=VIEJA"), 2u);
        // The link goes before the fake it talks to. The folders and chat.json follow, so no key
        // or setting carries over to the next row.
        chats.reset();
        ts.reset();
        fs::remove_all(appdata() / "TS3Client");
        fs::remove_all(*plataforma::entorno()->variable("LOCALAPPDATA") + "/TeamSpeak");
        fs::remove(*nucleo::ruta_datos("chat.json"));
    }
}

TEST_F(TeamSpeak, sin_servidor_y_luego_conectado) {
    auto e = con_clave("K");
    // The client answers and accepts the key but is on no server: the state is still published,
    // with an empty name and list, and the link keeps polling at its usual pace.
    e.servidor.reset();
    cliente(e);
    clave_en_ini("K");
    iniciar();
    auto j = evento(1);
    EXPECT_EQ(j["estado"], "sin_servidor");
    EXPECT_EQ(j["servidor"], "");
    EXPECT_TRUE(j["usuarios"].empty());
    en_reposo();
    ts->cambiar([](auto& s) { s.servidor = "ts.vornelle.gg"; });
    otro_sondeo();
    EXPECT_EQ(evento(2)["estado"], "conectado");
}

TEST_F(TeamSpeak, mensajes_del_canal) {
    cliente(con_clave("K"));
    clave_en_ini("K");
    auto& t = iniciar();
    evento(1);
    en_reposo();
    // Four notices arrive together and two are kept. The one from tab 2 and the one with
    // targetmode=1 are dropped; the one without a name stays, with an empty author.
    ts->avisar("notifytextmessage schandlerid=1 targetmode=2 msg=hola\\sa\\stodos invokerid=4 invokername=Luis");
    ts->avisar("notifytextmessage schandlerid=2 targetmode=2 msg=otra\\spestaña invokerid=4 invokername=Luis");
    ts->avisar("notifytextmessage schandlerid=1 targetmode=1 msg=privado invokerid=4 invokername=Luis");
    ts->avisar("notifytextmessage schandlerid=1 targetmode=2 msg=anonimo");
    otro_sondeo();
    auto j = evento(2);
    ASSERT_EQ(j["mensajes"].size(), 2u);
    EXPECT_EQ(j["mensajes"][0]["autor"], "Luis");
    EXPECT_EQ(j["mensajes"][0]["texto"], "hola a todos");
    EXPECT_FALSE(j["mensajes"][0]["propio"].get<bool>());
    EXPECT_EQ(j["mensajes"][1]["autor"], "");

    // Our own message comes back from the client as the channel's, marked as ours.
    ASSERT_TRUE(t.enviar("¿vamos?").ok());
    // No wait is needed: enviar returns only once the client has answered the command.
    EXPECT_EQ(contar("sendtextmessage targetmode=2 msg=¿vamos?"), 1u);
    otro_sondeo();
    auto propio = evento(3)["mensajes"].back();
    EXPECT_EQ(propio["texto"], "¿vamos?");
    EXPECT_TRUE(propio["propio"].get<bool>());

    en_reposo();
    // With the 3 messages already kept there are 64, and only the last 60 stay: the first three
    // and m0 go, leaving m1 to m60.
    for (int i = 0; i < 61; ++i) ts->avisar("notifytextmessage schandlerid=1 targetmode=2 msg=m" + std::to_string(i) + " invokerid=4");
    otro_sondeo();
    auto ultimos = evento(4)["mensajes"];
    ASSERT_EQ(ultimos.size(), 60u);
    EXPECT_EQ(ultimos[0]["texto"], "m1");
    EXPECT_EQ(ultimos[59]["texto"], "m60");
    // The n values run on without gaps and do not restart when old messages are dropped: the last
    // of 60 is the first plus 59.
    EXPECT_EQ(ultimos[59]["n"].get<std::uint64_t>(), ultimos[0]["n"].get<std::uint64_t>() + 59);
}

// Ids come from the client and go back into commands: a value with a space or a bar must stay one
// value, escaped, and cannot add a parameter or a second command.
TEST_F(TeamSpeak, los_ids_del_cliente_vuelven_escapados) {
    auto e = con_clave("K");
    e.cid = "5\\s\\p7";   // on the wire: the value "5 |7", whose bar would start a second record
    e.clid = "1\\sx=2";  // the value "1 x=2", which would add a parameter
    cliente(e);
    clave_en_ini("K");
    iniciar();
    evento(1);
    // The id is unescaped on reading and escaped again on sending, so what the fake receives is
    // the same text it sent.
    EXPECT_GE(contar("channelvariable cid=5\\s\\p7 channel_name"), 1u);
    EXPECT_GE(contar("clientvariable clid=1\\sx=2 client_input_muted client_output_muted"), 1u);
    for (const auto& o : ts->ordenes()) {
        EXPECT_EQ(o.find("cid=5 |7"), std::string::npos) << o;
        EXPECT_EQ(o.find("clid=1 x=2"), std::string::npos) << o;
    }
}

TEST_F(TeamSpeak, peticiones_micro_cascos_y_mensaje_rechazado) {
    auto e = con_clave("K");
    e.textos_rechazados = {"demasiado"};
    cliente(e);
    clave_en_ini("K");
    auto& t = iniciar();
    EXPECT_FALSE(evento(1)["micro_silenciado"].get<bool>());
    // ok() here means the request was taken, not that the client has applied it; the result shows
    // in a later state.
    ASSERT_TRUE(t.micro(true).ok());
    ASSERT_TRUE(t.cascos(true).ok());
    // The requests wake the link: the next state shows them without the clock moving.
    auto j = evento(2);
    EXPECT_TRUE(j["micro_silenciado"].get<bool>());
    // State 2 may come out between the two requests, with only the microphone changed, so the
    // headphones are waited for separately.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return t.estado() && t.estado()->cascos_silenciados; }));
    // Unlike the two switches, a message waits for the client's verdict, and a refusal comes back
    // with the client's error number in the text.
    EXPECT_EQ(t.enviar("demasiado").mensaje(),
              "TeamSpeak no ha aceptado el mensaje (error 1538): puede ser muy largo o no tener permiso para escribir en este canal");
}

TEST_F(TeamSpeak, un_mensaje_en_la_espera_tras_un_fallo_se_contesta_al_momento) {
    maquina.variable("KESTRUN_TS_PUERTO", "1");
    clave_en_ini("K");
    auto& t = iniciar();
    EXPECT_EQ(evento(1)["estado"], "sin_teamspeak");
    // With a key but no client listening, the link waits three seconds before trying again. The
    // request below is answered within that wait, with the clock standing still.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(3s, 1, 10s));
    EXPECT_EQ(t.enviar("hola").mensaje(), "TeamSpeak no está conectado");
    EXPECT_TRUE(t.micro(true).ok()) << "dropped by the waiting link";
    // The wait starts again, a full three seconds.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(3s, 1, 10s));
}

TEST_F(TeamSpeak, apagado_en_los_ajustes_no_arranca_y_lo_anuncia) {
    cliente(con_clave("K"));
    clave_en_ini("K");
    chats = std::make_unique<chats::Chats>(std::make_shared<ShellVacio>(), std::make_shared<SinVentanas>(), apoyo::grabador_compartido());
    // The third argument is TeamSpeak's switch; it is the only one that differs in the later call
    // that starts the link.
    ASSERT_TRUE(chats->aplicar_interruptores(true, false, false).ok());
    EXPECT_EQ(evento(1)["estado"], "desactivado");
    EXPECT_EQ(chats->teamspeak().estado()->estado, "desactivado");
    EXPECT_EQ(chats->teamspeak().enviar("x").mensaje(), "TeamSpeak no está conectado");
    // The fake is listening and would accept the key, so receiving no command shows that the link
    // never connected.
    EXPECT_TRUE(ts->ordenes().empty());
    // Switching it back on starts the link.
    ASSERT_TRUE(chats->aplicar_interruptores(true, false, true).ok());
    EXPECT_EQ(evento(2)["estado"], "conectado");
    EXPECT_FALSE(chats->leer_ajustes().abrir_al_iniciar);
}

TEST_F(TeamSpeak, el_cliente_que_se_va_y_vuelve) {
    cliente(con_clave("K"));
    clave_en_ini("K");
    iniciar();
    EXPECT_EQ(evento(1)["estado"], "conectado");
    ts->cortar();
    // The cut shows at the next poll; the link waits a second and connects again.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(350ms, 1, 10s));
    maquina.reloj().avanzar(350ms);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1s, 1, 10s));
    // Counted during the one-second wait, so only the new connection can raise it.
    const auto auth = contar("auth apikey=K");
    maquina.reloj().avanzar(1s);
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return contar("auth apikey=K") > auth; }));
    EXPECT_EQ(vistos().size(), 1u) << "the same state after reconnecting is not published again";
}

// Hidden in the tray, a link without a key or a client looks again only when the window is shown
// or its settings change: however far the clock runs, a TeamSpeak installed meanwhile goes unseen
// until then, and is seen at once, the clock standing still.
TEST_F(TeamSpeak, en_la_bandeja_sin_cliente_solo_vuelve_a_mirar_al_mostrarse_o_al_cambiar_los_ajustes) {
    maquina.variable("KESTRUN_TS_PUERTO", "1");
    chats = std::make_unique<chats::Chats>(std::make_shared<ShellVacio>(), std::make_shared<SinVentanas>(), apoyo::grabador_compartido());
    auto& t = chats->teamspeak();
    // Hidden before the link starts, so that its very first wait is already the long one.
    t.a_la_vista(false);
    iniciar();
    EXPECT_EQ(evento(1)["estado"], "sin_teamspeak");
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(teamspeak::kEnReposo, 1, 10s)) << "no ten-second retry in the tray";
    // A look now would publish "sin_clave", so the check after the loop would notice it.
    fs::create_directories(appdata() / "TS3Client");
    // Moves 240 seconds in ten-second steps, giving an ordinary ten-second retry 24 chances to
    // show itself.
    for (int i = 0; i < 24; ++i) maquina.reloj().avanzar(10s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(teamspeak::kEnReposo, 1, 10s));
    EXPECT_EQ(vistos().size(), 1u) << "no look while nobody sees the window";

    t.a_la_vista(true);
    EXPECT_EQ(evento(2)["estado"], "sin_clave") << "the window shown: a look at once";
    // Seen, the short retry holds: a key put in the ini is tried within ten seconds.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(10s, 1, 10s));
    clave_en_ini("K");
    maquina.reloj().avanzar(10s);
    // The key has been found, but nothing listens on the port, so the state goes from "sin_clave"
    // to "sin_teamspeak".
    EXPECT_EQ(evento(3)["estado"], "sin_teamspeak");

    // Back in the tray, a change of the settings is read at once.
    t.a_la_vista(false);
    // The pause after a failed connection is three seconds; once it has passed, the hidden link
    // settles into the long wait.
    maquina.reloj().avanzar(3s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(teamspeak::kEnReposo, 1, 10s));
    fs::remove_all(appdata() / "TS3Client");
    fs::create_directories(*plataforma::entorno()->variable("LOCALAPPDATA") + "/TeamSpeak");
    // The settings are saved just as they were read: the save itself wakes the link, not a
    // difference in them.
    ASSERT_TRUE(chats->guardar_ajustes(chats->leer_ajustes()));
    EXPECT_EQ(evento(4)["estado"], "teamspeak_nuevo");
    fs::remove_all(*plataforma::entorno()->variable("LOCALAPPDATA") + "/TeamSpeak");
}

}  // namespace
