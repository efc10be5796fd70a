// Set-up routine: start mode, restart marker, leftovers of safe writes, play time, thread table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <fmt/format.h>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "biblioteca/horas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"

namespace {

namespace fs = std::filesystem;
using app::hilos::ModoInicio;
using namespace std::chrono_literals;

// Used in failure text alone. Anything that is neither normal nor potato prints as "potato_plus",
// so a fourth mode would need its own branch here to be reported under its own name.
const char* nombre_modo(ModoInicio m) {
    return m == ModoInicio::normal ? "normal" : m == ModoInicio::potato ? "potato" : "potato_plus";
}

// Pins the precedence of the start mode. A recognised switch beats the saved settings, and
// `--normal` loses to either potato switch whether it comes before or after it. Without switches,
// `plus` counts only when `al_iniciar` is also true: (false, true) gives normal, (true, true)
// gives potato_plus.
TEST(Preparar, tabla_del_modo_de_inicio) {
    struct Caso {
        std::vector<std::string> args;
        bool al_iniciar;
        bool plus;
        ModoInicio esperado;
    };
    const Caso casos[] = {
        {{}, false, false, ModoInicio::normal},
        {{}, false, true, ModoInicio::normal},
        {{}, true, false, ModoInicio::potato},
        {{}, true, true, ModoInicio::potato_plus},
        {{"--normal"}, true, false, ModoInicio::normal},
        {{"--normal"}, true, true, ModoInicio::normal},
        {{"--potato"}, false, false, ModoInicio::potato},
        {{"--potato"}, true, true, ModoInicio::potato},
        {{"--potato-plus"}, false, false, ModoInicio::potato_plus},
        {{"--potato-plus", "--normal"}, false, false, ModoInicio::potato_plus},
        {{"--normal", "--potato"}, false, false, ModoInicio::potato},
        {{"--Potato"}, false, false, ModoInicio::normal},  // exact, case-sensitive
    };
    for (const auto& c : casos) {
        // The list has the layout of argv, with a program name first, so the rows hold nothing but
        // the switches that vary.
        std::vector<std::string> args = {"kestrun"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto m = app::preparar::elegir_modo_inicio(args, c.al_iniciar, c.plus);
        EXPECT_EQ(m, c.esperado) << fmt::format("args [{}] potato_al_iniciar={} potato_plus={}: got {}",
                                                fmt::join(c.args, " "), c.al_iniciar, c.plus, nombre_modo(m));
    }
}

// The marker's age is `ahora` minus its `escrito` value. At 119 seconds it is applied and at 120
// it is not. Reading also consumes it: the file goes whether its content was accepted, too old or
// unreadable.
TEST(Preparar, la_marca_de_reinicio_vale_119_segundos_y_siempre_se_borra) {
    apoyo::CarpetaTemporal tmp;
    const std::int64_t ahora = 1'750'000'000;
    struct Caso {
        std::string texto;
        bool aplicada;
    };
    // Two layouts are accepted: an object with named keys, and an array holding the same four
    // values by position, with `escrito` last. A value of the wrong type, such as "si" for a
    // boolean, rejects the whole marker. The INT64_MIN row matters because `ahora - escrito`
    // doesn't fit in a signed 64-bit integer, so the age can't come from a plain subtraction.
    // Doubled braces are fmt's escape for one literal brace; rows that skip fmt::format use single
    // ones.
    const Caso casos[] = {
        {fmt::format(R"({{"inicios":{{"10":5}},"volver_normal":true,"plus_hasta_cerrar":null,"escrito":{}}})", ahora - 119), true},
        {fmt::format(R"({{"inicios":{{}},"volver_normal":true,"escrito":{}}})", ahora - 120), false},
        {fmt::format(R"({{"inicios":{{}},"volver_normal":false,"escrito":{}}})", ahora + 500), true},  // future: age 0
        {fmt::format(R"([{{"7":1}},false,"7",{}])", ahora - 5), true},
        {R"({"inicios":{},"volver_normal":true})", false},   // escrito is required
        {"{no es json", false},
        {fmt::format(R"({{"inicios":{{}},"volver_normal":"si","escrito":{}}})", ahora), false},
        {fmt::format(R"({{"inicios":{{}},"volver_normal":true,"escrito":{}}})", INT64_MIN), false},
    };
    for (const auto& c : casos) {
        apoyo::escribir(tmp / "reinicio.json", c.texto);
        auto r = app::preparar::tomar_reinicio(tmp.ruta(), ahora);
        EXPECT_EQ(r.has_value(), c.aplicada) << c.texto;
        // Checked for rejected rows too. A bad marker left on disk would be met again at the next
        // start.
        EXPECT_FALSE(fs::exists(tmp / "reinicio.json")) << c.texto;
    }
    // The loop above checks only whether a marker is accepted; this one checks that each value
    // arrives intact. The file has to be written anew because the last row's read removed it.
    apoyo::escribir(tmp / "reinicio.json",
                    fmt::format(R"({{"inicios":{{"10":5,"22":9}},"volver_normal":true,"plus_hasta_cerrar":"22","escrito":{}}})", ahora));
    auto r = app::preparar::tomar_reinicio(tmp.ruta(), ahora);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->inicios, (std::map<std::string, std::int64_t>{{"10", 5}, {"22", 9}}));
    EXPECT_TRUE(r->volver_normal);
    EXPECT_EQ(r->plus_hasta_cerrar, "22");
    // Same folder and same time as the successful read just before, so the empty result can come
    // only from that read having removed the file.
    EXPECT_FALSE(app::preparar::tomar_reinicio(tmp.ruta(), ahora)) << "no marker at all";
}

// The accepted shape is a non-empty name, a dot, digits, a dot, digits and a lower-case `.tmp` at
// the very end. The name may contain dots itself, so the numbers are found from the right:
// "x.y.1.2.tmp" splits into "x.y", 1 and 2, while "1.2.tmp" has both numbers but no name left.
TEST(Preparar, forma_de_los_temporales_de_guardado) {
    struct Caso {
        const char* nombre;
        bool temporal;
    };
    const Caso casos[] = {
        {"ajustes.json.4812.7.tmp", true}, {"a.1.2.tmp", true},  {"notas.tmp", false},
        {"a.b.tmp", false},                {".1.2.tmp", false},  {"a.1.x.tmp", false},
        {"a.1..tmp", false},               {"a..2.tmp", false},  {"a.1.2.tmp.bak", false},
        {"1.2.tmp", false},                {"x.y.1.2.tmp", true}, {"a.1.2.TMP", false},
    };
    for (const auto& c : casos) EXPECT_EQ(app::preparar::es_temporal_de_guardado(c.nombre), c.temporal) << c.nombre;
}

// The fake process table: 4000 is this process, 4812 and 1 are other running processes.
class Temporales : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so a process that one test ends is absent from no
    // other test's table.
    void SetUp() override {
        procesos_->fijar_actual(4000, std::nullopt);
        for (plataforma::Pid pid : {4000u, 4812u, 1u}) procesos_->agregar(plataforma::Proceso{pid, 0, "x", {}, ""});
        plataforma::fijar_procesos(procesos_);
    }
    // fijar_procesos takes no owner or scope, so the fake has to be withdrawn by hand, or a later
    // test could still find this table installed.
    void TearDown() override { plataforma::fijar_procesos(nullptr); }

