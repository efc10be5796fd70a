/*
 * Checks the program's entry point from its argument list on: which mode runs, what the uninstall
 * hook sends or writes, what the benchmark modes print, what happens without a web engine, and how
 * a restarted process waits for its parent. The uninstall tests use the real HTTP sender against a
 * local server named by a variable of the fixture machine, and capture the diagnostics to see
 * which lines come out. The mode tests replace functions in app::Modos, so app::principal runs
 * from start to end with no window or GPU.
 */
#include "app/entrada.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "app/bandeja.hpp"
#include "app/shell_sin_ventana.hpp"
#include "contribuir/sobre.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using app::ModoProceso;
using Args = std::vector<std::string>;

TEST(Entrada, el_modo_sale_de_la_linea_de_ordenes) {
    struct Caso {
        Args args;
        ModoProceso modo;
    };
    // Arguments match whole and with their exact case, so "--bench-gpu=1" and "--BENCH-GPU" leave
    // the desktop mode. The potato interface wins over --baja, and the compute benchmark over the
    // other one in whatever order they come. --baja counts only as the first argument after the
    // program path, so it is ignored after --minimizado or in the path's own place.
    const Caso casos[] = {
        {{"kestrun"}, ModoProceso::escritorio},
        {{"kestrun", "--baja", "otro", "--potato-ui"}, ModoProceso::interfaz_potato},
        {{"--potato-ui"}, ModoProceso::interfaz_potato},  // the program path counts too
        {{"kestrun", "--bench-gpu-calculo"}, ModoProceso::bench_gpu_calculo},
        {{"kestrun", "--bench-gpu"}, ModoProceso::bench_gpu},
        {{"kestrun", "--bench-gpu", "--bench-gpu-calculo"}, ModoProceso::bench_gpu_calculo},
        {{"kestrun", "--bench-gpu=1"}, ModoProceso::escritorio},
        {{"kestrun", "--BENCH-GPU"}, ModoProceso::escritorio},
        {{"kestrun", "--baja", "lento"}, ModoProceso::baja},
        {{"kestrun", "--baja"}, ModoProceso::baja},
        {{"kestrun", "--minimizado", "--baja", "lento"}, ModoProceso::escritorio},
        {{"--baja"}, ModoProceso::escritorio},
    };
    for (const auto& c : casos) {
        std::string texto;
        for (const auto& a : c.args) texto += a + " ";
        EXPECT_EQ(app::elegir_modo(c.args), c.modo) << texto;
    }
}

// Fixed id, time and installation, so a whole record can be compared as text. The machine is
// absent unless a test gives one.
app::DatosBaja datos(std::optional<std::string> maquina = std::nullopt) {
    return {"3f2c8a1e-0000-4000-8000-000000000000", "2026-01-02T03:04:05Z", std::string(32, 'a'), maquina};
}

TEST(Baja, el_registro_lleva_sus_claves_en_orden) {
    auto r = app::registro_baja({"kestrun", "--baja", "lento", "  va lento \t", "es-ES"}, datos());
    // The text is compared whole, so the order of the keys counts and a change of version or
    // channel has to be made here too. The reason's text comes out trimmed: "  va lento \t"
    // becomes "va lento".
    EXPECT_EQ(nucleo::json::escribir(r),
              R"({"format":"vornelle.contribution","v":2,"id":"3f2c8a1e-0000-4000-8000-000000000000",)"
              R"("created_at":"2026-01-02T03:04:05Z","installation":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","machine":null,)"
              R"("app":{"version":"26.11.3-beta.8","channel":"beta","os":"windows"},)"
              R"("uninstall":{"reason":"lento","text":"va lento","lang":"es-ES"}})");
    auto con_maquina = app::registro_baja({"kestrun", "--baja", "otro"}, datos("abc123"));
    EXPECT_EQ(con_maquina["machine"], "abc123");
    // A text or language not given becomes an empty string, while a missing machine is null.
    EXPECT_EQ(con_maquina["uninstall"]["text"], "");
    EXPECT_EQ(con_maquina["uninstall"]["lang"], "");
}

TEST(Baja, texto_e_idioma_se_cortan_por_caracteres) {
    // 600 two-byte characters with blanks around: trimmed, then cut to 500 characters.
    std::string largo;
    for (int i = 0; i < 600; ++i) largo += "ñ";
    // The blanks around include a wide one and a no-break one, so trimming has to know more than
    // ASCII. It comes before the cut: cutting first would count the two leading blanks and leave
    // 498 letters.
    auto r = app::registro_baja({"k", "--baja", "otro", " \u3000" + largo + "\u00a0\n", " 1234567890123456789"}, datos());
    std::string texto = r["uninstall"]["text"];
    // 500 characters of two bytes each. A cut by bytes would leave 500 here.
    EXPECT_EQ(texto.size(), 1000u);
    EXPECT_EQ(texto.substr(0, 2), "ñ");
    // The language is cut, not trimmed: its leading blank stays.
    EXPECT_EQ(r["uninstall"]["lang"], " 123456789");
}

