// One contribution pass end to end against an https script service on loopback: the switch, the
// waiting and rate rules on the fake clock, the bookkeeping's change of format, the session cap,
// the size limit, the last envelope kept on a failure, and nothing offered twice after a success.
#include "biblioteca/biblioteca.hpp"
#include "contribuir/metricas.hpp"
#include "contribuir/pasada.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <algorithm>
#include <future>
#include <mutex>

#include "apoyo/servidor_https.hpp"
#include "contribuir/bench.hpp"
#include "contribuir/capacidades.hpp"
#include "contribuir/hardware.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

using R = apoyo::ServidorHttps::Respuesta;
using namespace std::chrono_literals;

// The id and date together are the key a session is marked sent by. A date of its own lets the
// same id count as a different session.
struct Sesion {
    std::string id;
    std::uint64_t fecha = 0;
    std::uint64_t segundos = 0;
    bool enviada = false;
};

// The sessions file as a list in memory; `retener` holds a pass inside its gathering.
class SesionesEnMemoria final : public contribuir::SesionesMedidas {
public:
    std::mutex m;
    std::vector<Sesion> lista;
    std::size_t relleno = 0;  // bytes of filler in each summary
    // A promise can be fulfilled only once, so a fixture can hold just one pass.
    std::promise<void> dentro;
    // A held pass blocks on this until the test releases it. It has to be assigned before
    // `retener` is set.
    std::shared_future<void> soltar;
    // A plain bool is enough: the test sets it before the pass's thread starts, and the held pass
    // clears it before it signals.
    bool retener = false;

    std::vector<contribuir::SesionPorEnviar> por_enviar(const Json&, bool, std::size_t maximo) override {
        // The hold comes before the lock is taken, so the list stays usable while a pass is held.
        // The flag is cleared first, so a later call goes straight through.
        if (retener) {
            retener = false;
            dentro.set_value();
            soltar.wait();
        }
        std::lock_guard g(m);
        std::vector<contribuir::SesionPorEnviar> r;
        for (const auto& s : lista) {
            // The cap counts only sessions already chosen. With 120 unsent and a cap of 50, a call
            // gives the first 50, and once those are marked the next call gives the following 50.
            if (r.size() >= maximo) break;
            // 59 seconds is left out and 60 is taken. Sessions with the "emuvyr:" prefix are never
            // offered, whatever their length.
            if (s.enviada || s.segundos < 60 || s.id.starts_with("emuvyr:")) continue;
            r.push_back({s.id, s.fecha, Json{{"juego", std::string(relleno, 'x')}, {"fps_medio", 60.0}}});
        }
        return r;
    }
    // Both id and date must match, so a session with the same id and another date stays unsent.
    void marcar_enviadas(const std::vector<std::pair<std::string, std::uint64_t>>& enviadas) override {
        std::lock_guard g(m);
        for (auto& s : lista)
            for (const auto& [id, fecha] : enviadas)
                if (s.id == id && s.fecha == fecha) s.enviada = true;
    }
    // Makes every session eligible again; the change from format 1 relies on it.
    void olvidar_enviadas() override {
        std::lock_guard g(m);
        for (auto& s : lista) s.enviada = false;
    }
    // Each flag adds 0 or 1 to the count.
    std::size_t enviadas() {
        std::lock_guard g(m);
        std::size_t n = 0;
        for (const auto& s : lista) n += s.enviada;
        return n;
    }
};

// This PC's profile as the hardware area would give it; `cpu` changes the machine.
class PerfilFijo final : public contribuir::PerfilHardware {
public:
    std::string cpu = "AMD Ryzen 7 7800X3D";
    std::uint64_t red_fecha = 0;
    // Built anew on each call, so a test changes the machine just by assigning `cpu`. The network
    // fields exist only while `red_fecha` is not zero, which is how a PC with no measurement
    // looks.
    std::optional<Json> perfil() override {
        Json p = {{"fecha", 1750000000}, {"cpu_marca", "AMD"}, {"cpu_modelo", cpu}, {"ram_gb", 32}, {"red_tipo", "ethernet"}};
        if (red_fecha != 0) {
            p["red_bajada_mbps"] = 930.5;
            p["red_subida_mbps"] = 40.25;
            p["red_ping_ms"] = 8.5;
            p["red_fecha"] = red_fecha;
        }
        return p;
    }
};