    // Creates a half-written file that is `hace` old, along with its parent folders. The time is
    // set after the content because writing would refresh it. A negative `hace` puts the file in
    // the future.
    void poner(const fs::path& ruta, std::chrono::seconds hace) {
        fs::create_directories(ruta.parent_path());
        apoyo::escribir(ruta, "a medias");
        fs::last_write_time(ruta, std::chrono::file_clock::from_sys(ahora - hace));
    }

    // Must stay above `ahora`. Members are initialised in declaration order, so the fake clock
    // already exists when `ahora` is read.
    nucleo::reloj::RelojFalso reloj;
    // One fixed instant for the whole test. Every file age is measured back from it, which makes
    // limits such as exactly one hour repeatable.
    const std::chrono::system_clock::time_point ahora = nucleo::reloj::ahora();
    apoyo::CarpetaTemporal tmp;
    // The fixture keeps its own pointer to the installed table, so a test can add or end processes
    // after SetUp.
    std::shared_ptr<plataforma::prueba::ProcesosFalsos> procesos_ = std::make_shared<plataforma::prueba::ProcesosFalsos>();
};

// Writers 4812 and 1 are both running in the fake table, so age decides here. A live writer may
// still be busy with a recent file, hence the one-hour wait, and the limit is inclusive: 1 h goes,
// 10 min stays.
TEST_F(Temporales, de_otro_proceso_vivo_solo_los_de_mas_de_una_hora_hasta_dos_niveles) {
    poner(tmp / "ajustes.json.4812.7.tmp", 2h);                    // gone
    poner(tmp / "juegos.json.4812.8.tmp", 10min);                  // too young
    poner(tmp / "notas.tmp", 5h);                                  // not the shape
    poner(tmp / "a.b.tmp", 5h);
    poner(tmp.ruta() / "uno" / "dos" / "x.json.1.1.tmp", 1h);      // two levels down, exactly 1 h: gone
    poner(tmp.ruta() / "uno" / "dos" / "tres" / "x.json.1.2.tmp", 5h);  // three levels down: stays
    poner(tmp / "futuro.json.1.3.tmp", -2h);                       // written in the future
    fs::create_directories(tmp / "fuera");
    poner(tmp.ruta() / "fuera" / "otro.json.1.4.tmp", 5h);
    fs::create_directory_symlink(tmp / "fuera", tmp / "enlace");   // links are not followed

    // The result counts deleted files: the 2 h one in the root, the one aged exactly 1 h two
    // folders down, and the 5 h one in "fuera". The file dated in the future has no age to speak
    // of and stays.
    EXPECT_EQ(app::preparar::borrar_temporales(tmp.ruta()), 3u);
    EXPECT_FALSE(fs::exists(tmp / "ajustes.json.4812.7.tmp"));
    EXPECT_FALSE(fs::exists(tmp.ruta() / "uno" / "dos" / "x.json.1.1.tmp"));
    EXPECT_FALSE(fs::exists(tmp.ruta() / "fuera" / "otro.json.1.4.tmp"));
    for (auto r : {tmp / "juegos.json.4812.8.tmp", tmp / "notas.tmp", tmp / "a.b.tmp", tmp / "futuro.json.1.3.tmp",
                   tmp.ruta() / "uno" / "dos" / "tres" / "x.json.1.2.tmp"})
        EXPECT_TRUE(fs::exists(r)) << r;
    // A folder that doesn't exist yields zero, not an exception, so a first run needs no check
    // beforehand.
    EXPECT_EQ(app::preparar::borrar_temporales(tmp / "no-existe"), 0u);
}

