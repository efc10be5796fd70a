/*
 * Runs whole hardware refreshes against fake neighbours and checks the resulting profile, the file
 * written, the "hw" events heard and the contribution rounds started. The fake machine's scan
 * answer becomes the profile, the sensor service may then correct its memory part, and the profile
 * already held supplies what the scan lacks. Vecindario ties the fakes to one hw::Estado, and a
 * test that needs a refresh over an earlier profile hands that same state on. Background tasks are
 * waited for before the contribution counters are read and before the fakes go out of scope.
 */
#include "hw/actualizar.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "apoyo/contexto.hpp"
#include "hw/estado.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using namespace std::chrono_literals;

// Gives a scan answer with one processor and one memory module. The speed goes into both "mts" and
// "max", so the module never looks slower than it is rated.
Json consulta(const std::string& cpu, std::uint32_t mts = 4800, int tipo_smbios = 34) {
    return Json{{"cpu", {{"nombre", cpu}, {"marca", "x"}, {"nucleos", 8}, {"hilos", 16}}},
                {"ram", Json::array({Json{{"gb", 16}, {"mts", mts}, {"max", mts}, {"tipo", tipo_smbios}, {"marca", "M"}, {"modelo", "P"}}})}};
}

// A pass that can be held until the test lets it answer.
// Whether the thread sleeps in a futex wait (a lock or a condition), as the kernel reports it.
bool en_espera_de_cerrojo(pid_t tid) {
    // The first field of this procfs file is the number of the system call the thread is blocked
    // in. For a running thread it is the word "running", so reading a long fails and the answer is
    // false, as it is when the file cannot be opened.
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long n = -1;
    return (f >> n) && n == SYS_futex;
}

// A machine whose scan can be stopped halfway. The mutex guards both the gate and the counter,
// because the scan runs on one thread while the test opens the gate and counts from another.
class MaquinaRetenida final : public hw::Maquina {
public:
    explicit MaquinaRetenida(Json c, bool retener = false) : c_(std::move(c)), retenida_(retener) {}
    Json consulta_sistema() override {
        std::unique_lock g(m_);
        // The pass is counted and signalled before it blocks; otherwise aguardar_pasada could not
        // see a pass that is being held.
        ++pasadas_;
        cv_.notify_all();
        // Waiting gives the mutex up, which is what lets soltar and pasadas take it meanwhile.
        // With retenida_ false from the start the wait returns at once.
        cv_.wait(g, [&] { return !retenida_; });
        return c_;
    }
    std::optional<std::uint32_t> potencia_nvidia() override { return std::nullopt; }
    bool tienda() override { return false; }

    bool aguardar_pasada() {
        std::unique_lock g(m_);
        // The limit turns a scan that never starts into a failed assertion instead of a test that
        // hangs.
        return cv_.wait_for(g, 10s, [&] { return pasadas_ > 0; });
    }
    void soltar() {
        std::lock_guard g(m_);
        retenida_ = false;
        cv_.notify_all();
    }
    int pasadas() {
        std::lock_guard g(m_);
        return pasadas_;
    }

private:
    Json c_;
    std::mutex m_;
    std::condition_variable cv_;
    // Goes from true to false once, in soltar, so passes after that are not held.
    bool retenida_;
    int pasadas_ = 0;
};

// Plays back a script of readings, one for each question. A question past the end of the script
// gets nothing, like an absent service, but still counts in preguntas.
class SensoresFalsos final : public hw::ServicioSensores {
public:
    explicit SensoresFalsos(std::deque<std::optional<hw::DatosSensores>> r = {}) : r_(std::move(r)) {}
    std::optional<hw::DatosSensores> datos_sensores() override {
        ++preguntas;
        if (r_.empty()) return std::nullopt;
        auto d = r_.front();
        r_.pop_front();
        return d;
    }
    int preguntas = 0;

private:
    std::deque<std::optional<hw::DatosSensores>> r_;
};

class ContribucionesFalsas final : public hw::Contribuciones {
public:
    void contribuir_primer_perfil() override { ++rondas; }
    // Atomic so that a round started from a background task can raise it while the test thread
    // owns the object.
    std::atomic<int> rondas{0};
};

