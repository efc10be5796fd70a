/*
 * Drives the benchlab_pasar command from its options through its phases to the stored result, with
 * test doubles in place of the game check, screen handover, sending and measurements. The fixture
 * hands those doubles to bench::lab::conectar, and the tests then call commands by name and
 * inspect the reply, the doubles' counters, the saved results and the collected bench_progreso
 * events. Most behaviour is steered through the phases double, whose body can add data, raise stop
 * flags, cancel, throw or block in the middle of a run. The flag prueba_en_curso is shared state
 * that must be false again after a run ends, however it ended. Option parsing, label trimming and
 * progress weights are tested directly, without the fixture.
 */
#include "bench/lab/pasar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <thread>

#include "apoyo/despacho.hpp"
#include "apoyo/servicio_sensores_falso.hpp"
#include "apoyo/sin_traducir.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "hw/estado.hpp"
#include "idioma/idioma.hpp"
#include "bench/estres_ventiladores.hpp"
#include "bench/lab/puntos.hpp"
#include "bench/lab/resultados.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/uso_procesador.hpp"
#include "puente/conexiones.hpp"

namespace prueba_pasar {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Dato;
using bench::lab::Contexto;
using bench::lab::Fase;
using bench::lab::Opciones;

// A machine with nothing else running, every processor allowed and no power profile.
class UsoQuieto final : public plataforma::UsoProcesador {
public:
    plataforma::MuestraUso muestra() override { return {}; }
    std::uint32_t procesadores() override { return 8; }
    std::optional<std::uint32_t> permitidos() override { return 8; }
    std::optional<std::string> perfil_energia() override { return std::nullopt; }
};

// The count lets a test tell whether a refused call stopped before the inventory refresh or after
// it. It is atomic because one test starts a run on a second thread while the test thread reads
// the count.
class Inventario final : public bench::lab::Inventario, public puente::DeArea {
public:
    Inventario() : DeArea("prueba") {}
    std::atomic<int> veces{0};
    void actualizar_inventario() override { ++veces; }
};

class Juego final : public bench::estres::JuegoAbierto, public puente::DeArea {
public:
    Juego() : DeArea("prueba") {}
    std::atomic<bool> abierto{false};
    bool juego_abierto() override { return abierto.load(); }
};

class Potato final : public bench::lab::PantallaPotato, public puente::DeArea {
public:
    Potato() : DeArea("prueba") {}
    // False by default, so a run keeps the screen where it is unless a test asks for the handover.
    // Without a handover, vista_al_volver has nothing to return.
    std::atomic<bool> puede{false};
    std::atomic<int> tomada{0}, devuelta{0};
    std::mutex m;
    std::vector<std::string> fases;
    bool puede_tomar_pantalla() override { return puede.load(); }
    void tomar_pantalla() override { ++tomada; }
    void devolver_pantalla() override { ++devuelta; }
    // Receives the same phase names as the progress events. The progress value is dropped because
    // the tests compare only the sequence of names.
    void avisar_bench(const std::string& fase, float) override {
        std::lock_guard g(m);
        fases.push_back(fase);
    }
};

class Permiso final : public bench::lab::PermisoEnvio, public puente::DeArea {
public:
    Permiso() : DeArea("prueba") {}
    // Permission is granted by default, so a test that sees no send without changing this knows
    // that the result itself was the reason.
    std::atomic<bool> si{true};
    bool envio_bench_permitido() override { return si.load(); }
};

class Envio final : public bench::lab::EnvioContribuciones, public puente::DeArea {
public:
    Envio() : DeArea("prueba") {}
    std::atomic<int> veces{0};
    void enviar_en_hilo() override { ++veces; }
};

// Phases that run what the test gives them, recording the order.
class FasesDoble final : public bench::lab::Fases {
public:
    // May be left empty, in which case a phase is recorded and finishes at once with no data.
    // Tests replace it between runs, never during one.
    std::function<void(Fase, Contexto&)> cuerpo;
    std::mutex m;
    std::vector<Fase> corridas;
    // Reports each phase as available, so which phases run depends on the options and the stop
    // flags alone.
    bool construida(Fase) const override { return true; }
    void correr(Fase f, Contexto& c) override {
        {
            // The lock covers only the recording and is released before the body runs, so a body
            // may block for long or call other commands without holding it. Recording first also
            // means that a phase whose body throws still appears in corridas.
            std::lock_guard g(m);
            corridas.push_back(f);
        }
        if (cuerpo) cuerpo(f, c);
    }
};

// Builds the object form of the options. It leaves out the two optional keys, ventiladores and
// dx12, which tests add by hand when they need them. The default of 0 repetitions is deliberately
// below the minimum and comes back as 1 in the result.
Json opciones(bool cpu = false, bool ram = false, bool gpu = false, Json repeticiones = 0, Json etiqueta = "ci") {
    return Json{{"cpu", cpu}, {"ram", ram}, {"gpu", gpu}, {"repeticiones", repeticiones}, {"etiqueta", etiqueta}};
}

Dato dato(std::string id, double valor) {
    Dato d;
    d.id = std::move(id);
    d.valor = valor;
    return d;
}

// Every measurement at its reference, so every score is 1000.
std::vector<Dato> datos_de_referencia() {
    // Ids and values must match the reference table used for scoring. The loop gives ten entries,
    // a .1 and a .n for each of five tests, and the second list adds ten more.
    std::vector<Dato> r;
    for (const char* c : {"comprimir", "resumenes", "fisica", "logica", "juego"}) {
        r.push_back(dato(std::string("cpu.") + c + ".1", 1000));
        r.push_back(dato(std::string("cpu.") + c + ".n", 9850));
    }
    // The order matters at the end: gpu.vram.lectura is the last entry, and the sending test
    // removes it with pop_back to get a result without a total.
    for (auto [id, v] : {std::pair{"cpu.vectorial.1", 331.8}, {"cpu.vectorial.n", 2638.2}, {"ram.lectura", 63.9},
                         {"ram.latencia", 91.7}, {"ram.latencia_carga", 180.2}, {"gpu.1080p.fps", 295.5},
                         {"gpu.1440p.fps", 223.0}, {"gpu.4k.fps", 137.3}, {"gpu.tflops", 15.2}, {"gpu.vram.lectura", 565.0}})
        r.push_back(dato(id, v));
    return r;
}

// Settings are stored as pairs of label and value, not as an object, so the lookup is a linear
// search. A missing label gives nullopt, which makes a comparison with the expected text fail
// instead of throwing.
std::optional<std::string> ajuste(const Json& lab, std::string_view etiqueta) {
    for (const auto& par : lab["ajustes"])
        if (par[0] == etiqueta) return par[1].get<std::string>();
    return std::nullopt;
}

std::vector<std::string> ids_avisos(const Json& lab) {
    std::vector<std::string> r;
    for (const auto& a : lab["avisos"]) r.push_back(a["id"].get<std::string>());
    return r;
}

class PasarLab : public apoyo::Despacho, public ::testing::Test {
protected:
    // Members are built in declaration order, so the simulated machine exists before datos asks
    // for the data folder, and it is destroyed after the members below it.
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::shared_ptr<bench::Estado> estado = std::make_shared<bench::Estado>();
    std::shared_ptr<hw::Estado> hw_estado = std::make_shared<hw::Estado>();
    std::shared_ptr<Inventario> inventario = std::make_shared<Inventario>();
    std::shared_ptr<Juego> juego = std::make_shared<Juego>();
    std::shared_ptr<Potato> potato = std::make_shared<Potato>();
    std::shared_ptr<Permiso> permiso = std::make_shared<Permiso>();
    std::shared_ptr<Envio> envio = std::make_shared<Envio>();
    std::shared_ptr<FasesDoble> fases = std::make_shared<FasesDoble>();
    // Holds the connections made in SetUp for as long as the fixture lives, so it has to be a
    // member and not a local of SetUp.
    puente::Conexiones conexiones;
    std::mutex m;
    std::vector<std::pair<std::string, Json>> progreso;
    // Declared last so that it is destroyed first: its callback uses m and progreso, which must
    // still exist while it can be called. It is optional because the subscription is only made in
    // SetUp, once the commands are connected.
    std::optional<nucleo::Suscripcion> oyente;