// Once the writer is gone nobody can finish the file, so age stops mattering and even one written
// this instant is removed. The opposite holds for this process's own id: 30 hours old and still
// kept.
TEST_F(Temporales, los_de_un_escritor_que_ya_no_corre_se_borran_al_momento_y_los_propios_nunca) {
    // Added and then ended, so 4900 is a process the table has known, unlike 31337, which it never
    // held. Both must count as not running.
    procesos_->agregar(plataforma::Proceso{4900, 0, "x", {}, ""});
    procesos_->finalizar(4900);
    poner(tmp / "general.json.31337.0.tmp", 0s);                   // never ran here
    poner(tmp / "general.json.4900.2.tmp", 1min);                  // ended
    poner(tmp / "sub" / "chat.json.99999999999999999999999.1.tmp", 0s);  // not an id at all
    // This process's own temporaries carry the data layer's writer id, whatever the table says.
    const std::string yo = std::to_string(nucleo::escritor_propio());
    poner(tmp / ("general.json." + yo + ".5.tmp"), 0s);             // this run's, maybe in progress
    poner(tmp / ("viejo.json." + yo + ".1.tmp"), 30h);              // this id's, however old
    poner(tmp / "general.json.4812.9.tmp", 59min);                 // another live writer, young

    // The three are those of 31337, of 4900 and of the overlong number, which names no running
    // process. The 59-minute file of 4812 falls one minute short of the limit for live writers.
    EXPECT_EQ(app::preparar::borrar_temporales(tmp.ruta()), 3u);
    std::vector<std::string> quedan{"general.json." + yo + ".5.tmp", "general.json.4812.9.tmp", "sub",
                                    "viejo.json." + yo + ".1.tmp"};
    std::sort(quedan.begin(), quedan.end());  // the listing is sorted, and our id's digits vary
    EXPECT_EQ(apoyo::entradas(tmp.ruta()), quedan);
    // The file inside went but "sub" itself is still in the listing above: emptied folders are
    // left in place.
    EXPECT_TRUE(apoyo::entradas(tmp / "sub").empty());
}

