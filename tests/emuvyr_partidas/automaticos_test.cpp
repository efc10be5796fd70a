// Automatic save states on the fake clock with a stand-in emulator: a keyboard that writes the
// emulator's state files when the save key comes up (or a UDP socket that does so on the network
// command), a window list that says which process is in front, and the recovery of a capture cut
// short, against planted indexes too.
#include "emuvyr/partidas/automaticos.hpp"

#include <gtest/gtest.h>

#include "apoyo/estado_emuvyr.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "emuvyr_partidas/estados_apoyo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/teclado_falso.hpp"
#include "plataforma/ventana_activa.hpp"

namespace prueba_estados {

// Compared in full with the error a failed attempt records, so any change to that message has to
// be made here too.
const char* const kNoGuardo =
    "El emulador no ha guardado el estado. ¿Has cambiado su tecla de guardar estado o estabas en un menú?";

// Tests choose the process in front by writing `pid`. It is atomic because the pass reads it on a
// thread of its own. The starting value is the pid that SetUp gives the emulator, so by default
// the emulator is in front.
class Delante final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<plataforma::VentanaDelante> delante() override {
        // A negative pid means nothing is in front. It has to be caught before the cast, which
        // would turn -1 into a huge but valid-looking pid.
        if (pid < 0) return std::nullopt;
        return plataforma::VentanaDelante{1, static_cast<std::uint32_t>(pid), std::nullopt};
    }
    std::atomic<int> pid{4242};
};