    void SetUp() override {
        fs::create_directories(datos);
        // The processor usage source is process-wide, so it is replaced before the commands are
        // connected, and TearDown clears it to keep this double out of later tests.
        plataforma::fijar_uso_procesador(std::make_shared<UsoQuieto>());
        bench::lab::Vecinos v{estado, hw_estado, inventario, juego, potato, permiso, envio, fases, "9.9.9"};
        bench::lab::conectar(d, conexiones, v);
        oyente.emplace([this](const std::string& nombre, const Json& carga) {
            // The listener hears other events too. Only bench_progreso has the phase and progress
            // fields read below.
            if (nombre != "bench_progreso") return;
            std::lock_guard g(m);
            progreso.emplace_back(carga["fase"].get<std::string>(), carga["avance"]);
        });
    }
    void TearDown() override { plataforma::fijar_uso_procesador(nullptr); }

    // Runs the command and expects success. A failure is recorded with its error text and null is
    // returned, so the test carries on. ASSERT macros cannot be used here because they return
    // without a value.
    Json pasar(const Json& o) {
        auto r = llamar("benchlab_pasar", {{"opciones", o}});
        EXPECT_TRUE(r.exito) << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // Counterpart of pasar for runs that must fail: it returns the error text, which the tests
    // compare with the exact sentence shown to the user.
    std::string rechazo(const Json& o) { return error("benchlab_pasar", {{"opciones", o}}); }
    std::vector<std::string> fases_oidas() {
        // Copies the names under the lock, since the listener may be adding events from the thread
        // that runs the command.
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (const auto& [f, a] : progreso) r.push_back(f);
        return r;
    }
};

// Options may come as an object or as a positional array of five to seven elements. An unknown
// object key is ignored, but an eighth array element is refused. A null ventiladores means absent,
// while a null dx12 is an error. Numbers are not coerced: 2.0 and -1 are refused as repetitions,
// and 256 does not fit the 8-bit fan percentage.
TEST(Opciones, lectura_estricta) {
    struct Caso {
        const char* texto;
        bool valida;
        std::optional<std::uint8_t> ventiladores;
        bool dx12;
    } casos[] = {
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":2,"etiqueta":"x"})", true, std::nullopt, false},
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":2,"etiqueta":"x","ventiladores":null})", true, {}, false},
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":2,"etiqueta":"x","ventiladores":60,"dx12":true,"otra":1})",
         true, 60, true},
        {R"([true,false,true,2,"x",70,true])", true, 70, true},
        {R"([true,false,true,2,"x"])", true, std::nullopt, false},
        {R"([true,false,true,2])", false, {}, false},
        {R"([true,false,true,2,"x",null,false,1])", false, {}, false},
        {R"({"cpu":true,"ram":false,"repeticiones":2,"etiqueta":"x"})", false, {}, false},
        {R"({"cpu":true,"ram":false,"gpu":"si","repeticiones":2,"etiqueta":"x"})", false, {}, false},
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":-1,"etiqueta":"x"})", false, {}, false},
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":2.0,"etiqueta":"x"})", false, {}, false},
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":2,"etiqueta":"x","ventiladores":256})", false, {}, false},
        {R"({"cpu":true,"ram":false,"gpu":true,"repeticiones":2,"etiqueta":"x","dx12":null})", false, {}, false},
        {R"("opciones")", false, {}, false},
    };
    for (const auto& c : casos) {
        auto j = nucleo::json::analizar(c.texto);
        ASSERT_TRUE(j) << c.texto;
        auto o = bench::lab::leer_opciones(*j);
        ASSERT_EQ(static_cast<bool>(o), c.valida) << c.texto;
        // Rejected cases end here, since there are no options to compare.
        if (!o) continue;
        EXPECT_EQ(o->ventiladores, c.ventiladores) << c.texto;
        EXPECT_EQ(o->dx12, c.dx12) << c.texto;
        EXPECT_EQ(o->etiqueta, "x");
    }
    // The repeated key is refused by the parser itself, so leer_opciones never has to choose
    // between the two values.
    EXPECT_FALSE(nucleo::json::analizar(R"({"cpu":true,"cpu":false,"ram":false,"gpu":true,"repeticiones":2,"etiqueta":"x"})"))
        << "a key given twice";
}