// The writer is the first of the two trailing numbers. Zero is a real answer and differs from
// nullopt, which means the name doesn't have the shape. A number too big for 64 bits is clamped to
// the maximum instead of wrapping, since a wrapped value could match the id of some running
// process.
TEST(Preparar, el_escritor_de_un_temporal_sale_de_su_nombre) {
    struct Caso {
        const char* nombre;
        std::optional<std::uint64_t> pid;
    };
    const Caso casos[] = {
        {"ajustes.json.4812.7.tmp", 4812u},
        {"x.y.1.2.tmp", 1u},
        {"a.0.0.tmp", 0u},
        {"a.99999999999999999999.1.tmp", std::numeric_limits<std::uint64_t>::max()},
        {"notas.tmp", std::nullopt},
        {"a.1.x.tmp", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(app::preparar::escritor_de_temporal(c.nombre), c.pid) << c.nombre;
}

// A record may be an object or a bare array in the order seconds, last time, sessions. An unknown
// key such as "otra" doesn't spoil its record.
TEST(Preparar, horas_lee_claves_extra_y_aparta_un_registro_sin_sesiones) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "horas.json",
                    R"({"10":{"segundos":3600,"ultima_vez":1700000000,"sesiones":2,"exes":["bin/a.exe"],"meses":{"2025-01":3600},"otra":1},)"
                    R"("20":[60,1700000001,1]})");
    auto m = horas::leer_horas(tmp / "horas.json");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m["10"].segundos, 3600u);
    EXPECT_EQ(m["10"].exes, std::vector<std::string>{"bin/a.exe"});
    EXPECT_EQ(m["10"].meses.at("2025-01"), 3600u);
    EXPECT_EQ(m["20"].sesiones, 1u);

    apoyo::escribir(tmp / "horas.json", R"({"10":{"segundos":3600,"ultima_vez":1700000000}})");
    // One record without `sesiones` condemns the whole file: nothing is returned and the file is
    // renamed, so its content can still be recovered.
    EXPECT_TRUE(horas::leer_horas(tmp / "horas.json").empty());
    EXPECT_FALSE(fs::exists(tmp / "horas.json")) << "the damaged file is set aside";
    auto apartados = apoyo::entradas(tmp.ruta());
    // Has to be an ASSERT, because the next line indexes the first entry. Exactly one entry also
    // shows that the file was moved, not copied.
    ASSERT_EQ(apartados.size(), 1u);
    // `rfind` with position 0 can match only at the start, so this is a prefix test. The rest of
    // the name is left unchecked.
    EXPECT_EQ(apartados[0].rfind("horas.json.dañado-", 0), 0u);
    nucleo::tomar_danados();

    EXPECT_TRUE(horas::leer_horas(tmp / "no-existe.json").empty());
}

