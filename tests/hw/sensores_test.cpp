/*
 * Checks the sensor client from three sides: its JSON readers on literal text, its socket exchange
 * against a hand-written server, and whole round trips with the sensor service on a thread or as a
 * child program. Entorno points the client at a temporary socket path and gives it a manager
 * double and a clock the tests move by hand. A client call therefore runs through the double's
 * pid, the socket and a reader, and the tests observe both ends. The service's own waits are
 * tested separately, in real time, through raw socket requests and /proc counters.
 */
#include "hw/sensores.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/servicios_falsos.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ---- the records ----------------------------------------------------------------------------

TEST(SensoresRegistros, reglas_de_lectura) {
    // One row of the table. comprobar defaults to an empty function, so a row that must be
    // rejected, or has nothing further to look at, can leave it out.
    struct Caso {
        const char* que;
        const char* texto;
        bool vale;
        std::function<void(const sensores::Datos&)> comprobar = {};
    };
    const Caso casos[] = {
        {"empty object", "{}", true,
         [](const sensores::Datos& d) {
             EXPECT_EQ(d.version, 0u);
             EXPECT_FALSE(d.pawnio);
             EXPECT_FALSE(d.cpu);
             EXPECT_FALSE(d.placa);
             EXPECT_FALSE(d.diagnostico);
             EXPECT_TRUE(d.ram_temps.empty());
         }},
        {"unknown key with a list", R"({"version":17,"otra":[1,2,3]})", true,
         [](const sensores::Datos& d) { EXPECT_EQ(d.version, 17u); }},
        {"null cpu", R"({"cpu":null})", true, [](const sensores::Datos& d) { EXPECT_FALSE(d.cpu); }},
        {"null temp inside cpu", R"({"cpu":{"marca":"Intel","temp":null,"temps":[40,41.5]}})", true,
         [](const sensores::Datos& d) {
             // ASSERT_TRUE leaves only this lambda, not the test, which is enough to keep the next
             // lines from dereferencing an empty optional.
             ASSERT_TRUE(d.cpu);
             EXPECT_FALSE(d.cpu->temp);
             EXPECT_EQ(d.cpu->temps, (std::vector<float>{40, 41.5f}));
         }},
        {"null valor in a reading", R"({"placa":{"chip":"nct6798","temps":[{"nombre":"SYSTIN","valor":null}]}})", false},
        {"blanks around", " \t\r\n{\"version\":3}\n ", true, [](const sensores::Datos& d) { EXPECT_EQ(d.version, 3u); }},
        {"text after the value", "{} x", false},
        {"two values", "{}{}", false},
        {"repeated key", R"({"version":1,"version":2})", false},
        {"version above u32", R"({"version":4294967296})", false},
        {"version at u32's top", R"({"version":4294967295})", true,
         [](const sensores::Datos& d) { EXPECT_EQ(d.version, 4294967295u); }},
        {"negative version", R"({"version":-1})", false},
        {"fractional version", R"({"version":17.0})", false},
        {"null where not optional", R"({"pawnio":null})", false},
        {"wrong type", R"({"pawnio":1})", false},
        {"integer for a float", R"({"ram_temps":[45]})", true,
         [](const sensores::Datos& d) { EXPECT_EQ(d.ram_temps, (std::vector<float>{45})); }},
        {"diagnostico kept as it came", R"({"diagnostico":[1,"a",{"b":true}]})", true,
         [](const sensores::Datos& d) {
             ASSERT_TRUE(d.diagnostico);
             // The reader keeps this field as a JSON value, so writing it out again without blanks
             // must give the input text back.
             EXPECT_EQ(nucleo::json::escribir(*d.diagnostico), R"([1,"a",{"b":true}])");
         }},
        {"record as an array", R"([17,true,"antitrampas"])", true,
         [](const sensores::Datos& d) {
             // In array form the values are taken by position: 17 goes to version, true to pawnio
             // and the text to bloqueado. The fields after the third get no value and that is
             // accepted.
             EXPECT_EQ(d.version, 17u);
             EXPECT_TRUE(d.pawnio);
             EXPECT_EQ(d.bloqueado, "antitrampas");
         }},
        {"array with more values than fields", R"([0,false,null,null,[],null,null,1])", false},
        {"nested record as an array", R"({"cpu":{"ram":[true,6000,30,36,36,76]}})", true,
         [](const sensores::Datos& d) {
             ASSERT_TRUE(d.cpu && d.cpu->ram);
             EXPECT_TRUE(d.cpu->ram->ddr5);
             EXPECT_EQ(d.cpu->ram->mts, 6000u);
             // Six values are given: the sixth, 76, lands in tras, and trc, which got none, stays
             // at 0.
             EXPECT_EQ(d.cpu->ram->tras, 76u);
             EXPECT_EQ(d.cpu->ram->trc, 0u);
         }},
        {"not a record", "17", false},
        {"empty reply", "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto d = sensores::leer_datos(c.texto);
        // mensaje() is asked for only when the read failed, so an unexpected rejection prints its
        // reason and an unexpected success prints nothing more.
        EXPECT_EQ(d.ok(), c.vale) << (d ? std::string() : d.mensaje());
        // An empty std::function throws when called, hence the second test. Rejected rows have no
        // record to look at.
        if (d && c.comprobar) c.comprobar(*d);
    }
}

TEST(SensoresRegistros, respuestas_de_ventiladores_red_y_escrituras) {
    auto v = sensores::leer_ventiladores(R"([true,null,55,["pwm1"]])");
    ASSERT_TRUE(v) << v.mensaje();
    EXPECT_TRUE(v->ok);
    EXPECT_FALSE(v->error);
    EXPECT_EQ(v->porcentaje, 55);
    EXPECT_EQ(v->canales, std::vector<std::string>{"pwm1"});
    EXPECT_FALSE(sensores::leer_ventiladores(R"([true,null,55,["pwm1"],1])"));
    // The two percentages mark the limit of the field: 300 is refused and 255 accepted, so the
    // reader checks what an eight-bit number can hold and not a range of 0 to 100.
    EXPECT_FALSE(sensores::leer_ventiladores(R"({"ok":true,"porcentaje":300})"));
    EXPECT_TRUE(sensores::leer_ventiladores(R"({"ok":true,"porcentaje":255})"));
    EXPECT_FALSE(sensores::leer_ventiladores(R"({"ok":true,"ok":false})"));

    // The null must keep its place, giving three entries and not two. The last number is 2^64 - 1,
    // which a detour through a double would round, so this also shows that integers are read
    // exactly.
    auto r = sensores::leer_red(R"({"ok":true,"recibido":[10,null,18446744073709551615]})");
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(r->recibido.size(), 3u);
    EXPECT_EQ(r->recibido[0], 10u);
    EXPECT_FALSE(r->recibido[1]);
    EXPECT_EQ(r->recibido[2], 18446744073709551615ull);
    EXPECT_FALSE(sensores::leer_red(R"({"ok":true,"recibido":[-1]})"));

    auto e = sensores::leer_escrituras(R"({"ok":false,"error":"orden"})");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->ok);
    EXPECT_EQ(e->error, "orden");
    EXPECT_FALSE(sensores::leer_escrituras(R"({"ok":true,"archivos":[null]})"));
}