// The user's marks: `registros` are those with the store's id, `claves` every unsent one.
class MarcasFijas final : public contribuir::Clasificaciones {
public:
    // The two lists are not paired by index: a key may have no record at all.
    contribuir::MarcasPorEnviar pendientes;
    std::vector<std::string> marcadas;
    // Keys already marked are filtered out, but the records come back whole while any key is left.
    // A test that changes scenario therefore has to set the records to fit its new keys.
    contribuir::MarcasPorEnviar marcas_por_enviar() override {
        contribuir::MarcasPorEnviar r;
        for (std::size_t i = 0; i < pendientes.claves.size(); ++i)
            if (std::find(marcadas.begin(), marcadas.end(), pendientes.claves[i]) == marcadas.end()) r.claves.push_back(pendientes.claves[i]);
        if (!r.claves.empty()) r.registros = pendientes.registros;
        return r;
    }
    // Appends, so the last element is the key marked most recently.
    void marcar_enviadas(const std::vector<std::string>& claves) override { marcadas.insert(marcadas.end(), claves.begin(), claves.end()); }
    void olvidar_enviadas() override { marcadas.clear(); }
};

// No stored benchmark runs: only the nickname can be pending.
class SinBench final : public contribuir::ResultadosBench {
public:
    // The empty lists mean a pass can find no run to send, so whatever bench data an envelope
    // carries comes from the nickname.
    std::vector<contribuir::ResultadoBench> resultados(std::string_view) override { return {}; }
    void fijar_no_mejora(const std::map<std::uint64_t, bool>&) override {}
    std::vector<contribuir::LabBench> labs(std::string_view) override { return {}; }
    void fijar_no_mejora_labs(const std::map<std::uint64_t, bool>&) override {}
    void marcar_enviados(const std::vector<std::uint64_t>&, const std::vector<std::uint64_t>&) override {}
};

class Pasada : public ::testing::Test {
protected:
    // Declared first, so it is built before the server and the state, and destroyed after them.
    prueba::Maquina maquina;
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps web;
    // The same object goes into `v.envio`, so the tests read back exactly the settings a pass
    // wrote.
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();
    std::shared_ptr<SesionesEnMemoria> sesiones = std::make_shared<SesionesEnMemoria>();
    contribuir::Vecinos v;

    // Leaves a machine where a pass would succeed: contributing is on, the descriptor takes all
    // three kinds of data, and the server accepts the envelope. Each test then changes the one
    // thing it is about.
    void SetUp() override {
        maquina.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
        // A pass finds its way in two steps: this address gives the descriptor, and the
        // descriptor's "url" gives the place to post to.
        maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/servidor.json"));
        *envio->remoto.bloquear() = Json{{"envios", {{"supabase", false}}}};
        web.poner("GET", "/servidor.json",
                  R{200, R"({"url":")" + web.url("/exec") + R"(","hardware":true,"partidas":true,"bench":true})"});
        web.poner("POST", "/exec", R{200, R"({"ok":true})"});
        v.envio = envio;
        v.sesiones = sesiones;
        v.version = "1.0.0";
        // Format 2 is the current one. With 1 here, each test would begin with the migration that
        // forgets what was sent.
        estado([](supabase::Ajustes& a) {
            a.activado = true;
            a.formato = 2;
        });
    }