// The result tells whether there was a marker to remove. APPDATA points at the temporary folder
// before any call, so the paths built from it stay out of the user's real data.
TEST(Preparar, quitar_marca_actualizando) {
    apoyo::CarpetaTemporal tmp;
    ::setenv("APPDATA", tmp.ruta().c_str(), 1);
    EXPECT_FALSE(app::preparar::quitar_marca_actualizando());
    auto ruta = *nucleo::ruta_datos("actualizando");
    // The test places the marker itself, so it also has to make the folder; writing a file doesn't
    // create its parents.
    fs::create_directories(ruta.parent_path());
    apoyo::escribir(ruta, "");
    EXPECT_TRUE(app::preparar::quitar_marca_actualizando());
    EXPECT_FALSE(fs::exists(ruta));
    ::unsetenv("APPDATA");
}

// ---- the thread table --------------------------------------------------------------------------

std::vector<std::string> claves(const std::vector<app::hilos::Fila>& filas) {
    // Keeps the order of the rows, because the tests compare start order as well as membership.
    std::vector<std::string> r;
    for (const auto& f : filas) r.push_back(f.clave);
    return r;
}

TEST(HilosFondo, en_potato_plus_solo_los_basicos_y_los_extras_elegidos) {
    app::hilos::Condiciones c;
    c.modo = ModoInicio::potato_plus;
    c.mostrada = false;
    c.vigilar = true;
    // Compares the complete list, so an added thread, a missing one or a changed order all fail
    // here. A new basic thread has to be entered at its place.
    EXPECT_EQ(claves(app::hilos::hilos_a_arrancar(c)),
              (std::vector<std::string>{"fallos", "ajustes_remotos", "lootvyr", "socialvyr", "bd_publica", "conector",
                                        "temporales", "uso", "potato_biblioteca", "vigilante"}));

    // Chosen extras come one by one: "hud" doesn't bring the other overlay, "mirilla", with it.
    c.extras = {"hud", "copias"};
    c.vigilar = false;
    auto con_hud = claves(app::hilos::hilos_a_arrancar(c));
    EXPECT_NE(std::find(con_hud.begin(), con_hud.end(), "hud"), con_hud.end());
    EXPECT_EQ(std::find(con_hud.begin(), con_hud.end(), "mirilla"), con_hud.end());
    EXPECT_TRUE(app::hilos::extra_activo(c, "horas")) << "\"horas\" comes with \"copias\"";
    EXPECT_FALSE(app::hilos::extra_activo(c, "discord"));

    // A pending POTATO MODE+ game brings both overlays.
    c.extras.clear();
    // The extras were just cleared, so the overlays expected below can come only from these two
    // flags.
    c.plus_hasta_cerrar = true;
    c.reinicio_plus = true;
    auto pendiente = claves(app::hilos::hilos_a_arrancar(c));
    for (const char* n : {"mirilla", "hud", "comprobar_plus_hasta_cerrar"})
        EXPECT_NE(std::find(pendiente.begin(), pendiente.end(), n), pendiente.end()) << n;
}