// Only maquina has to be given; the other neighbours get fresh fakes. Replacing estado with
// another Vecindario's makes both work on one profile.
struct Vecindario {
    std::shared_ptr<hw::Maquina> maquina;
    std::shared_ptr<SensoresFalsos> sensores = std::make_shared<SensoresFalsos>();
    std::shared_ptr<ContribucionesFalsas> contribuciones = std::make_shared<ContribucionesFalsas>();
    std::shared_ptr<hw::Estado> estado = std::make_shared<hw::Estado>();
    hw::Vecinos vecinos() const { return {estado, maquina, sensores, contribuciones}; }
};

// The "hw" events heard, as compact JSON texts.
class Oidos {
public:
    Oidos()
        : s_([this](const std::string& nombre, const Json& carga) {
              if (nombre != "hw") return;
              std::lock_guard g(m_);
              cargas_.push_back(nucleo::json::escribir(carga));
          }) {}
    std::vector<std::string> cargas() {
        std::lock_guard g(m_);
        return cargas_;
    }

private:
    std::mutex m_;
    std::vector<std::string> cargas_;
    // Declared last on purpose: the subscription begins after the mutex and the list exist, and it
    // is destroyed before them, so the callback has both for as long as the subscription lives.
    nucleo::Suscripcion s_;
};

// The union keeps first-seen order and lists a shared name once. It stops at six names, so four
// plus four distinct ones lose G and H. Blank entries and generic names are dropped, which leaves
// just "A" in the third row.
TEST(Actualizar, unir_listas) {
    struct Caso {
        const char* a;
        const char* b;
        const char* esperado;
    } casos[] = {{"A + B", "B + C", "A + B + C"},
                 {"A + B + C + D", "E + F + G + H", "A + B + C + D + E + F"},
                 {" A +  + Generic USB Hub", "", "A"},
                 {"", "", ""}};
    for (const auto& c : casos) EXPECT_EQ(hw::unir_listas(c.a, c.b), c.esperado) << c.a << " | " << c.b;
}

// Speed and timings are judged apart. In the second row 6000 against 4800 is 25 % off and refused,
// yet the timings are still taken; 4900 is about 2 % off and passes. The same split shows at 900
// MT/s. The service's first flag picks DDR5 or DDR4 when the scan gave no type, and one zero among
// the four timings empties the whole text.
TEST(Actualizar, memoria_segun_el_servicio_de_sensores) {
    struct Caso {
        const char* nombre;
        bool intel;
        std::uint32_t escaneo_mts;
        const char* escaneo_tipo;
        hw::RamSensores servicio;
        std::uint32_t mts;
        const char* tipo;
        const char* tiempos;
    } casos[] = {
        {"AMD: the service's speed wins", false, 4800, "DDR5", {true, 6000, 30, 38, 38, 96}, 6000, "DDR5", "30-38-38-96"},
        {"Intel: 25 % apart is refused", true, 4800, "DDR5", {true, 6000, 30, 38, 38, 96}, 4800, "DDR5", "30-38-38-96"},
        {"Intel: within 5 % is taken", true, 4800, "DDR5", {true, 4900, 0, 0, 0, 0}, 4900, "DDR5", ""},
        {"Intel without a scanned speed takes it", true, 0, "", {false, 3200, 16, 18, 18, 36}, 3200, "DDR4", "16-18-18-36"},
        {"900 MT/s is ignored", false, 4800, "DDR5", {true, 900, 30, 38, 38, 96}, 4800, "DDR5", "30-38-38-96"},
        {"above 12000 is ignored", false, 4800, "DDR5", {true, 12001, 0, 0, 0, 0}, 4800, "DDR5", ""},
        {"a zero timing leaves them out", false, 3200, "", {true, 3200, 16, 0, 18, 36}, 3200, "DDR5", ""},
    };
    for (const auto& c : casos) {
        hw::Hw p;
        p.ram_mts = c.escaneo_mts;
        p.ram_tipo = c.escaneo_tipo;
        hw::completar_memoria(p, c.intel, c.servicio);
        EXPECT_EQ(p.ram_mts, c.mts) << c.nombre;
        EXPECT_EQ(p.ram_tipo, c.tipo) << c.nombre;
        EXPECT_EQ(p.ram_tiempos, c.tiempos) << c.nombre;
    }
}

