// What the contributions choose among, through the real start-up: the aim trainer's runs saved by
// its own command, the benchmark runs of bench.json and the lab results of benchlab.json, each
// chosen, flagged in its file and marked sent as the pass will; and a server name proposal sent
// through the descriptor and the script over https with the test's own authority.
#include <gtest/gtest.h>

#include <optional>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_https.hpp"
#include "apoyo/temporal.hpp"
#include "bench/lab/comunidad.hpp"
#include "bench/lab/resultados.hpp"
#include "contribuir/aimvyr.hpp"
#include "contribuir/bench.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

// Each test prepares files and environment variables first and then calls arrancar, so the
// application starts on a machine that already holds them. Results are checked twice where it
// matters: in what the application answers, and in the JSON files it leaves in the data folder.
class SeleccionApp : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    // Initialised after maquina because members are built in declaration order; placed above it,
    // the data folder would be asked for before the fixture machine exists.
    fs::path datos = *nucleo::carpeta_datos();
    // Empty until arrancar, so a test decides what is on disk before start-up. Both ok and
    // contribuir dereference it and need arrancar to have run.
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override { fs::create_directories(datos); }
    void TearDown() override { a.reset(); }
    void arrancar() {
        a.emplace();
        // A fatal assertion leaves only the function it is in, and needs that function to return
        // void; the test body carries on after it.
        ASSERT_TRUE(a->aplicacion);
    }
    // Runs a command and gives back its parsed reply, which may be a bare value such as true or a
    // string. A refused command is a non-fatal failure and yields a null Json, so the comparison
    // in the caller fails as well.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    const contribuir::Vecinos& contribuir() { return (**a).contribuir(); }
};

// The date doubles as the run's identity: it comes back as the chosen pair's first value and, as
// text, as the record's key. Two runs in one test therefore need different dates.
Json partida(std::uint64_t fecha, std::uint64_t puntos, bool enviada = false) {
    Json p = {{"modo", "flick"},  {"duracion", 60}, {"completa", true}, {"ticket", "t"}, {"fecha", fecha},
              {"partes", Json::array({{{"modo", "flick"}, {"puntos", puntos}}})}};
    if (enviada) p[supabase::kAimvyrEnviada] = true;
    return p;
}

// Every benchmark run and lab result here carries these same parts, so only date, score and system
// can set one apart from another.
bench::Piezas piezas() {
    bench::Piezas p;
    p.cpu_marca = "AMD";
    p.cpu_modelo = "Ryzen 7 7800X3D";
    p.gpu_modelo = "RX 7800 XT";
    p.ram_gb = 32;
    p.ram_tipo = "DDR5";
    return p;
}

// All scores grow with puntos, so a run with more points is better in every part: 2000 gives 2000
// for one core, 16000 for all cores, and 2000 each for memory and graphics.
bench::Resultado corrida(std::uint64_t fecha, std::uint32_t puntos) {
    bench::Resultado r;
    r.fecha = fecha;
    r.version = 3;
    r.valida = true;
    r.piezas = piezas();
    r.cpu = bench::ResCpu{};
    r.cpu->un_nucleo = puntos;
    r.cpu->todos = puntos * 8;
    r.ram = bench::ResRam{};
    r.ram->puntos = puntos;
    r.gpu = bench::ResGpu{};
    r.gpu->version = 2;
    r.gpu->puntos = puntos;
    return r;
}

// The system is a parameter because the choice depends on it: a Linux result is left out however
// high its total.
bench::Lab lab(std::uint64_t fecha, std::uint32_t total, const char* os) {
    bench::Lab l;
    l.fecha = fecha;
    l.os = os;
    l.version = 4;
    l.valida = true;
    l.piezas = piezas();
    l.puntos.total = total;
    return l;
}

}  // namespace