TEST(HilosFondo, arranque_normal_en_su_orden_y_condiciones) {
    app::hilos::Condiciones c;
    auto filas = app::hilos::hilos_a_arrancar(c);
    auto n = claves(filas);
    EXPECT_EQ(n.front(), "fallos");
    // Rows may share a step; the order only must never go back. `arrancar_paso` starts one step at
    // a time, picking from this same list.
    EXPECT_TRUE(std::is_sorted(filas.begin(), filas.end(), [](auto& a, auto& b) { return a.paso < b.paso; }));
    // These rows each depend on a condition that the default `Condiciones` doesn't meet.
    for (const char* falta : {"memoria_escondida", "potato_biblioteca", "vigilante", "tipo_activacion", "abrir_chats",
                              "comprobar_plus_hasta_cerrar", "cerrar_temporal"})
        EXPECT_EQ(std::find(n.begin(), n.end(), falta), n.end()) << falta;
    // Pins the size of the default table. Adding or removing an unconditional row means changing
    // this number too.
    EXPECT_EQ(n.size(), 24u);

    // Three changes at once, each with its own trace: a hidden window adds "memoria_escondida",
    // `abrir_chats` adds its row, and having no data folder drops "fallos" and "temporales".
    c.mostrada = false;
    c.abrir_chats = true;
    c.carpeta_datos = false;
    auto m = claves(app::hilos::hilos_a_arrancar(c));
    EXPECT_NE(std::find(m.begin(), m.end(), "memoria_escondida"), m.end());
    EXPECT_NE(std::find(m.begin(), m.end(), "abrir_chats"), m.end());
    EXPECT_EQ(std::find(m.begin(), m.end(), "fallos"), m.end());
    EXPECT_EQ(std::find(m.begin(), m.end(), "temporales"), m.end());

    // Potato mode (not plus): no hidden-window rest, the library feed instead of the chats.
    c.modo = ModoInicio::potato;
    // `c` still has the hidden window and `abrir_chats` from above, so the mode alone accounts for
    // those two rows disappearing.
    c.reinicio_volver_normal = true;
    auto p = claves(app::hilos::hilos_a_arrancar(c));
    EXPECT_EQ(std::find(p.begin(), p.end(), "memoria_escondida"), p.end());
    EXPECT_EQ(std::find(p.begin(), p.end(), "abrir_chats"), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), "cerrar_temporal"), p.end());
}



// Waits (bounded) until `n` threads are blocked on the fake clock.
bool esperando(nucleo::reloj::RelojFalso& reloj, int n) {
    // Call it before moving the clock. A thread that hasn't begun to wait could count its period
    // from the later time, and the expected pass would not come.
    return apoyo::esperar_hasta([&] { return reloj->esperando() >= n; });
}

// The first duration is the delay before the first pass and the second the gap between passes;
// nullopt means a single pass. On the fake clock: nothing at 59 s, both at 60 s, nothing new at
// 14,459 s, and the second periodic pass at 14,460 s.
TEST(HilosFondo, periodos_con_el_reloj_falso_y_parada_al_salir) {
    nucleo::reloj::RelojFalso reloj;
    std::atomic<int> pasadas{0}, una{0};
    app::hilos::Conjunto hilos;
    ASSERT_TRUE(hilos.arrancar_periodico("periodico", 60s, 14400s, [&] { ++pasadas; }));
    ASSERT_TRUE(hilos.arrancar_periodico("una_vez", 60s, std::nullopt, [&] { ++una; }));
    ASSERT_TRUE(esperando(reloj, 2));
    reloj->avanzar(59s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->esperando() >= 2; }));
    EXPECT_EQ(pasadas.load(), 0);
    reloj->avanzar(1s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pasadas.load() == 1 && una.load() == 1; }));
    // A one-pass thread leaves the running list by itself, shortly after its callback has counted,
    // so this needs a wait of its own.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return hilos.en_marcha() == std::vector<std::string>{"periodico"}; }));
    ASSERT_TRUE(esperando(reloj, 1));
    reloj->avanzar(14399s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->esperando() >= 1; }));
    EXPECT_EQ(pasadas.load(), 1);
    reloj->avanzar(1s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pasadas.load() == 2; }));
    EXPECT_EQ(una.load(), 1);

    hilos.parar_todos();  // joins: the waiting thread ends without another pass
    EXPECT_TRUE(hilos.en_marcha().empty());
    EXPECT_EQ(pasadas.load(), 2);
}