    // Read from the fake clock, which moves only when a test advances it, so times written by a
    // pass can be compared for equality.
    std::uint64_t ahora() { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
    // Reads the stored settings, changes them and saves them back, so fields the caller does not
    // touch keep their values. The ASSERT leaves only this helper, not the test that called it.
    void estado(const std::function<void(supabase::Ajustes&)>& cambio) {
        auto a = supabase::ajustes(*envio);
        cambio(a);
        ASSERT_TRUE(supabase::guardar_ajustes(*envio, a));
    }
    // Ids and dates follow the size of the list, so repeated calls go on numbering: after three
    // sessions the next is "steam:3" dated 1003. Clearing the list starts again at "steam:0".
    void anadir(std::size_t n, std::uint64_t segundos = 120) {
        std::lock_guard g(sesiones->m);
        for (std::size_t i = 0; i < n; ++i)
            sesiones->lista.push_back({"steam:" + std::to_string(sesiones->lista.size()), 1000 + sesiones->lista.size(), segundos});
    }
    std::string pasar(bool forzar = false) { return contribuir::enviar_contribuciones(v, {}, forzar); }
    // The envelopes received since the last `web.olvidar()`, in order, including those the server
    // answered with an error. A test that looks at index 0 after several passes has to clear the
    // requests first.
    std::vector<Json> sobres() {
        std::vector<Json> r;
        for (const auto& p : web.peticiones())
            if (p.metodo == "POST") r.push_back(*nucleo::json::analizar(p.cuerpo));
        return r;
    }
    std::size_t posts() { return sobres().size(); }
    // Replaces the descriptor set in SetUp, so the next pass sees the new switches at the same
    // address.
    void descriptor(bool hardware, bool partidas, bool bench) {
        auto b = [](bool x) { return x ? "true" : "false"; };
        web.poner("GET", "/servidor.json",
                  R{200, R"({"url":")" + web.url("/exec") + R"(","hardware":)" + b(hardware) + R"(,"partidas":)" + b(partidas) +
                             R"(,"bench":)" + b(bench) + "}"});
    }
};

}  // namespace

// The switch is looked at before anything else: even a forced pass with a session waiting leaves
// the old format and its fingerprints untouched.
TEST_F(Pasada, apagado_no_hace_nada_ni_migra) {
    estado([](supabase::Ajustes& a) {
        a.activado = false;
        a.formato = 1;
        a.huellas = {"abc"};
    });
    anadir(1);
    EXPECT_EQ(pasar(true), "desactivado");
    EXPECT_EQ(supabase::ajustes(*envio).formato, 1u);
    EXPECT_EQ(supabase::ajustes(*envio).huellas.size(), 1u);
    // Requests of every kind are counted here, so the descriptor was not fetched either.
    EXPECT_EQ(web.peticiones().size(), 0u);
}

TEST_F(Pasada, una_segunda_pasada_mientras_corre_otra_dice_en_curso) {
    anadir(1);
    std::promise<void> soltar;
    // The future, the flag and `dentro` are all prepared before the thread starts, since the pass
    // uses them as soon as it begins gathering.
    sesiones->soltar = soltar.get_future().share();
    sesiones->retener = true;
    auto dentro = sesiones->dentro.get_future();
    auto primera = std::async(std::launch::async, [this] { return pasar(true); });
    // From here on the first pass is known to be inside its gathering. Without this wait the
    // second call could run first and send the session itself.
    ASSERT_EQ(dentro.wait_for(30s), std::future_status::ready);
    // The answer comes at once instead of queueing behind the first pass, which cannot finish
    // until `soltar` is set below. Forcing does not get past it.
    EXPECT_EQ(pasar(true), "en curso");
    soltar.set_value();
    EXPECT_EQ(primera.get(), "enviado");
    EXPECT_EQ(posts(), 1u);
}