class Automaticos : public ConEstados {
protected:
    // The base fixture goes first, since everything below builds on its machine, folders and game.
    // The process table then gets two entries: the emulator under the pid `Delante` reports by
    // default, and an editor under pid 7, so a test can put a real but different process in front.
    void SetUp() override {
        ConEstados::SetUp();
        plataforma::fijar_teclado(teclado);
        plataforma::fijar_lista_ventanas(ventanas);
        plataforma::Proceso emulador;
        emulador.pid = 4242;
        emulador.nombre = "retroarch.exe";
        emulador.ruta = exe;
        m.procesos().agregar(emulador);
        plataforma::Proceso otro;
        otro.pid = 7;
        otro.nombre = "editor";
        otro.ruta = m.raiz() / "usr/bin/editor";
        m.procesos().agregar(otro);
        slot = estado("zelda.state1", "del jugador");
        // An age of 400 days keeps the player's file time far from any write made during the test,
        // so a restored time cannot be confused with a fresh one.
        fs::last_write_time(slot, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        // Read back from the disk instead of computed, so the expected value already has whatever
        // rounding the file system applies.
        tiempo_slot = escrito_ns(slot);
        // Only the path is set here. The file must not exist yet, because a capture has to tell a
        // file it made from one the player had.
        creado = emu / "states" / "zelda.state2";
        // The emulator writes its state once the save key comes up.
        teclado->al_recibir = [this](const std::vector<plataforma::Pulsacion>& p) {
            // An empty batch, or one that ends with a key still down, writes nothing. With
            // `al_soltar` unset the press is still accepted but no state follows, which is how a
            // silent emulator is played.
            if (p.empty() || p.back().abajo || !al_soltar) return;
            al_soltar();
        };
        // One save overwrites an existing file and makes a new one, so both ways of undoing it are
        // exercised: putting the old bytes back and deleting.
        al_soltar = [this] {
            apoyo::escribir(slot, "automatico");
            apoyo::escribir(creado, "nuevo");
        };
        ajustar(15, 3);
    }
    // Both fakes were installed through free functions, so destroying the fixture would not take
    // them out by itself.
    void TearDown() override {
        plataforma::fijar_teclado(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
    }
    // `cada` is in minutes and `maximo` is how many automatic states are kept. The game's whole
    // entry is replaced, so both values have to be given each time.
    void ajustar(std::uint32_t cada, std::uint64_t maximo) {
        emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [&](emuvyr::Ajustes& a) { a.auto_[juego.id] = {cada, maximo}; });
    }
    // One pass on a thread of its own; each wait of a check is let through at once, with
    // `al_avanzar` run before every step of the clock.
    int pasada() {
        std::atomic<bool> hecho = false;
        // Declared after `hecho`, so it is destroyed first: the jthread joins before the flag it
        // writes goes away.
        std::jthread t([&](std::stop_token parada) {
            p::pasada_estados(*e, {juego.id}, temporizadores, parada);
            hecho = true;
        });
        int pasos = 0;
        while (!hecho) {
            // False means no 500 ms wait showed up in time, so the loop looks at `hecho` again. A
            // pass that ends without waiting leaves this way, with 0 steps.
            if (!m.reloj().aguardar_esperas_de(500ms, 1, 20ms)) continue;
            // The emulator acts while the pass waits, never while it looks.
            if (al_avanzar) al_avanzar();
            m.reloj().avanzar(500ms);
            // The count is the number of waits let through: 0 when no check was waited for, 2 when
            // the state settles at once, 40 when the pass gives up after 40 × 500 ms = 20 s.
            ++pasos;
        }
        return pasos;
    }
    // Returns a copy made while the lock is held. Empty means no attempt was recorded for the
    // game, which is different from a recorded attempt whose `error` is empty.
    std::optional<p::UltimoEstado> ultimo() {
        auto g = e->ultimos.bloquear();
        auto it = g->find(juego.id);
        if (it == g->end()) return std::nullopt;
        return it->second;
    }
    // A pass once the game's interval has run.
    int pasada_debida() {
        (void)pasada();
        // The discarded pass is needed to start the game's interval; without it the pass below
        // would be the first one and would only start counting. The 15 minutes must match the
        // interval set in SetUp.
        m.reloj().avanzar(15min);
        return pasada();
    }
    // The marker exists only while a capture is under way, so its absence means nothing is left to
    // recover.
    bool sin_marca() { return !fs::exists(p::ruta_en_curso(carpeta())); }

    std::shared_ptr<plataforma::prueba::TecladoFalso> teclado = std::make_shared<plataforma::prueba::TecladoFalso>();
    // Runs inside the fake keyboard's callback. Tests replace it to change what the emulator
    // writes, and do so before starting a pass.
    std::function<void()> al_soltar;
    std::shared_ptr<Delante> ventanas = std::make_shared<Delante>();
    // Lives in the fixture so that it outlasts each pass; the interval is counted from one call of
    // `pasada` to the next.
    std::map<std::string, std::int64_t> temporizadores;
    std::function<void()> al_avanzar;
    fs::path slot, creado;
    std::int64_t tiempo_slot = 0;
};

TEST_F(Automaticos, el_primer_estado_a_los_quince_minutos_y_el_jugador_conserva_su_ranura) {
    EXPECT_EQ(pasada(), 0);
    m.reloj().avanzar(14min);
    EXPECT_EQ(pasada(), 0);
    EXPECT_TRUE(teclado->enviadas().empty());
    EXPECT_FALSE(ultimo());
    // 14 + 1 minutes is exactly the interval, so a capture is due on reaching 15 minutes, not only
    // after passing them.
    m.reloj().avanzar(1min);
    EXPECT_EQ(pasada(), 2);  // written after the first check, the same at the second
    EXPECT_EQ(teclado->enviadas(), (std::vector<plataforma::Pulsacion>{{113, true}, {113, false}}));
    const auto autos = nombres("auto-");
    ASSERT_EQ(autos.size(), 1u);
    EXPECT_EQ(leer(carpeta() / autos[0] / "zelda.state1"), "automatico");
    EXPECT_EQ(leer(carpeta() / autos[0] / "zelda.state2"), "nuevo");
    auto meta = p::leer_meta_texto(leer(carpeta() / autos[0] / p::kMetaEstado));
    ASSERT_TRUE(meta);
    // The metadata keeps the full original path of each file, since the copies sit in one folder
    // under their bare names.
    EXPECT_EQ(meta->rutas, (std::vector<std::string>{slot.string(), creado.string()}));
    EXPECT_EQ("auto-" + std::to_string(meta->fecha), autos[0]);
    // The player's slot has its bytes and its time back; the file the capture made is gone.
    EXPECT_EQ(leer(slot), "del jugador");
    EXPECT_EQ(escrito_ns(slot), tiempo_slot);
    EXPECT_FALSE(fs::exists(creado));
    EXPECT_TRUE(sin_marca());
    ASSERT_TRUE(ultimo());
    // An attempt that worked is recorded too, with no error.
    EXPECT_EQ(ultimo()->error, std::nullopt);
    // The listing shows it, with how the emulator was made to save.
    const Json r = p::estados_de_juego(*e, juego);
    EXPECT_EQ(r["como"], "F2");
    EXPECT_EQ(r["lista"].size(), 1u);
    EXPECT_EQ(r["error"], nullptr);

    // The next one comes 15 minutes after this attempt, not before.
    m.reloj().avanzar(14min);
    EXPECT_EQ(pasada(), 0);
    EXPECT_EQ(teclado->enviadas().size(), 2u);
    m.reloj().avanzar(1min);
    m.reloj().avanzar(1s);
    EXPECT_EQ(pasada(), 2);
    EXPECT_EQ(nombres("auto-").size(), 2u);
    // A second backup of unchanged files keeps the same backup file.
    EXPECT_EQ(plataforma::archivos::listar(carpeta() / p::kRespaldo)->size(), 2u);
}

// A pass that is due but finds another window in front is put off, not counted as an attempt: no
// key, no error, no marker.
TEST_F(Automaticos, detras_de_otra_ventana_no_se_pulsa_nada_hasta_que_esta_delante) {
    ventanas->pid = 7;
    EXPECT_EQ(pasada_debida(), 0);
    ventanas->pid = -1;  // nothing in front, or no display
    m.reloj().avanzar(1min);
    EXPECT_EQ(pasada(), 0);
    EXPECT_TRUE(teclado->enviadas().empty());
    EXPECT_FALSE(ultimo());
    EXPECT_TRUE(nombres("auto-").empty());
    EXPECT_TRUE(sin_marca());
    ventanas->pid = 4242;
    // This is minute 17. Had the held-back passes restarted the interval, nothing would be due
    // before minute 30; the capture here shows it stayed due.
    m.reloj().avanzar(1min);
    EXPECT_EQ(pasada(), 2);
    EXPECT_EQ(nombres("auto-").size(), 1u);
}

// The key goes out but no file changes, so all 40 checks run. The attempt ends with an error, no
// copy and no marker.
TEST_F(Automaticos, un_emulador_que_no_escribe) {
    al_soltar = nullptr;
    EXPECT_EQ(pasada_debida(), 40);
    EXPECT_TRUE(nombres("auto-").empty());
    EXPECT_TRUE(sin_marca());
    ASSERT_TRUE(ultimo());
    EXPECT_EQ(ultimo()->error, kNoGuardo);
    EXPECT_EQ(leer(slot), "del jugador");
}

TEST_F(Automaticos, un_estado_que_nunca_se_asienta_devuelve_la_ranura_del_jugador) {
    int n = 0;
    // Only the player's slot is written in this test, so the assertions below are about giving it
    // back after a failed capture.
    al_soltar = [this] { apoyo::escribir(slot, "a medias 0"); };
    // Growing each time, so every check sees it changed whatever the file times' grain.
    al_avanzar = [&] { apoyo::escribir(slot, "a medias " + std::string(static_cast<std::size_t>(++n), '.')); };
    EXPECT_EQ(pasada_debida(), 40);
    EXPECT_TRUE(nombres("auto-").empty());
    EXPECT_EQ(leer(slot), "del jugador");
    EXPECT_EQ(escrito_ns(slot), tiempo_slot);
    EXPECT_TRUE(sin_marca());
    EXPECT_EQ(ultimo()->error, kNoGuardo);
}

// The emulator is in front, so the pass gets as far as pressing, and the keyboard refuses. Its own
// message is what gets recorded, and no check is waited for.
TEST_F(Automaticos, sin_pantalla_no_se_pulsa_y_no_queda_marca) {
    teclado->sin_pantalla = true;
    EXPECT_EQ(pasada_debida(), 0);
    ASSERT_TRUE(ultimo());
    EXPECT_EQ(ultimo()->error, "sin pantalla");
    EXPECT_TRUE(sin_marca());
    EXPECT_TRUE(nombres("auto-").empty());
    EXPECT_EQ(leer(slot), "del jugador");
}

TEST_F(Automaticos, con_maximo_tres_la_cuarta_quita_la_mas_antigua) {
    ajustar(15, 3);
    // Empty folders are enough, as the limit works on names. Dates 1, 2 and 3 are older than any
    // the capture can give, so the new copy makes four and `auto-1` goes.
    for (const char* n : {"auto-1", "auto-2", "auto-3"}) fs::create_directories(carpeta() / n);
    EXPECT_EQ(pasada_debida(), 2);
    EXPECT_EQ(nombres("auto-").size(), 3u);
    EXPECT_FALSE(fs::exists(carpeta() / "auto-1"));
    EXPECT_TRUE(fs::exists(carpeta() / "auto-2"));
}

TEST_F(Automaticos, sin_forma_de_guardar_se_anota_el_error) {
    // With the key set to "nul" there is no way to ask for a save, so the pass ends before any
    // wait, with the same message as a save that never came.
    cfg("input_save_state = \"nul\"\n");
    EXPECT_EQ(pasada_debida(), 0);
    ASSERT_TRUE(ultimo());
    EXPECT_EQ(ultimo()->error, kNoGuardo);
    EXPECT_TRUE(teclado->enviadas().empty());
}

TEST_F(Automaticos, por_red_se_manda_la_orden_de_retroarch) {
    asio::io_context io;
    // Port 0 lets the system pick a free one, which is then written into the configuration below.
    asio::ip::udp::socket s(io, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    // `al_avanzar` polls before every clock step, and a blocking read with nothing queued would
    // hang the test.
    s.non_blocking(true);
    cfg("network_cmd_enable = \"true\"\nnetwork_cmd_port = \"" + std::to_string(s.local_endpoint().port()) + "\"\n");
    ventanas->pid = 7;  // the command needs no window in front
    std::string recibido;
    al_avanzar = [&] {
        char b[64];
        asio::ip::udp::endpoint de;
        std::error_code ec;
        const auto n = s.receive_from(asio::buffer(b), de, 0, ec);
        // Nothing has arrived: no state is written, so the slot changes only in answer to a
        // command.
        if (ec) return;
        recibido.assign(b, n);
        EXPECT_TRUE(de.address().is_loopback());
        apoyo::escribir(slot, "por red");
    };
    EXPECT_EQ(pasada_debida(), 2);
    EXPECT_EQ(recibido, "SAVE_STATE");
    EXPECT_TRUE(teclado->enviadas().empty());
    const auto autos = nombres("auto-");
    ASSERT_EQ(autos.size(), 1u);
    EXPECT_EQ(leer(carpeta() / autos[0] / "zelda.state1"), "por red");
    EXPECT_EQ(leer(slot), "del jugador");
    EXPECT_EQ(p::estados_de_juego(*e, juego)["como"], "red");
}

// A capture cut short: the backup and the marker are there, the emulator wrote afterwards.
class Recuperacion : public Automaticos {
protected:
    // Backs up before writing the marker, as the marker vouches for a backup that is already
    // there. Call it before changing the slot, or the backup will hold the changed bytes instead
    // of the player's.
    void cortar(std::uint64_t fecha) {
        ASSERT_TRUE(p::respaldar_archivos(carpeta(), p::datos_estado(apoyo::estado_emuvyr(), juego)));
        apoyo::escribir(p::ruta_en_curso(carpeta()), R"({"fecha":)" + std::to_string(fecha) + "}");
    }
    static void fijar_segundos(const fs::path& ruta, std::int64_t s) {
        // File times are set in nanoseconds; 1,750,000,000 s becomes 1.75e18, which fits in 64
        // signed bits.
        ASSERT_TRUE(plataforma::archivos::fijar_escritura(ruta, s * 1'000'000'000));
    }
};

TEST_F(Recuperacion, toma_lo_escrito_cerca_de_la_fecha_y_devuelve_lo_del_jugador) {
    const std::int64_t f = 1'750'000'000;
    cortar(f);
    struct Caso {
        std::string nombre;
        std::int64_t desfase;
        bool tomado;
    };
    // The window runs from 5 s before the marker's date to 180 s after it, both ends included; -6
    // and 181 fall just outside.
    const std::vector<Caso> casos = {{"zelda.state3", -5, true},  {"zelda.state4", 180, true},
                                     {"zelda.state5", -6, false}, {"zelda.state6", 181, false}};
    apoyo::escribir(slot, "automatico");
    fijar_segundos(slot, f + 10);
    for (const auto& c : casos) {
        apoyo::escribir(emu / "states" / c.nombre, c.nombre);
        // The time is set after the write, because writing gives the file the current time.
        fijar_segundos(emu / "states" / c.nombre, f + c.desfase);
    }
    ASSERT_TRUE(p::respaldar_estado(apoyo::estado_emuvyr(), carpeta(), p::datos_estado(apoyo::estado_emuvyr(), juego), juego.id, p::lugares_permitidos(apoyo::estado_emuvyr(), juego)));
    // The recovered copy is named after the marker's date, not after the moment of recovery.
    const fs::path copia = carpeta() / ("auto-" + std::to_string(f));
    EXPECT_EQ(leer(copia / "zelda.state1"), "automatico");
    for (const auto& c : casos) {
        EXPECT_EQ(fs::exists(copia / c.nombre), c.tomado) << c.nombre;
        // What was taken had no backup: it goes from the emulator's folder; the rest stays.
        EXPECT_EQ(fs::exists(emu / "states" / c.nombre), !c.tomado) << c.nombre;
    }
    EXPECT_EQ(leer(slot), "del jugador");
    EXPECT_EQ(escrito_ns(slot), tiempo_slot);
    EXPECT_TRUE(sin_marca());
}

TEST_F(Recuperacion, la_siguiente_pasada_recupera_antes_de_capturar) {
    const auto f = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    cortar(f);
    apoyo::escribir(slot, "cortado");
    fijar_segundos(slot, static_cast<std::int64_t>(f) + 1);
    // Recovery has to come first: otherwise the capture would back up "cortado" as if it were the
    // player's state. Two copies result, the recovered one and the new one.
    EXPECT_EQ(pasada_debida(), 2);
    const fs::path copia = carpeta() / ("auto-" + std::to_string(f));
    EXPECT_EQ(leer(copia / "zelda.state1"), "cortado");
    EXPECT_EQ(nombres("auto-").size(), 2u);
    EXPECT_EQ(leer(slot), "del jugador");
    EXPECT_EQ(escrito_ns(slot), tiempo_slot);
}

TEST_F(Recuperacion, y_antes_de_lanzar_el_juego) {
    const auto f = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    cortar(f);
    fs::remove(slot);  // gone since: it comes back from its backup
    p::recuperar_antes_de_lanzar(*e, juego);
    EXPECT_EQ(leer(slot), "del jugador");
    EXPECT_EQ(escrito_ns(slot), tiempo_slot);
    EXPECT_TRUE(sin_marca());
    // Nothing was written near the marker's date, so only the restore happens and no empty copy is
    // left.
    EXPECT_TRUE(nombres("auto-").empty());
}

TEST_F(Recuperacion, marcas_danadas_se_borran_sin_tocar_nada) {
    for (const char* malo : {"", "{}", R"({"fecha":"x"})", "[1,2]", "{"}) {
        cortar(0);
        // Replaces the valid marker `cortar` has just written. In the first round the backup still
        // holds "del jugador", so finding "cambiado" afterwards shows nothing was restored.
        apoyo::escribir(p::ruta_en_curso(carpeta()), malo);
        apoyo::escribir(slot, "cambiado");
        ASSERT_TRUE(p::respaldar_estado(apoyo::estado_emuvyr(), carpeta(), p::datos_estado(apoyo::estado_emuvyr(), juego), juego.id, p::lugares_permitidos(apoyo::estado_emuvyr(), juego)));
        EXPECT_TRUE(sin_marca()) << malo;
        EXPECT_EQ(leer(slot), "cambiado");
    }
    // An array holding just a number does read as a marker, unlike the two-element one above.
    EXPECT_TRUE(p::leer_en_curso_texto("[5]"));
}

TEST_F(Recuperacion, un_indice_plantado_no_lee_ni_escribe_fuera) {
    const std::int64_t f = 1'750'000'000;
    cortar(f);
    const fs::path secreto = m.raiz() / "secreto.txt";
    apoyo::escribir(secreto, "secreto");
    const fs::path fuera = m.raiz() / "fuera" / "escrito.txt";
    const fs::path sensible = emu / "states" / ".bashrc";
    const fs::path dir = carpeta() / p::kRespaldo;
    // A real file with a well-formed name, so the entries that use it can only be turned down for
    // their destination, not for a missing copy.
    apoyo::escribir(dir / "0123456789abcdef", "plantado");
    Json archivos = Json::object();
    auto entrada = [&](const fs::path& ruta, const std::string& copia) {
        // Same shape as a real index: the path as key, and an array with the path first and the
        // backup's name last.
        archivos[ruta.string()] = Json::array({ruta.string(), 1, 1, copia});
    };
    entrada(emu / "states" / "zelda.state7", "../../../secreto.txt");  // reads outside
    // Sixteen hex digits but in capitals, which backup names never use. Where file names ignore
    // case it would find the planted file.
    entrada(emu / "states" / "zelda.state8", "0123456789ABCDEF");
    entrada(fuera, "0123456789abcdef");                                // writes outside
    // Being inside the states folder is not enough: the name must also be that of a state of this
    // game.
    entrada(sensible, "0123456789abcdef");
    // Starts with the states folder as text but resolves to its parent, so comparing prefixes
    // alone would let it through.
    entrada(emu / "states" / ".." / "retroarch.cfg", "0123456789abcdef");
    Json indice = Json::object();
    indice["archivos"] = archivos;
    apoyo::escribir(dir / p::kIndiceRespaldo, nucleo::json::escribir(indice));
    // Still succeeds: refused entries are skipped and the marker is cleared, so they do not block
    // later captures.
    ASSERT_TRUE(p::respaldar_estado(apoyo::estado_emuvyr(), carpeta(), p::datos_estado(apoyo::estado_emuvyr(), juego), juego.id, p::lugares_permitidos(apoyo::estado_emuvyr(), juego)));
    EXPECT_FALSE(fs::exists(emu / "states" / "zelda.state7"));
    EXPECT_FALSE(fs::exists(emu / "states" / "zelda.state8"));
    EXPECT_FALSE(fs::exists(fuera));
    EXPECT_FALSE(fs::exists(sensible));
    EXPECT_FALSE(fs::exists(emu / "retroarch.cfg"));
    EXPECT_EQ(leer(secreto), "secreto");
    EXPECT_TRUE(sin_marca());
}

TEST(Respaldo, nombres_de_respaldo) {
    const auto n = p::nombre_respaldo("/E/Zelda.State1", 10, 5);
    EXPECT_EQ(n.size(), 16u);
    EXPECT_TRUE(p::nombre_respaldo_valido(n));
    EXPECT_EQ(n, p::nombre_respaldo("/e/zelda.state1", 10, 5));  // the lower-cased path
    // Changing either number gives another name, so an altered file gets its own backup while an
    // unchanged one keeps the name it had.
    EXPECT_NE(n, p::nombre_respaldo("/e/zelda.state1", 10, 6));
    EXPECT_NE(n, p::nombre_respaldo("/e/zelda.state1", 11, 5));
    // Wrong lengths (0, 15 and 17), then three of the right length that only their characters rule
    // out: capitals, a path, and a "g".
    for (const char* malo : {"", "0123456789abcde", "0123456789abcdefa", "0123456789ABCDEF", "../0123456789abc", "0123456789abcdeg"})
        EXPECT_FALSE(p::nombre_respaldo_valido(malo)) << malo;
}

}  // namespace prueba_estados