TEST(Opciones, repeticiones_etiqueta_y_pesos) {
    // Repetitions are clamped to the range 1 to 3. The largest 32-bit value is included to show
    // that it also ends at 3 and does not wrap.
    for (auto [pedidas, efectivas] : {std::pair{0u, 1u}, {1u, 1u}, {3u, 3u}, {7u, 3u}, {4294967295u, 3u}})
        EXPECT_EQ(bench::lab::repeticiones_efectivas(pedidas), efectivas) << pedidas;
    EXPECT_EQ(bench::lab::etiqueta_cortada("   " + std::string(50, 'a') + "  "), std::string(40, 'a'));
    // The limit of 40 counts characters, not bytes. Here 39 x and one ñ make 40 characters but 41
    // bytes in UTF-8, and the cut must not split the ñ.
    EXPECT_EQ(bench::lab::etiqueta_cortada(" " + std::string(39, 'x') + "ñañaña"), std::string(39, 'x') + "ñ");
    // The input is 41 characters: 39 b, a space and c. Cutting at 40 leaves the space at the end,
    // so a second trim is needed and 39 remain.
    EXPECT_EQ(bench::lab::etiqueta_cortada(std::string(39, 'b') + " c"), std::string(39, 'b')) << "cut, then trimmed";
    EXPECT_EQ(bench::lab::etiqueta_cortada("\t\n "), "");

    Opciones todo{true, true, true, 2, "", std::nullopt, true};
    // The total is the sum of the requested phases: 20 + 20 + 99 + 87 = 226. RAM weighs 20 with
    // two repetitions, while the RAM-only run below totals 16 with one, so its weight grows with
    // repetitions but does not double.
    const auto p = bench::lab::calcular_pesos(todo, 2, {10.0f, 5.0f});
    EXPECT_EQ(p.cpu, 20.0f);
    EXPECT_EQ(p.ram, 20.0f);
    EXPECT_EQ(p.gpu, 99.0f);
    EXPECT_EQ(p.dx12, 87.0f);
    EXPECT_EQ(p.total, 226.0f);
    EXPECT_EQ(bench::lab::calcular_pesos(Opciones{}, 1, {10.0f, 5.0f}).total, 1.0f) << "nothing asked: no division by 0";
    Opciones solo_ram{false, true, false, 1, "", std::nullopt, false};
    EXPECT_EQ(bench::lab::calcular_pesos(solo_ram, 1, {10.0f, 5.0f}).total, 16.0f);
}