TEST_F(SeleccionApp, las_mejores_partidas_de_aimvyr_se_eligen_y_se_marcan_una_vez) {
    arrancar();
    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Zorbu"})");
    ok("aimvyr_guardar", {{"resultado", partida(1700000000000, 500)}});
    // The best run is saved between two weaker ones, so taking simply the first or the last would
    // fail.
    ok("aimvyr_guardar", {{"resultado", partida(1700000001000, 700)}});
    ok("aimvyr_guardar", {{"resultado", partida(1700000002000, 600)}});

    auto elegidas = contribuir::elegir_aimvyr(contribuir());
    ASSERT_EQ(elegidas.size(), 1u);
    EXPECT_EQ(elegidas[0].first, 1700000001000u);
    EXPECT_EQ(elegidas[0].second["key"], "1700000001000");
    EXPECT_EQ(elegidas[0].second["mode"], "flick");
    EXPECT_EQ(elegidas[0].second["nickname"], "Zorbu");

    // Marking goes by date, and has to reach both the list the command returns and the file; the
    // two are checked separately below.
    contribuir().aimvyr->marcar_partidas_enviadas({elegidas[0].first});
    const Json lista = ok("aimvyr_resultados");
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[1]["enviada"], true);
    EXPECT_FALSE(lista[0].contains("enviada"));
    const Json guardada = *nucleo::json::analizar(apoyo::leer(datos / "aimvyr.json"));
    EXPECT_EQ(guardada[1]["enviada"], true);
    // Sent: not chosen again, and nothing of that length beats it yet.
    EXPECT_TRUE(contribuir::elegir_aimvyr(contribuir()).empty());
    // One point above the 700 already sent is enough to be chosen, while the unsent 500 and 600
    // stay behind.
    ok("aimvyr_guardar", {{"resultado", partida(1700000003000, 701)}});
    elegidas = contribuir::elegir_aimvyr(contribuir());
    ASSERT_EQ(elegidas.size(), 1u);
    EXPECT_EQ(elegidas[0].first, 1700000003000u);
}

TEST_F(SeleccionApp, los_resultados_de_bench_se_eligen_marcan_y_envian_en_sus_archivos) {
    // Saved before start-up, so the application finds these results already in its files.
    bench::comunidad::guardar_resultados({corrida(1700000000, 1000), corrida(1700000100, 2000)});
    bench::lab::guardar_resultados({lab(1700000200, 5000, "windows"), lab(1700000300, 5000, "windows"),
                                    lab(1700000400, 9000, "linux")});
    arrancar();
    auto& b = *contribuir().bench;

    // Choosing also writes: the 1000-point run loses to the 2000-point one and is flagged
    // no_mejora on disk, which the re-read below confirms.
    const auto resultados = contribuir::elegir_resultados(b, "Zorbu");
    ASSERT_EQ(resultados.size(), 1u);
    EXPECT_EQ(resultados[0].first, 1700000100u);
    auto en_disco = bench::comunidad::leer_resultados();
    ASSERT_EQ(en_disco.size(), 2u);
    EXPECT_TRUE(en_disco[0].no_mejora);
    EXPECT_FALSE(en_disco[1].no_mejora);

    // The two Windows results tie at 5000, so the one dated 1700000200 wins over 1700000300; the
    // Linux 9000 does not compete.
    const auto labs = contribuir::elegir_labs(b, contribuir::Ajustes{"Zorbu", std::nullopt});
    ASSERT_EQ(labs.size(), 1u);
    EXPECT_EQ(labs[0].first, 1700000200u);
    auto labs_disco = bench::lab::leer_resultados();
    ASSERT_EQ(labs_disco.size(), 3u);
    EXPECT_FALSE(labs_disco[0].no_mejora);
    EXPECT_TRUE(labs_disco[1].no_mejora);  // a tie: the earlier one goes
    EXPECT_FALSE(labs_disco[2].no_mejora);  // made on Linux: never a candidate, flags kept

    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Zorbu"})");
    // The nickname file has to be written before this call, since the pending nickname is read
    // here and handed over to be recorded as sent. Afterwards nothing is pending.
    contribuir::marcar_bench_enviados(b, {resultados[0].first}, {labs[0].first}, contribuir::apodo_pendiente());
    en_disco = bench::comunidad::leer_resultados();
    EXPECT_FALSE(en_disco[0].enviada);
    EXPECT_TRUE(en_disco[1].enviada);
    labs_disco = bench::lab::leer_resultados();
    EXPECT_TRUE(labs_disco[0].enviada);
    EXPECT_FALSE(labs_disco[1].enviada);
    EXPECT_FALSE(labs_disco[2].enviada);
    EXPECT_EQ(contribuir::apodo_pendiente(), std::nullopt);
    // Nothing new: nothing chosen.
    EXPECT_TRUE(contribuir::elegir_resultados(b, "Zorbu").empty());
    // The remaining Windows result only equals the one sent, and a tie is no improvement.
    EXPECT_TRUE(contribuir::elegir_labs(b, {}).empty());
}