TEST(SensoresRegistros, cpu_se_escribe_con_todas_sus_claves_y_nulos) {
    sensores::Cpu c;
    c.marca = "AMD";
    // JSON has no way to write infinity, so a reading that is not finite must come out as null,
    // the same as one that is missing.
    c.temp = std::numeric_limits<float>::infinity();
    c.vatios = 65.5f;
    c.nucleos.push_back({std::nullopt, 4200u, std::nullopt});
    const Json j = sensores::cpu_a_json(c);
    std::vector<std::string> claves;
    // The keys are collected in iteration order and compared as a list. That order is not
    // alphabetical, so the test fails if a key is missing, added or moved, or if the object starts
    // sorting its keys.
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"marca", "temp", "temps", "vatios", "nucleos", "ram", "vcore", "vid",
                                                "amperios", "vrm_temp", "soc_v", "misc_v", "vddp", "vddg_iod",
                                                "vddg_ccd", "fclk", "uclk", "mclk", "ppt", "tdc", "edc", "pl1", "pl2",
                                                "tjmax"}));
    EXPECT_TRUE(j["temp"].is_null());
    EXPECT_EQ(nucleo::json::escribir(j["nucleos"]), R"([{"vatios":null,"mhz":4200,"mhz_efectivos":null}])");
    // What is written reads back.
    auto d = sensores::leer_datos(nucleo::json::escribir(Json{{"cpu", j}}));
    ASSERT_TRUE(d) << d.mensaje();
    // 65.5 is exact in binary, so plain equality holds after the trip through text.
    EXPECT_EQ(d->cpu->vatios, 65.5f);
}

// ---- the client over a real socket --------------------------------------------------------

// A server at the socket path that records what it was sent and answers a fixed reply.
class ServidorCrudo {
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns. The path must fit in sun_path, as strncpy would cut a longer
    // one.
    ServidorCrudo(const fs::path& ruta, std::string respuesta) : respuesta_(std::move(respuesta)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::strncpy(d.sun_path, ruta.c_str(), sizeof d.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        hilo_ = std::jthread([this](std::stop_token s) {
            while (!s.stop_requested()) {
                // This blocks until a caller comes. A stop request does not wake it; the shutdown
                // in the destructor does, by making accept fail.
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                // The request is read until the caller closes its writing half, so it is recorded
                // whole however it was split. A caller that connects and leaves without a word is
                // recorded as an empty string.
                std::string r;
                char b[512];
                ssize_t n;
                while ((n = ::read(c, b, sizeof b)) > 0) r.append(b, static_cast<std::size_t>(n));
                {
                    std::lock_guard g(m_);
                    // Recorded before the reply goes out: once a client call has returned with its
                    // reply, the request is already in the list and a test can look without
                    // waiting.
                    recibido_.push_back(r);
                }
                std::size_t hecho = 0;
                while (hecho < respuesta_.size()) {
                    // A client may hang up before the whole reply is sent, as happens with a reply
                    // over the limit. MSG_NOSIGNAL turns that into an error return, where SIGPIPE
                    // would end the test process.
                    ssize_t w = ::send(c, respuesta_.data() + hecho, respuesta_.size() - hecho, MSG_NOSIGNAL);
                    if (w <= 0) break;
                    hecho += static_cast<std::size_t>(w);
                }
                ::close(c);
            }
        });
    }
    ~ServidorCrudo() {
        // The order matters. The stop is requested first, the shutdown then releases a blocked
        // accept, and the descriptor is closed only after the join, so the thread never calls
        // accept on a number that has been closed or reused.
        hilo_.request_stop();
        ::shutdown(fd_, SHUT_RDWR);
        hilo_.join();
        ::close(fd_);
    }
    std::vector<std::string> recibido() {
        std::lock_guard g(m_);
        return recibido_;
    }

private:
    int fd_ = -1;
    std::string respuesta_;
    std::mutex m_;
    std::vector<std::string> recibido_;
    std::jthread hilo_;
};

// The surroundings of a client test. Member order counts: reloj and gestor are references into
// maquina, and ctx and socket are built from tmp, so those two must be declared first.
struct Entorno {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<nucleo::Contexto> ctx = nucleo::Contexto::crear(tmp.ruta());
    nucleo::Ambito ambito{ctx};
    nucleo::reloj::Falso& reloj = maquina.reloj();
    plataforma::prueba::GestorFalso& gestor = maquina.gestor();
    fs::path socket = tmp / "s.sock";