TEST_F(PasarLab, sin_pruebas_informa_guarda_y_responde) {
    const Json r = pasar(opciones());
    EXPECT_EQ(fases_oidas(), (std::vector<std::string>{"preparar", "fin"}));
    {
        std::lock_guard g(m);
        // Progress starts at exactly 0 and ends at exactly 1 even when there is no phase between
        // the two reports.
        EXPECT_EQ(progreso.front().second, 0);
        EXPECT_EQ(progreso.back().second, 1);
    }
    EXPECT_TRUE(fases->corridas.empty());
    EXPECT_EQ(r["os"], "linux");
    EXPECT_EQ(r["version"], 3);
    EXPECT_EQ(r["kestrun"], "9.9.9");
    EXPECT_EQ(r["etiqueta"], "ci");
    EXPECT_EQ(r["repeticiones"], 1);
    // A score without data is null, not 0, so an unmeasured part cannot be mistaken for a very bad
    // one.
    EXPECT_EQ(r["puntos"], Json::parse(R"({"total":null,"cpu":null,"ram":null,"gpu":null,"dx12":null})"));
    EXPECT_TRUE(r["datos"].empty());
    EXPECT_EQ(ajuste(r, "Ventiladores de la placa"), "auto");
    EXPECT_EQ(ajuste(r, "Integridad de memoria"), "off");
    EXPECT_EQ(ajuste(r, "Modo de juego"), "on");
    EXPECT_TRUE(r["valida"]);
    EXPECT_GT(r["fecha"].get<std::int64_t>(), 0);
    EXPECT_LE(r["fecha"].get<std::int64_t>(), nucleo::reloj::segundos_utc());

    const auto guardados = bench::lab::leer_resultados();
    ASSERT_EQ(guardados.size(), 1u);
    // The reply and the first stored entry must describe the same run, so both the settings and
    // the date are compared.
    EXPECT_EQ(Json(guardados[0])["ajustes"], r["ajustes"]);
    EXPECT_EQ(guardados[0].fecha, r["fecha"]);
    EXPECT_EQ(inventario->veces.load(), 1);
    EXPECT_FALSE(estado->prueba_en_curso.load());
    // The equality holds only if the simulated clock stays still between the last report and this
    // line; nothing in this test advances it.
    EXPECT_EQ(estado->latido.load(), bench::estres::ahora_ms()) << "stamped with each report";
    EXPECT_EQ(potato->tomada.load(), 0) << "the stand-in's answer: no handover";
    EXPECT_EQ(potato->fases, (std::vector<std::string>{"preparar", "fin"})) << "forwarded as well";
    EXPECT_EQ(llamar("vista_al_volver").json, "null");
    EXPECT_EQ(envio->veces.load(), 0) << "no total, nothing to send";
}

