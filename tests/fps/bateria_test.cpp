// Battery caches, the combined list and the readers' logs, on the fake clock with scripted readers.
#include "fps/bateria.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <thread>

#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/hid_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "apoyo/rutas.hpp"

namespace bateria {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of the
// type. A failed comparison then prints the entry as JSON.
void PrintTo(const Bateria& b, std::ostream* os) { *os << nucleo::json::escribir(Json(b)); }
}  // namespace bateria

namespace {

namespace fs = std::filesystem;
using bateria::Bateria;
using namespace std::chrono_literals;

// Leaves the notice, charging and microphone fields at their defaults, so a test that depends on
// one of them sets it afterwards.
Bateria b(std::string id, std::string tipo, std::string nombre, std::optional<std::uint8_t> nivel = std::nullopt) {
    Bateria r;
    r.id = std::move(id);
    r.tipo = std::move(tipo);
    r.nombre = std::move(nombre);
    r.nivel = nivel;
    return r;
}

// Keeps the list's order, so comparing the result checks the sorting as well as which entries
// survived.
std::vector<std::string> ids(const std::vector<Bateria>& l) {
    std::vector<std::string> r;
    for (const auto& x : l) r.push_back(x.id);
    return r;
}

// Each test has its own application state: caches, phone map and the lines already logged.
struct Entorno {
    plataforma::prueba::Maquina maquina;
    // Declared after the machine because its folder is built from the machine's root; swapping the
    // two would read an unconstructed member.
    std::shared_ptr<nucleo::Contexto> ctx = nucleo::Contexto::crear(maquina.raiz() / "datos");
    nucleo::Ambito ambito{ctx};
    // The readings and the logs' lines one application keeps.
    std::shared_ptr<bateria::Estado> baterias = bateria::crear_estado();
    bateria::Registros registros;
    Entorno() { fs::create_directories(maquina.raiz() / "datos"); }
    // The destructor body runs before the members are destroyed, so background readings get up to
    // 10 s to finish while the fake clock, the context and the caches still exist.
    ~Entorno() { nucleo::esperar_tareas(10s); }
};

TEST(Bateria, tipo_por_nombre_prueba_las_tablas_en_orden) {
    struct Caso {
        const char* nombre;
        std::optional<std::string> tipo;
    };
    // A name that matches several tables takes the type of the first one, which is why the second
    // row is a controller although it also says headset. The accented upper-case row checks that
    // case and accents do not prevent a match, and the last two rows that an unknown or empty name
    // gives no type instead of a default.
    const Caso casos[] = {
        {"DualSense Wireless Controller", "mando"},
        {"Xbox Wireless Headset", "mando"},  // "xbox" is in the first table
        {"SteelSeries Arctis 7", "cascos"},
        {"Razer BlackWidow V3", "teclado"},
        {"Logitech G305", "raton"},
        {"RATÓN INALÁMBRICO", "raton"},
        {"Galaxy Buds2 Pro", "cascos"},
        {"Impresora", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(bateria::tipo_por_nombre(c.nombre), c.tipo) << c.nombre;
    // The id is the prefix, a colon and the lower-cased name; spaces and hyphens stay as they are.
    EXPECT_EQ(bateria::id_bateria("bt", "WH-1000XM4 Ana"), "bt:wh-1000xm4 ana");
}

TEST(Bateria, se_escribe_con_sus_claves_en_orden) {
    Bateria x = b("razer:viper", "raton", "Razer Viper", 80);
    x.micro = false;
    // The whole text is compared, so this fixes the order of the keys too, and that a missing
    // notice is written as null instead of being left out. The microphone is set to false above to
    // tell it apart from an absent value.
    EXPECT_EQ(nucleo::json::escribir(Json(x)),
              R"({"id":"razer:viper","tipo":"raton","nombre":"Razer Viper","nivel":80,"cargando":false,"micro":false,"aviso":null})");
}

// ---- the combined list ------------------------------------------------------------------------

TEST(Combinar, precedencia_repetidos_cascos_y_orden) {
    // A named variable because combinar removes stale phones from the map it is given. It stays
    // empty here, so phones add nothing to these cases.
    std::map<std::string, bateria::EstadoMovil> sin_moviles;
    struct Caso {
        const char* que;
        std::vector<Bateria> rapidas, lentas;
        std::vector<std::string> quedan;
    };
    // Two entries count as the same device when one name contains the other: "Arctis Nova 7" lies
    // inside "SteelSeries Arctis Nova 7", so the vendor's entry displaces the Bluetooth one. The
    // expected ids are in sorted order, not in the order the entries were passed in.
    const Caso casos[] = {
        {"vendor reading wins over the Bluetooth one of the same headset",
         {b("steelseries:arctis nova 7", "cascos", "Arctis Nova 7")},
         {b("bt:steelseries arctis nova 7", "cascos", "SteelSeries Arctis Nova 7")},
         {"steelseries:arctis nova 7"}},
        {"Bluetooth wins over the standard HID value",
         {},
         {b("hid:keychron k3", "teclado", "Keychron K3"), b("bt:keychron k3", "teclado", "Keychron K3")},
         {"bt:keychron k3"}},
        {"names that do not contain each other both stay",
         {},
         {b("bt:mx master 3", "raton", "MX Master 3"), b("hid:keychron k3", "teclado", "Keychron K3")},
         {"bt:mx master 3", "hid:keychron k3"}},
        {"a repeated id keeps the fast reading's",
         {b("corsair:void", "cascos", "Corsair VOID", 50)},
         {b("corsair:void", "cascos", "Corsair VOID", 10)},
         {"corsair:void"}},
        {"a placeholder headset goes when the same maker's headset reads",
         {b("steelseries:arctis 7", "cascos", "SteelSeries Arctis 7")},
         {b("casco:steelseries arctis 7 wireless", "cascos", "SteelSeries Arctis 7 Wireless")},
         {"steelseries:arctis 7"}},
        {"a placeholder stays beside another maker's headset, and beside a non-headset of its maker",
         {},
         {b("casco:hyperx cloud", "cascos", "HyperX Cloud"), b("bt:sony wh-1000", "cascos", "Sony WH-1000"),
          b("razer:hyperx pad", "mando", "HyperX Pad")},
         {"bt:sony wh-1000", "casco:hyperx cloud", "razer:hyperx pad"}},
        {"sorted by id", {b("razer:a", "raton", "A")}, {b("bt:b", "otro", "B")}, {"bt:b", "razer:a"}},
        // A dropped entry still counts within its step: the HID one is dropped by both.
        {"each step looks at the list as it was",
         {b("razer:kraken", "cascos", "Kraken")},
         {b("bt:razer kraken", "cascos", "Razer Kraken"), b("hid:razer kraken v3", "cascos", "Razer Kraken V3")},
         {"razer:kraken"}},
        {"a blank name drops nothing",
         {},
         {b("bt:", "otro", ""), b("hid:keychron k3", "teclado", "Keychron K3")},
         {"bt:", "hid:keychron k3"}},
    };
    for (const auto& c : casos) {
        auto l = bateria::combinar(c.rapidas, c.lentas, sin_moviles, bateria::Instante{});
        EXPECT_EQ(ids(l), c.quedan) << c.que;
    }
    // Both entries carry the same id, so the ids alone cannot tell which one was kept. The level
    // can: 50 comes from the fast list and 10 from the slow one.
    auto l = bateria::combinar({b("corsair:void", "cascos", "Corsair VOID", 50)}, {b("corsair:void", "cascos", "Corsair VOID", 10)},
                               sin_moviles, {});
    EXPECT_EQ(l.at(0).nivel, 50);
}

TEST(Combinar, un_movil_que_deja_de_informar_sale_a_los_10_s) {
    const bateria::Instante t0{std::chrono::seconds(1000)};
    std::map<std::string, bateria::EstadoMovil> moviles;
    // The first pair is the phone's own level and charging state, the second that of the
    // controller attached to it. This phone therefore yields two entries, and the next one,
    // without a second pair, yields one.
    moviles["p1"] = {"Pixel de Ana", t0, std::make_pair<std::uint8_t, bool>(64, true), std::make_pair<std::uint8_t, bool>(30, false)};
    moviles["p2"] = {"Tableta", t0 + 2s, std::make_pair<std::uint8_t, bool>(10, false), std::nullopt};
    // The reports are 9 s and 7 s old here, both under the 10 s limit.
    auto l = bateria::combinar({}, {}, moviles, t0 + 9s);
    // "movil-mando:p1" comes first because the hyphen sorts before the colon.
    ASSERT_EQ(ids(l), (std::vector<std::string>{"movil-mando:p1", "movil:p1", "movil:p2"}));
    EXPECT_EQ(l[0].nombre, "Mando del móvil");
    EXPECT_EQ(l[0].tipo, "mando");
    EXPECT_EQ(l[1].nombre, "Pixel de Ana");
    EXPECT_EQ(l[1].tipo, "movil");
    EXPECT_EQ(l[1].nivel, 64);
    EXPECT_TRUE(l[1].cargando);
    // The limit is exclusive: p1 is exactly 10 s old and goes with both its entries, while p2 is 8
    // s old and stays. At t0 + 12s p2 reaches 10 s as well.
    l = bateria::combinar({}, {}, moviles, t0 + 10s);
    EXPECT_EQ(ids(l), (std::vector<std::string>{"movil:p2"}));
    EXPECT_EQ(moviles.count("p1"), 0u);  // stale reports are removed, not only hidden
    EXPECT_TRUE(bateria::combinar({}, {}, moviles, t0 + 12s).empty());
}

// ---- caches -----------------------------------------------------------------------------------

// A reader that answers what the test queued, optionally held until the test lets it go.
class LectorGuionado final : public bateria::Lector {
public:
    // The call is counted and its thread noted before the wait, so a test can see that a reading
    // has begun while it is still held.
    std::vector<Bateria> leer() override {
        std::unique_lock g(m_);
        ++llamadas_;
        hilos_.push_back(std::this_thread::get_id());
        cv_.notify_all();
        // Waiting releases the mutex, so other readings can enter and the test can change the hold
        // meanwhile. The condition is checked again on each wake-up, which makes spurious ones
        // harmless.
        cv_.wait(g, [&] { return !retener_ || soltados_ > 0; });
        // One release lets exactly one held reading through. When nothing is held no release is
        // used up.
        if (retener_) --soltados_;
        // The answer is taken after the wait, so answers go out in the order the readings are let
        // go, not the order they were called. With an empty queue the reading finds no devices.
        auto r = respuestas_.empty() ? std::vector<Bateria>{} : respuestas_.front();
        if (!respuestas_.empty()) respuestas_.erase(respuestas_.begin());
        return r;
    }
    void encolar(std::vector<Bateria> r) {
        std::lock_guard g(m_);
        respuestas_.push_back(std::move(r));
    }
    // Switching the hold off has to wake the waiting readings, since they would otherwise sleep on
    // with the old value.
    void retener(bool si) {
        std::lock_guard g(m_);
        retener_ = si;
        cv_.notify_all();
    }
    // Releases add up: one given before a reading arrives is kept for it, so the test needs no
    // exact timing.
    void soltar() {
        std::lock_guard g(m_);
        ++soltados_;
        cv_.notify_all();
    }
    // Counts readings that have started, not finished ones. The limit runs on real time, not on
    // the fake clock, and false means it ran out.
    bool esperar_llamadas(int n, std::chrono::milliseconds limite = 20s) {
        std::unique_lock g(m_);
        return cv_.wait_for(g, limite, [&] { return llamadas_ >= n; });
    }
    int llamadas() {
        std::lock_guard g(m_);
        return llamadas_;
    }
    std::vector<std::thread::id> hilos() {
        std::lock_guard g(m_);
        return hilos_;
    }

private:
    // Guards the fields below, which are shared between the test's thread and the background
    // readings.
    std::mutex m_;
    // Shared by held readings and by a test waiting for calls, hence notify_all: waking a single
    // waiter could pick the wrong kind and leave the other asleep.
    std::condition_variable cv_;
    std::vector<std::vector<Bateria>> respuestas_;
    int llamadas_ = 0;
    bool retener_ = false;
    // Releases granted but not yet used by a held reading.
    int soltados_ = 0;
    std::vector<std::thread::id> hilos_;
};

TEST(Cache, la_primera_llamada_no_espera_y_la_siguiente_ve_la_lectura) {
    Entorno e;
    auto lector = std::make_shared<LectorGuionado>();
    lector->encolar({b("ps:mando", "mando", "DualSense", 60)});
    auto cache = std::make_shared<bateria::CacheLecturas>(lector, 30s, 180s);
    // An empty cache answers empty at once and starts the reading in the background; waiting for
    // the tasks then makes its result visible to the next call.
    EXPECT_TRUE(cache->leer_cache().empty());
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
    e.maquina.reloj().avanzar(3s);
    EXPECT_EQ(ids(cache->leer_cache()), (std::vector<std::string>{"ps:mando"}));
    // Gives a wrongly started second reading the time to run, so the count below would show it.
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
    EXPECT_EQ(lector->llamadas(), 1);  // younger than the interval: no new reading
    // 3 s plus 27 s makes the reading exactly 30 s old, which is already enough for a new one to
    // start.
    e.maquina.reloj().avanzar(27s);
    cache->leer_cache();
    ASSERT_TRUE(lector->esperar_llamadas(2));
}

TEST(Cache, una_entrada_que_no_se_ve_dura_su_gracia) {
    struct Caso {
        std::chrono::milliseconds intervalo, gracia;
    };
    // A slow and a fast pairing, so the grace is checked as a setting of the cache and not as a
    // fixed time.
    for (auto c : {Caso{30s, 180s}, Caso{2s, 8s}}) {
        SCOPED_TRACE(c.gracia.count());
        Entorno e;
        auto lector = std::make_shared<LectorGuionado>();
        auto cache = std::make_shared<bateria::CacheLecturas>(lector, c.intervalo, c.gracia);
        lector->encolar({b("xbox:mando", "mando", "Mando de Xbox", 40)});
        cache->leer_cache();
        ASSERT_TRUE(nucleo::esperar_tareas(20s));
        // From now on the controller is off: every reading is empty.
        auto visto = e.maquina.reloj().monotono();
        bool seguia_antes = true;
        // Runs two intervals beyond the grace. For 30 s and 180 s that is eight steps, at 30, 60
        // and so on up to 240 s; for 2 s and 8 s it is six steps, up to 12 s.
        while (e.maquina.reloj().monotono() - visto < c.gracia + c.intervalo * 2) {
            e.maquina.reloj().avanzar(c.intervalo);
            // The first call starts the reading that is now due and still returns the earlier
            // list; the second one, after the tasks end, sees what that reading left.
            auto l = cache->leer_cache();
            ASSERT_TRUE(nucleo::esperar_tareas(20s));
            l = cache->leer_cache();
            ASSERT_TRUE(nucleo::esperar_tareas(20s));
            const bool esta = !l.empty();
            const auto edad = e.maquina.reloj().monotono() - visto;
            // An age equal to the grace is left unchecked by these two conditions.
            if (edad < c.gracia) EXPECT_TRUE(esta) << "gone too early";
            if (edad > c.gracia) EXPECT_FALSE(esta) << "kept past its grace";
            seguia_antes = esta;
        }
        // Starts out true and is updated at each step, so this fails if the entry outlived the
        // loop or if the loop did not run at all.
        EXPECT_FALSE(seguia_antes);
    }
}

TEST(Cache, dos_refrescos_atascados_se_abandonan_y_su_resultado_tardio_se_tira) {
    Entorno e;
    auto& reloj = e.maquina.reloj();
    auto lector = std::make_shared<LectorGuionado>();
    // Set before the first call, so that no reading can slip through and finish.
    lector->retener(true);
    auto cache = std::make_shared<bateria::CacheLecturas>(lector, 30s, 180s);
    lector->encolar({b("viejo:1", "otro", "uno")});
    lector->encolar({b("viejo:2", "otro", "dos")});
    lector->encolar({b("nuevo:3", "otro", "tres")});
    const auto caller = std::this_thread::get_id();
    cache->leer_cache();  // returns at once though the reader hangs
    ASSERT_TRUE(lector->esperar_llamadas(1));
    // One second short of the 120 s after which a running refresh is given up, so this call must
    // leave the first one in place.
    reloj.avanzar(119s);
    cache->leer_cache();
    reloj.avanzar(1s);
    cache->leer_cache();  // 120 s: the first is given up, a second starts
    ASSERT_TRUE(lector->esperar_llamadas(2));
    reloj.avanzar(120s);
    cache->leer_cache();  // and a third
    ASSERT_TRUE(lector->esperar_llamadas(3));
    reloj.avanzar(600s);
    cache->leer_cache();  // two are already abandoned: no fourth
    EXPECT_EQ(lector->llamadas(), 3);
    // No reading ran on the thread that asked, which is what lets leer_cache return while the
    // reader hangs.
    for (auto id : lector->hilos()) EXPECT_NE(id, caller);

    // The two abandoned ones end (their results are thrown away), then the current one.
    lector->soltar();
    lector->soltar();
    lector->soltar();
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
    auto l = cache->leer_cache();
    // Three readings ended with one entry each. A size of 1 shows that the two late results were
    // not merged into the list.
    EXPECT_EQ(l.size(), 1u);
    // Which queued answer the current reading took depends on the order the three ran in; only
    // one reading's entries are ever stored.
    lector->retener(false);
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
}

TEST(Cache, tras_abandonar_dos_un_nuevo_refresco_puede_empezar_cuando_acaban) {
    Entorno e;
    auto& reloj = e.maquina.reloj();
    auto lector = std::make_shared<LectorGuionado>();
    lector->retener(true);
    auto cache = std::make_shared<bateria::CacheLecturas>(lector, 30s, 180s);
    cache->leer_cache();
    // Starts the second and third readings by letting the current one reach 120 s each time. With
    // the first, three are now stuck, which is the most the cache allows.
    for (int i = 2; i <= 3; ++i) {
        reloj.avanzar(120s);
        cache->leer_cache();
        ASSERT_TRUE(lector->esperar_llamadas(i));
    }
    lector->soltar();  // one of the three ends
    // Until the finished one has handed its result back, nothing new starts; then one does.
    for (int i = 0; i < 400; ++i) {
        reloj.avanzar(120s);
        cache->leer_cache();
        if (lector->esperar_llamadas(4, 5s)) break;
    }
    EXPECT_EQ(lector->llamadas(), 4);
    // The two readings left over and the new one are still held; without this the wait below would
    // time out.
    lector->retener(false);
    ASSERT_TRUE(nucleo::esperar_tareas(20s));
}

// ---- logs -------------------------------------------------------------------------------------

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The logs go to this folder as long as it is closed to other users, so its mode is set to 0700
// explicitly instead of being left to the umask. Must be called before the first log line is
// written.
fs::path carpeta_privada(Entorno& e) {
    fs::path p = e.maquina.raiz() / "run";
    fs::create_directories(p);
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
    e.maquina.variable("XDG_RUNTIME_DIR", p.string());
    return p;
}

TEST(Registro, anota_con_la_hora_y_no_repite_lineas) {
    Entorno e;
    auto carpeta = carpeta_privada(e);
    // The repeated line is dropped within one call and, through the shared registros, across
    // calls: "otra" comes again below but is written once.
    bateria::anotar_registro(e.registros, "VornelleKestrun-razer.txt", {"1532:00b4 sin respuesta", "1532:00b4 sin respuesta", "otra"});
    bateria::anotar_registro(e.registros, "VornelleKestrun-razer.txt", {"otra", "tercera"});
    auto texto = leer(carpeta / "VornelleKestrun-razer.txt");
    // The clock is the fake one and does not move during the test, so the hour read here equals
    // the one written in the log.
    const std::string hora = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(texto, hora + " 1532:00b4 sin respuesta\n" + hora + " otra\n" + hora + " tercera\n");
    struct stat st{};
    ASSERT_EQ(::stat((carpeta / "VornelleKestrun-razer.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the five logs' names; nothing else is written.
    bateria::anotar_registro(e.registros, "../fuera.txt", {"x"});
    EXPECT_FALSE(fs::exists(e.maquina.raiz() / "fuera.txt"));
}

TEST(Registro, un_registro_de_70000_bytes_no_recibe_mas) {
    Entorno e;
    auto carpeta = carpeta_privada(e);
    std::string grande(70000, 'x');
    std::ofstream(carpeta / "VornelleKestrun-mandos.txt", std::ios::binary) << grande;
    bateria::anotar_registro(e.registros, "VornelleKestrun-mandos.txt", {"windows 045e:0b12"});
    // The size is unchanged, so the line was neither appended nor written in place of the old
    // content.
    EXPECT_EQ(fs::file_size(carpeta / "VornelleKestrun-mandos.txt"), 70000u);
    // The line was not remembered: once the file is smaller it is written.
    fs::resize_file(carpeta / "VornelleKestrun-mandos.txt", 10);
    bateria::anotar_registro(e.registros, "VornelleKestrun-mandos.txt", {"windows 045e:0b12"});
    EXPECT_NE(leer(carpeta / "VornelleKestrun-mandos.txt").find("windows 045e:0b12"), std::string::npos);
}

// Covers both directions: a write must not reach the link's target, and a read must not show its
// content as if it were the log.
TEST(Registro, nunca_sigue_un_enlace_plantado_con_su_nombre) {
    Entorno e;
    auto carpeta = carpeta_privada(e);
    fs::path victima = e.maquina.raiz() / "victima.txt";
    std::ofstream(victima) << "intacto";
    fs::create_symlink(victima, carpeta / "VornelleKestrun-compx.txt");
    bateria::anotar_registro(e.registros, "VornelleKestrun-compx.txt", {"1d57:fa60 sin respuesta"});
    EXPECT_EQ(leer(victima), "intacto");
    EXPECT_EQ(bateria::leer_registro("VornelleKestrun-compx.txt"), std::nullopt);
}

TEST(Registro, una_carpeta_que_otros_pueden_tocar_no_sirve) {
    Entorno e;
    fs::path abierta = e.maquina.raiz() / "tmp";
    fs::create_directories(abierta);
    // Mode 0777 lets other users replace files inside, so the folder named by the variable is
    // passed over even though it exists and can be written.
    fs::permissions(abierta, fs::perms::all, fs::perm_options::replace);
    e.maquina.variable("XDG_RUNTIME_DIR", abierta.string());
    bateria::anotar_registro(e.registros, "VornelleKestrun-arctis.txt", {"1038:12ad"});
    EXPECT_FALSE(fs::exists(abierta / "VornelleKestrun-arctis.txt"));
    // The application's own folder, closed to others, instead.
    fs::path propia = e.maquina.raiz() / "datos" / "registros";
    EXPECT_NE(leer(propia / "VornelleKestrun-arctis.txt").find("1038:12ad"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(propia.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Without the variable the same private folder is chosen as when the variable names an open
    // one.
    e.maquina.variable("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(bateria::carpeta_registros(), propia);
}

TEST(Registro, el_texto_para_el_usuario_junta_las_secciones_en_orden) {
    Entorno e;
    auto carpeta = carpeta_privada(e);
    EXPECT_EQ(bateria::texto_registros(), "");
    std::ofstream(carpeta / "VornelleKestrun-razer.txt") << "l1\nl2\n";
    EXPECT_EQ(bateria::texto_registros(), "== VornelleKestrun-razer.txt\nl1\nl2\n");
    std::ofstream(carpeta / "VornelleKestrun-arctis.txt") << "a\n";
    std::ofstream(carpeta / "VornelleKestrun-8bitdo.txt") << " \n\t\n";  // blank: skipped
    // The order is fixed and does not follow the writing: the razer log was created first but
    // comes second. A blank line separates the sections.
    EXPECT_EQ(bateria::texto_registros(), "== VornelleKestrun-arctis.txt\na\n\n== VornelleKestrun-razer.txt\nl1\nl2\n");
}

TEST(Registro, leer_registro_solo_da_texto_de_un_archivo_propio_y_legible) {
    Entorno e;
    auto carpeta = carpeta_privada(e);
    const fs::path ruta = carpeta / "VornelleKestrun-razer.txt";
    // Each line is 24 bytes, so the loop stops at 2917 lines, 70008 bytes, safely past 64 KiB.
    std::string largo;
    while (largo.size() < 70000) largo += "1532:00b4 sin respuesta\n";
    struct Caso {
        const char* nombre;
        std::optional<std::string> contenido;  // none: no file
        // The expected text includes the heading line. The byte 0xFF cannot occur in valid UTF-8,
        // and U+3000 is a wide space outside ASCII, so trimming ASCII blanks alone would not pass
        // the third case.
        std::optional<std::string> esperado;
    } casos[] = {
        {"missing", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"only white space", " \n\t\r\n\u3000", std::nullopt},
        {"invalid UTF-8", "ok \xff\n", std::nullopt},
        {"two letters", "ok", "== VornelleKestrun-razer.txt\nok"},
        {"leading blank lines kept", "\n\nl1\n", "== VornelleKestrun-razer.txt\n\n\nl1\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removes what the previous case left, which the case without a file depends on.
        fs::remove(ruta);
        if (c.contenido) std::ofstream(ruta, std::ios::binary) << *c.contenido;
        EXPECT_EQ(bateria::leer_registro("VornelleKestrun-razer.txt"), c.esperado);
    }
    // Past 64 KiB only the whole lines within it.
    std::ofstream(ruta, std::ios::binary | std::ios::trunc) << largo;
    auto r = bateria::leer_registro("VornelleKestrun-razer.txt");
    ASSERT_TRUE(r);
    const std::string cuerpo = r->substr(std::string("== VornelleKestrun-razer.txt\n").size());
    // 65536 bytes hold 2730 whole lines of 24, that is 65520 bytes; the cut falls back to that
    // line end. The lower bound rules out losing a further line, and the heading does not count
    // towards the limit.
    EXPECT_LE(cuerpo.size(), 64u * 1024);
    EXPECT_GT(cuerpo.size(), 64u * 1024 - 30);
    EXPECT_EQ(cuerpo.back(), '\n');
    EXPECT_EQ(largo.compare(0, cuerpo.size(), cuerpo), 0);
    // A file someone else owns, under a log's name, is not ours to show.
    std::ofstream(ruta, std::ios::binary | std::ios::trunc) << "de otro\n";
    // Giving a file away takes root, so under an ordinary user this last check is skipped.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(ruta.c_str(), 65534, 65534), 0);
        EXPECT_EQ(bateria::leer_registro("VornelleKestrun-razer.txt"), std::nullopt);
    }
}

// ---- the Linux sources --------------------------------------------------------------------------

TEST(Fuentes, baterias_de_dispositivos_del_kernel) {
    auto fuentes = plataforma::alimentacion_linux(fs::path(apoyo::carpeta_fixtures()) / "power_supply/portatil")->fuentes();
    auto l = bateria::de_alimentacion(fuentes);
    ASSERT_EQ(l.size(), 4u);  // the laptop's own battery and adapters are not peripherals
    // The values are positional: id, type, name, notice, level, charging and microphone. This
    // order differs from that of the JSON keys.
    EXPECT_EQ(l[0], (Bateria{"hid:keychron k3", "otro", "Keychron K3", std::nullopt, 64, false, std::nullopt}));
    EXPECT_EQ(l[1], (Bateria{"logitech:logitech g305 lightspeed wireless gaming mouse", "raton",
                             "Logitech G305 Lightspeed Wireless Gaming Mouse", std::nullopt, 90, false, std::nullopt}));
    EXPECT_EQ(l[2], (Bateria{"switch:mando de switch", "mando", "Mando de Switch", std::nullopt, 75, false, std::nullopt}));
    EXPECT_EQ(l[3], (Bateria{"ps:mando de playstation", "mando", "Mando de PlayStation", std::nullopt, 55, true, std::nullopt}));

    // Two pads of one kind are two entries; two interfaces of one keyboard are one.
    plataforma::FuenteAlimentacion pad;
    pad.nombre = "ps-controller-battery-1";
    pad.ambito = "Device";
    // Above 100 on purpose: the level is expected to be capped.
    pad.capacidad = 120;
    auto pad2 = pad;
    pad2.nombre = "ps-controller-battery-2";
    plataforma::FuenteAlimentacion tecla;
    tecla.nombre = "hid-1-battery";
    tecla.ambito = "Device";
    // Both interfaces share this model and so the same id, which merges them. The pads have no
    // model; they are told apart by their kernel names, and the second one gets a number.
    tecla.modelo = "K3";
    auto tecla2 = tecla;
    tecla2.nombre = "hid-2-battery";
    auto fuera = tecla;
    fuera.presente = false;
    l = bateria::de_alimentacion({pad, pad2, tecla, tecla2, fuera});
    // The entries follow the order of the sources; sorting by id is left to combinar.
    EXPECT_EQ(ids(l), (std::vector<std::string>{"ps:mando de playstation", "ps:mando de playstation 2", "hid:k3"}));
    EXPECT_EQ(l[0].nivel, 100);
    // A source without a capacity keeps its entry with no level, instead of showing 0.
    EXPECT_EQ(l[2].nivel, std::nullopt);
}

TEST(Fuentes, baterias_bluetooth) {
    using plataforma::DispositivoBluetooth;
    DispositivoBluetooth cascos;
    cascos.nombre = "WH-1000XM4";
    cascos.conectado = true;
    cascos.bateria = 120;
    // Copied with its battery value, so being disconnected is what keeps it out of the list.
    DispositivoBluetooth apagado = cascos;
    apagado.nombre = "Pad";
    apagado.conectado = false;
    DispositivoBluetooth sin_bateria;
    sin_bateria.nombre = "Altavoz";
    sin_bateria.conectado = true;
    DispositivoBluetooth sin_nombre;
    sin_nombre.conectado = true;
    sin_nombre.bateria = 7;
    auto l = bateria::de_bluetooth({cascos, apagado, sin_bateria, sin_nombre});
    // Being connected and having a battery value are both required. A missing name is not a reason
    // to drop the device: it gets a generic one and the type "otro".
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], (Bateria{"bt:wh-1000xm4", "cascos", "WH-1000XM4", std::nullopt, 100, false, std::nullopt}));
    EXPECT_EQ(l[1].nombre, "Bluetooth");
    EXPECT_EQ(l[1].tipo, "otro");
}

// The device records of a USB headset's sound card and of a Bluetooth set's two services, as the
// platform gives them.
const char* const kFilaArctis = R"({"id":"USB\\VID_1038&PID_12AD&MI_00\\1-5:1.0","nombre":"SteelSeries Arctis 7",)"
                                R"("bus":"SteelSeries Arctis 7","padre":"USB\\VID_1038&PID_12AD\\1-5","nombre_padre":"SteelSeries Arctis 7"})";

// Takes the first eight digits of each service identifier and appends the standard Bluetooth base
// to make the full UUID.
plataforma::DispositivoBluetooth aparato_bt(std::string direccion, std::string nombre, std::vector<std::string> uuids, bool conectado) {
    plataforma::DispositivoBluetooth d;
    d.direccion = std::move(direccion);
    d.nombre = d.anunciado = std::move(nombre);
    for (auto& u : uuids) u += "-0000-1000-8000-00805f9b34fb";
    d.uuids = std::move(uuids);
    d.emparejado = true;
    d.conectado = conectado;
    return d;
}

TEST(Fuentes, cascos_de_los_aparatos_de_sonido) {
    const auto cascos_bt = aparato_bt("14:3F:A6:01:02:03", "WH-1000XM4", {"0000110b", "0000111e"}, true);
    auto solo_llamadas = cascos_bt;
    // Written in full because this copy does not pass through the helper that completes the short
    // form.
    solo_llamadas.uuids = {"0000111e-0000-1000-8000-00805f9b34fb"};
    struct Caso {
        const char* que;
        std::vector<Json> filas;
        std::vector<std::string> quedan;
    };
    const Caso casos[] = {
        {"a USB headset's card, named by its maker", {*nucleo::json::analizar(kFilaArctis)}, {"casco:steelseries arctis 7"}},
        {"one set seen through its music and its calls service is one entry",
         {*plataforma::fila_sonido_bluetooth(cascos_bt), *plataforma::fila_sonido_bluetooth(solo_llamadas)},
         {"casco:wh-1000xm4"}},
        {"a webcam's microphone and a Bluetooth speaker are no headsets",
         {Json{{"id", "USB\\VID_046D&PID_085B&MI_02\\1-9:1.2"}, {"nombre", "C922 Pro Stream Webcam"}, {"bus", "C922 Pro Stream Webcam"},
               {"padre", "USB\\VID_046D&PID_085B\\1-9"}, {"nombre_padre", "C922 Pro Stream Webcam"}},
          *plataforma::fila_sonido_bluetooth(aparato_bt("00:11:22:33:44:55", "Flip 5 Speaker", {"0000110b"}, true))},
         {}},
        {"no rows", {}, {}},
    };
    for (const auto& c : casos) EXPECT_EQ(ids(bateria::cascos_sin_lectura(c.filas)), c.quedan) << c.que;
    // Checks the whole entry: the level is absent and the notice tells the user why.
    EXPECT_EQ(bateria::cascos_sin_lectura({*nucleo::json::analizar(kFilaArctis)}).at(0),
              (Bateria{"casco:steelseries arctis 7", "cascos", "SteelSeries Arctis 7", "Batería aún no compatible (la añadiré más adelante).",
                       std::nullopt, false, std::nullopt}));
}

class TarjetasFijas final : public plataforma::AparatosSonido {
public:
    explicit TarjetasFijas(std::vector<Json> filas) : filas_(std::move(filas)) {}
    std::vector<Json> tarjetas_usb() override { return filas_; }

private:
    std::vector<Json> filas_;
};

// Keeps the batteries of the machine running the tests out of the combined list.
class SinAlimentacion final : public plataforma::Alimentacion {
public:
    std::vector<plataforma::FuenteAlimentacion> fuentes() override { return {}; }
};

// The application's sources for one test, the host's again when it ends.
struct FuentesFijas {
    std::shared_ptr<plataforma::prueba::HidFalso> hid = std::make_shared<plataforma::prueba::HidFalso>();
    std::shared_ptr<plataforma::prueba::BluetoothFalso> bluetooth = std::make_shared<plataforma::prueba::BluetoothFalso>();
    explicit FuentesFijas(std::vector<Json> tarjetas) {
        plataforma::hid::fijar_acceso(hid);
        plataforma::fijar_bluetooth(bluetooth);
        plataforma::fijar_alimentacion(std::make_shared<SinAlimentacion>());
        plataforma::fijar_aparatos_sonido(std::make_shared<TarjetasFijas>(std::move(tarjetas)));
    }
    ~FuentesFijas() {
        // Waits before the host's sources are put back, since a reading still running could
        // otherwise pick them up halfway.
        nucleo::esperar_tareas(20s);
        plataforma::hid::fijar_acceso(nullptr);
        plataforma::fijar_bluetooth(nullptr);
        plataforma::fijar_alimentacion(nullptr);
        plataforma::fijar_aparatos_sonido(nullptr);
    }
};

// A USB headset whose card the slow reading sees every 30 s, and whose own protocol answers on
// the fast reading only while the test lets it; a Bluetooth set connected, another paired but off.
TEST(Baterias, un_casco_sin_lectura_cede_mientras_su_fabricante_da_nivel) {
    Entorno e;
    // Declared after the environment and so destroyed first, while the clock and context its last
    // readings use are still alive.
    FuentesFijas f(std::vector<Json>{*nucleo::json::analizar(kFilaArctis)});
    f.bluetooth->fijar({aparato_bt("14:3F:A6:01:02:03", "WH-1000XM4", {"0000110b", "0000111e"}, true),
                        aparato_bt("00:1E:7C:12:34:56", "Car Kit", {"0000111e"}, false)});
    plataforma::hid::Interfaz i;
    // Vendor and product match the VID and PID in the sound card's row, so both sources describe
    // one headset.
    i.vendedor = 0x1038;
    i.producto = 0x12AD;
    i.interfaz = 5;
    i.pagina = 0xFF00;
    i.uso = 0x0001;
    auto arctis = f.hid->agregar(i);
    arctis->abre = false;
    // The third byte of the answer, 80, is the level checked at the end. Other writes get no
    // reply.
    arctis->al_escribir = [](const std::vector<std::uint8_t>& w) {
        return w == std::vector<std::uint8_t>{0x06, 0x18} ? std::vector<std::vector<std::uint8_t>>{{0x06, 0x18, 80}}
                                                          : std::vector<std::vector<std::uint8_t>>{};
    };
    EXPECT_TRUE(bateria::baterias(*e.baterias).empty());  // the first call only starts the readings
    ASSERT_TRUE(nucleo::esperar_tareas(20s));

    const std::vector<std::string> sin_lectura{"casco:steelseries arctis 7", "casco:wh-1000xm4"};
    const std::vector<std::string> con_lectura{"casco:wh-1000xm4", "steelseries:steelseries arctis 7"};
    struct Paso {
        std::chrono::seconds avance;
        bool contesta;
        std::vector<std::string> ids;
    };
    // The advances add up to 0, 2, 4, 8 and 10 s. The headset last answers at 2 s, so at 8 s its
    // reading is 6 s old and stays, and at 10 s it is 8 s old and gone. The placeholder then
    // returns, as the slow reading that saw the card is still kept.
    const Paso pasos[] = {
        {0s, false, sin_lectura},
        {2s, true, con_lectura},  // the fast reading comes every 2 s
        {2s, false, con_lectura},  // switched off: its reading lasts its 8 s of grace
        {4s, false, con_lectura},
        {2s, false, sin_lectura},  // 8 s after it was last seen
    };
    auto t = 0s;
    for (const auto& p : pasos) {
        t += p.avance;
        SCOPED_TRACE(t.count());
        // Changed while no task is running, and before the call that starts the next reading, so
        // that reading sees the new state.
        arctis->abre = p.contesta;
        e.maquina.reloj().avanzar(p.avance);
        bateria::baterias(*e.baterias);
        ASSERT_TRUE(nucleo::esperar_tareas(20s));
        // The call before the wait started the fast reading; this second one returns the list with
        // its result in it.
        auto l = bateria::baterias(*e.baterias);
        EXPECT_EQ(ids(l), p.ids);
        // The list is sorted by id, so the maker's entry, with its "steelseries:" prefix, is the
        // last one.
        if (p.contesta) EXPECT_EQ(l.back().nivel, 80);
    }
}

}  // namespace