    Entorno() {
        maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        maquina.variable("KESTRUN_SENSORES_UNIDAD", "prueba.service");
        gestor.arranca = true;
        // The double names this very process as the unit's, so a server on one of the test's own
        // threads passes the client's check of who is at the other end.
        gestor.pid = static_cast<plataforma::Pid>(::getpid());
    }
};

TEST(SensoresCliente, respuesta_de_4_mib_entera_y_una_mas_cortada) {
    Entorno e;
    // The text around the x's takes 29 + 2 = 31 bytes, so with kMaximoRespuesta - 32 of them the
    // reply is one byte short of the limit.
    std::string justa = "{\"version\":17,\"diagnostico\":\"" + std::string(sensores::kMaximoRespuesta - 32, 'x') + "\"}";
    // The missing byte is filled with a blank before the closing brace, where JSON allows it, so
    // the reply is exactly at the limit and still valid.
    justa.insert(justa.size() - 1, std::string(sensores::kMaximoRespuesta - justa.size(), ' '));
    ASSERT_EQ(justa.size(), sensores::kMaximoRespuesta);
    {
        ServidorCrudo s(e.socket, justa);
        auto r = sensores::pedir("leer");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), justa.size());
        auto d = sensores::leer();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->version, 17u);
    }
    // The server closes its socket but leaves the file behind, and bind fails on a path that
    // already exists.
    fs::remove(e.socket);
    {
        // Past the limit the rest is never read, however valid the whole would have been.
        std::string larga = justa;
        // The excess of 100000 bytes is far more than the 8192 allowed below, so a client that
        // went on reading to the end would be caught.
        larga.insert(larga.size() - 1, std::string(100000, ' '));
        ServidorCrudo s(e.socket, larga);
        auto r = sensores::pedir("leer");
        ASSERT_TRUE(r);
        EXPECT_GT(r->size(), sensores::kMaximoRespuesta);
        // pedir may pass the limit by what its last read brought, at most 8192 bytes here. The
        // closing brace is the last byte of the reply, so the cut text can never be a complete
        // record.
        EXPECT_LE(r->size(), sensores::kMaximoRespuesta + 8192);
        EXPECT_FALSE(sensores::leer());
    }
}

TEST(SensoresCliente, un_impostor_en_la_ruta_no_recibe_nada) {
    Entorno e;
    // The server below still runs in this process while the manager names the next pid, so the two
    // do not match.
    e.gestor.pid = static_cast<plataforma::Pid>(::getpid()) + 1;
    ServidorCrudo s(e.socket, "{}");
    EXPECT_FALSE(sensores::pedir("leer"));
    EXPECT_FALSE(sensores::red({1234}));
    e.gestor.pid.reset();  // the unit is not running at all
    EXPECT_FALSE(sensores::pedir("leer"));
    // recibido() hands out a copy: take it once, so both ends belong to the same list.
    auto recibido = s.recibido();
    // Empty entries are allowed because the client may have to connect before it can tell who is
    // there. What must not happen is that a single byte of a request gets through.
    EXPECT_TRUE(std::all_of(recibido.begin(), recibido.end(), [](const auto& r) { return r.empty(); }));
    // A refused peer is no reason to start the unit, not even in the last call, when the manager
    // names no process.
    EXPECT_TRUE(e.gestor.arranques().empty());
}

TEST(SensoresCliente, peticiones_exactas_de_cada_operacion) {
    Entorno e;
    // One reply serves all the operations, since each reader accepts a record with only ok in it.
    ServidorCrudo s(e.socket, R"({"ok":true})");
    // Twenty pids, 100 to 119, are more than either request carries: red sends the first sixteen,
    // up to 115, and escrituras the first eight, up to 107. The rest are dropped without an error.
    std::vector<std::uint32_t> veinte;
    for (std::uint32_t i = 100; i < 120; ++i) veinte.push_back(i);
    EXPECT_TRUE(sensores::red({}));
    EXPECT_TRUE(sensores::red(veinte));
    // The 77 must not show up in the request: giving the fans back takes no percentage.
    EXPECT_TRUE(sensores::ventiladores(false, 77));
    EXPECT_TRUE(sensores::ventiladores(true, 60));
    EXPECT_TRUE(sensores::empezar_escrituras(veinte));
    EXPECT_TRUE(sensores::terminar_escrituras());
    // The whole list is compared, so it also fails if a call sends a second request. An empty pid
    // list still sends the verb and its blank.
    EXPECT_EQ(s.recibido(), (std::vector<std::string>{
                                "red ",
                                "red 100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115",
                                "ventiladores volver",
                                "ventiladores poner 60",
                                "escrituras empezar 100,101,102,103,104,105,106,107",
                                "escrituras terminar",
                            }));
}