// Checks the normalised values both in the reply and in the file. The label case has six leading
// spaces and 50 letters, and ends as 40 letters. Reading front() works because the newest result
// is stored first.
TEST_F(PasarLab, repeticiones_etiqueta_y_ventiladores_guardados) {
    struct Caso {
        Json opciones;
        int repeticiones;
        std::string etiqueta;
    } casos[] = {
        {opciones(false, false, false, 0), 1, "ci"},
        {opciones(false, false, false, 7), 3, "ci"},
        {opciones(false, false, false, 2, "      " + std::string(50, 'e')), 2, std::string(40, 'e')},
    };
    for (const auto& c : casos) {
        const Json r = pasar(c.opciones);
        EXPECT_EQ(r["repeticiones"], c.repeticiones) << c.opciones;
        EXPECT_EQ(r["etiqueta"], c.etiqueta) << c.opciones;
        EXPECT_EQ(bench::lab::leer_resultados().front().repeticiones, static_cast<std::uint32_t>(c.repeticiones));
    }
    Json con_nulo = opciones();
    con_nulo["ventiladores"] = nullptr;
    EXPECT_EQ(ajuste(pasar(con_nulo), "Ventiladores de la placa"), "auto");
    EXPECT_EQ(ajuste(pasar(opciones()), "Ventiladores de la placa"), "auto");
}

TEST_F(PasarLab, argumento_ilegible_rechazado_antes_de_empezar) {
    Json sin_gpu = opciones();
    sin_gpu.erase("gpu");
    // The message must name both the command and the argument, so that the caller can tell which
    // value was unreadable.
    const std::string e = rechazo(sin_gpu);
    EXPECT_NE(e.find("benchlab_pasar"), std::string::npos) << e;
    EXPECT_NE(e.find("opciones"), std::string::npos) << e;
    EXPECT_FALSE(error("benchlab_pasar", Json::object()).empty());
    // Parsing comes before any effect: neither the inventory refresh nor the first progress event
    // has happened when the options are refused.
    EXPECT_EQ(inventario->veces.load(), 0);
    EXPECT_TRUE(fases_oidas().empty());
    Json sin_dx12 = opciones(false, false, true);
    // With no dx12 phase the field is still present in the result, as an empty array and not as
    // null.
    EXPECT_EQ(pasar(sin_dx12)["dx12"], Json::array());
    EXPECT_EQ(fases->corridas, std::vector<Fase>{Fase::gpu}) << "a missing dx12 is false";
}

TEST_F(PasarLab, fases_en_su_orden_y_dx12_tras_una_escena_parada) {
    Json todo = opciones(true, true, true, 1);
    todo["dx12"] = true;
    pasar(todo);
    EXPECT_EQ(fases->corridas, (std::vector<Fase>{Fase::cpu, Fase::ram, Fase::gpu, Fase::dx12}));
    // The phases double accumulates across runs, so the list is emptied before the second one is
    // checked.
    fases->corridas.clear();
    fases->cuerpo = [](Fase f, Contexto& c) {
        // Simulates a graphics scene that stopped. The dx12 phase was requested, yet it must be
        // skipped after this flag.
        if (f == Fase::gpu) c.gpu_parada = true;
    };
    pasar(todo);
    EXPECT_EQ(fases->corridas, (std::vector<Fase>{Fase::cpu, Fase::ram, Fase::gpu}));
}

TEST_F(PasarLab, segunda_llamada_rechazada_sin_tocar_nada) {
    std::promise<void> dentro, soltar;
    auto suelto = soltar.get_future().share();
    // The options ask for the cpu phase alone, so this body runs once; a second set_value on the
    // same promise would throw. The wait is limited to 60 s so that a run nobody releases still
    // ends.
    fases->cuerpo = [&](Fase, Contexto&) {
        dentro.set_value();
        suelto.wait_for(60s);
    };
    std::promise<puente::Respuesta> primera;
    std::thread hilo([&] { primera.set_value(llamar("benchlab_pasar", {{"opciones", opciones(true)}})); });
    // Only after this signal is the first run known to be inside a phase. Calling earlier could
    // let the second call win and be the one accepted.
    ASSERT_EQ(dentro.get_future().wait_for(60s), std::future_status::ready);
    // Copies the limits while the first run is active, to prove below that the refused call did
    // not replace them.
    const auto limites = *estado->limites_vigentes.bloquear();
    EXPECT_EQ(rechazo(opciones()), "Ya se está pasando una prueba");
    EXPECT_EQ(inventario->veces.load(), 1) << "the refused call did not refresh the inventory";
    EXPECT_TRUE(estado->prueba_en_curso.load());
    EXPECT_EQ(*estado->limites_vigentes.bloquear(), limites);
    soltar.set_value();
    hilo.join();
    const auto r = primera.get_future().get();
    EXPECT_TRUE(r.exito) << r.error;
    EXPECT_EQ(bench::lab::leer_resultados().size(), 1u);
    EXPECT_FALSE(estado->prueba_en_curso.load());
}

