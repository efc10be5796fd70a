// The capture's watchdog: what each source listens to, the back-off of failed starts, the
// programs captured one by one, and what the user is told when the screen capture or the disk
// stops the recording.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "apoyo/grabador.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/sonido.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace prueba_vigia {
namespace {

namespace vg = replay::vigia;
namespace au = replay::audio;
using au::FuenteAudio;
using vg::Decision;
using vg::Modo;
using namespace std::chrono_literals;

// Checks the decision as a pure function: one source type and one situation in, one Decision out.
// The list at the end of a Decision holds the processes whose sound that track must leave out, and
// an empty {} is the default Decision, for a source with nothing to listen to at the moment.
TEST(Vigia, a_que_escucha_cada_fuente) {
    const std::uint32_t propio = 10, juego = 100, discord = 200;
    // The pid of the game stays 0 unless it was found, and Discord stays unset unless it runs, so
    // each case describes a state that agrees with itself.
    auto sit = [&](bool escritorio, bool encontrado, bool con_discord, bool limpio = false) {
        vg::Situacion s;
        s.escritorio = escritorio;
        s.juego_encontrado = encontrado;
        s.pid_juego = encontrado ? juego : 0;
        if (con_discord) s.discord = discord;
        s.micro_limpio = limpio;
        s.pid_propio = propio;
        return s;
    };
    // The tracks must not overlap. On the desktop the game track already takes everything except
    // ourselves and Discord, so the rest-of-the-PC track gets the default there. Beside a game,
    // that track leaves out the game, and Discord too when it runs, as they have tracks of their
    // own. Without a game found it also gets the default.
    const struct {
        const char* que;
        FuenteAudio tipo;
        vg::Situacion s;
        Decision d;
    } casos[] = {
        {"desktop game track, Discord running", FuenteAudio::Juego, sit(true, false, true), {Modo::Sesiones, 0, false, {propio, discord}}},
        {"desktop game track: all but our own sound", FuenteAudio::Juego, sit(true, false, false), {Modo::Sesiones, 0, false, {propio}}},
        {"game found", FuenteAudio::Juego, sit(false, true, true), {Modo::Unica, juego, true, {}}},
        {"game not found yet", FuenteAudio::Juego, sit(false, false, true), {}},
        {"Discord running", FuenteAudio::Discord, sit(false, true, true), {Modo::Unica, discord, true, {}}},
        {"Discord not running", FuenteAudio::Discord, sit(false, true, false), {}},
        {"microphone", FuenteAudio::Micro, sit(false, false, false), {Modo::Unica, 0, false, {}}},
        {"microphone with clean-up", FuenteAudio::Micro, sit(true, false, false, true), {Modo::Unica, 0, true, {}}},
        {"rest of the PC beside a game and Discord", FuenteAudio::Resto, sit(false, true, true), {Modo::Sesiones, 0, false, {juego, discord}}},
        {"rest of the PC beside a game", FuenteAudio::Resto, sit(false, true, false), {Modo::Sesiones, 0, false, {juego}}},
        {"rest of the PC without a game", FuenteAudio::Resto, sit(false, false, true), {}},
        {"rest of the PC on the desktop", FuenteAudio::Resto, sit(true, true, true), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(vg::decidir(c.tipo, c.s), c.d);
    }
}

// Makes a list entry for the tests of process trees. The default name isn't one of Discord's, so
// tests that care only about parents can omit it.
plataforma::Proceso proceso(int pid, int padre, std::string nombre = "x") {
    plataforma::Proceso p;
    p.pid = pid;
    p.padre = padre;
    p.nombre = std::move(nombre);
    return p;
}

// The name must match as a whole, ignoring case and an .exe ending. Merely starting or ending with
// "discord" isn't enough, which keeps helpers and unrelated programs out.
TEST(Vigia, el_proceso_principal_de_discord) {
    EXPECT_TRUE(replay::es_discord("Discord.exe"));
    EXPECT_TRUE(replay::es_discord("DISCORDPTB"));
    EXPECT_TRUE(replay::es_discord("discordcanary.exe"));
    EXPECT_FALSE(replay::es_discord("discord-helper"));
    EXPECT_FALSE(replay::es_discord("notdiscord.exe"));
    // Children are listed first; the main one is the Discord process whose parent is not one.
    const std::vector<plataforma::Proceso> lista = {proceso(1, 0, "systemd"), proceso(31, 30, "Discord"),
                                                    proceso(32, 30, "Discord"), proceso(30, 1, "Discord")};
    // 31 and 32 are passed over because their parent 30 is a Discord process too; 30 hangs from 1,
    // which isn't. Taking the first match would return 31, a child.
    EXPECT_EQ(vg::proceso_discord(lista), 30u);
    // A parent that is gone from the list counts as not Discord.
    EXPECT_EQ(vg::proceso_discord({proceso(31, 30, "Discord")}), 31u);
    EXPECT_EQ(vg::proceso_discord({proceso(1, 0, "systemd")}), std::nullopt);
}

// Walks the failure record by hand, without threads or a clock. The record holds one target and
// its count, and con_fallo returns a new one: the count grows for the same target and starts at 1
// for another.
TEST(Vigia, un_objetivo_que_falla_se_reintenta_cada_diez_segundos_y_se_deja_tras_cinco) {
    const auto t0 = nucleo::reloj::Mono::time_point{} + 1000s;
    std::optional<vg::FalloFuente> f;
    EXPECT_TRUE(vg::puede_intentar(f, 7, t0));
    for (std::uint32_t vez = 1; vez <= 5; ++vez) {
        SCOPED_TRACE(vez);
        // The attempts fall at 0, 10, 20, 30 and 40 s. Each pass of the loop also proves that the
        // wait ends at exactly 10 s, since the one before refused at 9.999 s and this one must be
        // allowed.
        const auto t = t0 + (vez - 1) * 10s;
        ASSERT_TRUE(vg::puede_intentar(f, 7, t));
        f = vg::con_fallo(f, 7, t);
        EXPECT_EQ(f->veces, vez);
        EXPECT_FALSE(vg::puede_intentar(f, 7, t + 9999ms));
        EXPECT_TRUE(vg::puede_intentar(f, 8, t)) << "another target starts afresh";
    }
    // After the fifth failure time no longer helps: an hour later the answer is still no. Only a
    // change of target opens the way again.
    EXPECT_FALSE(vg::puede_intentar(f, 7, t0 + 1h)) << "given up for that target";
    EXPECT_EQ(vg::con_fallo(f, 8, t0).veces, 1u);
}

TEST(Vigia, los_programas_que_suenan_se_capturan_de_uno_en_uno_salvo_las_raices_y_lo_suyo) {
    // 1 ─ 50 launcher ─ 100 game ─ 101 its helper; 200 Discord ─ 201 its voice process;
    // 300 browser ─ 301 its tab; 400 music player.
    const std::vector<plataforma::Proceso> lista = {proceso(1, 0),     proceso(50, 1),   proceso(100, 50),
                                                    proceso(101, 100), proceso(200, 1),  proceso(201, 200),
                                                    proceso(300, 1),   proceso(301, 300), proceso(400, 1)};
    // With 100 and 200 as roots, 100, 101 and 201 go because they are roots or hang from one. 50
    // goes because it is an ancestor of the game, and a capture of its tree would take in the
    // game. 301 goes because its parent 300 sounds too and stands for both. That leaves 300 and
    // 400.
    const std::vector<std::uint32_t> suenan = {101, 201, 301, 300, 400, 50, 100};
    EXPECT_EQ(vg::procesos_a_capturar(suenan, {100, 200}, lista), (std::vector<std::uint32_t>{300, 400}));
    EXPECT_EQ(vg::procesos_a_capturar(suenan, {100}, lista), (std::vector<std::uint32_t>{201, 300, 400}))
        << "without Discord as a root its voice process is one more program";
    EXPECT_TRUE(vg::procesos_a_capturar({}, {100}, lista).empty());
}

// ---- the loop on the fake clock --------------------------------------------------------------

// A microphone that cannot be opened, counting the tries.
class MicroRoto final : public plataforma::Sonido {
public:
    // The count is atomic because the watchdog's thread raises it while the test's thread reads
    // it.
    nucleo::Resultado<std::unique_ptr<plataforma::CapturaSonido>> abrir_micro() override {
        ++intentos;
        return nucleo::fallo("sin micro");
    }
    nucleo::Resultado<std::unique_ptr<plataforma::CapturaSonido>> abrir_entrada(std::uint32_t) override {
        return nucleo::fallo("sin sonido");
    }
    nucleo::Resultado<std::vector<plataforma::EntradaSonido>> entradas() override {
        return std::vector<plataforma::EntradaSonido>{};
    }
    nucleo::Resultado<std::optional<bool>> silenciar_salida(bool) override { return std::optional<bool>{}; }
    std::atomic<int> intentos{0};
};

// Runs the real watchdog loop on its own thread against a fake clock, so ten seconds pass at once.
// A test fills in v_ first and then calls arrancar, which copies v_ into the thread: later changes
// to v_ itself aren't seen, only those made through the objects it points to.
class BucleVigia : public ::testing::Test {
protected:
    void SetUp() override {
        idioma::poner_idioma("es");
        // The recorder's state is shared between tests, so the notice and the status left by an
        // earlier one are cleared before the loop starts.
        auto& g = apoyo::grabador();
        *g.aviso.bloquear() = {};
        *g.estado.bloquear() = std::nullopt;
        celdas_ = std::make_shared<replay::CeldasVideo>();
        celdas_->almacen = replay::almacen::compartir(*replay::almacen::crear(std::nullopt, 10'000'000));
        v_.parar = std::make_shared<std::atomic<bool>>(false);
        v_.celdas = celdas_;
        v_.estado_grabador = &g;
    }
    void TearDown() override {
        // A test that never called arrancar has no thread to stop. Joining here, before the
        // members are destroyed, keeps the loop from running on a clock that is gone.
        if (hilo_.joinable()) {
            v_.parar->store(true);
            hilo_.request_stop();
            hilo_.join();
        }
    }
    void arrancar() {
        // The loop finishes its first pass before it sleeps 100 ms, so once that sleep is seen the
        // test can check the results of tick 0. A failed ASSERT leaves only this helper, not the
        // test that called it.
        hilo_ = std::jthread(
            apoyo::en_este_contexto([v = v_](std::stop_token t) mutable { replay::vigilar(std::move(v), std::move(t)); }));
        ASSERT_TRUE(reloj_->aguardar_esperas_de(100ms));  // tick 0 done
    }
    // Lets `n` more ticks run and waits until the last has finished.
    void tics(int n) {
        // The clock moves one tick at a time, and each tick waits for the loop to sleep again. A
        // single large step would skip the passes in between, and the counts the tests expect
        // would no longer hold.
        for (int i = 0; i < n; ++i) {
            reloj_->avanzar(100ms);
            ASSERT_TRUE(reloj_->aguardar_esperas_de(100ms));
        }
    }
    static std::optional<std::string> aviso() { return apoyo::grabador().aviso.bloquear()->texto; }
    static std::optional<std::string> error() {
        auto e = apoyo::grabador().estado.bloquear();
        // As the page reads it, in the language of this reading.
        return *e && (*e)->error ? std::optional<std::string>(idioma::motivo(*(*e)->error)) : std::nullopt;
    }

    nucleo::reloj::RelojFalso reloj_;
    std::shared_ptr<replay::CeldasVideo> celdas_;
    replay::Vigilancia v_;
    std::jthread hilo_;
};

TEST_F(BucleVigia, un_micro_que_no_abre_se_reintenta_a_los_diez_segundos_y_se_deja_al_quinto) {
    auto sonido = std::make_shared<MicroRoto>();
    v_.sonido = sonido;
    v_.fuentes = {{FuenteAudio::Micro, std::make_shared<au::BufferFuente>()}};
    // The tries come at 0, 10, 20, 30 and 40 s. 99 ticks make 9.9 s and the next one brings the
    // second try; 300 more reach 40 s and the fifth. The last 200 go on to 60 s without another.
    arrancar();
    EXPECT_EQ(sonido->intentos.load(), 1);
    tics(99);
    EXPECT_EQ(sonido->intentos.load(), 1) << "9.9 s later";
    tics(1);
    EXPECT_EQ(sonido->intentos.load(), 2);
    tics(300);
    EXPECT_EQ(sonido->intentos.load(), 5);
    tics(200);
    EXPECT_EQ(sonido->intentos.load(), 5) << "given up";
}

// One program (a pid of no process here) playing one stream, and a server that can go away
// under the capture of that stream while the watchdog's own look at the streams still succeeds.
class ServidorQueSeVa final : public plataforma::Sonido {
public:
    // Holds a reference to its server, which must therefore outlive it; v_ keeps the server alive
    // until after the thread has been joined.
    class Captura final : public plataforma::CapturaSonido {
    public:
        explicit Captura(ServidorQueSeVa& s) : s_(s) {}
        nucleo::Resultado<std::vector<plataforma::BloqueSonido>> leer(std::chrono::milliseconds espera) override {
            std::unique_lock l(s_.m_);
            // This wait runs on real time, not on the fake clock. It ends early when the server
            // goes down, and otherwise gives an empty list, which means silence and not an error.
            s_.cv_.wait_for(l, espera, [&] { return s_.caido_; });
            if (s_.caido_) return nucleo::fallo("PulseAudio: Connection terminated");
            return std::vector<plataforma::BloqueSonido>{};
        }

    private:
        ServidorQueSeVa& s_;
    };
    nucleo::Resultado<std::unique_ptr<plataforma::CapturaSonido>> abrir_micro() override { return nucleo::fallo("sin micro"); }
    nucleo::Resultado<std::unique_ptr<plataforma::CapturaSonido>> abrir_entrada(std::uint32_t) override {
        std::lock_guard l(m_);
        if (caido_) return nucleo::fallo("PulseAudio: Connection refused");
        ++aperturas;
        return std::unique_ptr<plataforma::CapturaSonido>(std::make_unique<Captura>(*this));
    }
    nucleo::Resultado<std::vector<plataforma::EntradaSonido>> entradas() override {
        std::lock_guard l(m_);
        // The first thread that lists the streams is taken to be the watchdog's. While the server
        // is down that thread still gets the list and any other one fails, so the watchdog goes on
        // seeing a program whose capture has just broken.
        if (!vigia_) vigia_ = std::this_thread::get_id();
        if (caido_ && std::this_thread::get_id() != *vigia_) return nucleo::fallo("PulseAudio: Connection refused");
        plataforma::EntradaSonido e;
        e.indice = 1;
        e.propiedades.pid = 4'000'001;
        return std::vector<plataforma::EntradaSonido>{e};
    }
    nucleo::Resultado<std::optional<bool>> silenciar_salida(bool) override { return std::optional<bool>{}; }
    void caer(bool si) {
        {
            // The flag changes under the mutex so that a reader about to sleep can't miss it. The
            // lock is released before the notice, so the woken reader doesn't have to wait for it.
            std::lock_guard l(m_);
            caido_ = si;
        }
        cv_.notify_all();
    }
    std::atomic<int> aperturas{0};

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool caido_ = false;
    std::optional<std::thread::id> vigia_;
};

TEST_F(BucleVigia, el_sonido_de_un_programa_vuelve_tras_reiniciarse_el_servidor) {
    auto sonido = std::make_shared<ServidorQueSeVa>();
    v_.sonido = sonido;
    v_.escritorio = true;
    v_.fuentes = {{FuenteAudio::Juego, std::make_shared<au::BufferFuente>()}};
    arrancar();
    // The stream is opened on another thread in real time, so the end of tick 0 doesn't guarantee
    // that it has happened yet.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return sonido->aperturas.load() == 1; }));
    // The server restarts: the program's capture loses its stream and cannot list streams again.
    sonido->caer(true);
    tics(5);
    sonido->caer(false);
    // A retry needs both clocks: fake time for the watchdog to tick and real time for the
    // capture's thread to notice. So ticks are given until the second opening or the limit of 60
    // real seconds, which only ends a test that would otherwise hang.
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (sonido->aperturas.load() < 2 && std::chrono::steady_clock::now() < limite) tics(1);
    EXPECT_EQ(sonido->aperturas.load(), 2) << "the program's sound is captured again";
}

TEST_F(BucleVigia, cada_error_nuevo_de_la_captura_se_avisa_una_vez_y_llega_al_estado) {
    // Set before the start, so the very first tick finds the error and no further ticks are needed
    // before the checks.
    celdas_->estado.bloquear()->ultimo_error = "se perdió el acceso a la pantalla";
    arrancar();
    EXPECT_EQ(aviso(), "Replayvyr se ha parado: lo vuelvo a encender");
    EXPECT_EQ(error(), "La captura de pantalla se ha parado: la vuelvo a encender (se perdió el acceso a la pantalla)");

    *apoyo::grabador().aviso.bloquear() = {};
    tics(10);
    EXPECT_EQ(aviso(), std::nullopt) << "the same error again is no news";
    // A different text counts as a new error. The notice reads the same for both, and only the
    // status carries the cause in brackets.
    celdas_->estado.bloquear()->ultimo_error = "sin pantalla";
    tics(10);
    EXPECT_EQ(aviso(), "Replayvyr se ha parado: lo vuelvo a encender");
    EXPECT_EQ(error(), "La captura de pantalla se ha parado: la vuelvo a encender (sin pantalla)");

    // The encoder delivers again: the error is cleared everywhere.
    celdas_->salida.bloquear()->descripcion = std::vector<std::uint8_t>{1};
    tics(10);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(celdas_->estado.bloquear()->ultimo_error, std::nullopt);
}

// Unlike capture errors, which are announced again when the text changes, a storage error is
// announced once for the whole recording: "otro" brings no second notice even after 60 ticks. Here
// the notice itself carries the cause.
TEST_F(BucleVigia, un_error_del_almacen_en_disco_se_avisa_una_sola_vez) {
    arrancar();
    EXPECT_EQ(aviso(), std::nullopt);
    celdas_->almacen->cerrojo.bloquear()->error = "disco lleno";
    tics(10);
    EXPECT_EQ(aviso(), "No puedo seguir guardando lo último en el disco (disco lleno)");
    EXPECT_EQ(error(), "No puedo seguir guardando lo último en el disco (disco lleno)");
    *apoyo::grabador().aviso.bloquear() = {};
    celdas_->almacen->cerrojo.bloquear()->error = "otro";
    tics(60);
    EXPECT_EQ(aviso(), std::nullopt);
}

// Where the game is, asked every 3 s; an answer without a process keeps the game found before.
class ObjetivoGuionado final : public replay::ObjetivoCaptura {
public:
    replay::RespuestaObjetivo preguntar() override {
        // Counted before taking the lock, which guards only the answer r. The tests fill in r
        // before the loop starts.
        ++preguntas;
        std::lock_guard l(m);
        return r;
    }
    std::mutex m;
    replay::RespuestaObjetivo r;
    std::atomic<int> preguntas{0};
};

TEST_F(BucleVigia, el_monitor_del_objetivo_pasa_al_hilo_de_video_cada_tres_segundos) {
    auto obj = std::make_shared<ObjetivoGuionado>();
    obj->r.monitor = {320, 0, 320, 240};
    v_.objetivo = obj;
    arrancar();
    EXPECT_EQ(obj->preguntas.load(), 0) << "the capture start asked already";
    // 29 ticks are 2.9 s, still too early; the thirtieth reaches 3 s and asks. The rectangle is
    // passed on as a single key, so the video thread can read it with one atomic load.
    tics(29);
    EXPECT_EQ(obj->preguntas.load(), 0);
    tics(1);
    EXPECT_EQ(obj->preguntas.load(), 1);
    EXPECT_EQ(celdas_->monitor.load(), replay::clave_monitor({320, 0, 320, 240}));
}

TEST(Vigia, espacio_libre_de_la_carpeta_de_una_ruta) {
    const auto aqui = std::filesystem::temp_directory_path();
    // The file needn't exist, because the free space is read from its folder. The maximum is the
    // answer when reading fails, so the value must also be below it to prove that a real reading
    // took place.
    EXPECT_GT(replay::espacio_libre(aqui / "clip.mp4"), 0u);
    EXPECT_LT(replay::espacio_libre(aqui / "clip.mp4"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(replay::espacio_libre("/no/existe/en/ningun/sitio/clip.mp4"), std::numeric_limits<std::uint64_t>::max())
        << "an unreadable volume counts as plenty";
}


TEST(Vigia, una_ventana_ajena_tapa_el_juego_a_los_300_ms) {
    using plataforma::Rectangulo;
    using Mono = nucleo::reloj::Mono;
    const std::uint32_t juego = 100;
    std::vector<plataforma::Monitor> monitores(2);
    monitores[0].area = {0, 0, 1920, 1080};
    monitores[0].primario = true;
    monitores[1].area = {1920, 0, 1920, 1080};
    // 300 is the game's launcher-started helper (child of 100); 400 is another program.
    std::vector<plataforma::Proceso> lista(3);
    lista[0].pid = 100;
    lista[1].pid = 300;
    lista[1].padre = 100;
    lista[2].pid = 400;
    lista[2].padre = 1;
    int listados = 0;
    // The return type is written out so that a reference to lista comes back; left to deduction,
    // the lambda would return a copy. The counter shows how often the judge asks for the
    // processes.
    auto procesos = [&]() -> const std::vector<plataforma::Proceso>& {
        ++listados;
        return lista;
    };
    auto ventana = [](std::uint32_t id, std::uint32_t pid, Rectangulo r) {
        return std::optional<plataforma::VentanaDelante>(plataforma::VentanaDelante{id, pid, r});
    };
    const Rectangulo aqui{100, 100, 800, 600}, otro_monitor{2100, 100, 800, 600};
    const Mono::time_point t0{};
    // espera holds the change to announce: true for covered, false for uncovered, and nullopt when
    // nothing is to be done, also while a wait is running.
    struct Paso {
        const char* que;
        std::chrono::milliseconds cuando;
        std::optional<plataforma::VentanaDelante> delante;
        std::optional<bool> espera;
    };
    // Covering takes 300 ms in front, but uncovering is immediate. The wait begun at 600 ms is
    // dropped at 900 ms, although 300 ms have passed, because the window now in front belongs to a
    // child of the game. The next wait starts from zero at 1000 ms, so 1299 is too early and 1300
    // is enough.
    const std::vector<Paso> pasos = {
        {"the game in front", 0ms, ventana(1, juego, aqui), false},
        {"another program comes in front", 100ms, ventana(2, 400, aqui), std::nullopt},
        {"250 ms later: not yet", 350ms, ventana(2, 400, aqui), std::nullopt},
        {"300 ms later: covered", 400ms, ventana(2, 400, aqui), true},
        {"moved to the other monitor: uncovered at once", 500ms, ventana(2, 400, otro_monitor), false},
        {"back in front", 600ms, ventana(2, 400, aqui), std::nullopt},
        {"no active window: no change", 800ms, std::nullopt, std::nullopt},
        {"a window of the game's child", 900ms, ventana(3, 300, aqui), false},
        {"another program again starts a new wait", 1000ms, ventana(2, 400, aqui), std::nullopt},
        {"only 299 ms", 1299ms, ventana(2, 400, aqui), std::nullopt},
        {"300 ms", 1300ms, ventana(2, 400, aqui), true},
    };
    vg::Tapado t;
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.que);
        EXPECT_EQ(vg::revisar_tapado(t, false, true, true, juego, p.delante, monitores[0].area, monitores, procesos, t0 + p.cuando),
                  p.espera);
    }
    // The listings belong to window 2 at 100 ms, window 3 at 900 ms and window 2 again at 1000 ms.
    // Moving window 2 to the other monitor and back needs no new one, since its owner hasn't
    // changed.
    EXPECT_EQ(listados, 3) << "a window is judged again only when another one (or another game) comes";
    // The stream ends: the cover goes; with nothing pending, no change.
    EXPECT_EQ(vg::revisar_tapado(t, false, false, true, juego, std::nullopt, monitores[0].area, monitores, procesos, t0 + 2s), false);
    EXPECT_EQ(vg::revisar_tapado(t, false, false, true, juego, std::nullopt, monitores[0].area, monitores, procesos, t0 + 3s),
              std::nullopt);
    // The desktop is never covered.
    EXPECT_EQ(vg::revisar_tapado(t, true, true, true, juego, ventana(2, 400, aqui), monitores[0].area, monitores, procesos, t0),
              false);
}

}  // namespace
}  // namespace prueba_vigia