// A success holds the next pass back for 3600 seconds and a failure for 600, with the exact second
// already free. Forcing skips both waits but not the rate limit.
TEST_F(Pasada, reglas_de_espera_y_de_limite) {
    struct Caso {
        const char* nombre;
        std::int64_t hace_envio;  // seconds since the last success (-1: never)
        std::int64_t hace_error;  // seconds since the last failure (-1: none)
        const char* motivo;
        bool forzar;
        const char* esperado;
    };
    // In the last row the failure is dated now, so it falls in the current clock hour, and its
    // reason is the text that marks a rate limit.
    const Caso casos[] = {
        {"3599 s tras un envío", 3599, -1, "", false, "espera"},
        {"3600 s tras un envío", 3600, -1, "", false, "enviado"},
        {"forzada al momento", 0, -1, "", true, "enviado"},
        {"599 s tras un fallo", -1, 599, "error 500", false, "espera"},
        {"600 s tras un fallo", -1, 600, "error 500", false, "enviado"},
        {"forzada tras un fallo", -1, 10, "error 500", true, "enviado"},
        {"límite en la misma hora, forzada", -1, 0, "demasiados envíos", true, "limite"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        web.olvidar();
        // A new session per case, so there is always something to send and "enviado" depends on
        // the waits alone.
        anadir(1);
        const auto t = ahora();
        estado([&](supabase::Ajustes& a) {
            // In the stored settings zero stands for never, so the table's -1 becomes 0 here.
            a.ultimo_intento = c.hace_envio < 0 ? 0 : t - static_cast<std::uint64_t>(c.hace_envio);
            a.ultimo_error = c.hace_error < 0 ? 0 : t - static_cast<std::uint64_t>(c.hace_error);
            a.motivo_error = c.motivo;
        });
        EXPECT_EQ(pasar(c.forzar), c.esperado);
        EXPECT_EQ(posts(), std::string(c.esperado) == "enviado" ? 1u : 0u);
    }
}

TEST_F(Pasada, el_limite_acaba_con_la_hora) {
    anadir(1);
    // Ten seconds before the hour ends: the same hour blocks, the next one lets the pass through.
    const auto t = ahora();
    // Moves to second 3590 of the hour. If the hour is at second 1000, the advance is 3600 - 1000
    // - 10 = 2590.
    maquina.reloj().avanzar(std::chrono::seconds(3600 - t % 3600 - 10));
    const auto fallo = ahora();
    estado([&](supabase::Ajustes& a) {
        a.ultimo_error = fallo;
        a.motivo_error = "demasiados envíos";
    });
    EXPECT_EQ(pasar(true), "limite");
    maquina.reloj().avanzar(10s);
    // Only ten seconds have passed since the failure, so the pass has to be forced: the 600-second
    // wait would still hold an ordinary one. The block follows the clock hour, not an hour counted
    // from the failure.
    EXPECT_EQ(pasar(true), "enviado");
}

// Moving from format 1 forgets the fingerprints, the hardware record and the sessions' sent marks,
// so all three sessions go again although they were marked.
TEST_F(Pasada, el_formato_antiguo_vuelve_a_ofrecerlo_todo) {
    anadir(3);
    for (auto& s : sesiones->lista) s.enviada = true;
    estado([](supabase::Ajustes& a) {
        a.formato = 1;
        a.huellas = {"aaa", "bbb"};
        a.hw_huella = "h";
        a.hw_enviado = 5;
        a.red_enviada = 77;
    });
    EXPECT_EQ(pasar(), "enviado");
    ASSERT_EQ(sobres().size(), 1u);
    EXPECT_EQ(sobres()[0]["sessions"].size(), 3u);
    const auto a = supabase::ajustes(*envio);
    EXPECT_EQ(a.formato, 2u);
    EXPECT_TRUE(a.huellas.empty());
    EXPECT_EQ(a.hw_huella, "");
    // The date of the last network record survives the change, so the same measurement is not sent
    // again.
    EXPECT_EQ(a.red_enviada, 77u);
}

TEST_F(Pasada, las_sesiones_van_de_cincuenta_en_cincuenta_y_nunca_dos_veces) {
    anadir(120);
    anadir(1, 59);  // under a minute: never
    {
        std::lock_guard g(sesiones->m);
        // Long enough at 600 seconds, but left out for its prefix, so the total stays at 120.
        sesiones->lista.push_back({"emuvyr:snes:1", 5, 600});
    }
    std::vector<std::size_t> por_pasada;
    for (int i = 0; i < 3; ++i) {
        // Without this, index 0 would still be the first pass's envelope.
        web.olvidar();
        ASSERT_EQ(pasar(true), "enviado");
        por_pasada.push_back(sobres().at(0)["sessions"].size());
    }
    EXPECT_EQ(por_pasada, (std::vector<std::size_t>{50, 50, 20}));
    EXPECT_EQ(sesiones->enviadas(), 120u);
    web.olvidar();
    // Finding nothing new counts as a success: the time of the last attempt moves to now although
    // nothing was posted.
    EXPECT_EQ(pasar(true), "nada nuevo");
    EXPECT_EQ(posts(), 0u);
    const auto a = supabase::ajustes(*envio);
    EXPECT_EQ(a.ultimo_intento, ahora());
    EXPECT_FALSE(a.ultimo_envio.empty());
}

// Each list keeps its larger half: 5 leaves 3, 2 leaves 1, and lists of one or none stay as they
// are. The result says whether anything was cut, so false means the envelope cannot shrink
// further.
TEST_F(Pasada, partir_listas_se_queda_con_la_mitad_mayor) {
    std::vector<Json> cinco(5, Json(1)), una(1, Json(1)), dos(2, Json(1)), vacia;
    EXPECT_TRUE(contribuir::partir_listas({&cinco, &una, &dos, &vacia}));
    EXPECT_EQ(cinco.size(), 3u);
    EXPECT_EQ(una.size(), 1u);
    EXPECT_EQ(dos.size(), 1u);
    EXPECT_FALSE(contribuir::partir_listas({&una, &vacia}));
}

// One halving is enough: 25 sessions of about 5 kB make some 125 kB. The 25 left out stay unmarked
// and remain on offer for a later pass.
TEST_F(Pasada, un_sobre_demasiado_grande_se_parte_y_solo_se_marca_lo_enviado) {
    anadir(50);
    sesiones->relleno = 5000;  // 50 sessions of ~5 kB: about 250 kB, over the limit once
    ASSERT_EQ(pasar(true), "enviado");
    const auto s = sobres().at(0);
    EXPECT_EQ(s["sessions"].size(), 25u);
    EXPECT_LE(nucleo::json::escribir(s).size(), contribuir::kMaximoSobre);
    EXPECT_EQ(sesiones->enviadas(), 25u);
}

// The server answers 200 here, so the failure is recognised by the "error" in the body and not by
// the status.
TEST_F(Pasada, un_envio_fallido_deja_su_sobre_y_no_marca_nada) {
    anadir(2);
    web.poner("POST", "/exec", R{200, R"({"error":"versión no admitida"})"});
    EXPECT_EQ(pasar(true), "error");
    EXPECT_EQ(sesiones->enviadas(), 0u);
    // The envelope is kept on disk, read here with a ceiling of 16 MiB (1 << 24), and its id shows
    // it is the very one that was posted.
    auto guardado = nucleo::json::analizar(nucleo::leer_archivo(*nucleo::ruta_datos("ultimo_envio.json"), 1 << 24).value_or(""));
    ASSERT_TRUE(guardado);
    EXPECT_EQ((*guardado)["sessions"].size(), 2u);
    EXPECT_EQ((*guardado)["id"], sobres().at(0)["id"]);
    const auto a = supabase::ajustes(*envio);
    EXPECT_EQ(a.motivo_error, "versión no admitida");
    EXPECT_EQ(a.ultimo_error, ahora());
    // A failure writes only its own time and reason. The attempt time stays at zero, so the
    // one-hour wait that follows a success does not begin.
    EXPECT_EQ(a.ultimo_intento, 0u);
    // A rate limit is told apart.
    web.poner("POST", "/exec", R{200, R"({"error":"demasiados envíos"})"});
    // Forced, because the failure just above would otherwise answer "espera".
    EXPECT_EQ(pasar(true), "limite");
}

TEST_F(Pasada, sin_descriptor_el_servidor_no_esta_disponible) {
    // Nothing is registered at this path, so the pass never learns where to post. The failure is
    // stored with its reason like any other.
    maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/no_hay.json"));
    anadir(1);
    EXPECT_EQ(pasar(true), "servidor no disponible");
    EXPECT_EQ(supabase::ajustes(*envio).motivo_error, "servidor no disponible");
    EXPECT_EQ(posts(), 0u);
}

// The hardware record goes when it was never sent, when the last one is over 30 days old, or on a
// forced pass when the machine changed; the network record only beside it, and only when measured
// after the last one sent. A session rides along so every case sends an envelope.
TEST_F(Pasada, cuando_van_el_equipo_y_la_red) {
    auto perfil = std::make_shared<PerfilFijo>();
    v.perfil = perfil;
    // Follows the steps a sent record goes through: reduce by the switches, take the network part
    // out, keep what is comparable, then hash. If it differed from the pass's own result, the
    // "igual al día, forzada" case would send hardware.
    const auto huella_de = [&] {
        Json p = *perfil->perfil();
        contribuir::reducir_hw(p, contribuir::Metricas{});
        return contribuir::huella_registro(contribuir::hw_comparable(contribuir::separar_hw(std::move(p)).registro));
    };
    perfil->red_fecha = 1'700'000'000;
    // Taken while `cpu` has its default value, so it stands for the unchanged machine in every
    // case.
    const auto igual = huella_de();
    struct Caso {
        const char* nombre;
        std::int64_t hace_envio;  // seconds since the last hardware record (-1: never)
        bool cambiado;
        std::uint64_t red_enviada;
        bool forzar;
        bool equipo, red;
    };
    constexpr std::uint64_t kDia = 86'400;
    // Thirty days are 2,592,000 seconds: exactly that age still counts as recent, and one second
    // more sends the record again. The network date works the same way: equal to the one sent
    // stays home, one second later goes.
    const Caso casos[] = {
        {"nunca enviado", -1, false, 0, false, true, true},
        {"cambiado al día, sin forzar", kDia, true, 0, false, false, false},
        {"cambiado al día, forzada", kDia, true, 0, true, true, true},
        {"igual al día, forzada", kDia, false, 0, true, false, false},
        {"igual a los 30 días justos", 30 * kDia, false, 0, false, false, false},
        {"igual pasados 30 días", 30 * kDia + 1, false, 0, false, true, true},
        {"red igual a la enviada", -1, false, 1'700'000'000, false, true, false},
        {"red posterior a la enviada", -1, false, 1'699'999'999, false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        web.olvidar();
        sesiones->lista.clear();
        anadir(1);
        const auto t = ahora();
        perfil->cpu = c.cambiado ? "AMD Ryzen 9 9950X3D" : "AMD Ryzen 7 7800X3D";
        estado([&](supabase::Ajustes& a) {
            // Undoes the previous case's success, which would otherwise hold the unforced cases
            // back for an hour.
            a.ultimo_intento = 0;
            a.hw_enviado = c.hace_envio < 0 ? 0 : t - static_cast<std::uint64_t>(c.hace_envio);
            a.hw_huella = c.hace_envio < 0 ? "" : igual;
            a.red_enviada = c.red_enviada;
        });
        ASSERT_EQ(pasar(c.forzar), "enviado");
        const auto s = sobres().at(0);
        EXPECT_EQ(s["hardware"].is_object(), c.equipo);
        EXPECT_EQ(s["network"].is_object(), c.red);
        const auto a = supabase::ajustes(*envio);
        if (c.equipo) {
            EXPECT_EQ(s["hardware"]["cpu_modelo"], perfil->cpu);
            // The fingerprint sent is the one stored, which later passes compare against to tell
            // whether the machine changed.
            EXPECT_EQ(s["hardware"]["fingerprint"], a.hw_huella);
            EXPECT_FALSE(s["hardware"].contains("red_fecha"));
            EXPECT_EQ(a.hw_enviado, t);
        }
        if (c.red) {
            // This is 1,700,000,000 seconds written as a UTC date.
            EXPECT_EQ(s["network"]["measured_at"], "2023-11-14T22:13:20Z");
            EXPECT_EQ(s["network"]["down_mbps"], 930.5);
        }
        // The stored date moves only when a network record really went; otherwise the earlier
        // value stays.
        EXPECT_EQ(a.red_enviada, c.red ? 1'700'000'000u : c.red_enviada);
    }
}

// What the server's descriptor turns off stays home, unsent and unmarked, for a server that takes it.
TEST_F(Pasada, lo_que_el_descriptor_no_acepta_se_queda_sin_marcar) {
    auto perfil = std::make_shared<PerfilFijo>();
    v.perfil = perfil;
    v.bench = std::make_shared<SinBench>();
    // Gives the pass a nickname still to be sent, which `apodo_pendiente` reports until a server
    // takes it.
    ASSERT_TRUE(nucleo::escribir_atomico(*contribuir::ruta_ajustes_comunidad(), R"({"apodo":"Zorro"})"));
    anadir(2);

    descriptor(false, false, false);
    EXPECT_EQ(pasar(true), "nada nuevo");
    EXPECT_EQ(posts(), 0u);
    EXPECT_EQ(contribuir::apodo_pendiente(), "Zorro");

    descriptor(true, false, false);
    // The hardware alone is enough for an envelope. The session list is then present but empty,
    // while the nickname's key is missing altogether.
    ASSERT_EQ(pasar(true), "enviado");
    auto s = sobres().at(0);
    EXPECT_TRUE(s["hardware"].is_object());
    EXPECT_TRUE(s["sessions"].empty());
    EXPECT_FALSE(s.contains("bench_nickname"));
    EXPECT_EQ(sesiones->enviadas(), 0u);
    EXPECT_EQ(contribuir::apodo_pendiente(), "Zorro");

    // Clears the hardware envelope so that index 0 below is the new one.
    web.olvidar();
    descriptor(true, true, true);
    ASSERT_EQ(pasar(true), "enviado");
    s = sobres().at(0);
    EXPECT_TRUE(s["hardware"].is_null()) << "sent a moment ago and unchanged";
    EXPECT_EQ(s["sessions"].size(), 2u);
    EXPECT_EQ(s["bench_nickname"], "Zorro");
    EXPECT_EQ(sesiones->enviadas(), 2u);
    EXPECT_EQ(contribuir::apodo_pendiente(), std::nullopt);
    web.olvidar();
    EXPECT_EQ(pasar(true), "nada nuevo");
}

// Marks the store cannot name make no record: with nothing else new they are still marked sent,
// so they are not looked at again; a mark with a record goes and is marked only once sent.
TEST_F(Pasada, las_marcas_sin_id_de_tienda_se_dan_por_enviadas) {
    auto marcas = std::make_shared<MarcasFijas>();
    v.marcas = marcas;
    // A key without a record: there is nothing to put in an envelope for it.
    marcas->pendientes.claves = {"manual:Juego suelto"};
    EXPECT_EQ(pasar(true), "nada nuevo");
    EXPECT_EQ(posts(), 0u);
    EXPECT_EQ(marcas->marcadas, std::vector<std::string>{"manual:Juego suelto"});

    marcas->pendientes.claves = {"steam:620"};
    marcas->pendientes.registros = {Json{{"juego", "Portal 2"}, {"launcher", "steam"}, {"id_tienda", "620"}, {"estado", "marcado_no_juego"}}};
    // The record now exists but the server fails, so the key must stay unmarked and be offered
    // again.
    web.poner("POST", "/exec", R{500, "no"});
    EXPECT_EQ(pasar(true), "error");
    EXPECT_EQ(marcas->marcadas.size(), 1u) << "a failed send marks nothing";
    web.olvidar();
    web.poner("POST", "/exec", R{200, R"({"ok":true})"});
    ASSERT_EQ(pasar(true), "enviado");
    const auto s = sobres().at(0);
    ASSERT_EQ(s["games"].size(), 1u);
    EXPECT_EQ(s["games"][0]["store_id"], "620");
    // The record changes shape on its way out: "id_tienda" becomes "store_id", and the state
    // "marcado_no_juego" becomes an entry in a list of reports.
    EXPECT_EQ(s["games"][0]["reports"], Json::array({"marked_not_game"}));
    EXPECT_EQ(marcas->marcadas.back(), "steam:620");
}