TEST(Baja, solo_sirve_una_instalacion_de_32_bytes) {
    const std::string exacta(32, 'b');
    EXPECT_EQ(app::instalacion_para_baja(exacta), exacta);
    // One byte less, one more and none at all: each is replaced by a new value of 32 lower-case
    // hex digits, never padded or cut to fit.
    for (const std::string& mala : {std::string(31, 'b'), std::string(33, 'b'), std::string()}) {
        auto nueva = app::instalacion_para_baja(mala);
        EXPECT_EQ(nueva.size(), 32u);
        EXPECT_EQ(nueva.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_NE(nueva, mala);
    }
}

// Lines written to diagnostics during a scope.
struct Diag {
    std::mutex m;
    std::vector<std::string> lineas;
    nucleo::CapturaDiag previa;
    Diag() {
        // Keeps the capture that was there and puts it back on destruction, so one scope can sit
        // inside another. The callback holds this object's address, so the object must stay where
        // it was built.
        previa = nucleo::capturar_diag([this](const std::string& l) {
            // A line can be written from a thread other than the test's, so both adding and
            // reading take the lock.
            std::lock_guard<std::mutex> g(m);
            lineas.push_back(l);
        });
    }
    ~Diag() { nucleo::capturar_diag(previa); }
    // Returns a copy and leaves the lines in place, so a second call gives them again.
    std::vector<std::string> tomar() {
        std::lock_guard<std::mutex> g(m);
        return lineas;
    }
};

class BajaServidor : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the real sender talk to the local server; a test that clears this variable has no
        // server at all.
        maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", servidor.url("/contribuir"));
    }
    // Writes the settings as raw text, so a test can also leave a file that is not JSON.
    void contribuir(const std::string& json) {
        auto carpeta = maquina.carpeta(plataforma::Carpeta::appdata) / "com.vornelle.kestrun";
        std::filesystem::create_directories(carpeta);
        apoyo::escribir(carpeta / "contribuir.json", json);
    }
    prueba::Maquina maquina;
    apoyo::ServidorHttp servidor;
};