// A server name proposal goes where the descriptor says, over the script transport; the
// envelope carries the installation as its hash only.
TEST_F(SeleccionApp, la_propuesta_de_servidor_va_por_el_descriptor_y_el_script) {
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps web;
    maquina.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
    maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/contribuciones/servidor.json"));
    // This descriptor gives only the address and switches on no kind of record; the proposal goes
    // out all the same.
    web.poner("GET", "/contribuciones/servidor.json", {200, R"({"url":")" + web.url("/exec") + R"("})"});
    // The script answers the POST with a redirect, and the real reply waits at /eco. One proposal
    // therefore makes three requests: descriptor, POST, GET.
    web.poner("POST", "/exec", {302, "", "Location: " + web.url("/eco") + "\r\n"});
    web.poner("GET", "/eco", {200, R"({"ok":true})"});
    arrancar();
    ASSERT_TRUE(supabase::poner_contribuir((**a).supabase(), true).ok());
    EXPECT_EQ(ok("personajes_proponer_servidor", {{"juego", "ankama:Dofus-Retro"}, {"nombre", "Tal Kasha"}}), true);
    // Fatal on purpose, because the lines below index the first three requests.
    ASSERT_TRUE(web.esperar_peticiones(3));
    const auto pedidas = web.peticiones();
    EXPECT_EQ(pedidas[0].camino, "/contribuciones/servidor.json");
    EXPECT_EQ(pedidas[1].metodo, "POST");
    EXPECT_EQ(pedidas[2].camino, "/eco");
    const Json sobre = *nucleo::json::analizar(pedidas[1].cuerpo);
    EXPECT_EQ(sobre["format"], "vornelle.contribution");
    // Comparing the whole text also proves that nothing else travels in the object, and that the
    // game id was turned into its short name, retro.
    EXPECT_EQ(nucleo::json::escribir(sobre["game_server"]), R"({"game":"retro","name":"Tal Kasha"})");
}

// Options' "send now" runs one forced pass through the real start-up: the pending nickname goes
// once, with nothing of the user's name, home or real paths in the envelope.
TEST_F(SeleccionApp, enviar_ahora_manda_un_sobre_sin_nada_personal_y_no_repite) {
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps web;
    maquina.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
    maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/contribuciones/servidor.json"));
    web.poner("GET", "/contribuciones/servidor.json", {200, R"({"url":")" + web.url("/exec") + R"(","bench":true})"});
    web.poner("POST", "/exec", {200, R"({"ok":true})"});
    // No nickname is recorded as sent in this file, so Zorro counts as pending and gives the pass
    // something to send.
    ASSERT_TRUE(nucleo::escribir_atomico(datos / "bench_ajustes.json", R"({"apodo":"Zorro"})"));
    arrancar();
    ASSERT_TRUE(supabase::poner_contribuir((**a).supabase(), true).ok());
    // The requests are read right after this without waiting, so the command must answer only once
    // its pass is over.
    EXPECT_EQ(ok("test_enviar_ahora"), "enviado");
    std::vector<std::string> sobres;
    for (const auto& p : web.peticiones())
        if (p.metodo == "POST") sobres.push_back(p.cuerpo);
    ASSERT_EQ(sobres.size(), 1u);
    const Json sobre = *nucleo::json::analizar(sobres[0]);
    EXPECT_EQ(sobre["bench_nickname"], "Zorro");
    EXPECT_EQ(sobres[0].find("_ruta"), std::string::npos);
    // Looks for the folder two levels above the data folder, which also catches any longer path
    // that starts with it.
    EXPECT_EQ(sobres[0].find(datos.parent_path().parent_path().string()), std::string::npos);
    EXPECT_EQ(sobres[0].find("jugador"), std::string::npos);
    // The local copy of the last envelope must carry the same id as the one the server received.
    EXPECT_EQ(nucleo::json::analizar(nucleo::leer_archivo(datos / "ultimo_envio.json", 1 << 24).value_or(""))->at("id"), sobre["id"]);
    // The accepted nickname is no longer pending, so a second forced pass finds nothing to send.
    EXPECT_EQ(ok("test_enviar_ahora"), "nada nuevo");
}