TEST(SensoresCliente, arranca_el_servicio_como_mucho_cada_5_s) {
    Entorno e;
    // The clock keeps a running total of time slept, so the test compares differences and not the
    // total itself.
    const auto antes = e.reloj.dormido();
    EXPECT_FALSE(sensores::pedir("leer"));
    EXPECT_EQ(e.gestor.arranques(), std::vector<std::string>{"prueba.service"});
    // Thirty looks for the socket, 100 ms apart.
    EXPECT_EQ(e.reloj.dormido() - antes, 3000ms);
    // The wait is counted from the attempt, not from its failure: 3 s went on looking for the
    // socket and this adds the fourth. The next second reaches 5 s, which is already enough for a
    // new attempt.
    e.reloj.avanzar(1000ms);  // 4 s after the attempt
    EXPECT_FALSE(sensores::pedir("leer"));
    EXPECT_EQ(e.gestor.arranques().size(), 1u);
    e.reloj.avanzar(1000ms);
    EXPECT_FALSE(sensores::pedir("leer"));
    EXPECT_EQ(e.gestor.arranques().size(), 2u);

    // A manager that refuses (the unit is not installed) is asked again only after 5 s.
    e.gestor.arranca = false;
    e.reloj.avanzar(5000ms);
    // Taken after the clock is moved, so only a sleep inside the call could change it. A refused
    // start must return at once, without the 3 s of looking for a socket that will not come.
    const auto d0 = e.reloj.dormido();
    EXPECT_FALSE(sensores::pedir("leer"));
    EXPECT_EQ(e.reloj.dormido(), d0);
    EXPECT_EQ(e.gestor.arranques().size(), 3u);
    EXPECT_FALSE(sensores::pedir("leer"));
    EXPECT_EQ(e.gestor.arranques().size(), 3u);
}