// Short checks share the set's one beat: whatever falls due together runs in one wake of one
// thread, each on its own rhythm.
TEST(HilosFondo, las_comprobaciones_cortas_comparten_un_latido) {
    nucleo::reloj::RelojFalso reloj;
    // The callbacks run on the beat's thread while the test reads `orden`, so both sides take this
    // lock.
    std::mutex m;
    std::vector<std::string> orden;
    auto anotar = [&](const char* n) {
        std::lock_guard g(m);
        orden.emplace_back(n);
    };
    // Returns a copy made under the lock, so callers can compare it without holding anything.
    auto vistas = [&] {
        std::lock_guard g(m);
        return orden;
    };
    app::hilos::Conjunto hilos;
    // The callback returns the delay until its next pass, so a check can change its own rhythm;
    // nullopt ends it.
    ASSERT_TRUE(hilos.arrancar_en_compas("cinco", 5s, [&]() -> std::optional<std::chrono::milliseconds> {
        anotar("cinco");
        return 5s;
    }));
    // Started a moment later, with a period twice as long: it still meets the first.
    reloj->avanzar(3ms);
    ASSERT_TRUE(hilos.arrancar_en_compas("diez", 10s, [&]() -> std::optional<std::chrono::milliseconds> {
        anotar("diez");
        return 10s;
    }));
    // Both keys are listed although a single thread serves them: the list names checks, not
    // threads.
    EXPECT_EQ(hilos.en_marcha(), (std::vector<std::string>{"cinco", "diez"}));
    ASSERT_TRUE(esperando(reloj, 1));
    EXPECT_EQ(reloj->esperando(), 1) << "one thread waits for both";

    // With the 3 ms already passed this reaches 5,000 ms, where only "cinco" is due.
    reloj->avanzar(4997ms);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistas().size() == 1; }));
    ASSERT_TRUE(esperando(reloj, 1));
    // Now 10,000 ms. "diez" started at 3 ms, so a strict count would put it at 10,003 ms, yet it
    // runs in this same wake. Without that tolerance the thread would wake twice within 3 ms.
    reloj->avanzar(5s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistas().size() == 3; }));
    EXPECT_EQ(vistas(), (std::vector<std::string>{"cinco", "cinco", "diez"}));
    ASSERT_TRUE(esperando(reloj, 1));
    EXPECT_EQ(reloj->esperando(), 1);

    hilos.parar_todos();
    EXPECT_TRUE(hilos.en_marcha().empty());
    EXPECT_EQ(reloj->esperando(), 0) << "the beat's thread ended";
    EXPECT_EQ(vistas().size(), 3u) << "no pass on the way out";
}

TEST(HilosFondo, una_comprobacion_que_llega_antes_despierta_al_latido_y_una_que_falla_acaba_sola) {
    nucleo::reloj::RelojFalso reloj;
    std::atomic<int> lenta{0}, pronto{0}, rota{0}, una{0};
    app::hilos::Conjunto hilos;
    ASSERT_TRUE(hilos.arrancar_en_compas("lenta", 60s, [&]() -> std::optional<std::chrono::milliseconds> {
        ++lenta;
        return 60s;
    }));
    // The beat must already be asleep for the full minute. Otherwise it could see the shorter
    // checks before its first sleep, and waking it early would go untested.
    ASSERT_TRUE(reloj->aguardar_esperas_de(60s));
    // The beat sleeps for a minute; a check due in a second is not kept waiting for it.
    ASSERT_TRUE(hilos.arrancar_en_compas("pronto", 1s, [&]() -> std::optional<std::chrono::milliseconds> {
        ++pronto;
        return 1s;
    }));
    // The exception must stay inside the beat. It is recorded under the check's key with its own
    // message, and only that check ends; the others due in the same wake still run.
    ASSERT_TRUE(hilos.arrancar_en_compas("rota", 1s, [&]() -> std::optional<std::chrono::milliseconds> {
        ++rota;
        throw std::runtime_error("rota por dentro");
    }));
    ASSERT_TRUE(hilos.arrancar_en_compas("una_vez", 1s, [&]() -> std::optional<std::chrono::milliseconds> {
        ++una;
        return std::nullopt;
    }));
    ASSERT_TRUE(reloj->aguardar_esperas_de(1s));
    reloj->avanzar(1s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pronto.load() == 1 && rota.load() == 1 && una.load() == 1; }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return hilos.en_marcha() == std::vector<std::string>{"lenta", "pronto"}; }));
    // Only the last entry is compared, so failures recorded earlier don't disturb the result. The
    // ASSERT protects `back()`, which is undefined on an empty list.
    auto fallos = nucleo::fallos_registrados();
    ASSERT_FALSE(fallos.empty());
    EXPECT_EQ(fallos.back().hilo, "rota");
    EXPECT_EQ(fallos.back().mensaje, "rota por dentro");

    ASSERT_TRUE(reloj->aguardar_esperas_de(1s));
    reloj->avanzar(1s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pronto.load() == 2; }));
    EXPECT_EQ(rota.load(), 1);
    EXPECT_EQ(una.load(), 1);
    // Just 2 of its 60 seconds have passed. Being woken for other checks must not run this one
    // early.
    EXPECT_EQ(lenta.load(), 0);
}