TEST_F(PasarLab, cancelar_durante_una_fase) {
    // Cancels from inside the cpu phase, on the thread that is running it. The command must
    // therefore return without waiting for the run to end, and parar must already be set when it
    // does.
    fases->cuerpo = [&](Fase f, Contexto& c) {
        if (f != Fase::cpu) return;
        c.avisar("lab_cpu", 0.1);
        EXPECT_EQ(llamar("bench_cancelar").json, "null");
        EXPECT_TRUE(c.estado->parar.load());
    };
    EXPECT_EQ(rechazo(opciones(true, true, true)), "Prueba cancelada");
    EXPECT_EQ(fases->corridas, std::vector<Fase>{Fase::cpu}) << "no later phase";
    // A cancelled run writes nothing at all: the results file is not even created.
    EXPECT_FALSE(fs::exists(datos / "benchlab.json"));
    EXPECT_FALSE(estado->prueba_en_curso.load());
    EXPECT_EQ(envio->veces.load(), 0);

    fases->cuerpo = nullptr;
    fases->corridas.clear();
    pasar(opciones(true, true));
    EXPECT_EQ(fases->corridas, (std::vector<Fase>{Fase::cpu, Fase::ram})) << "the next run clears the flag";
    EXPECT_EQ(bench::lab::leer_resultados().size(), 1u);
}

TEST_F(PasarLab, parada_por_calor_guarda_lo_medido) {
    fases->cuerpo = [](Fase f, Contexto& c) {
        // This datum is measured before the stop and must survive it, which is the difference from
        // a cancelled run.
        if (f == Fase::cpu) c.lab.datos.push_back(dato("cpu.comprimir.1", 900));
        if (f != Fase::ram) return;
        c.avisar("lab_ram", 0.5);
        // What the sampler does at the processor's limit.
        c.muestreo->calor.store(true);
        c.estado->parar.store(true);
    };
    const Json r = pasar(opciones(true, true, true));
    EXPECT_EQ(fases->corridas, (std::vector<Fase>{Fase::cpu, Fase::ram})) << "the graphics phase is skipped";
    const auto ids = ids_avisos(r);
    // Must be fatal: without the notice in the list, the loop below would compare nothing and
    // pass. The notice carries lab_ram because that was the last phase reported before the stop.
    ASSERT_NE(std::find(ids.begin(), ids.end(), "parada_calor"), ids.end()) << r["avisos"];
    for (const auto& a : r["avisos"])
        if (a["id"] == "parada_calor") EXPECT_EQ(a, Json::parse(R"({"id":"parada_calor","n":95,"m":null,"texto":"lab_ram"})"));
    EXPECT_FALSE(r["valida"]);
    EXPECT_EQ(r["datos"].size(), 1u);
    EXPECT_EQ(bench::lab::leer_resultados().size(), 1u);
}

TEST_F(PasarLab, el_resultado_51_se_cae) {
    std::vector<bench::Lab> lista;
    // Fills the history to its limit of 50, newest first, with dates 50 down to 1. The new run
    // goes to the front, 50 moves to second place and the entry dated 1 drops out, leaving 2 as
    // the last.
    for (std::uint64_t f = 50; f >= 1; --f) {
        bench::Lab l;
        l.fecha = f;
        l.os = "linux";
        lista.push_back(l);
    }
    bench::lab::guardar_resultados(lista);
    const Json r = pasar(opciones());
    const auto guardados = bench::lab::leer_resultados();
    ASSERT_EQ(guardados.size(), 50u);
    EXPECT_EQ(guardados.front().fecha, r["fecha"]);
    EXPECT_EQ(guardados[1].fecha, 50u);
    EXPECT_EQ(guardados.back().fecha, 2u);
}