// A fixture machine's /sys: an Intel processor, a board chip with two fans and one of them
// driven, and a DDR5 module's sensor.
void arbol_sys(const fs::path& raiz) {
    auto hw = [&](int n) { return raiz / "sys/class/hwmon" / ("hwmon" + std::to_string(n)); };
    apoyo::escribir(hw(0) / "name", "coretemp\n");
    // The kernel's units are kept, so the readers must convert: 61000 millidegrees become 61.0,
    // 1104 millivolts 1.104 V, 4800000 kHz 4800 MHz and 125000000 microwatts 125 W.
    apoyo::escribir(hw(0) / "temp1_input", "61000\n");
    apoyo::escribir(hw(0) / "temp1_label", "Package id 0\n");
    apoyo::escribir(hw(0) / "temp1_crit", "100000\n");
    apoyo::escribir(hw(0) / "temp2_input", "55000\n");
    apoyo::escribir(hw(0) / "temp2_label", "Core 0\n");
    apoyo::escribir(hw(1) / "name", "nct6798\n");
    apoyo::escribir(hw(1) / "temp1_input", "38500\n");
    apoyo::escribir(hw(1) / "temp1_label", "SYSTIN\n");
    apoyo::escribir(hw(1) / "in0_input", "1104\n");
    apoyo::escribir(hw(1) / "in0_label", "Vcore\n");
    apoyo::escribir(hw(1) / "fan1_input", "912\n");
    apoyo::escribir(hw(1) / "fan2_input", "0\n");
    apoyo::escribir(hw(1) / "pwm1", "100\n");
    // Together with the 100 above, this is the state that must be back once a hold on the fan
    // ends. It differs from the 1 written during a hold, so both changes can be seen.
    apoyo::escribir(hw(1) / "pwm1_enable", "5\n");
    apoyo::escribir(hw(2) / "name", "spd5118\n");
    apoyo::escribir(hw(2) / "temp1_input", "42250\n");
    apoyo::escribir(raiz / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "4800000\n");
    apoyo::escribir(raiz / "sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "800000\n");
    apoyo::escribir(raiz / "sys/class/powercap/intel-rapl:0/energy_uj", "1000000\n");
    apoyo::escribir(raiz / "sys/class/powercap/intel-rapl:0/constraint_0_name", "long_term\n");
    apoyo::escribir(raiz / "sys/class/powercap/intel-rapl:0/constraint_0_power_limit_uw", "125000000\n");
}

// The service itself, on a thread of this process, which the manager double names as the unit's.
class ServicioEnHilo {
public:
    // Returns once the socket file is there, or when the wait gives up. The options are copied
    // into the thread because o ends with the constructor.
    ServicioEnHilo(const fs::path& socket, const fs::path& raiz) {
        plataforma::servicio_sensores::Opciones o;
        o.socket = socket;
        o.raiz = raiz;
        hilo_ = std::jthread([o](std::stop_token s) { plataforma::servicio_sensores::servir(o, s); });
        apoyo::esperar_hasta([&] { return fs::exists(socket); });
    }

private:
    // Its destructor requests the stop and joins, so destroying the object ends the service,
    // provided that servir returns when its token is stopped.
    std::jthread hilo_;
};

TEST(SensoresCliente, el_servicio_arrancado_por_el_gestor_responde_al_cliente) {
    Entorno e;
    const fs::path raiz = e.tmp / "maquina";
    arbol_sys(raiz);
    // Declared after e, so the service ends before the temporary folder it works in is removed.
    std::unique_ptr<ServicioEnHilo> servicio;
    // Nothing listens until the client asks the manager to start the unit. The constructor waits
    // for the socket in real time, so the client finds it without its clock having to advance.
    e.gestor.al_arrancar = [&] { servicio = std::make_unique<ServicioEnHilo>(e.socket, raiz); };
    auto d = sensores::leer();
    ASSERT_TRUE(d);
    EXPECT_EQ(e.gestor.arranques().size(), 1u);
    EXPECT_EQ(d->version, 17u);
    EXPECT_TRUE(d->pawnio);
    ASSERT_TRUE(d->cpu);
    EXPECT_EQ(d->cpu->marca, "Intel");
    EXPECT_EQ(d->cpu->temp, 61.0f);
    // The package reading went to temp, so this list holds only the core's 55 degrees. tjmax comes
    // from the package's critical value, 100000.
    EXPECT_EQ(d->cpu->temps, std::vector<float>{55.0f});
    EXPECT_EQ(d->cpu->tjmax, 100.0f);
    EXPECT_EQ(d->cpu->pl1, 125.0f);
    ASSERT_EQ(d->cpu->nucleos.size(), 2u);
    EXPECT_EQ(d->cpu->nucleos[0].mhz, 4800u);
    EXPECT_EQ(d->cpu->nucleos[1].mhz, 800u);
    EXPECT_EQ(d->cpu->vatios, 0.0f);  // the fixture's counter does not move
    EXPECT_EQ(d->ram_temps, std::vector<float>{42.25f});
    ASSERT_TRUE(d->placa);
    EXPECT_EQ(d->placa->chip, "nct6798");
    ASSERT_EQ(d->placa->voltajes.size(), 1u);
    EXPECT_EQ(d->placa->voltajes[0].nombre, "Vcore");
    // 1.104 has no exact binary form, so this one is compared with a tolerance, unlike 61 or
    // 42.25, which are exact.
    EXPECT_FLOAT_EQ(d->placa->voltajes[0].valor, 1.104f);
    EXPECT_EQ(d->placa->ventiladores.size(), 2u);
    EXPECT_TRUE(d->placa->control);
    // A request the service does not know is closed without a reply.
    EXPECT_FALSE(sensores::pedir("hola"));
    // The fans: held at no less than half, given back as they were.
    auto v = sensores::ventiladores(true, 20);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->ok);
    // The 20 asked for is raised to 50, and half of the 0 to 255 range is 127.5, written to pwm1
    // as 128. Writing 1 to pwm1_enable puts the channel under manual control.
    EXPECT_EQ(v->porcentaje, 50);
    EXPECT_EQ(v->canales, std::vector<std::string>{"pwm1"});
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1"), "128\n");
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1_enable"), "1\n");
    // The service has to remember what it found before the hold, as this request carries no
    // values: 100 and 5 must return.
    v = sensores::ventiladores(false, 0);
    ASSERT_TRUE(v && v->ok);
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1"), "100\n");
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1_enable"), "5\n");
    // Still one start after all the requests above: while the socket answers, the manager is not
    // asked again.
    EXPECT_EQ(e.gestor.arranques().size(), 1u);
}

// ---- the service's waits ------------------------------------------------------------------

// One request straight over the socket, as any caller would send it; "" when nothing came back.
std::string pedir_crudo(const fs::path& socket, std::string_view peticion) {
    nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, socket.c_str(), sizeof d.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) return {};
    if (!nucleo::escribir_todo(fd.get(), peticion)) return {};
    ::shutdown(fd.get(), SHUT_WR);
    // Only the writing half is closed at this point, which marks the end of the request and leaves
    // the way open for the reply. Reading goes on until the service closes its side.
    return nucleo::leer_todo(fd.get()).value_or("");
}

// The ids of this process's threads at this moment. Taking the set before and after starting a
// service and subtracting tells its threads from the test's own.
std::set<std::string> hilos_del_proceso() {
    std::set<std::string> r;
    for (const auto& t : fs::directory_iterator("/proc/self/task")) r.insert(t.path().filename().string());
    return r;
}

// How many times the given threads gave up the processor of their own accord: a thread that
// wakes on a timer to look around counts one per wake.
long esperas_de(const std::set<std::string>& hilos) {
    long total = 0;
    for (const auto& h : hilos) {
        std::ifstream f("/proc/self/task/" + h + "/status");
        std::string linea;
        // The name with its colon is 24 characters long, so substr(24) starts at the number, and
        // stol skips the tab. The nonvoluntary line does not start with this text and stays out of
        // the sum.
        while (std::getline(f, linea))
            if (linea.starts_with("voluntary_ctxt_switches:")) total += std::stol(linea.substr(24));
    }
    return total;
}

// Whether each of the given threads is asleep (state S), none running or waiting for a processor.
bool todos_dormidos(const std::set<std::string>& hilos) {
    for (const auto& h : hilos) {
        std::ifstream f("/proc/self/task/" + h + "/stat");
        std::string linea;
        std::getline(f, linea);
        // The thread's name stands in parentheses and may itself contain blanks or a ')', so the
        // last one is searched for. In "123 (x) S 1" it is at index 6 and the state at 8.
        const auto cierre = linea.rfind(')');
        // A thread that has ended gives an empty line, which counts as not asleep.
        if (cierre == std::string::npos || cierre + 2 >= linea.size() || linea[cierre + 2] != 'S') return false;
    }
    return true;
}