TEST_F(BajaServidor, envia_el_registro_y_calla_si_va_bien) {
    contribuir(R"({"activado": true, "instalacion": "0123456789abcdef0123456789abcdef"})");
    // The machine's identifier is read from here, and only its SHA-256 may appear in the record.
    maquina.registro("HKLM\\SOFTWARE\\Microsoft\\Cryptography", "MachineGuid", "guid-de-prueba");
    servidor.responder("POST", "/contribuir", 200, R"({"ok":true})");
    Diag d;
    app::baja({"kestrun", "--baja", "reinstalar", "texto"}, app::enviar_baja_por_http, std::chrono::seconds(10));
    ASSERT_EQ(servidor.cuantas(), 1u);
    auto p = servidor.peticiones()[0];
    auto cuerpo = nucleo::json::analizar(p.cuerpo);
    ASSERT_TRUE(cuerpo);
    // The board's credential never leaves in the clear: its keyed hash does.
    EXPECT_EQ((*cuerpo)["installation"], contribuir::instalacion_enviada("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ((*cuerpo)["machine"], nucleo::http::sha256("guid-de-prueba"));
    EXPECT_EQ((*cuerpo)["uninstall"]["reason"], "reinstalar");
    std::string id = (*cuerpo)["id"];
    // The id has the form of a random UUID: 36 characters with the dashes, the version digit 4 at
    // index 14, and one of 8, 9, a or b at index 19.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_TRUE(d.tomar().empty());
}

TEST_F(BajaServidor, sin_consentimiento_no_va_la_maquina_y_la_instalacion_es_nueva) {
    // Consent is off, so the machine is left out although the registry has its identifier. "corta"
    // is not 32 bytes long, so a new installation value takes its place.
    contribuir(R"({"activado": false, "instalacion": "corta"})");
    maquina.registro("HKLM\\SOFTWARE\\Microsoft\\Cryptography", "MachineGuid", "guid-de-prueba");
    servidor.responder("POST", "/contribuir", 200, R"({"ok":true})");
    app::baja({"kestrun", "--baja", "falta"}, app::enviar_baja_por_http, std::chrono::seconds(10));
    ASSERT_EQ(servidor.cuantas(), 1u);
    auto cuerpo = *nucleo::json::analizar(servidor.peticiones()[0].cuerpo);
    EXPECT_TRUE(cuerpo["machine"].is_null());
    // What travels is the 64-character keyed form, also for an installation made up on the spot.
    EXPECT_EQ(cuerpo["installation"].get<std::string>().size(), 64u);
}

TEST_F(BajaServidor, un_fallo_a_tiempo_es_la_unica_linea) {
    struct Caso {
        int estado;
        std::string cuerpo;
        std::string linea;
    };
    // Three ways to fail: an error named by the server is passed on, JSON of the wrong shape gets
    // a fixed text, and a body that is not JSON gets a text ending in a detail that is not
    // checked.
    const Caso casos[] = {
        {400, R"({"ok":false,"error":"id no válido"})", "[baja] id no válido"},
        {200, R"([1,2])", "[baja] respuesta no válida"},
        {500, "<html>", "[baja] respuesta no válida: "},
    };
    for (const auto& c : casos) {
        servidor.responder("POST", "/contribuir", c.estado, c.cuerpo);
        Diag d;
        app::baja({"kestrun", "--baja", "otro"}, app::enviar_baja_por_http, std::chrono::seconds(10));
        auto l = d.tomar();
        ASSERT_EQ(l.size(), 1u) << c.cuerpo;
        // rfind from position 0 can match only at the beginning, so this checks a prefix.
        EXPECT_EQ(l[0].rfind(c.linea, 0), 0u) << l[0];
    }
}

TEST_F(BajaServidor, motivo_ajeno_no_lee_ni_envia_nada) {
    contribuir("{ esto no es json");
    servidor.responder("POST", "/contribuir", 200, R"({"ok":true})");
    Diag d;
    // The reason must be one of the known words exactly: missing, with a capital, empty or with a
    // blank after it, the hook does nothing at all.
    for (Args args : {Args{"kestrun", "--baja"}, Args{"kestrun", "--baja", "Lento"}, Args{"kestrun", "--baja", ""},
                      Args{"kestrun", "--baja", "otro "}})
        app::baja(args, app::enviar_baja_por_http, std::chrono::seconds(10));
    EXPECT_EQ(servidor.cuantas(), 0u);
    EXPECT_TRUE(d.tomar().empty());
    // The damaged settings file was not even read, so it is still in place.
    EXPECT_TRUE(std::filesystem::exists(maquina.carpeta(plataforma::Carpeta::appdata) / "com.vornelle.kestrun" /
                                        "contribuir.json"));
}

TEST_F(BajaServidor, sin_servidor_lo_dice_y_tiempo_agotado_calla) {
    maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", std::nullopt);
    {
        // The inner scope ends this capture before the next one begins, so each sees only its own
        // lines.
        Diag d;
        app::baja({"kestrun", "--baja", "lento"}, app::enviar_baja_por_http, std::chrono::seconds(10));
        EXPECT_EQ(d.tomar(), std::vector<std::string>{"[baja] servidor no disponible"});
    }
    // A sender that never answers in time: nothing is written, and the hook returns at its limit.
    Diag d;
    // The sender can still be waiting after the hook has returned, so it holds its own copy of the
    // shared future instead of a reference to a local variable.
    auto liberar = std::make_shared<std::promise<void>>();
    auto futuro = liberar->get_future().share();
    app::baja(
        {"kestrun", "--baja", "lento"},
        [futuro](const Json&) -> nucleo::Resultado<void> {
            futuro.wait();
            return nucleo::fallo("tarde");
        },
        std::chrono::milliseconds(50));
    // Lets the late sender finish. Its failure "tarde" comes after the 50 ms limit, so it must not
    // be written.
    liberar->set_value();
    EXPECT_TRUE(d.tomar().empty());
}

TEST(Entrada, los_modos_de_benchmark_escriben_su_linea) {
    // Each case works on a copy of these defaults, so a function replaced in one does not reach
    // the next.
    app::Modos m = app::modos_de_serie();
    struct Caso {
        Args args;
        std::function<void(app::Modos&)> preparar;
        std::string salida;
    };
    // An error is printed as one line of JSON: the quotes are escaped and the line break becomes a
    // blank, so the output stays on a single line. For the window benchmark, false means
    // cancelled, and its errors start with "ventana: "; success prints nothing.
    const Caso casos[] = {
        {{"k", "--bench-gpu-calculo"},
         [](app::Modos& m) { m.bench_gpu_calculo = [](const Args&) -> nucleo::Resultado<void> { return nucleo::fallo("sin \"GPU\"\n"); }; },
         "{\"error\":\"sin \\\"GPU\\\" \"}\n"},
        {{"k", "--bench-gpu-calculo"},
         [](app::Modos& m) { m.bench_gpu_calculo = [](const Args&) -> nucleo::Resultado<void> { return nucleo::hecho(); }; },
         ""},
        {{"k", "--bench-gpu"},
         [](app::Modos& m) { m.bench_gpu_ventana = [](const Args&) -> nucleo::Resultado<bool> { return false; }; },
         "{\"cancelada\":true}\n"},
        {{"k", "--bench-gpu"},
         [](app::Modos& m) { m.bench_gpu_ventana = [](const Args&) -> nucleo::Resultado<bool> { return true; }; },
         ""},
        {{"k", "--bench-gpu"},
         [](app::Modos& m) { m.bench_gpu_ventana = [](const Args&) -> nucleo::Resultado<bool> { return nucleo::fallo("sin pantalla"); }; },
         "{\"error\":\"ventana: sin pantalla\"}\n"},
    };
    for (const auto& c : casos) {
        app::Modos modos = m;
        c.preparar(modos);
        testing::internal::CaptureStdout();
        int codigo = app::principal(c.args, modos);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.salida) << c.args[1];
        // The exit code is 0 even after an error, so a caller has to read the printed line to
        // learn of it.
        EXPECT_EQ(codigo, 0);
    }
}

TEST(Entrada, sin_motor_web_se_pregunta_y_si_abre_la_descarga) {
    // Answering yes opens the download page and ends without starting the desktop; answering no
    // starts it anyway, with no page opened. Both return 0.
    for (bool si : {true, false}) {
        auto shell = std::make_shared<app::ShellSinVentana>();
        shell->motor_presente = false;
        shell->respuesta_pregunta = si;
        bool arrancado = false;
        app::Modos m = app::modos_de_serie();
        m.crear_shell = [&] { return shell; };
        m.escritorio = [&](std::shared_ptr<app::Shell>, const Args&, std::shared_ptr<app::bandeja::Icono>) {
            arrancado = true;
            return 0;
        };
        EXPECT_EQ(app::principal({"kestrun"}, m), 0);
        ASSERT_EQ(shell->preguntas.size(), 1u);
        EXPECT_EQ(shell->preguntas[0].first, "Vornelle Kestrun");
        EXPECT_NE(shell->preguntas[0].second.find("WebView2"), std::string::npos);
        EXPECT_EQ(arrancado, !si) << si;
        EXPECT_EQ(shell->direcciones, si ? std::vector<std::string>{app::kDescargaMotorWeb} : std::vector<std::string>{});
    }
    // With the engine there, nobody is asked.
    app::Modos m = app::modos_de_serie();
    auto shell = std::make_shared<app::ShellSinVentana>();
    m.crear_shell = [&] { return shell; };
    m.escritorio = [](std::shared_ptr<app::Shell>, const Args&, std::shared_ptr<app::bandeja::Icono>) { return 7; };
    // The value returned by the desktop mode becomes the program's exit code.
    EXPECT_EQ(app::principal({"kestrun"}, m), 7);
    EXPECT_TRUE(shell->preguntas.empty());
}

TEST(Reinicio, el_padre_se_lee_del_primer_argumento_valido) {
    struct Caso {
        Args args;
        std::optional<std::uint32_t> pid;
    };
    // The first value that can be read wins, and bad ones are skipped: "abc" gives way to 123. A
    // plus sign is allowed, a minus sign or a trailing blank is not. 4294967295 is the largest
    // that fits in 32 bits; one more overflows, so the 9 after it is taken. The result does not
    // depend on --reinicio.
    const Caso casos[] = {
        {{"k", "--reinicio", "--padre=abc", "--padre=123"}, 123},
        {{"k", "--padre=+7", "--reinicio"}, 7},
        {{"k", "--reinicio", "--padre=-5"}, std::nullopt},
        {{"k", "--padre="}, std::nullopt},
        {{"k", "--padre=+"}, std::nullopt},
        {{"k", "--padre=4294967295"}, 4294967295u},
        {{"k", "--padre=4294967296", "--padre=9"}, 9},
        {{"k", "--padre=12 "}, std::nullopt},
        {{"k", "--PADRE=12"}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(app::pid_padre(c.args), c.pid) << c.args[1];
}

TEST(Reinicio, las_esperas_son_las_de_cada_caso) {
    prueba::Maquina m;
    app::esperar_reinicio({"k", "--reinicio", "--padre=4242"});  // not running: no wait beyond 200 ms
    EXPECT_EQ(m.reloj().dormido(), std::chrono::milliseconds(200));
    app::esperar_reinicio({"k", "--reinicio", "--padre=-1"});
    // The fixture's clock adds up the time slept without really waiting. The total of 1700 less
    // the earlier 200 gives 1500 ms, the wait when no valid parent is given.
    EXPECT_EQ(m.reloj().dormido(), std::chrono::milliseconds(1700));
}

}  // namespace