TEST_F(PasarLab, envio_solo_de_un_resultado_valido_con_total_y_permitido) {
    struct Caso {
        const char* nombre;
        bool todos_los_datos, permitido, invalido;
        int envios;
    } casos[] = {
        {"valido con total", true, true, false, 1},
        {"sin permiso", true, false, false, 0},
        {"invalido", true, true, true, 0},
        {"sin total", false, true, false, 0},
    };
    for (const auto& c : casos) {
        // The doubles are shared by the four cases, so the counter is reset and the permission set
        // again for each one.
        envio->veces = 0;
        permiso->si = c.permitido;
        fases->cuerpo = [&c](Fase f, Contexto& ctx) {
            if (f != Fase::cpu) return;
            // Data is set in the cpu phase only, and the ram and gpu phases add nothing. Scores
            // are worked out from the collected data, whichever phase supplied it.
            ctx.lab.datos = datos_de_referencia();
            if (!c.todos_los_datos) ctx.lab.datos.pop_back();
            // One graphics error makes the result invalid but leaves its total at 1000, so this
            // case shows that validity is checked separately from the total.
            if (c.invalido) bench::lab::sumar_errores_gpu(ctx.lab, 1);
        };
        const Json r = pasar(opciones(true, true, true));
        EXPECT_EQ(r["puntos"]["total"], c.todos_los_datos ? Json(1000) : Json(nullptr)) << c.nombre;
        EXPECT_EQ(envio->veces.load(), c.envios) << c.nombre;
    }
}

TEST_F(PasarLab, un_juego_abierto_lo_impide) {
    juego->abierto = true;
    // The screen could be taken here, so a count of 0 below proves that the game check comes
    // before the handover.
    potato->puede = true;
    EXPECT_EQ(rechazo(opciones(true)), "Cierra el juego antes de pasar la prueba");
    EXPECT_EQ(potato->tomada.load(), 0) << "no handover while a game runs";
    EXPECT_TRUE(fases->corridas.empty());
    EXPECT_FALSE(estado->prueba_en_curso.load());
    EXPECT_FALSE(fs::exists(datos / "benchlab.json"));
}

TEST_F(PasarLab, con_la_pantalla_entregada_vuelve_siempre) {
    potato->puede = true;
    pasar(opciones());
    EXPECT_EQ(potato->tomada.load(), 1);
    EXPECT_EQ(potato->devuelta.load(), 1);
    // The reply pairs the view to reopen with the error, null after a good run. Reading it
    // consumes it, so the next call gives null.
    EXPECT_EQ(llamar("vista_al_volver").json, R"(["bench",null])");
    EXPECT_EQ(llamar("vista_al_volver").json, "null") << "taken once";

    // A phase that fails abnormally: the flag is cleared and the screen given back all the same.
    fases->cuerpo = [](Fase, Contexto&) { throw std::runtime_error("fallo inesperado"); };
    EXPECT_EQ(rechazo(opciones(true)), "fallo inesperado");
    EXPECT_FALSE(estado->prueba_en_curso.load());
    EXPECT_EQ(potato->devuelta.load(), 2);
    EXPECT_EQ(llamar("vista_al_volver").json, R"(["bench","fallo inesperado"])");

    fases->cuerpo = [&](Fase, Contexto&) { llamar("bench_cancelar"); };
    EXPECT_EQ(rechazo(opciones(true)), "Prueba cancelada");
    EXPECT_EQ(llamar("vista_al_volver").json, R"(["bench","Prueba cancelada"])");
    EXPECT_EQ(potato->devuelta.load(), 3);

    fases->cuerpo = nullptr;
    pasar(opciones(true));
    // Of the four runs only the first and the last count: the one that threw and the cancelled one
    // stored nothing.
    EXPECT_EQ(bench::lab::leer_resultados().size(), 2u) << "runs start again";
}

