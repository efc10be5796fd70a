/*
 * Checks the state, percentage, speed and time left reported for downloads in progress by Steam,
 * Epic and Ankama. Descargas lays out the launchers' files, registry values and process counters
 * on a fake machine, and Sensor plays the service that reports the bytes received by each process.
 * A test calls estados_actualizacion or medir_red repeatedly on one Actualizaciones object, moving
 * the fake clock between calls, because speeds and pauses come from samples which that object
 * remembers. The order in each step therefore matters: set the counters and files for an instant,
 * ask, then advance. The last tests call the log readers, the stall check, the folder size and the
 * JSON output directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>

#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/steam_estados.hpp"

namespace fs = std::filesystem;
namespace ts = tiendas::steam;
using namespace std::chrono_literals;

namespace {

constexpr plataforma::Pid kCliente = 500;

// Log times are local and have whole seconds, so ages are taken from the fake clock and formatted
// the same way.
std::string hora_hace(std::chrono::seconds hace) {
    return nucleo::reloj::hora_local(nucleo::reloj::ahora() - hace, "%Y-%m-%d %H:%M:%S");
}

// One content_log.txt line written `hace` seconds before the fake clock's now.
std::string linea_log(std::chrono::seconds hace, const std::string& resto) { return "[" + hora_hace(hace) + "] " + resto + "\n"; }

// A sensor service the test answers for: what it is asked, and the bytes it gives per process.
struct Sensor {
    std::mutex m;
    std::vector<std::vector<plataforma::Pid>> pedidos;
    std::map<plataforma::Pid, std::uint64_t> recibido;
    bool responde = true;

    ts::PedirRed pedir() {
        return [this](const std::vector<plataforma::Pid>& pids) -> std::optional<ts::RespuestaRed> {
            // Guards the record and the byte table while a request is answered. The tests read and
            // write them without the lock, between calls.
            std::lock_guard g(m);
            pedidos.push_back(pids);
            // The request is recorded before this point, so the tests can count attempts that got
            // no answer too.
            if (!responde) return std::nullopt;
            ts::RespuestaRed r;
            r.ok = true;
            for (auto p : pids) {
                // One value goes out for each pid, in the order asked, with an empty one for an
                // unknown process. Skipping it would shift the later values onto the wrong pids.
                auto it = recibido.find(p);
                r.recibido.push_back(it == recibido.end() ? std::nullopt : std::optional<std::uint64_t>(it->second));
            }
            return r;
        };
    }
};

// Steam on C:, its client running as process 500, Epic's data folder and Ankama's release files.
struct Descargas {
    prueba::Maquina m;
    fs::path steam;

    Descargas() {
        steam = m.ruta("C:\\Program Files (x86)\\Steam");
        fs::create_directories(steam / "steamapps");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Program Files (x86)\\Steam");
    }

    // `campos` is pasted in as raw key and value text, so a case can give odd numbers or leave
    // fields out.
    void manifiesto(const std::string& appid, const std::string& campos) {
        apoyo::escribir(steam / "steamapps" / ("appmanifest_" + appid + ".acf"),
                        "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appid + "\"\n" + campos + "}\n");
    }
    // An update of `total` bytes under way, `hecho` of them already there.
    void actualizando(const std::string& appid, std::uint64_t hecho, std::uint64_t total) {
        manifiesto(appid, "\"StateFlags\" \"1026\" \"BytesToDownload\" \"" + std::to_string(total) +
                              "\" \"BytesDownloaded\" \"" + std::to_string(hecho) + "\"\n");
    }
    // Registers the client's pid and sets its I/O counter to a running total, not an increment.
    // Two calls with 1'000'000 and 1'100'000 stand for 100 kB of traffic between them.
    void cliente(std::uint64_t otros) {
        m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("pid", kCliente));
        m.procesos().fijar_contadores(kCliente, plataforma::ContadoresIo{0, 0, otros});
    }
    void log(const std::string& texto) { apoyo::escribir(steam / "logs" / "content_log.txt", texto); }
    void avanzar(std::chrono::milliseconds d) { m.reloj().avanzar(d); }

    fs::path pendientes() { return m.ruta("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\Pending"); }
    void pendiente_epic(const std::string& app, const Json& extra) {
        Json j = {{"AppName", app}, {"InstallLocation", "C:\\Juegos\\" + app}};
        // The extra fields are written last, so they can also replace the default name or
        // location.
        for (auto& [k, v] : extra.items()) j[k] = v;
        apoyo::escribir(pendientes() / (app + ".item"), j.dump());
    }
    // Writes one staging file of exactly `bytes`. A later call replaces the same file, so the
    // argument is the new total and not an amount to add.
    void preparado_epic(const std::string& app, std::size_t bytes) {
        apoyo::escribir(m.ruta("C:\\Juegos\\" + app) / ".egstore" / "bps" / "trozo", std::string(bytes, 'x'));
    }
    // One release of a game installed in C:\Ankama\<juego>.
    void release_ankama(const std::string& juego, const std::string& rama, Json j) {
        const std::string lugar = "C:\\Ankama\\" + juego;
        fs::create_directories(m.ruta(lugar));
        j["location"] = lugar;
        j["gameUid"] = juego;
        j["name"] = rama;
        apoyo::escribir(m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\zaap\\repositories\\production") / juego / rama /
                            "release.json",
                        j.dump());
    }
};

// Writes out the four fields with "-" for an absent one, so that 0 and "unknown" look different.
// It serves as trace text and as a way to compare two whole states at once.
std::string describir(const std::optional<ts::EstadoActualizacion>& e) {
    if (!e) return "(nada)";
    std::string s = e->estado;
    s += " pct=" + (e->porcentaje ? std::to_string(*e->porcentaje) : std::string("-"));
    s += " vel=" + (e->velocidad ? std::to_string(*e->velocidad) : std::string("-"));
    s += " rest=" + (e->restante ? std::to_string(*e->restante) : std::string("-"));
    return s;
}

// Returns a copy, which lets the tests call it on the temporary map that estados_actualizacion
// returns and keep the result.
std::optional<ts::EstadoActualizacion> de(const ts::EstadosActualizacion& r, const std::string& id) {
    auto it = r.find(id);
    if (it == r.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// With no client process registered, speed and time left must stay empty and the percentage comes
// straight from the manifest: 100 of 400 gives 25.
TEST(EstadosActualizacion, estado_de_cada_manifiesto_de_steam) {
    struct Caso {
        const char* appid;
        const char* campos;
        const char* estado;  // nullptr: no entry
        std::optional<float> porcentaje;
    };
    // StateFlags is a set of bits: 1026 is 1024 + 2, 514 is 512 + 2, 260 is 256 + 4 and 262 adds 2
    // to that. A pending app with 0 bytes has no percentage, while 40 of 400 gives 10. Case 10
    // accepts a plus sign and an exponent, and its 5000 of 1000 is capped at 100; a negative flag
    // value gives no state.
    const Caso casos[] = {
        {"1", "\"StateFlags\" \"1026\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"100\"", "actualizando", 25.0f},
        {"2", "\"StateFlags\" \"514\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"200\"", "pausa", 50.0f},
        {"3", "\"StateFlags\" \"2\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"0\"", "pendiente", std::nullopt},
        {"4", "\"StateFlags\" \"2\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"40\"", "pendiente", 10.0f},
        {"5", "\"StateFlags\" \"4\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"40\"", nullptr, {}},
        // Downloaded and staged, still flagged as updating: an UpdateResult of 0 keeps it so...
        {"6", "\"StateFlags\" \"260\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"400\" \"BytesToStage\" \"9\" "
              "\"BytesStaged\" \"9\" \"UpdateResult\" \"0\"", "actualizando", 100.0f},
        // ...any other result means it failed, and then only the waiting flag counts.
        {"7", "\"StateFlags\" \"260\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"400\" \"BytesToStage\" \"9\" "
              "\"BytesStaged\" \"9\" \"UpdateResult\" \"12\"", nullptr, {}},
        {"8", "\"StateFlags\" \"262\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"400\" \"BytesToStage\" \"9\" "
              "\"BytesStaged\" \"9\" \"UpdateResult\" \"12\"", "pendiente", 100.0f},
        // Not staged yet: the result of an earlier attempt does not count.
        {"9", "\"StateFlags\" \"260\" \"BytesToDownload\" \"400\" \"BytesDownloaded\" \"400\" \"BytesToStage\" \"9\" "
              "\"BytesStaged\" \"3\" \"UpdateResult\" \"12\"", "actualizando", 100.0f},
        {"10", "\"StateFlags\" \"+1026\" \"BytesToDownload\" \"1e3\" \"BytesDownloaded\" \"+5000\"", "actualizando", 100.0f},
        {"11", "\"StateFlags\" \"1026\"", "actualizando", std::nullopt},
        {"12", "\"StateFlags\" \"-1026\" \"BytesToDownload\" \"400\"", nullptr, {}},
        {"13", "\"StateFlags\" \"4194304\" \"BytesToDownload\" \"abc\" \"BytesDownloaded\" \"1\"", "actualizando", std::nullopt},
    };
    Descargas d;
    for (const auto& c : casos) d.manifiesto(c.appid, std::string(c.campos) + "\n");
    // Not a manifest, or without its app id: ignored.
    apoyo::escribir(d.steam / "steamapps" / "appmanifest_.ac", "\"AppState\" { \"appid\" \"99\" \"StateFlags\" \"2\" }");
    apoyo::escribir(d.steam / "steamapps" / "appmanifest_98.acf", "\"AppState\" { \"StateFlags\" \"2\" }");

    ts::Actualizaciones a;
    auto r = ts::estados_actualizacion(a);
    // Counts the cases that expect an entry, so the size check at the end also catches entries
    // made from the two ignored files.
    std::size_t esperadas = 0;
    for (const auto& c : casos) {
        auto e = de(r, std::string("steam:") + c.appid);
        SCOPED_TRACE(std::string(c.appid) + ": " + describir(e));
        if (!c.estado) {
            EXPECT_FALSE(e);
            continue;
        }
        ++esperadas;
        ASSERT_TRUE(e);
        EXPECT_EQ(e->estado, c.estado);
        EXPECT_EQ(e->porcentaje, c.porcentaje);
        EXPECT_FALSE(e->velocidad);
        EXPECT_FALSE(e->restante);
    }
    EXPECT_EQ(r.size(), esperadas);
}

// The counter and the log rate belong to the whole client and cannot be split between two apps. No
// speed is given to either, and the percentages stay at the manifest's values although the counter
// grows by 10 MB a second.
TEST(EstadosActualizacion, dos_apps_a_la_vez_sin_velocidad) {
    Descargas d;
    d.actualizando("10", 100, 1000);
    d.actualizando("20", 500, 1000);
    d.cliente(0);
    ts::Actualizaciones a;
    for (int i = 0; i < 5; ++i) {
        d.cliente(static_cast<std::uint64_t>(i) * 10'000'000);
        // Written again at each step because the clock moves: the line is always 1 s old, so its
        // absence from the result is not a matter of age.
        d.log(linea_log(1s, "Current download rate: 80.000 Mbps"));
        auto r = ts::estados_actualizacion(a);
        ASSERT_EQ(r.size(), 2u);
        for (auto [id, pct] : {std::pair{"steam:10", 10.0f}, std::pair{"steam:20", 50.0f}}) {
            auto e = de(r, id);
            SCOPED_TRACE(std::string(id) + " " + describir(e));
            ASSERT_TRUE(e);
            EXPECT_EQ(e->estado, "actualizando");
            EXPECT_EQ(e->porcentaje, pct);
            EXPECT_FALSE(e->velocidad);
            EXPECT_FALSE(e->restante);
        }
        d.avanzar(1s);
    }
}

// A line of 90 s still counts and one of 91 s does not. With it, one second adds 12.5 MB of 1e9
// bytes, or 1.25 %; without it, the counter's 100 kB gives 0.01 %.
TEST(EstadosActualizacion, la_linea_de_velocidad_del_log_vale_solo_si_es_reciente) {
    struct Caso {
        std::chrono::seconds edad;
        float porcentaje;  // of 1e9 bytes after one second at 100 kB by the counter
    };
    // 100 Mbit/s is 12.5 MB per second: the log's rate stands in for the counter, which saw only
    // a fraction of the traffic.
    const Caso casos[] = {{60s, 1.25f}, {90s, 1.25f}, {91s, 0.01f}, {95s, 0.01f}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.edad.count());
        Descargas d;
        d.actualizando("730", 0, 1'000'000'000);
        d.cliente(1'000'000);
        ts::Actualizaciones a;
        // The first call just sets the starting point of the counter. An app that is updating
        // shows 0 % here, unlike a pending one with nothing downloaded, which shows none.
        auto r = ts::estados_actualizacion(a);
        EXPECT_EQ(de(r, "steam:730")->porcentaje, 0.0f);

        d.avanzar(1s);
        d.cliente(1'100'000);
        // The line added at the end has no rate in it, so the reader has to look further back than
        // the last line.
        d.log(linea_log(c.edad, "Current download rate: 100.000 Mbps") + "[no es una línea de velocidad]\n");
        r = ts::estados_actualizacion(a);
        auto e = de(r, "steam:730");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->estado, "actualizando");
        ASSERT_TRUE(e->porcentaje);
        EXPECT_FLOAT_EQ(*e->porcentaje, c.porcentaje);
    }
}

// Follows one download through its samples. The speed is the movement over the samples of the last
// 10 s, and the time left is the remaining bytes divided by it: at 2 s, (100 - 4) MB / 2 MB/s = 48
// s.
TEST(EstadosActualizacion, velocidad_restante_y_pausa_de_steam_por_el_contador) {
    Descargas d;
    d.actualizando("730", 0, 100'000'000);
    ts::Actualizaciones a;
    // 2 MB per second for four seconds, then nothing.
    struct Paso {
        std::chrono::seconds en;
        std::uint64_t contador;
        const char* estado;
        std::optional<double> velocidad;
        std::optional<std::uint64_t> restante;
    };
    // At 10 s the sample from 0 s still counts, giving 8 MB / 10 s = 0.8 MB/s and 92 / 0.8 = 115 s
    // left. The counter last moved at 4 s, so the pause comes at 19 s and not before. The repeated
    // 18 s row asks twice at the same instant, which must change nothing.
    const Paso pasos[] = {
        {0s, 0, "actualizando", {}, {}},
        {1s, 2'000'000, "actualizando", {}, {}},  // one second of samples says nothing yet
        {2s, 4'000'000, "actualizando", 2e6, 48},
        {4s, 8'000'000, "actualizando", 2e6, 46},
        {10s, 8'000'000, "actualizando", 8e6 / 10, 115},
        {18s, 8'000'000, "actualizando", {}, {}},  // the samples of the last 10 s did not move
        {18s, 8'000'000, "actualizando", {}, {}},
        {19s, 8'000'000, "pausa", {}, {}},  // 15 s after it last moved
    };
    auto inicio = nucleo::reloj::monotono();
    for (const auto& p : pasos) {
        // Moves the clock by the difference to the row's time, since the rows give seconds from
        // the start and not steps.
        d.avanzar(std::chrono::duration_cast<std::chrono::milliseconds>(inicio + p.en - nucleo::reloj::monotono()));
        d.cliente(p.contador);
        auto e = de(ts::estados_actualizacion(a), "steam:730");
        SCOPED_TRACE(std::to_string(p.en.count()) + "s: " + describir(e));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->estado, p.estado);
        // The manifest stays at 0 bytes throughout, so the percentage is the counter's movement
        // over 100 MB: 4 MB gives 4 %. It must hold at 8 % when the speed disappears and the pause
        // begins.
        EXPECT_FLOAT_EQ(*e->porcentaje, 8.0f * std::min<float>(1.0f, p.contador / 8e6f));
        if (p.velocidad) {
            ASSERT_TRUE(e->velocidad);
            EXPECT_NEAR(*e->velocidad, *p.velocidad, 1.0);
        } else {
            EXPECT_FALSE(e->velocidad);
        }
        EXPECT_EQ(e->restante, p.restante);
    }
}

// A Steam pause needs movement to have been seen first. Here the counter stays at 0 for 30 s,
// twice the 15 s limit, and the state must not change.
TEST(EstadosActualizacion, sin_movimiento_desde_el_principio_no_es_pausa) {
    Descargas d;
    d.actualizando("730", 10, 100'000'000);
    d.cliente(0);
    ts::Actualizaciones a;
    for (int i = 0; i < 4; ++i) {
        auto e = de(ts::estados_actualizacion(a), "steam:730");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->estado, "actualizando") << i;
        d.avanzar(10s);
    }
}

TEST(EstadosActualizacion, sin_cliente_legible_solo_el_manifiesto) {
    Descargas d;
    d.actualizando("730", 250, 1000);
    ts::Actualizaciones a;
    // No pid, pid 0, and a pid whose counters cannot be read.
    for (int paso = 0; paso < 3; ++paso) {
        if (paso == 1) d.m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("pid", 0));
        // Sets the pid without calling cliente(), which would also give it readable counters.
        if (paso == 2) d.m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("pid", kCliente));
        auto e = de(ts::estados_actualizacion(a), "steam:730");
        ASSERT_TRUE(e);
        EXPECT_EQ(describir(e), describir(ts::EstadoActualizacion{"actualizando", 25.0f, {}, {}})) << paso;
        d.avanzar(5s);
    }
}

// A download may already be running at the first look, with a manifest that still says 0 bytes.
// The log's start line supplies the bytes it began with and its age, and the measured speed fills
// in the time between.
TEST(EstadosActualizacion, lo_bajado_antes_de_empezar_a_seguir_se_recupera) {
    struct Linea {
        std::chrono::seconds hace;
        const char* texto;
    };
    struct Caso {
        const char* nombre;
        std::vector<Linea> log;
        float porcentaje;  // after 2 s at 1 MB/s
    };
    // The first case reaches 107 MB, which is 10.7 % of the manifest's 1e9 bytes; the 900000000 in
    // the log line is not the divisor. The second adds its 5 MB but no past time: 7 MB, 0.7 %. App
    // 7300 begins with 730, so ids must be compared whole.
    const Caso casos[] = {
        // Started 100 s ago with 5 MB there: 5 MB + 100 s × 1 MB/s + 2 MB.
        {"empezada", {{100s, "AppID 730 update started : download 5000000/900000000, store 0/0"}}, 10.7f},
        // Started 10 s ago: too recent to make up for.
        {"reciente", {{10s, "AppID 730 update started : download 5000000/900000000, store 0/0"}}, 0.7f},
        {"terminada despues",
         {{100s, "AppID 730 update started : download 5000000/9"}, {50s, "AppID 730 finished update (BuildID 1 => 2)"}},
         0.2f},
        {"de otra app", {{100s, "AppID 7300 update started : download 5000000/9"}}, 0.2f},
        {"sin log", {}, 0.2f},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Descargas d;
        d.actualizando("730", 0, 1'000'000'000);
        std::string log;
        for (const auto& l : c.log) log += linea_log(l.hace, l.texto);
        if (!log.empty()) d.log(log);
        ts::Actualizaciones a;
        for (std::uint64_t s = 0; s <= 2; ++s) {
            d.cliente(s * 1'000'000);
            auto e = de(ts::estados_actualizacion(a), "steam:730");
            ASSERT_TRUE(e);
            // Earlier looks are not checked for a percentage, because a speed needs two seconds of
            // samples and the catch-up depends on it.
            if (s == 2) {
                EXPECT_EQ(e->estado, "actualizando");
                EXPECT_NEAR(*e->porcentaje, c.porcentaje, 1e-4);
            }
            d.avanzar(1s);
        }
    }
}

// Each step adds 3 MB of 1e9 bytes, or 0.3 %. The log line would mean 100 MB a second and the
// counter moves 50 bytes, so using either one would give a clearly different figure.
TEST(EstadosActualizacion, steam_cuenta_con_el_servicio_de_sensores_cuando_responde) {
    Descargas d;
    d.actualizando("730", 0, 1'000'000'000);
    d.cliente(0);
    Sensor s;
    ts::Actualizaciones a(s.pedir());
    // The service's bytes rule; the byte counter and a fresh log line are not looked at.
    d.log(linea_log(1s, "Current download rate: 800.000 Mbps"));
    for (std::uint64_t paso = 0; paso <= 3; ++paso) {
        // Starts at a large value to show that differences count and not totals: the first look
        // must give 0 %.
        s.recibido[kCliente] = 1'000'000'000 + paso * 3'000'000;
        d.cliente(paso * 50);
        auto e = de(ts::estados_actualizacion(a), "steam:730");
        ASSERT_TRUE(e);
        EXPECT_FLOAT_EQ(*e->porcentaje, 0.3f * static_cast<float>(paso)) << paso;
        d.avanzar(1s);
    }
    EXPECT_EQ(s.pedidos.front(), std::vector<plataforma::Pid>{kCliente});
}

// After a request without an answer the service is left alone for 60 s, so that each look does not
// wait on it again. At 59 s no request goes out; at 60 s one does.
TEST(EstadosActualizacion, servicio_de_sensores_que_no_responde_se_deja_un_minuto) {
    Descargas d;
    // Gives the test's own process a user. Launcher processes are matched against it, so without
    // this line pid 61 would not be asked about.
    d.m.procesos().fijar_actual(4000, std::nullopt);
    d.m.procesos().fijar_usuario(4000, "1000");
    d.m.proceso(61, "EpicGamesLauncher.exe", "C:\\Epic\\EpicGamesLauncher.exe");
    d.m.procesos().fijar_usuario(61, "1000");
    Sensor s;
    s.responde = false;
    ts::Actualizaciones a(s.pedir());

    EXPECT_FALSE(a.medir_red("epic", "EpicGamesLauncher.exe").valida);
    // The list, then the empty request that tells a missing service from a bad answer.
    ASSERT_EQ(s.pedidos.size(), 2u);
    EXPECT_EQ(s.pedidos[0], std::vector<plataforma::Pid>{61});
    EXPECT_TRUE(s.pedidos[1].empty());

    d.avanzar(59s);
    EXPECT_FALSE(a.medir_red("epic", "EpicGamesLauncher.exe").valida);
    EXPECT_EQ(s.pedidos.size(), 2u);
    // Another launcher's samples have their own pause.
    EXPECT_FALSE(a.medir_red("ankama", "Ankama Launcher.exe").valida);
    EXPECT_EQ(s.pedidos.size(), 2u) << "no Ankama process: nothing to ask";

    d.avanzar(1s);
    s.responde = true;
    s.recibido[61] = 100;
    // Still not valid although the service answers: this is the first value, and a speed needs
    // earlier ones to compare with.
    EXPECT_FALSE(a.medir_red("epic", "EpicGamesLauncher.exe").valida);
    EXPECT_EQ(s.pedidos.size(), 3u);
}

// Processes are matched by name without regard to case and by having the same user as the current
// process. That leaves 62 and 70 of the five, and their bytes are added together.
TEST(EstadosActualizacion, medir_red_suma_los_procesos_del_lanzador_de_este_usuario) {
    Descargas d;
    auto& p = d.m.procesos();
    p.fijar_actual(4000, std::nullopt);
    p.fijar_usuario(4000, "1000");
    struct Proc {
        plataforma::Pid pid;
        const char* nombre;
        std::optional<std::string> usuario;
    };
    const Proc procs[] = {
        {70, "EpicGamesLauncher.exe", "1000"}, {62, "epicgameslauncher.EXE", "1000"},
        {63, "EpicGamesLauncher.exe", "0"},      // another user's
        {64, "EpicGamesLauncher.exe", std::nullopt},  // a user that cannot be told
        {65, "EpicWebHelper.exe", "1000"},
    };
    for (const auto& x : procs) {
        d.m.proceso(x.pid, x.nombre, std::string("C:\\Epic\\") + x.nombre);
        p.fijar_usuario(x.pid, x.usuario);
    }
    Sensor s;
    ts::Actualizaciones a(s.pedir());
    struct Paso {
        std::chrono::milliseconds tras;
        std::uint64_t b62, b70;
        bool valida;
        double tasa;
    };
    // At 2 s the movement is 2 MB + 1 MB over 2 s, or 1.5 MB/s. In the last row pid 62 falls back
    // by 1 MB and adds 0 while pid 70 adds 0.5 MB, so the sum is 3.5 MB over 3 s.
    const Paso pasos[] = {
        {0ms, 5'000'000, 7'000'000, false, 0},   // first values only remembered
        {1000ms, 6'000'000, 7'500'000, false, 0},  // a single second of samples
        {1000ms, 7'000'000, 8'000'000, true, 1.5e6},
        {1000ms, 6'000'000, 8'500'000, true, 3.5e6 / 3},  // a count that went back adds nothing
    };
    for (const auto& x : pasos) {
        d.avanzar(x.tras);
        s.recibido[62] = x.b62;
        s.recibido[70] = x.b70;
        auto t = a.medir_red("epic", "EpicGamesLauncher.exe");
        EXPECT_EQ(t.valida, x.valida);
        if (x.valida) EXPECT_NEAR(t.bytes_segundo, x.tasa, 1.0);
    }
    // The pids are asked in ascending order although 70 was registered first.
    EXPECT_EQ(s.pedidos.front(), (std::vector<plataforma::Pid>{62, 70}));

    // Without our own user nothing matches: the samples are dropped.
    d.avanzar(10s);
    p.fijar_usuario(4000, std::nullopt);
    EXPECT_FALSE(a.medir_red("epic", "EpicGamesLauncher.exe").valida);
    // Still the four requests of the steps above: with no matching process, the service is not
    // called.
    EXPECT_EQ(s.pedidos.size(), 4u);
}

// The staging folder holds 250 of 1000 bytes and never grows. Unlike Steam, an Epic install that
// has not moved since the first look does turn into a pause after 15 s.
TEST(EstadosActualizacion, epic_instalando_al_25_y_luego_en_pausa) {
    Descargas d;
    d.pendiente_epic("Pluma", {{"bIsIncompleteInstall", true}, {"InstallSize", 1000}});
    d.preparado_epic("Pluma", 250);
    ts::Actualizaciones a;
    struct Paso {
        std::chrono::seconds tras;
        const char* estado;
    };
    // The times are steps from the previous row, so the looks fall at 0, 14 and 15 s.
    const Paso pasos[] = {{0s, "instalando"}, {14s, "instalando"}, {1s, "pausa"}};
    for (const auto& p : pasos) {
        d.avanzar(p.tras);
        auto e = de(ts::estados_actualizacion(a), "epic:Pluma");
        SCOPED_TRACE(describir(e));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->estado, p.estado);
        EXPECT_EQ(e->porcentaje, 25.0f);
        EXPECT_FALSE(e->velocidad);
        EXPECT_FALSE(e->restante);
    }

    // A manifest no longer pending is forgotten: back later, its watch starts again.
    fs::remove(d.pendientes() / "Pluma.item");
    EXPECT_FALSE(de(ts::estados_actualizacion(a), "epic:Pluma"));
    d.pendiente_epic("Pluma", {{"bIsIncompleteInstall", true}, {"InstallSize", 1000}});
    EXPECT_EQ(de(ts::estados_actualizacion(a), "epic:Pluma")->estado, "instalando");
}

// Three of the six files give an entry. The empty name, the .itemx extension and the broken JSON
// are skipped without losing the others.
TEST(EstadosActualizacion, epic_velocidad_de_la_carpeta_y_estado_de_cada_pendiente) {
    Descargas d;
    d.pendiente_epic("Crece", {{"bIsIncompleteInstall", true}, {"InstallSize", 400'000}});
    d.pendiente_epic("Parche", {{"bIsIncompleteInstall", false}, {"InstallSize", 20'000'000}});
    // A text "true" is not the boolean, so this counts as an update and not as an install.
    d.pendiente_epic("Texto", {{"bIsIncompleteInstall", "true"}});
    apoyo::escribir(d.pendientes() / "SinNombre.item", R"({"AppName":"","InstallLocation":"C:\\X"})");
    apoyo::escribir(d.pendientes() / "Otro.itemx", R"({"AppName":"Otro","InstallLocation":"C:\\X"})");
    apoyo::escribir(d.pendientes() / "Roto.item", "{");
    ts::Actualizaciones a;
    // 20 kB a second into the staging folder, looked at every 3 s.
    for (std::size_t s = 0; s <= 3; ++s) {
        // The folder grows by 60 kB per turn of 3 s, so each turn adds 15 % of 400 kB. On the
        // second turn the time left is (400'000 - 120'000) / 20'000 = 14 s.
        d.preparado_epic("Crece", 60'000 * (s + 1));
        auto r = ts::estados_actualizacion(a);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(de(r, "epic:Parche")->estado, "actualizando");
        EXPECT_FALSE(de(r, "epic:Parche")->porcentaje);
        EXPECT_EQ(de(r, "epic:Texto")->estado, "actualizando");
        auto e = de(r, "epic:Crece");
        SCOPED_TRACE(describir(e));
        EXPECT_EQ(e->estado, "instalando");
        const float pct = 15.0f * static_cast<float>(s + 1);
        EXPECT_FLOAT_EQ(*e->porcentaje, pct);
        if (s == 0) {
            EXPECT_FALSE(e->velocidad);
            EXPECT_FALSE(e->restante);
        } else {
            EXPECT_NEAR(*e->velocidad, 2e4, 1e-6);
            EXPECT_EQ(e->restante, (400'000 - 60'000 * (s + 1)) / 20'000);
        }
        // A sample under 3 s old is used again rather than walking the folder.
        d.avanzar(1s);
        // The jump to 390 kB would show as 97.5 % if the folder were measured again, so an
        // unchanged percentage proves the stored sample was used. The next turn overwrites the
        // file before the sample expires.
        d.preparado_epic("Crece", 390'000);
        EXPECT_FLOAT_EQ(*de(ts::estados_actualizacion(a), "epic:Crece")->porcentaje, pct);
        d.avanzar(2s);
    }
}

// The state comes from the release file: isUpdating gives "actualizando", differing versions give
// "pendiente", and equal ones give no entry. The launcher's network speed goes to the updating
// game and not to the pending one.
TEST(EstadosActualizacion, ankama_actualizando_y_pendiente_con_la_red_del_lanzador) {
    for (bool con_sensor : {false, true}) {
        SCOPED_TRACE(con_sensor);
        Descargas d;
        d.release_ankama("dofus", "main", {{"isUpdating", true}});
        d.release_ankama("wakfu", "beta", {{"version", "1"}, {"repositoryVersion", "2"}});
        d.release_ankama("retro", "main", {{"version", "1"}, {"repositoryVersion", "1"}});
        d.m.procesos().fijar_actual(4000, std::nullopt);
        d.m.procesos().fijar_usuario(4000, "1000");
        d.m.proceso(80, "Ankama Launcher.exe", "C:\\Ankama\\Ankama Launcher.exe");
        d.m.procesos().fijar_usuario(80, "1000");
        Sensor s;
        // An empty function means there is no service to ask. The state must be the same in both
        // runs and just the speed be missing.
        ts::Actualizaciones a(con_sensor ? s.pedir() : ts::PedirRed{});
        ts::EstadosActualizacion r;
        for (std::uint64_t paso = 0; paso <= 2; ++paso) {
            // The counter grows by 4096 per second, so the third look sees 8192 bytes over 2 s and
            // reports 4096.
            s.recibido[80] = paso * 4096;
            r = ts::estados_actualizacion(a);
            d.avanzar(1s);
        }
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(describir(de(r, "ankama:dofus-main")),
                  describir(ts::EstadoActualizacion{"actualizando", {}, con_sensor ? std::optional(4096.0) : std::nullopt, {}}));
        EXPECT_EQ(describir(de(r, "ankama:wakfu-beta")), describir(ts::EstadoActualizacion{"pendiente", {}, {}, {}}));
    }
}

// The watch holds a time and a byte count. Moving a whole MiB from that count, or any step back,
// starts it again at the present; smaller progress does not, and after 15 s that counts as
// stalled.
TEST(EstadosActualizacion, estancado_vigila_el_ultimo_mega) {
    // An arbitrary instant. Since each case lets time pass, comparing `cuando` with the later time
    // shows whether the watch was restarted.
    const auto t0 = nucleo::reloj::Mono::time_point{} + 1000s;
    struct Caso {
        double bytes_vigia;
        double estimado;
        std::chrono::milliseconds despues;
        bool estancado;
        bool reinicia;
    };
    const Caso casos[] = {
        {0, 1048575, 15s, true, false},
        {0, 1048576, 15s, false, true},  // a whole MiB moved
        {5000, 4999, 15s, false, true},  // a step back
        {0, 0, 14999ms, false, false},
        {0, 0, 15000ms, true, false},
    };
    for (const auto& c : casos) {
        ts::Parada p{t0, c.bytes_vigia};
        EXPECT_EQ(ts::estancado(p, c.estimado, t0 + c.despues), c.estancado) << c.estimado;
        EXPECT_EQ(p.cuando == t0 + c.despues, c.reinicia) << c.estimado;
        // A restart must also take the new estimate as its base, or the next MiB would be measured
        // from the old one.
        if (c.reinicia) EXPECT_EQ(p.bytes, c.estimado);
    }
}

// The readers take the log text and the present time as arguments, so fixed dates are enough here
// and no fake machine is needed.
TEST(EstadosActualizacion, lectores_del_log_de_descargas) {
    const auto ahora = *ts::segundos_locales("2024-05-01 10:00:00");
    struct Caso {
        const char* log;
        std::optional<double> tasa;
        std::int64_t antiguedad;
    };
    // 8 Mbps is 8e6 bits, or 1e6 bytes per second. The second row returns an age of 95 s: the
    // reader reports old lines too and leaves the 90 s limit to its caller. Spaces, a tab and a
    // missing final newline are accepted; a seconds field of one digit is not.
    const Caso casos[] = {
        {"[2024-05-01 09:59:00] Current download rate: 8.000 Mbps\r\n", 1e6, 60},
        {"[2024-05-01 09:58:25] Current download rate: 8 Mbps\n[2024-05-01 09:59:59] otra cosa\n", 1e6, 95},
        // The last rate line decides, even when its time is unreadable.
        {"[2024-05-01 09:59:59] Current download rate: 8 Mbps\n[2024-02-30 09:59:59] Current download rate: 8 Mbps\n", {}, 0},
        {"[2024-05-01 09:59:59] Current download rate: rápido Mbps\n", {}, 0},
        {"[2024-05-01 09:59:59] Current download rate:    16.5\tMbps", 16.5e6 / 8, 1},
        {"[2024-05-01 09:59:5] Current download rate: 8 Mbps\n", {}, 0},
        {"", {}, 0},
    };
    for (const auto& c : casos) {
        auto t = ts::tasa_del_log(c.log, ahora);
        ASSERT_EQ(t.has_value(), c.tasa.has_value()) << c.log;
        if (!t) continue;
        EXPECT_DOUBLE_EQ(t->bytes_segundo, *c.tasa) << c.log;
        EXPECT_EQ(t->antiguedad, c.antiguedad) << c.log;
    }

    for (const char* malo : {"2024-13-01 00:00:00", "2023-02-29 00:00:00", "2024-05-01 24:00:00", "2024-05-01T10:00:00",
                             "2024-05-01 10:00:0x", "2024-05-01 10:00:00 "})
        EXPECT_FALSE(ts::segundos_locales(malo)) << malo;
    // 2024 is a leap year: one second to midnight plus the whole of 29 February, 86400 s, gives
    // 86401.
    EXPECT_EQ(*ts::segundos_locales("2024-03-01 00:00:00") - *ts::segundos_locales("2024-02-28 23:59:59"), 86401);

    // The finish line after the start belongs to app 731, so the start of 730 still stands: 12345
    // bytes, 100 s before 10:00:00.
    auto inicio = ts::inicio_del_log("[2024-05-01 09:58:20] AppID 730 update started : download 12345/999, store 0/0\n"
                                     "[2024-05-01 09:58:30] AppID 731 finished update\n",
                                     "730", ahora);
    EXPECT_EQ(inicio.bytes, 12345);
    EXPECT_EQ(inicio.segundos, 100);
    // A start line in the future counts as just now.
    inicio = ts::inicio_del_log("[2024-05-01 10:05:00] AppID 730 update started : download 7/9\n", "730", ahora);
    EXPECT_EQ(inicio.bytes, 7);
    EXPECT_EQ(inicio.segundos, 0);
}

TEST(EstadosActualizacion, cola_del_log_y_tamano_de_carpeta) {
    Descargas d;
    // No log has been written yet, and a missing file gives no value instead of an empty text.
    EXPECT_FALSE(ts::cola_content_log(10));
    d.log("primera línea\nsegunda\xff\n");
    // The last 9 bytes are "segunda", the stray 0xFF and the newline. The invalid byte becomes
    // U+FFFD, three bytes in UTF-8, so the text returned can be longer than the size asked for.
    EXPECT_EQ(ts::cola_content_log(9), "segunda\xEF\xBF\xBD\n");
    EXPECT_EQ(ts::cola_content_log(1 << 20), "primera línea\nsegunda\xEF\xBF\xBD\n");

    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "a" / "uno", std::string(100, 'x'));
    apoyo::escribir(t / "a" / "b" / "dos", std::string(50, 'x'));
    apoyo::escribir(t / "fuera" / "grande", std::string(1000, 'x'));
    // The link leads to a folder of 1000 bytes outside the measured one. The expected 150 is 100 +
    // 50, so links are not followed.
    fs::create_directory_symlink(t / "fuera", t / "a" / "enlace");
    EXPECT_EQ(ts::tamano_carpeta(t / "a"), 150u);
    EXPECT_EQ(ts::tamano_carpeta(t / "no-existe"), 0u);
}

// Each state becomes an array of state, percentage, speed and seconds left, with null for an
// absent value. The entries come out in key order, not in the order they were added.
TEST(EstadosActualizacion, json_del_comando) {
    ts::EstadosActualizacion e;
    // The percentage has to be written as a float: widened to double first, 100/3 would print with
    // extra digits after 33.333332.
    e["steam:1"] = {"actualizando", 100.0f / 3.0f, 2048.5, 30};
    // JSON has no way to write NaN or infinity, so both must come out as null.
    e["epic:A"] = {"pausa", NAN, INFINITY, {}};
    e["ankama:d-m"] = {"pendiente", {}, {}, {}};
    EXPECT_EQ(nucleo::json::escribir(ts::estados_json(e)),
              R"({"ankama:d-m":["pendiente",null,null,null],"epic:A":["pausa",null,null,null],)"
              R"("steam:1":["actualizando",33.333332,2048.5,30]})");
    EXPECT_EQ(nucleo::json::escribir(ts::estados_json({})), "{}");
}