// The service run on a thread whose end the test can wait for, with the options it sets.
struct ServicioPropio {
    std::stop_source parada;
    std::future<int> fin;

    explicit ServicioPropio(const plataforma::servicio_sensores::Opciones& o) {
        // The options and the token are copied into the task, so it depends on nothing that
        // belongs to the constructor. The future carries servir's return value, which the tests on
        // ending look at.
        fin = std::async(std::launch::async, [o, t = parada.get_token()] { return plataforma::servicio_sensores::servir(o, t); });
        apoyo::esperar_hasta([&] { return fs::exists(o.socket); });
    }
    ~ServicioPropio() {
        parada.request_stop();
        // A test that has called get() leaves the future without a state, and waiting on it then
        // is not allowed. The stop comes first, or a service with an hour of idle time would hold
        // up the test.
        if (fin.valid()) fin.wait();
    }
};

TEST(SensoresServicioEspera, sin_peticiones_ningun_hilo_del_servicio_despierta) {
    apoyo::CarpetaTemporal tmp;
    arbol_sys(tmp / "maquina");
    plataforma::servicio_sensores::Opciones o;
    o.socket = tmp / "s.sock";
    o.raiz = tmp / "maquina";
    const auto antes = hilos_del_proceso();
    ServicioPropio servicio(o);
    // More requests than workers, one after another: each worker must come back for the next.
    for (int i = 0; i < 3 * plataforma::servicio_sensores::kConexionesALaVez; ++i)
        ASSERT_TRUE(pedir_crudo(o.socket, "leer").starts_with("{")) << i;
    std::set<std::string> suyos;
    for (const auto& h : hilos_del_proceso())
        if (!antes.count(h)) suyos.insert(h);
    // The main loop's thread plus one per worker. With another count, the checks below would be
    // watching the wrong set of threads.
    ASSERT_EQ(suyos.size(), 1u + plataforma::servicio_sensores::kConexionesALaVez);
    // The last reply leaves before its worker tells the main loop. Settled is every thread asleep
    // and none woken over a short span, however long a loaded machine takes to get there; a
    // thread that wakes on a timer never settles.
    long e0 = 0;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (!todos_dormidos(suyos)) return false;
        const long antes = esperas_de(suyos);
        std::this_thread::sleep_for(200ms);
        // The second count is kept in e0 as the starting point for the final second. Sleep is
        // checked before and after the pause, since a thread that is busy without ever yielding
        // would leave the counter unchanged.
        e0 = esperas_de(suyos);
        return e0 == antes && todos_dormidos(suyos);
    })) << "the service's threads never all slept";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(esperas_de(suyos) - e0, 0);
}