// Fixed fans stay fixed for a whole run longer than the keep-alive's minute.
TEST_F(PasarLab, ventiladores_fijos_durante_toda_la_prueba) {
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp.ruta() / "s.sock";
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    // The service double is created by this test process, so the pid given by the simulated
    // service manager is set to this process's own.
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    apoyo::ServicioSensoresFalso servicio(socket, R"({"ok":true,"error":null,"porcentaje":60,"canales":["pwm1"]})");
    auto& reloj = maquina.reloj();
    fases->cuerpo = [&](Fase f, Contexto& c) {
        if (f != Fase::cpu) return;
        for (int i = 0; i < 360; ++i) {  // 90 s in steps of the keep-alive's wake
            c.avisar("lab_cpu", i / 360.0);
            // Waits until the 250 ms sleeper is back on the clock before moving it, so that each
            // step wakes it once and none is lost while it is busy. A failed ASSERT here leaves
            // only the lambda, not the test.
            ASSERT_TRUE(reloj.aguardar_esperas_de(250ms, 1, 20s));
            reloj.avanzar(250ms);
        }
        // The last request is due at exactly 90 s, after the final step. Waiting for the sleeper
        // to return lets that request go out before the phase ends; otherwise the count could be
        // 29 instead of 30.
        ASSERT_TRUE(reloj.aguardar_esperas_de(250ms, 1, 20s));
    };
    Json o = opciones(true);
    o["ventiladores"] = 60;
    const Json r = pasar(o);
    EXPECT_EQ(ajuste(r, "Ventiladores de la placa"), "60 %");
    int seguidas = 0;
    const auto peticiones = servicio.peticiones();
    for (const auto& p : peticiones) seguidas += p == "ventiladores seguir";
    EXPECT_EQ(seguidas, 30) << "one every 3 s for 90 s";
    ASSERT_FALSE(peticiones.empty());
    EXPECT_NE(std::find(peticiones.begin(), peticiones.end(), "ventiladores poner 60"), peticiones.end());
    // Order matters as well as presence: giving the fans back must be the last request, with no
    // keep-alive after it that would hold them fixed again.
    EXPECT_EQ(peticiones.back(), "ventiladores volver") << "given back at the end";

    // From here the service refuses. Fixed fans were requested explicitly, so the run fails
    // instead of going on with automatic ones, and the stored count stays at 1.
    servicio.responder(R"({"ok":false,"error":"sin ventiladores"})");
    fases->cuerpo = nullptr;
    EXPECT_EQ(rechazo(o), "No se ve ningún ventilador conectado a la placa");
    EXPECT_EQ(bench::lab::leer_resultados().size(), 1u);
    EXPECT_FALSE(estado->prueba_en_curso.load());
}

// The failure the main window shows when it comes back is kept until that window reads it, and
// said in the language of that reading: a run that failed while the user had German chosen, read
// after a switch to English, has nothing German or Spanish left in it.
TEST_F(PasarLab, el_fallo_que_espera_a_la_ventana_se_dice_en_el_idioma_de_su_lectura) {
    // Restores the process-wide language in its destructor, so later tests are unaffected even
    // when an ASSERT ends this one early.
    struct Idioma {
        std::string antes = idioma::codigo_actual();
        ~Idioma() { idioma::poner_idioma(antes); }
    } idioma_antes;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp.ruta() / "s.sock";
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    apoyo::ServicioSensoresFalso servicio(socket, R"({"ok":false,"error":"sin ventiladores"})");
    // The failure is kept for the window only when the screen was handed over, so the handover has
    // to be possible here.
    potato->puede = true;
    struct Caso {
        const char* nombre;
        std::function<void(Fase, Contexto&)> cuerpo;
        bool ventiladores;
        const char* frase;
    };
    // The two failures arise at different points: the first inside a phase, the second when the
    // fans are refused, which is why it needs no body.
    const Caso casos[] = {
        {"cancelled", [&](Fase, Contexto&) { llamar("bench_cancelar"); }, false, "Prueba cancelada"},
        {"fans refused", nullptr, true, "No se ve ningún ventilador conectado a la placa"},
    };
    const auto& cat = idioma::catalogo();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        idioma::poner_idioma("de");
        fases->cuerpo = c.cuerpo;
        Json o = opciones(true);
        if (c.ventiladores) o["ventiladores"] = 60;
        // The direct reply uses the language in force when the run fails, while the stored copy is
        // translated only when it is read.
        EXPECT_EQ(rechazo(o), cat.traducir(c.frase, "de"));
        idioma::poner_idioma("en");
        const Json vista = *nucleo::json::analizar(llamar("vista_al_volver").json);
        EXPECT_EQ(vista, Json::array({"bench", cat.traducir(c.frase, "en")}));
        // Guards the comparison above: if both translations were equal, a message fixed in German
        // would pass unnoticed.
        EXPECT_NE(cat.traducir(c.frase, "en"), cat.traducir(c.frase, "de"));
        // The type check avoids an exception when the view holds no message. That case has already
        // been reported by the comparison with the expected array.
        EXPECT_EQ(apoyo::fuentes_sin_traducir(vista[1].is_string() ? vista[1].get<std::string>() : ""), std::vector<std::string>{});
    }
}

}  // namespace prueba_pasar