// The service asked once more 1.1 s later when its first reading has no memory part; the maker
// of the first reading decides the Intel rule.
TEST(Actualizar, segunda_lectura_del_servicio) {
    hw::DatosSensores sin_ram{hw::CpuSensores{"Intel", std::nullopt}};
    // The two readings differ in maker on purpose. In the third row the first says Intel, so the
    // second's 6000 is refused against the scanned 4800; had the AMD of the second counted, 6000
    // would be expected.
    hw::DatosSensores con_ram{hw::CpuSensores{"AMD", hw::RamSensores{true, 6000, 30, 38, 38, 96}}};
    struct Caso {
        const char* nombre;
        std::deque<std::optional<hw::DatosSensores>> lecturas;
        int preguntas;
        std::uint32_t mts;
        const char* tiempos;
    } casos[] = {
        {"no service", {std::nullopt}, 1, 4800, ""},
        {"memory at once", {con_ram}, 1, 6000, "30-38-38-96"},
        {"memory the second time, Intel rule kept", {sin_ram, con_ram}, 2, 4800, "30-38-38-96"},
        {"never any memory", {sin_ram, sin_ram}, 2, 4800, ""},
        {"no processor part", {hw::DatosSensores{}, std::nullopt}, 2, 4800, ""},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        plataforma::prueba::Maquina maquina;
        // The fake clock records the sleep instead of spending it, so the 1.1 s pause can be
        // checked exactly and costs the test no time.
        nucleo::reloj::RelojFalso reloj;
        Vecindario v{std::make_shared<MaquinaRetenida>(consulta("AMD Ryzen 7 7700"))};
        v.sensores = std::make_shared<SensoresFalsos>(c.lecturas);
        hw::actualizar(v.vecinos());
        EXPECT_EQ(v.sensores->preguntas, c.preguntas);
        EXPECT_EQ(reloj->dormido(), c.preguntas == 2 ? 1100ms : 0ms);
        auto h = hw::leer_hw(*v.estado);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->ram_mts, c.mts);
        EXPECT_EQ(h->ram_tiempos, c.tiempos);
        ASSERT_TRUE(nucleo::esperar_tareas(10s));
    }
}

// Two refreshes at once: one pass runs, and both callers hear "hw" with the same new profile.
TEST(Actualizar, una_rafaga_hace_un_escaneo_y_todos_oyen_hw) {
    // Each caller runs on its own thread, wrapped by en_este_contexto so that it works in the
    // test's context, where oidos listens.
    plataforma::prueba::Maquina maquina;
    Oidos oidos;
    auto retenida = std::make_shared<MaquinaRetenida>(consulta("AMD Ryzen 5 7600"), true);
    Vecindario v{retenida};
    std::thread primero(apoyo::en_este_contexto([&] { hw::actualizar(v.vecinos()); }));
    // The second caller starts only when the first is known to be inside its scan, which settles
    // who runs the pass.
    ASSERT_TRUE(retenida->aguardar_pasada());
    std::atomic<pid_t> tid{0};
    std::thread segundo(apoyo::en_este_contexto([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        hw::actualizar(v.vecinos());
    }));
    // The first pass is let go only once the second caller waits for it: on a loaded machine the
    // second thread may not have asked yet, and would then run a pass of its own.
    auto esperando = [&] { return tid.load() != 0 && en_espera_de_cerrojo(tid.load()); };
    // Seen waiting twice, 10 ms apart: a single sighting could be a short lock met on the way,
    // before the thread has joined the running pass.
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        if (!esperando()) return false;
        std::this_thread::sleep_for(10ms);
        return esperando();
    }));
    retenida->soltar();
    primero.join();
    segundo.join();
    EXPECT_EQ(retenida->pasadas(), 1);
    auto cargas = oidos.cargas();
    // One scan but two events, one for each caller, with equal payloads.
    ASSERT_EQ(cargas.size(), 2u);
    EXPECT_EQ(cargas[0], cargas[1]);
    EXPECT_NE(cargas[0].find("\"cpu_modelo\":\"AMD Ryzen 5 7600\""), std::string::npos) << cargas[0];
    ASSERT_TRUE(nucleo::esperar_tareas(10s));
}