TEST(SensoresServicioEspera, parar_e_inactividad_terminan_el_servicio_y_quitan_el_socket) {
    struct Caso {
        const char* nombre;
        std::chrono::seconds inactivo;
        bool parar;
    };
    // Each case leaves a single way to end: with an hour of idle time only the stop request can do
    // it, and with one second and no request only the idle limit can.
    for (const Caso& c : {Caso{"parada pedida", 3600s, true}, Caso{"inactivo", 1s, false}}) {
        SCOPED_TRACE(c.nombre);
        apoyo::CarpetaTemporal tmp;
        arbol_sys(tmp / "maquina");
        plataforma::servicio_sensores::Opciones o;
        o.socket = tmp / "s.sock";
        o.raiz = tmp / "maquina";
        o.inactivo = c.inactivo;
        ServicioPropio servicio(o);
        // A reply first proves that the service was up and serving, so the ending seen below is
        // not a failed start.
        ASSERT_TRUE(pedir_crudo(o.socket, "leer").starts_with("{"));
        if (c.parar) servicio.parada.request_stop();
        // Either end must come on its own; the bound is only there so a hang fails instead of waiting forever.
        ASSERT_EQ(servicio.fin.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(servicio.fin.get(), 0);
        // A file left behind would make the bind of a later start on the same path fail.
        EXPECT_FALSE(fs::exists(o.socket));
    }
}

TEST(SensoresServicioEspera, con_todos_los_trabajadores_ocupados_la_peticion_siguiente_se_atiende) {
    apoyo::CarpetaTemporal tmp;
    arbol_sys(tmp / "maquina");
    plataforma::servicio_sensores::Opciones o;
    o.socket = tmp / "s.sock";
    o.raiz = tmp / "maquina";
    o.inactivo = 3600s;
    ServicioPropio servicio(o);
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, o.socket.c_str(), sizeof d.sun_path - 1);
    // Callers that connect and say nothing yet hold every worker, so the service stops accepting.
    std::vector<nucleo::Descriptor> quietos;
    for (int i = 0; i < plataforma::servicio_sensores::kConexionesALaVez; ++i) {
        quietos.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(quietos.back().get(), reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
    }
    std::this_thread::sleep_for(200ms);  // lets the service take them; the outcome does not hang on it
    // This caller runs on its own thread because it has to block: no worker is free until the
    // quiet callers finish their requests below.
    auto otra = std::async(std::launch::async, [&] { return pedir_crudo(o.socket, "leer"); });
    for (auto& q : quietos) {
        ASSERT_TRUE(nucleo::escribir_todo(q.get(), "leer"));
        ::shutdown(q.get(), SHUT_WR);
    }
    // A freed worker must bring the waiting caller in at once, not at the idle end an hour away.
    ASSERT_EQ(otra.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(otra.get().starts_with("{"));
    // The quiet callers must not lose their turn either: each gets its own reply on the connection
    // it has held since the start.
    for (auto& q : quietos) EXPECT_TRUE(nucleo::leer_todo(q.get()).value_or("").starts_with("{"));
}

TEST(SensoresServicioEspera, una_retencion_de_ventiladores_caduca_sin_otra_peticion) {
    apoyo::CarpetaTemporal tmp;
    const fs::path raiz = tmp / "maquina";
    arbol_sys(raiz);
    plataforma::servicio_sensores::Opciones o;
    o.socket = tmp / "s.sock";
    o.raiz = raiz;
    // With an hour of idle time the service cannot end during the test, so a fan that is put back
    // was put back by the hold's expiry and not by the shutdown.
    o.inactivo = 3600s;
    // Long enough that the hold is still there when the test first looks, even on a loaded
    // machine that keeps this process waiting for a processor after the reply.
    o.caducidad_ventiladores = 2s;
    ServicioPropio servicio(o);
    const auto r = pedir_crudo(o.socket, "ventiladores poner 80");
    ASSERT_NE(r.find("\"ok\":true"), std::string::npos) << r;
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1_enable"), "1\n");
    // Nobody renews the hold and nobody asks anything: the service alone must put the fan back.
    apoyo::esperar_hasta([&] { return apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1_enable") == "5\n"; });
    // Checked again because the result of the wait above is not used: if it ran out of time, this
    // is the line that fails.
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1_enable"), "5\n");
    EXPECT_EQ(apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1"), "100\n");
    // Asking without waiting must find the service still running: the expiry ends the hold, not
    // the service.
    EXPECT_EQ(servicio.fin.wait_for(0s), std::future_status::timeout);
}

}  // namespace

namespace {

// The bash children below: the pid asked about is the shell's own, which keeps its socket or
// writes its files itself.
plataforma::Pid hijo(const std::string& guion) {
    plataforma::Orden o;
    o.programa = "/bin/bash";
    o.argumentos = {"-c", guion};
    auto pid = plataforma::procesos_del_sistema()->iniciar(o);
    // A function that returns a value cannot use ASSERT, so a failed start is noted here and
    // reported to the caller as pid 0.
    EXPECT_TRUE(pid) << (pid ? "" : pid.mensaje());
    return pid ? *pid : 0;
}

// Ends the child when the test leaves its scope, also through a failed ASSERT, so the trailing
// sleep 60 of the scripts does not outlive it. A pid of 0 means there is nothing to end.
struct Hijo {
    plataforma::Pid pid;
    ~Hijo() {
        if (pid) (void)plataforma::procesos_del_sistema()->terminar(pid, 1000ms);
    }
};

TEST(SensoresServicio, el_programa_real_arrancado_por_el_gestor_responde_al_cliente) {
    Entorno e;
    const fs::path raiz = e.tmp / "maquina";
    arbol_sys(raiz);
    Hijo servicio{0};
    // Until the start there is no unit process. The callback below supplies the child's pid, which
    // the client then compares with the one at the other end of the socket.
    e.gestor.pid.reset();
    e.gestor.al_arrancar = [&] {
        plataforma::Orden o;
        o.programa = fs::path(apoyo::carpeta_binarios()) / "vornelle-sensores";
        // The idle limit of 60 s lets the program end by itself if it is ever left without the
        // test.
        o.argumentos = {"--servicio", "--socket", e.socket.string(), "--raiz", raiz.string(), "--inactivo", "60"};
        auto pid = plataforma::procesos_del_sistema()->iniciar(o);
        // On failure this leaves only the callback, and the test then stops at the check of leer's
        // result.
        ASSERT_TRUE(pid) << pid.mensaje();
        servicio.pid = *pid;
        e.gestor.pid = *pid;
        // The client looks for the socket on the fake clock: wait here, in real time, until the
        // program has made it.
        apoyo::esperar_hasta([&] { return fs::exists(e.socket); });
    };
    auto d = sensores::leer();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->version, 17u);
    ASSERT_TRUE(d->cpu);
    EXPECT_EQ(d->cpu->temp, 61.0f);
    ASSERT_TRUE(d->placa);
    EXPECT_EQ(d->placa->chip, "nct6798");
    // The same program on the path, but the manager names another process: no request is sent.
    e.gestor.pid = servicio.pid + 1;
    EXPECT_FALSE(sensores::leer());
}

TEST(SensoresServicio, red_cuenta_lo_que_recibe_un_hijo_por_http) {
    Entorno e;
    apoyo::ServidorHttp http;
    const std::string cuerpo(300000, 'k');
    http.ruta("GET", "/datos", [&](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{200, {}, cuerpo}; });
    // The real root is used here, since the count concerns real processes and connections and not
    // the prepared tree.
    ServicioEnHilo servicio(e.socket, "/");
    const std::string url = http.url("/datos");
    const std::string puerto = url.substr(url.rfind(':') + 1, url.find('/', 7) - url.rfind(':') - 1);
    const fs::path cerrar = e.tmp / "cerrar", cerrado = e.tmp / "cerrado";
    // The shell opens the connection as its own descriptor 3 and a background cat drains it. When
    // the file cerrar appears, the shell closes the descriptor, ends cat and creates cerrado. The
    // last sleep keeps the pid alive, so its count can still be asked for after the connection is
    // gone.
    Hijo h{hijo("exec 3<>/dev/tcp/127.0.0.1/" + puerto +
                "; printf 'GET /datos HTTP/1.1\\r\\nHost: l\\r\\nConnection: close\\r\\n\\r\\n' >&3; cat <&3 >/dev/null & "
                "while [ ! -e '" + cerrar.string() + "' ]; do sleep 0.02; done; exec 3<&-; kill $! 2>/dev/null; echo > '" +
                cerrado.string() + "'; sleep 60")};
    ASSERT_NE(h.pid, 0u);
    std::optional<std::uint64_t> visto;
    // The count grows while the child downloads, so it is polled for up to 600 times 50 ms, some
    // 30 s. It may be empty at first, which is why visto is tested before it is compared.
    for (int i = 0; i < 600; ++i) {
        auto r = sensores::red({h.pid, 4});
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->ok);
        ASSERT_EQ(r->recibido.size(), 1u);  // 4 is one of the kernel's identifiers
        visto = r->recibido[0];
        if (visto && *visto >= cuerpo.size()) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(visto);
    // At least and not exactly, because the response headers are received over the same connection
    // and count as well.
    EXPECT_GE(*visto, cuerpo.size());
    // The shell closes its connection: what it received stays counted.
    apoyo::escribir(cerrar, "");
    apoyo::esperar_hasta([&] { return fs::exists(cerrado); });
    ASSERT_TRUE(fs::exists(cerrado));
    auto despues = sensores::red({h.pid});
    ASSERT_TRUE(despues);
    ASSERT_EQ(despues->recibido.size(), 1u);
    ASSERT_TRUE(despues->recibido[0]);
    EXPECT_GE(*despues->recibido[0], cuerpo.size());
    // A process that is gone has no count.
    auto r = sensores::red({4000000000u});
    ASSERT_TRUE(r);
    // The pid fits the request's 32 bits but is above what Linux hands out. Unlike the 4 above,
    // which is left out of the reply, it keeps its entry, with no value.
    EXPECT_EQ(r->recibido, (std::vector<std::optional<std::uint64_t>>{std::nullopt}));
}

TEST(SensoresServicio, escrituras_lista_lo_que_escribe_un_hijo) {
    Entorno e;
    ServicioEnHilo servicio(e.socket, "/");
    const fs::path juego = e.tmp / "juego";
    fs::create_directories(juego);
    const fs::path ya = e.tmp / "ya", hecho = e.tmp / "hecho";
    // The child waits for the file ya, so nothing is written before the recording has begun. It
    // creates hecho last, so once that exists both files in juego have been written.
    Hijo h{hijo("while [ ! -e '" + ya.string() + "' ]; do sleep 0.02; done; echo x > '" + (juego / "partida.sav").string() +
                "'; mkdir -p '" + (juego / "sub").string() + "'; echo y > '" + (juego / "sub/b.cfg").string() +
                "'; echo > '" + hecho.string() + "'; sleep 60")};
    ASSERT_NE(h.pid, 0u);
    // Must come before ya is created: writes made earlier than this would not be in the list.
    auto r = sensores::empezar_escrituras({h.pid});
    ASSERT_TRUE(r);
    if (!r->ok) {
        // This kernel or sandbox refuses fanotify: the reply says why.
        ASSERT_TRUE(r->error);
        EXPECT_TRUE(r->error->starts_with("fanotify: ")) << *r->error;
        // Leaves the test as skipped, not failed. The child is still ended by its holder.
        GTEST_SKIP() << *r->error;
    }
    apoyo::escribir(ya, "");
    apoyo::esperar_hasta([&] { return fs::exists(hecho); });
    ASSERT_TRUE(fs::exists(hecho));
    auto t = sensores::terminar_escrituras();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->ok);
    // Compares whole path strings, so the service must report full paths spelled as the test
    // builds them.
    auto tiene = [](const std::vector<std::string>& v, const fs::path& p) {
        return std::find(v.begin(), v.end(), p.string()) != v.end();
    };
    EXPECT_TRUE(tiene(t->archivos, juego / "partida.sav"));
    EXPECT_TRUE(tiene(t->archivos, juego / "sub/b.cfg"));
    EXPECT_FALSE(tiene(t->archivos, ya));  // written by the test, not the child
    EXPECT_TRUE(tiene(t->carpetas, juego));
    EXPECT_TRUE(tiene(t->carpetas, juego / "sub"));
    EXPECT_TRUE(t->claves.empty());
    // The phase is over: nothing more is listed.
    auto otra = sensores::terminar_escrituras();
    ASSERT_TRUE(otra);
    EXPECT_TRUE(otra->archivos.empty());
    // An unknown sub-verb.
    auto orden = sensores::pedir("escrituras borrar");
    ASSERT_TRUE(orden);
    // An unknown word after a known verb gets a reply with an error that can be read, while an
    // unknown verb such as "hola" gets none at all.
    auto o = sensores::leer_escrituras(*orden);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->error, "orden");
}

}  // namespace