// A delay of 0 ms is due at once, so these passes need no movement of the fake clock.
TEST(HilosFondo, el_latido_acaba_sin_comprobaciones_y_vuelve_con_la_siguiente) {
    nucleo::reloj::RelojFalso reloj;
    std::atomic<int> pasadas{0};
    auto una_vez = [&]() -> std::optional<std::chrono::milliseconds> {
        ++pasadas;
        return std::nullopt;
    };
    app::hilos::Conjunto hilos;
    ASSERT_TRUE(hilos.arrancar_en_compas("primera", 0ms, una_vez));
    // Waits for the counter and the empty list together, since the counter rises while the
    // callback is still running and its key is still listed.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pasadas.load() == 1 && hilos.en_marcha().empty(); }));
    ASSERT_TRUE(hilos.arrancar_en_compas("segunda", 0ms, una_vez));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pasadas.load() == 2 && hilos.en_marcha().empty(); }));

    // Stopped and started again (the set is not closed): the beat comes back.
    ASSERT_TRUE(hilos.arrancar_en_compas("tercera", 5s, una_vez));
    // "tercera" is 5 s away and the clock never moves, so it is dropped without a pass. The count
    // of 3 below is "primera", "segunda" and "cuarta".
    hilos.parar_todos();
    ASSERT_TRUE(hilos.arrancar_en_compas("cuarta", 0ms, una_vez));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pasadas.load() == 3 && hilos.en_marcha().empty(); }));

    // Closed: nothing more runs.
    hilos.cerrar();
    // Still returns true after closing, so the result doesn't tell a caller whether the check will
    // ever run.
    ASSERT_TRUE(hilos.arrancar_en_compas("quinta", 0ms, una_vez));
    EXPECT_TRUE(hilos.en_marcha().empty());
    EXPECT_EQ(pasadas.load(), 3);
}

TEST(HilosFondo, un_hilo_sin_area_construida_se_salta) {
    std::vector<std::string> vistos;
    app::hilos::Arrancadores arrancadores;
    // The starter's return value decides whether its key appears in the result of `arrancar_paso`.
    arrancadores["temporales"] = [&](const app::hilos::Fila& f) {
        vistos.push_back(f.clave);
        return true;
    };
    arrancadores["uso"] = [&](const app::hilos::Fila&) { return false; };  // could not be created
    auto filas = app::hilos::hilos_a_arrancar({});
    // A row without an entry in the map is skipped without an error, so areas can be connected one
    // at a time.
    EXPECT_TRUE(app::hilos::arrancar_paso(arrancadores, 4, filas).empty()) << "lootvyr and socialvyr are not built";
    EXPECT_EQ(app::hilos::arrancar_paso(arrancadores, 18, filas), std::vector<std::string>{"temporales"});
    EXPECT_TRUE(app::hilos::arrancar_paso(arrancadores, 19, filas).empty());
    // One entry after three calls: the starter ran for its own step and for neither of the others.
    EXPECT_EQ(vistos, std::vector<std::string>{"temporales"});
}

}  // namespace