// Only the first profile of an installation starts a contribution round; a scan that gives
// nothing starts none and announces what there was.
TEST(Actualizar, solo_el_primer_perfil_contribuye) {
    plataforma::prueba::Maquina maquina;
    Oidos oidos;
    // An empty object is a scan that gave nothing: no profile comes of it, "null" is announced and
    // no file appears.
    Vecindario nada{std::make_shared<MaquinaRetenida>(Json::object())};
    hw::actualizar(nada.vecinos());
    ASSERT_TRUE(nucleo::esperar_tareas(10s));
    EXPECT_EQ(nada.contribuciones->rondas, 0);
    EXPECT_EQ(oidos.cargas(), std::vector<std::string>{"null"});
    EXPECT_FALSE(hw::ruta_hw() && std::filesystem::exists(*hw::ruta_hw()));

    Vecindario v{std::make_shared<MaquinaRetenida>(consulta("Intel(R) Core(TM) i5-12400F"))};
    // Takes over the state that still has no profile, so the next refresh is the one that creates
    // the first.
    v.estado = nada.estado;
    hw::actualizar(v.vecinos());
    ASSERT_TRUE(nucleo::esperar_tareas(10s));
    EXPECT_EQ(v.contribuciones->rondas, 1);
    ASSERT_TRUE(hw::ruta_hw());
    EXPECT_TRUE(std::filesystem::exists(*hw::ruta_hw()));
    hw::actualizar(v.vecinos());
    ASSERT_TRUE(nucleo::esperar_tareas(10s));
    EXPECT_EQ(v.contribuciones->rondas, 1);
    // One "null" from the empty scan plus one event for each of the two later refreshes.
    EXPECT_EQ(oidos.cargas().size(), 3u);
}

TEST(Actualizar, conserva_la_prueba_de_red_mandos_y_cascos_anteriores) {
    plataforma::prueba::Maquina maquina;
    auto estado = std::make_shared<hw::Estado>();
    {
        // The block ends the guard's life before hw::actualizar runs, since the refresh has to
        // lock the same state itself.
        auto g = hw::bloquear_hw(*estado);
        hw::Hw viejo;
        viejo.cpu_modelo = "Viejo";
        viejo.red_bajada_mbps = 300.5f;
        viejo.red_ping_ms = 12;
        viejo.red_fecha = 1700000000;
        viejo.mandos = "Sony DualSense + Microsoft Xbox Series X|S";
        viejo.cascos = "WH-1000XM4";
        *g = viejo;
    }
    auto c = Json::parse(R"({"cpu": {"nombre": "Intel(R) Core(TM) i5-12400F"},
        "mandos": [{"id": "HID\\VID_045E&PID_0B12\\1", "nombre": "x"}],
        "cascos": [{"id": "BTHENUM\\{0000110B-0}_1", "nombre": "AirPods Pro"}]})");
    Vecindario v{std::make_shared<MaquinaRetenida>(c)};
    v.estado = estado;
    hw::actualizar(v.vecinos());
    auto h = hw::leer_hw(*estado);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->cpu_modelo, "Intel Core i5-12400F");
    EXPECT_EQ(h->red_bajada_mbps, 300.5f);
    EXPECT_EQ(h->red_ping_ms, 12.0f);
    EXPECT_EQ(h->red_fecha, 1700000000u);
    // What the new scan found goes first and the earlier names follow. Xbox was last in the old
    // list and moves to the front without being repeated; DualSense, absent from this scan, is
    // kept.
    EXPECT_EQ(h->mandos, "Microsoft Xbox Series X|S + Sony DualSense");
    EXPECT_EQ(h->cascos, "Apple AirPods Pro + Sony WH-1000XM4");
    // The file is read back and compared as text with the profile in memory, so a field lost on
    // writing or on reading shows up here.
    auto escrito = hw::registro_hw(*nucleo::json::analizar(apoyo::leer(*hw::ruta_hw())));
    ASSERT_TRUE(escrito);
    EXPECT_EQ(hw::texto_hw(*escrito), hw::texto_hw(*h));

    // A scan that gives nothing leaves the profile and its file as they were.
    Vecindario vacio{std::make_shared<MaquinaRetenida>(Json::object())};
    // Same state and same file as above, so an empty scan has something it could wrongly erase.
    vacio.estado = estado;
    hw::actualizar(vacio.vecinos());
    EXPECT_EQ(hw::leer_hw(*estado)->cpu_modelo, "Intel Core i5-12400F");
    ASSERT_TRUE(nucleo::esperar_tareas(10s));
}

}  // namespace
