// The phone's orders and status document against scripted stand-ins of the recorder, the live
// stream, the sensors and the shell: the guards in their order, the cleaning of buttons and texts,
// the heat counters and the media refresh that never holds a request behind another.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <condition_variable>
#include <future>
#include <thread>

#include "apoyo/esperar.hpp"
#include "apoyo/telefono_prueba.hpp"
#include "idioma/idioma.hpp"
#include "maquina.hpp"
#include "movil/ordenes.hpp"
#include "movil/teclas.hpp"
#include "movil/servidor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/medios.hpp"
#include "plataforma/prueba/sonido_falso.hpp"
#include "plataforma/raton.hpp"
#include "plataforma/teclado.hpp"
#include "tvvyr/web/enchufe.hpp"

namespace {

using prueba_movil::Maquina;
using namespace std::chrono_literals;

// One sentence answers an unknown name, an unknown id and a body that cannot be read alike.
constexpr const char* kNoExiste = "Esta orden no existe.";
// The answer to a browser-paired phone, both for power and as the first step of the mouse and
// keyboard guard.
constexpr const char* kSoloApp =
    "Por seguridad, el ratón, el teclado y apagar el PC solo funcionan en la app de Android, vinculada con un QR nuevo.";

// The other areas as each test scripts them; every action is written down.
class AccionesGuion final : public movil::Acciones {
public:
    // Taken by anotar, acciones, soltar_medios and medios, which can run on different threads at
    // once.
    std::mutex m;
    movil::EstadoDirecto vivo;
    movil::PreparadoMovil preparado_;
    movil::GrabadorMovil grabador_;
    movil::LecturaPc lectura;
    std::optional<movil::AlertaMovil> conector;
    movil::Medios medios_;
    bool juego = false;
    // When false, en_hilo_principal still reports success but drops the task, like a main thread
    // that never gets round to it.
    bool hilo_principal_contesta = true;
    // What a game launch answers; a test swaps it to script a failed one.
    nucleo::Resultado<void> lanzamiento = nucleo::hecho();
    // One text per action in the order of the calls, the arguments after the name, so a test can
    // compare whole sequences.
    std::vector<std::string> hechas;
    int lecturas = 0;
    // Counted as a reading starts, before it waits, so a test can see one that is still held.
    int lecturas_medios = 0;
    // While set, a media reading waits for it to be cleared.
    bool medios_lentos = false;
    std::condition_variable cv;

    // Locks m itself, so it must not be called with m held: the mutex is not recursive.
    void anotar(std::string s) {
        std::lock_guard g(m);
        hechas.push_back(std::move(s));
    }
    // A copy taken under the lock, which lets a test poll it while another thread is still noting
    // actions.
    std::vector<std::string> acciones() {
        std::lock_guard g(m);
        return hechas;
    }
    void soltar_medios() {
        {
            // The flag changes under the mutex, so medios cannot check it, miss the change and
            // then sleep through the notification.
            std::lock_guard g(m);
            medios_lentos = false;
        }
        cv.notify_all();
    }

    movil::EstadoDirecto directo() override { return vivo; }
    movil::PreparadoMovil preparado() override { return preparado_; }
    movil::GrabadorMovil grabador() override { return grabador_; }
    movil::LecturaPc sensores() override {
        // Comparing this count with the number of status requests shows which of them were
        // answered from the cache.
        ++lecturas;
        return lectura;
    }
    std::optional<movil::AlertaMovil> alerta_conector() override { return conector; }
    movil::Medios medios() override {
        std::unique_lock g(m);
        ++lecturas_medios;
        // The wait releases m while it sleeps, so a held reading does not stop the test from
        // reading the counters or clearing the flag.
        cv.wait(g, [&] { return !medios_lentos; });
        return medios_;
    }
    void orden_grabador(movil::OrdenGrabador o) override {
        // Indexed by the enumerator's value, so the texts have to stand in the order of
        // movil::OrdenGrabador.
        const char* n[] = {"clip", "grabar", "pausa", "marca"};
        anotar(n[static_cast<int>(o)]);
    }
    void micro() override { anotar("micro"); }
    nucleo::Resultado<void> cambiar_escena(const std::string& id) override {
        anotar("escena " + id);
        return nucleo::hecho();
    }
    void probar(bool si) override { anotar(si ? "probar" : "no probar"); }
    nucleo::Resultado<void> empezar(const std::vector<std::string>& p) override {
        // The platforms are joined with commas in the order given: tiktok and then kick become
        // "empezar tiktok,kick". The order therefore counts in the comparison.
        anotar("empezar " + fmt::format("{}", fmt::join(p, ",")));
        return nucleo::hecho();
    }
    void parar() override { anotar("parar"); }
    nucleo::Resultado<void> guardar_elegidas(const std::vector<std::string>& p) override {
        anotar("elegidas " + fmt::format("{}", fmt::join(p, ",")));
        return nucleo::hecho();
    }
    nucleo::Resultado<void> guardar_destino(const std::string& id, double mbps, const std::string& r, const std::string& f,
                                            std::uint32_t fps) override {
        // A whole rate prints without decimals, so 6.0 appears as 6 in the expected text.
        anotar(fmt::format("destino {} {} {} {} {}", id, mbps, r, f, fps));
        return nucleo::hecho();
    }
    nucleo::Resultado<void> escribir_chat(const std::string& t) override {
        anotar("chat " + t);
        return nucleo::hecho();
    }
    bool juego_abierto() override { return juego; }
    std::optional<movil::VentanaMovil> ventana;
    std::optional<movil::VentanaMovil> ventana_delante() override { return ventana; }
    nucleo::Resultado<void> en_hilo_principal(std::function<void()> tarea) override {
        // Runs the task at once on the calling thread, so a launch has finished by the time this
        // returns. Success says only that the task was accepted, not that it ran.
        if (hilo_principal_contesta) tarea();
        return nucleo::hecho();
    }
    nucleo::Resultado<void> lanzar_juego_por_id(const std::string& id) override {
        anotar("juego " + id);
        return lanzamiento;
    }
    nucleo::Resultado<void> energia(const std::string& accion) override {
        anotar("energia " + accion);
        // Noted first and failed after, so a test can see both that the action was tried and that
        // its failure went nowhere.
        return nucleo::fallo("no se ve en el móvil");
    }
};

movil::SalidaDirecto salida(std::string id, std::string nombre, bool activo, std::string fase, std::uint64_t desde = 0,
                            std::uint32_t kbps = 0, std::string salud = "", std::optional<std::uint32_t> espectadores = {},
                            std::uint64_t perdidas = 0, std::uint64_t enviadas = 0) {
    // Filled by position, so the arguments must keep the order of the fields of
    // movil::SalidaDirecto.
    return {std::move(id), std::move(nombre), activo, std::move(fase), desde, kbps, std::move(salud), espectadores, perdidas, enviadas};
}
using Par = apoyo::TelefonoPrueba::Respuesta;

class OrdenesMovil : public Maquina {
protected:
    movil::Estado movil_;
    // The same object is held here and in movil_.acciones: the test scripts it through pc and the
    // orders reach it through movil_.
    std::shared_ptr<AccionesGuion> pc = std::make_shared<AccionesGuion>();
    void SetUp() override {
        // The base goes first, so that the temporary folder and the doubles are in place before
        // the state is used.
        Maquina::SetUp();
        // The expected sentences are written in Spanish; a test that changes the language has to
        // reckon with this starting point.
        idioma::poner_idioma("es");
        movil_.acciones = pc;
        // Twitch carries the rate, resolution, format and frames that a quality order falls back
        // on when it leaves them out. Kick has no rates, which makes its rate null in the status.
        pc->preparado_.plataformas = {{"twitch", "Twitch", true, 6.0, 8.5, "1080", 60, "h264", {"h264"}},
                                      {"kick", "Kick", false, std::nullopt, std::nullopt, "nativa", 30, "h264", {"h264", "hevc"}}};
        // TikTok is chosen but is not among the platforms above. So it can be started and
        // unticked, while a change of its quality is refused.
        pc->preparado_.elegidas = {"tiktok", "kick"};
    }
    // The sentence of an order, "" for success.
    std::string orden(const std::string& cuerpo, bool app = true) {
        // Reads the body and runs the order in one go; app tells an app phone from a
        // browser-paired one.
        auto r = movil::ejecutar_orden(movil_, movil::leer_orden(cuerpo), app);
        return r ? "" : r.mensaje();
    }
    Json estado(bool app = true) { return movil::estado_del_pc(movil_, app); }
};

// The keyboard the orders press keys on: every batch kept, one after the other.
class TecladoAnotado final : public plataforma::Teclado {
public:
    // While set, both methods fail and write nothing down.
    bool negar = false;
    std::vector<plataforma::Pulsacion> enviadas;
    std::vector<std::u32string> escritos;
    nucleo::Resultado<void> enviar(const std::vector<plataforma::Pulsacion>& p) override {
        if (negar) return nucleo::fallo("sin pantalla");
        // Appended to one flat list: a test sees the order of the presses but not where one batch
        // ends and the next begins.
        enviadas.insert(enviadas.end(), p.begin(), p.end());
        return nucleo::hecho();
    }
    nucleo::Resultado<void> escribir(std::u32string_view t) override {
        if (negar) return nucleo::fallo("sin pantalla");
        escritos.emplace_back(t);
        return nucleo::hecho();
    }
};

// Each row sets the switches it depends on and is judged by two things, the sentence returned and
// the actions noted. The double only notes what it is told to save, so the chosen platforms stay
// tiktok and kick for all rows, whatever an earlier row ordered.
TEST_F(OrdenesMovil, cada_orden_pasa_sus_guardas_en_orden_y_llega_a_su_accion) {
    struct Caso {
        const char* cuerpo;
        bool app;
        bool raton;  // the mouse switch
        bool juego;  // a game runs
        std::string error;
        std::vector<std::string> hechas;
    };
    auto teclas = std::make_shared<TecladoAnotado>();
    // The keyboard is shared by the whole process, so it is withdrawn at the end; otherwise the
    // next test would still press keys on this one.
    plataforma::fijar_teclado(teclas);
    // The name limits are tried on both sides: "mic" has 3 bytes and "directo_empezarx" 16, while
    // "directo_empezar" has exactly 15 and passes. Choosing a platform that is already chosen
    // moves it to the end, so tiktok,kick with tiktok on becomes kick,tiktok; with tiktok off only
    // kick is left.
    const Caso casos[] = {
        {R"({"orden":"grabar"})", false, false, false, "", {"grabar"}},
        {R"({"orden":"grabar_pausa"})", false, false, false, "", {"pausa"}},
        {R"({"orden":"micro"})", false, false, false, "", {"micro"}},
        {R"({"orden":"escena","id":"juego"})", false, false, false, "", {"escena juego"}},
        {R"({"orden":"directo_empezar"})", false, false, false, "", {"empezar tiktok,kick"}},
        {R"({"orden":"directo_parar"})", false, false, false, "", {"parar"}},
        {R"({"orden":"juego","id":"steam_620"})", false, false, false, "", {"juego steam_620"}},
        // Names: exact case, 4 to 15 bytes.
        {R"({"orden":"Grabar"})", true, true, false, kNoExiste, {}},
        {R"({"orden":"mic"})", true, true, false, kNoExiste, {}},
        {R"({"orden":"directo_empezarx"})", true, true, false, kNoExiste, {}},
        {R"({"orden":"borrar_todo"})", true, true, false, kNoExiste, {}},
        // Power: the action's name before guard A, so an unknown one is refused even from a browser.
        {R"({"orden":"energia","id":"hibernar"})", false, false, false, kNoExiste, {}},
        {R"({"orden":"energia","id":"apagar"})", false, true, false, kSoloApp, {}},
        // Keys: guard R first (app, then switch, then no game), the key after.
        {R"({"orden":"tecla","id":"nada"})", false, true, false, kSoloApp, {}},
        {R"({"orden":"tecla","id":"intro"})", true, false, false, "Activa «Ratón y teclado» en Remotevyr, dentro de Kestrun.", {}},
        {R"({"orden":"tecla","id":"intro"})", true, true, true,
         "Con un juego abierto, el ratón y el teclado del móvil no funcionan (por los anti-trampas).", {}},
        {R"({"orden":"tecla","id":"intro"})", true, true, false, "", {}},
        {R"({"orden":"tecla","id":"Intro"})", true, true, false, kNoExiste, {}},
        // Typing: guard R as the keys; line breaks and other controls are not typed, so a text of
        // them alone types nothing.
        {R"({"orden":"escribir","texto":"hola"})", false, true, false, kSoloApp, {}},
        {R"({"orden":"escribir","texto":"hola"})", true, true, true,
         "Con un juego abierto, el ratón y el teclado del móvil no funcionan (por los anti-trampas).", {}},
        {R"({"orden":"escribir","texto":"a\nb ñ😀"})", true, true, false, "", {}},
        {R"({"orden":"escribir","texto":"\r\n\t"})", true, true, false, "", {}},
        {R"({"orden":"escribir","texto":""})", true, true, false, "", {}},
        // The recorder's own checks.
        {R"({"orden":"clip"})", true, false, false, "Los clips están apagados en Replayvyr.", {}},
        {R"({"orden":"marca"})", true, false, false, "No estás grabando: no hay dónde poner el marcador", {}},
        // Chat: blanks are nothing to send, even with no stream; only a live Twitch output takes a line.
        {R"({"orden":"chat_enviar","texto":" \t\u0007 "})", false, false, false, "", {}},
        {R"({"orden":"chat_enviar","texto":"hola"})", false, false, false,
         "Por ahora solo se puede escribir en el chat de Twitch, y con el directo en marcha.", {}},
        // Destinations.
        {R"({"orden":"directo_calidad","id":"tiktok","valor":5})", false, false, false, kNoExiste, {}},
        {R"({"orden":"directo_calidad","id":"twitch","valor":0})", false, false, false, "", {"destino twitch 6 1080 h264 60"}},
        {R"({"orden":"directo_calidad","id":"kick","valor":500,"resolucion":"720","formato":"hevc","fps":60})", false, false,
         false, "", {"destino kick 500 720 hevc 60"}},
        {R"({"orden":"directo_elegir","id":"tiktok","valor":1})", false, false, false, "", {"elegidas kick,tiktok"}},
        {R"({"orden":"directo_elegir","id":"tiktok","valor":0})", false, false, false, "", {"elegidas kick"}},
        // Bodies that do not read as an order: repeated, mistyped or missing members.
        {R"({"orden":"grabar","orden":"grabar"})", true, true, false, kNoExiste, {}},
        {R"({"orden":"grabar","valor":"1"})", true, true, false, kNoExiste, {}},
        {R"({"orden":"grabar","fps":-1})", true, true, false, kNoExiste, {}},
        {R"({"id":"grabar"})", true, true, false, kNoExiste, {}},
        {R"(["grabar"])", true, true, false, kNoExiste, {}},
        {"grabar", true, true, false, kNoExiste, {}},
    };
    for (const auto& c : casos) {
        // Emptied for each row, so the list holds that row's actions alone. The keyboard's lists
        // are left to grow and are checked once after the loop.
        pc->hechas.clear();
        movil_.pagina.raton_activo = c.raton;
        pc->juego = c.juego;
        EXPECT_EQ(orden(c.cuerpo, c.app), c.error) << c.cuerpo;
        EXPECT_EQ(pc->acciones(), c.hechas) << c.cuerpo;
    }
    // Only the allowed, known key reached the keyboard: Enter down, then up.
    EXPECT_EQ(teclas->enviadas, (std::vector<plataforma::Pulsacion>{{13, true}, {13, false}}));
    // A single entry for all the typing rows: the refused ones, the one made of control characters
    // and the empty one never reached the keyboard. The line break is dropped, not turned into a
    // space, so "a" and "b" end up together.
    EXPECT_EQ(teclas->escritos, std::vector<std::u32string>{U"ab ñ😀"});
    plataforma::fijar_teclado(nullptr);
}

// A long text keeps its first 500 characters, counted as characters (not bytes); a keyboard that
// refuses says so.
TEST_F(OrdenesMovil, escribir_corta_a_500_caracteres_y_dice_si_el_sistema_no_deja) {
    auto teclas = std::make_shared<TecladoAnotado>();
    plataforma::fijar_teclado(teclas);
    movil_.pagina.raton_activo = true;
    std::string largo;
    // Each é takes two bytes in UTF-8, so the text has 600 characters in 1200 bytes. A cut at 500
    // bytes would leave only 250 of them.
    for (int i = 0; i < 600; ++i) largo += "é";
    EXPECT_EQ(orden(nucleo::json::escribir(Json{{"orden", "escribir"}, {"texto", largo}})), "");
    ASSERT_EQ(teclas->escritos.size(), 1u);
    EXPECT_EQ(teclas->escritos[0], std::u32string(500, U'é'));
    teclas->negar = true;
    // The keyboard's own reason, "sin pantalla", is replaced by a sentence meant for the phone's
    // user.
    EXPECT_EQ(orden(R"({"orden":"escribir","texto":"x"})"), "El sistema no ha dejado pulsar la tecla.");
    plataforma::fijar_teclado(nullptr);
}

// The media orders need no mouse switch and work from a browser phone; they reach the PC's
// sound output and media players, and say plainly when there is none.
class MediosAnotados final : public plataforma::Medios {
public:
    // The answer to both orders: false means that no player took them, which is not an error.
    bool tomar = false;
    std::vector<std::string> pedidos;
    nucleo::Resultado<bool> alternar() override {
        pedidos.emplace_back("alternar");
        return tomar;
    }
    nucleo::Resultado<bool> saltar(std::chrono::microseconds paso) override {
        // The jump is noted in microseconds, so 10 s reads as "saltar 10000000".
        pedidos.push_back(fmt::format("saltar {}", paso.count()));
        return tomar;
    }
};

TEST_F(OrdenesMovil, las_ordenes_de_sonido_y_video_llegan_a_la_salida_y_al_reproductor) {
    // Made with nullopt, the double has no output at all, so each of the three volume orders must
    // end in the same sentence.
    auto sonido = std::make_shared<plataforma::prueba::SonidoFalso>(std::nullopt);
    auto medios = std::make_shared<MediosAnotados>();
    plataforma::fijar_sonido(sonido);
    plataforma::fijar_medios(medios);
    const std::string sin_salida = "El PC no tiene ninguna salida de sonido.";
    // Sent with app false and with the mouse switch never turned on: neither may matter for sound.
    for (const char* o : {R"({"orden":"volumen","valor":50})", R"({"orden":"volumen_paso","valor":5})",
                          R"({"orden":"volumen_mudo"})"})
        EXPECT_EQ(orden(o, false), sin_salida) << o;
    // The player refuses and the scripted window is empty, so there is nothing to fall back on and
    // the order fails.
    EXPECT_EQ(orden(R"({"orden":"video_saltar","valor":1})", false), "Pon el vídeo delante en el PC para poder saltar.");
    // No player takes play/pause: the media key goes to the window in front instead.
    auto teclas = std::make_shared<TecladoAnotado>();
    plataforma::fijar_teclado(teclas);
    EXPECT_EQ(orden(R"({"orden":"video_pausa"})", false), "");
    EXPECT_EQ(teclas->enviadas, (std::vector<plataforma::Pulsacion>{{0xB3, true}, {0xB3, false}}));
    // With the player refusing and the keyboard failing too, the last fallback is gone and its
    // failure reaches the phone.
    teclas->negar = true;
    EXPECT_EQ(orden(R"({"orden":"video_pausa"})", false), "El sistema no ha dejado pulsar la tecla.");
    plataforma::fijar_teclado(nullptr);
    // From here the player accepts. The double keyboard has already been withdrawn, so these
    // successes have to come from the player.
    medios->tomar = true;
    EXPECT_EQ(orden(R"({"orden":"video_saltar","valor":1})", false), "");
    EXPECT_EQ(orden(R"({"orden":"video_saltar","valor":-1})", false), "");
    EXPECT_EQ(orden(R"({"orden":"video_pausa"})", false), "");
    // Covers the whole test: one refused jump and two refused toggles, then the three that were
    // taken. The refused ones are here too because the player is asked before any key is pressed.
    // The sign of valor gives the direction of the 10 s jump.
    EXPECT_EQ(medios->pedidos, (std::vector<std::string>{"saltar 10000000", "alternar", "alternar", "saltar 10000000",
                                                         "saltar -10000000", "alternar"}));
    plataforma::fijar_medios(nullptr);
    plataforma::fijar_sonido(nullptr);
}

// With no player that takes a jump (none, or one that fails), the keys of the player in front:
// its own combination, YouTube's letters in a browser showing it, nothing for any other window.
TEST_F(OrdenesMovil, sin_reproductor_que_salte_se_pulsan_las_teclas_del_que_esta_delante) {
    // Its tomar stays false, so each jump below is refused by the player and has to go on to the
    // window in front.
    auto medios = std::make_shared<MediosAnotados>();
    auto teclas = std::make_shared<TecladoAnotado>();
    plataforma::fijar_medios(medios);
    plataforma::fijar_teclado(teclas);
    using P = std::vector<plataforma::Pulsacion>;
    const std::string sin_video = "Pon el vídeo delante en el PC para poder saltar.";
    struct Caso {
        std::optional<movil::VentanaMovil> delante;
        int valor;
        std::string error;
        P teclas;
    };
    // 0x25 and 0x27 are the left and right arrows (37 and 39 in the table of key names), 0x4A and
    // 0x4C the letters J and L. YouTube is recognised in the title in capitals too, but the
    // program's name must match exactly: "VLC" gets no keys. A browser on another page gets the
    // plain arrow.
    const Caso casos[] = {
        {movil::VentanaMovil{"vlc", "película.mkv - VLC"}, 1, "", {{0x12, true}, {0x27, true}, {0x27, false}, {0x12, false}}},
        {movil::VentanaMovil{"vlc", ""}, -1, "", {{0x12, true}, {0x25, true}, {0x25, false}, {0x12, false}}},
        {movil::VentanaMovil{"mpv", "x"}, 1, "", {{0x27, true}, {0x27, false}}},
        {movil::VentanaMovil{"firefox-esr", "Tráiler - YOUTUBE — Mozilla Firefox"}, -1, "", {{0x4A, true}, {0x4A, false}}},
        {movil::VentanaMovil{"chromium", "Vídeo - YouTube"}, 1, "", {{0x4C, true}, {0x4C, false}}},
        {movil::VentanaMovil{"firefox", "Otra web"}, -1, "", {{0x25, true}, {0x25, false}}},
        {movil::VentanaMovil{"gedit", "notas.txt"}, 1, sin_video, {}},
        {movil::VentanaMovil{"VLC", ""}, 1, sin_video, {}},
        {std::nullopt, 1, sin_video, {}},
    };
    for (const auto& c : casos) {
        pc->ventana = c.delante;
        teclas->enviadas.clear();
        // The doubled braces are fmt's escape for single ones; with valor 1 the body becomes
        // {"orden":"video_saltar","valor":1}.
        EXPECT_EQ(orden(fmt::format(R"({{"orden":"video_saltar","valor":{}}})", c.valor), false), c.error)
            << (c.delante ? c.delante->programa : "none");
        EXPECT_EQ(teclas->enviadas, c.teclas) << (c.delante ? c.delante->programa : "none");
    }
    // The TV's remote goes the same way: a jump by the window in front, a pause by the media key.
    pc->ventana = movil::VentanaMovil{"mpv", ""};
    // Emptied once for the next two calls, so the check below also fixes their order.
    teclas->enviadas.clear();
    // False asks for a jump back, hence the left arrow for mpv.
    EXPECT_TRUE(movil::control_medios(*pc, false));
    EXPECT_TRUE(movil::pausar_medios());
    EXPECT_EQ(teclas->enviadas, (P{{0x25, true}, {0x25, false}, {0xB3, true}, {0xB3, false}}));
    plataforma::fijar_teclado(nullptr);
    plataforma::fijar_medios(nullptr);
}

// A combination goes down in order and up in reverse order, in one batch; every name of the
// table has its key, and no other name.
TEST(TeclasMovil, una_combinacion_baja_en_orden_y_sube_al_reves) {
    auto teclas = std::make_shared<TecladoAnotado>();
    plataforma::fijar_teclado(teclas);
    // The first key is held around the second: 0x12 down, 0x27 down, 0x27 up, 0x12 up. In any
    // other order the second key could arrive without the first.
    ASSERT_TRUE(movil::pulsar_tecla({0x12, 0x27}));
    EXPECT_EQ(teclas->enviadas,
              (std::vector<plataforma::Pulsacion>{{0x12, true}, {0x27, true}, {0x27, false}, {0x12, false}}));
    plataforma::fijar_teclado(nullptr);
    // The expected codes are written out here instead of being taken from the code under test, so
    // a changed entry shows up as a failure.
    const std::pair<const char*, std::uint16_t> tabla[] = {{"esc", 27},     {"tab", 9},         {"f11", 122},
                                                           {"intro", 13},   {"borrar", 8},      {"espacio", 32},
                                                           {"arriba", 38},  {"abajo", 40},      {"izquierda", 37},
                                                           {"derecha", 39}};
    // A name that is not found does not compare equal to its code, so a missing entry fails with
    // its name.
    for (const auto& [nombre, vk] : tabla) EXPECT_EQ(movil::tecla_por_nombre(nombre), vk) << nombre;
    // Near misses on purpose: capitals, an English name, the key next to f11 and a trailing space.
    // The lookup neither trims nor folds case.
    for (const char* otro : {"", "ESC", "enter", "f12", "intro "}) EXPECT_FALSE(movil::tecla_por_nombre(otro)) << otro;
}

// Writes each call down as text with its signed numbers, so one comparison covers both the kind of
// call and its values.
class RatonAnotado final : public plataforma::Raton {
public:
    std::vector<std::string> hechos;
    nucleo::Resultado<void> mover(std::int32_t dx, std::int32_t dy) override {
        hechos.push_back(fmt::format("mover {} {}", dx, dy));
        return nucleo::hecho();
    }
    nucleo::Resultado<void> clic(bool derecho) override {
        hechos.push_back(derecho ? "clic der" : "clic izq");
        return nucleo::hecho();
    }
    nucleo::Resultado<void> rueda(std::int32_t unidades) override {
        hechos.push_back(fmt::format("rueda {}", unidades));
        return nucleo::hecho();
    }
};

// Moves and turns beyond the phone's bounds are clamped, fractions cut toward zero, and only the
// allowed app phone reaches the pointer.
TEST_F(OrdenesMovil, el_raton_recorta_sus_movimientos_y_solo_obedece_a_la_app_permitida) {
    auto raton = std::make_shared<RatonAnotado>();
    plataforma::fijar_raton(raton);
    movil_.pagina.raton_activo = true;
    struct Caso {
        const char* cuerpo;
        const char* hecho;
    };
    // 5000 and -5000 stop at 2000 and -2000, and a turn of -99999 at -1200. Cutting toward zero
    // makes -0.7 a 0, where rounding down would give -1, and 3.9 a 3. "Der" and a missing id both
    // give the left click: only the exact "der" is seen to give the right one.
    const Caso casos[] = {
        {R"({"orden":"raton","x":5000,"y":-5000})", "mover 2000 -2000"},
        {R"({"orden":"raton","x":-0.7,"y":3.9})", "mover 0 3"},
        {R"({"orden":"rueda","y":130})", "rueda 130"},
        {R"({"orden":"rueda","y":-99999})", "rueda -1200"},
        {R"({"orden":"raton_clic","id":"der"})", "clic der"},
        {R"({"orden":"raton_clic","id":"Der"})", "clic izq"},
        {R"({"orden":"raton_clic"})", "clic izq"},
    };
    for (const auto& c : casos) {
        raton->hechos.clear();
        EXPECT_EQ(orden(c.cuerpo, true), "") << c.cuerpo;
        // Compared with a list of one, so an order that moved the pointer twice would fail as
        // well.
        EXPECT_EQ(raton->hechos, std::vector<std::string>{c.hecho}) << c.cuerpo;
    }
    // Emptied before the three refusals, so the check for an empty list after them covers all
    // three.
    raton->hechos.clear();
    // Each refusal breaks one condition of the guard and leaves the ones before it met: first the
    // kind of phone, then the switch, then the running game.
    EXPECT_EQ(orden(R"({"orden":"raton","x":5})", false), kSoloApp);
    movil_.pagina.raton_activo = false;
    EXPECT_EQ(orden(R"({"orden":"rueda","y":5})", true), "Activa «Ratón y teclado» en Remotevyr, dentro de Kestrun.");
    movil_.pagina.raton_activo = true;
    // No window is scripted in this test, so the game alone decides and the click is refused.
    pc->juego = true;
    EXPECT_EQ(orden(R"({"orden":"raton_clic"})", true),
              "Con un juego abierto, el ratón y el teclado del móvil no funcionan (por los anti-trampas).");
    pc->juego = false;
    EXPECT_TRUE(raton->hechos.empty());
    plataforma::fijar_raton(nullptr);
}

// With a game running, only a video player or a browser in front lets the mouse through; an
// unreadable window counts as the game.
TEST_F(OrdenesMovil, con_un_juego_abierto_solo_pasa_un_reproductor_o_un_navegador_delante) {
    auto raton = std::make_shared<RatonAnotado>();
    plataforma::fijar_raton(raton);
    movil_.pagina.raton_activo = true;
    // The phone, the switch and the game stay the same for all the cases; only the window in front
    // changes the answer.
    pc->juego = true;
    const std::string antitrampas = "Con un juego abierto, el ratón y el teclado del móvil no funcionan (por los anti-trampas).";
    struct Caso {
        std::optional<movil::VentanaMovil> ventana;
        std::string error;
    };
    // A browser passes whatever page it shows, as the mail title proves. "VLC" in capitals is not
    // the known name and is treated like the game.
    const Caso casos[] = {
        {movil::VentanaMovil{"vlc", "película.mkv"}, ""},
        {movil::VentanaMovil{"mpv", ""}, ""},
        {movil::VentanaMovil{"firefox", "Inbox"}, ""},
        {movil::VentanaMovil{"hl2_linux", "Half-Life 2"}, antitrampas},
        {movil::VentanaMovil{"VLC", ""}, antitrampas},
        {std::nullopt, antitrampas},
    };
    for (const auto& c : casos) {
        pc->ventana = c.ventana;
        EXPECT_EQ(orden(R"({"orden":"raton","x":1})", true), c.error) << (c.ventana ? c.ventana->programa : "none");
    }
    // One movement for each of the three accepted windows, so the refused orders did not move the
    // pointer before answering.
    EXPECT_EQ(raton->hechos.size(), 3u);
    pc->juego = false;
    pc->ventana.reset();
    plataforma::fijar_raton(nullptr);
}

TEST(VentanasMovil, la_clase_sale_del_programa_y_del_titulo_del_navegador) {
    using movil::ClaseVentana;
    struct Caso {
        const char* programa;
        const char* titulo;
        ClaseVentana clase;
    };
    // The YouTube class needs both a browser and the word in its title: Notepad with "youtube"
    // gets none, and Brave on Wikipedia falls into the general player class. VLC has a class of
    // its own because its jump needs a key combination.
    for (const Caso c : {Caso{"vlc", "", ClaseVentana::vlc}, Caso{"potplayermini64", "", ClaseVentana::reproductor},
                         Caso{"firefox", "Cats - YouTube — Mozilla Firefox", ClaseVentana::youtube},
                         Caso{"chrome", "YOUTUBE", ClaseVentana::youtube}, Caso{"brave", "Wikipedia", ClaseVentana::reproductor},
                         Caso{"notepad", "youtube", ClaseVentana::ninguna}, Caso{"", "", ClaseVentana::ninguna}})
        EXPECT_EQ(movil::clase_de_ventana(c.programa, c.titulo), c.clase) << c.programa << " " << c.titulo;
}

TEST_F(OrdenesMovil, la_linea_del_chat_va_limpia_a_twitch_solo_con_su_salida_en_marcha) {
    // One output is live but is not Twitch, the other is Twitch but has ended; neither may open
    // the chat.
    pc->vivo.destinos = {salida("kick", "kick", true, "directo"), salida("twitch", "twitch", false, "acabado")};
    EXPECT_NE(orden(R"({"orden":"chat_enviar","texto":"hola"})"), "");  // ended Twitch, live Kick
    // Only the flag changes and the phase still says "acabado", so it is activo that decides
    // whether the line can be sent.
    pc->vivo.destinos[1].activo = true;
    const std::string largo(600, 'a');
    // The line break and U+0085 are dropped, which leaves " hola " with 6 characters. The limit of
    // 500 then lets 494 of the 600 letters through. The leading space stays, hence the two spaces
    // in the expected text.
    EXPECT_EQ(orden(Json{{"orden", "chat_enviar"}, {"texto", " ho\nla\u0085 " + largo}}.dump()), "");
    EXPECT_EQ(pc->acciones(), std::vector<std::string>{"chat  hola " + std::string(494, 'a')});
}

TEST_F(OrdenesMovil, la_previa_no_apaga_una_prueba_ni_un_directo_del_usuario) {
    pc->vivo.probando = true;  // the user's test run
    EXPECT_EQ(orden(R"({"orden":"previa","valor":1})"), "");
    // The time of the last request is kept even when the preview did not have to start anything.
    EXPECT_GT(movil_.ultima_previa.load(), 0);
    EXPECT_EQ(orden(R"({"orden":"previa","valor":0})"), "");
    // Neither starting nor stopping reached the PC: the test run was there before the phone asked,
    // so the phone may not end it.
    EXPECT_TRUE(pc->acciones().empty());

    // Now the phone starts the preview itself and may stop it. The double does not set probando on
    // its own, so the stop has to rest on the orders' own memory of having started it.
    pc->vivo.probando = false;
    EXPECT_EQ(orden(R"({"orden":"previa","valor":1})"), "");
    EXPECT_EQ(orden(R"({"orden":"previa","valor":0})"), "");
    EXPECT_EQ(orden(R"({"orden":"previa","valor":0})"), "");  // already off: nothing more
    EXPECT_EQ(pc->acciones(), (std::vector<std::string>{"probar", "no probar"}));
}

TEST_F(OrdenesMovil, la_previa_del_movil_se_apaga_15_s_despues_de_su_ultima_peticion_y_con_el_servidor) {
    // A result of 0 means that no suitable ports were found, and the test stops there.
    std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    ASSERT_NE(base, 0);
    movil_.opciones.primer_puerto = base;
    ASSERT_TRUE(movil::arrancar_web(movil_));
    EXPECT_EQ(orden(R"({"orden":"previa","valor":1})"), "");
    // Exactly 15,000 ms is still within the limit, so the check made by hand on the next line must
    // do nothing.
    reloj->avanzar(15'000ms);
    movil::vigilar_previa(movil_);  // what the listener does between connections
    EXPECT_EQ(pc->acciones(), std::vector<std::string>{"probar"});
    // At 15,001 ms the limit is passed. Nobody calls the check this time: the listener has to make
    // it on its own thread.
    reloj->avanzar(1ms);
    // The 20 s here are a generous limit for that thread to get its turn, not part of the
    // preview's time.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pc->acciones().size() == 2; }, 20s));
    EXPECT_EQ(pc->acciones(), (std::vector<std::string>{"probar", "no probar"}));

    EXPECT_EQ(orden(R"({"orden":"previa","valor":1})"), "");
    // The list is compared with no waiting afterwards, so the preview must already be off when
    // this call returns.
    movil::parar_servidor(movil_);
    EXPECT_EQ(pc->acciones(), (std::vector<std::string>{"probar", "no probar", "probar", "no probar"}));
}

TEST_F(OrdenesMovil, los_botones_se_limpian_y_se_guardan) {
    // Thirty valid buttons with the same id. Together with the three put in front they pass the
    // limit of 24, and repeated ids are not merged.
    std::vector<movil::Boton> b(30, movil::Boton{"b1", "Clip", "#A0b0C0", "clip", "", 0});
    // The odd ones go in front so that the cut at 24 cannot remove them. The power button
    // disappears altogether, so two of these three remain and 22 of the valid ones fill the rest.
    b.insert(b.begin(), {
                            {"x-y_Z9", std::string("Es\u0001cena ") + std::string(40, 'e'), "#12345", "escena", "juego", 250},
                            {"ap", "Apagar", "#ffffff", "energia", "apagar", 0},
                            {std::string(40, 'k'), "Vol", "rojo", "volumen_paso", std::string(300, 'o'), -300},
                        });
    EXPECT_EQ(orden(Json{{"orden", "botones"}, {"botones", b}}.dump()), "");
    // Read back from the saved settings and not from memory, which proves that the order wrote
    // them.
    const auto guardados = movil::leer_ajustes(movil_.vinculo.ajustes).botones;
    ASSERT_EQ(guardados.size(), 24u);
    // The id loses its hyphen and underscore. The name drops the control character and stops at 30
    // characters: "Escena " has 7, so 23 of the 40 letters fit. The colour has five digits instead
    // of six and becomes the default, and 250 is lowered to 100.
    EXPECT_EQ(guardados[0], (movil::Boton{"xyZ9", "Escena " + std::string(23, 'e'), "#7c6bff", "escena", "juego", 100}));
    // The id is cut from 40 to 32 characters and the order's argument from 300 to 200. The value
    // -300 rises to -100, and a colour given by name becomes the default too.
    EXPECT_EQ(guardados[1], (movil::Boton{std::string(32, 'k'), "Vol", "#7c6bff", "volumen_paso", std::string(200, 'o'), -100}));
    EXPECT_EQ(guardados[2], (movil::Boton{"b1", "Clip", "#A0b0C0", "clip", "", 0}));
    // In the status "id" is the button itself, so the id that its order takes travels as "oid".
    EXPECT_EQ(estado()["botones"][0], Json({{"id", "xyZ9"}, {"nombre", "Escena " + std::string(23, 'e')}, {"color", "#7c6bff"},
                                            {"orden", "escena"}, {"oid", "juego"}, {"valor", 100.0}}));

    EXPECT_EQ(orden(R"({"orden":"botones"})"), "");  // an empty set is a set
    // The order without a list has replaced the saved buttons with none, not left them as they
    // were.
    EXPECT_TRUE(movil::leer_ajustes(movil_.vinculo.ajustes).botones.empty());
}

TEST_F(OrdenesMovil, el_juego_espera_al_hilo_principal_20_segundos) {
    // In the first two orders the task runs at once, so the result of the launch itself is what
    // the phone gets.
    EXPECT_EQ(orden(R"({"orden":"juego","id":"a"})"), "");
    pc->lanzamiento = nucleo::fallo("No se encuentra el juego b");
    EXPECT_EQ(orden(R"({"orden":"juego","id":"b"})"), "No se encuentra el juego b");

    pc->hilo_principal_contesta = false;
    // Runs on another thread because the order blocks until the fake clock moves, and it is this
    // thread that moves it.
    auto r = std::async(std::launch::async, [&] { return orden(R"({"orden":"juego","id":"c"})"); });
    // Makes sure that the order is already waiting its 20 s on the fake clock. If the clock moved
    // earlier, the wait would start late and the steps below would fall short of its end.
    ASSERT_TRUE(reloj->aguardar_esperas_de(20s, 1, 20s));
    reloj->avanzar(19'999ms);
    // A short look in real time: at 19,999 ms the order must still be waiting.
    EXPECT_EQ(r.wait_for(50ms), std::future_status::timeout);
    // The last millisecond completes the 20 s and the order gives up with its own sentence.
    reloj->avanzar(1ms);
    EXPECT_EQ(r.get(), "Kestrun no ha contestado.");
}

TEST_F(OrdenesMovil, la_energia_contesta_antes_y_actua_300_ms_despues) {
    // The clock's total of time slept so far; only the difference at the end belongs to this
    // order.
    const auto antes = reloj->dormido();
    EXPECT_EQ(orden(R"({"orden":"energia","id":"suspender"})"), "");  // its failure is not the phone's
    // The action comes after the answer and on another thread, so the test polls for it instead of
    // checking at once.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !pc->acciones().empty(); }, 20s));
    EXPECT_EQ(pc->acciones(), std::vector<std::string>{"energia suspender"});
    // Only the pause before the action was slept, and it was exactly 300 ms.
    EXPECT_EQ(reloj->dormido() - antes, 300ms);
}

TEST_F(OrdenesMovil, el_aviso_de_calor_llega_en_la_tercera_lectura_y_se_va_con_una_fresca) {
    pc->lectura.cpu_temp = 95.4;
    // Reads the status first and moves the clock 1500 ms afterwards, so the next call finds the
    // sensor reading expired.
    auto alertas = [&] {
        Json a = estado()["alertas"];
        reloj->avanzar(1500ms);
        return a;
    };
    EXPECT_EQ(estado()["alertas"], Json::array());
    // One millisecond short of the expiry, so the next status still uses the first reading.
    reloj->avanzar(1499ms);
    EXPECT_EQ(alertas(), Json::array());  // the cache: no new reading
    EXPECT_EQ(pc->lecturas, 1);
    EXPECT_EQ(alertas(), Json::array());
    // The third real reading at 95.4 °C brings the warning, and the text shows whole degrees. The
    // status served from the cache did not count toward the three.
    EXPECT_EQ(alertas(), Json::array({{{"nivel", "peligro"}, {"texto", "El procesador está muy caliente: 95 °C"}}}));
    EXPECT_EQ(pc->lecturas, 3);
    // One reading of 89.9 is enough to take the warning away.
    pc->lectura.cpu_temp = 89.9;
    EXPECT_EQ(alertas(), Json::array());
    pc->lectura.cpu_temp = 95.0;
    // The count started again after the cool reading: a single one at 95.0 does not bring the
    // warning back.
    EXPECT_EQ(alertas(), Json::array());

    // Without a graphics temperature: null and no warning however many readings.
    Json j;
    for (int i = 0; i < 4; ++i) j = alertas();
    // These readings take the processor past its third hot one, so its warning is the only entry
    // and the missing graphics temperature adds none.
    EXPECT_EQ(j.size(), 1u);
    EXPECT_TRUE(estado()["pc"]["gpu_temp"].is_null());
}

TEST_F(OrdenesMovil, el_estado_lleva_alertas_directo_escenas_y_grabacion) {
    // The connector's alert goes before those of the outputs in the expected list.
    pc->conector = movil::AlertaMovil{"peligro", "12 V bajo"};
    pc->vivo.activo = true;
    pc->vivo.desde = 900;
    // Four outputs for four outcomes: one reconnecting, which gives that alert and not a second
    // one for its poor health; one live with a bad connection; one live and well, with no alert;
    // and one ended, whose bad health no longer counts.
    pc->vivo.destinos = {salida("t", "twitch", true, "reconectando", 900, 0, "mal"),
                         salida("k", "kick", true, "directo", 1000, 3000, "mal", 12u, 1, 200),
                         salida("y", "youtube", true, "directo", 1000, 3000, "bien"),
                         salida("x", "tiktok", false, "acabado", 800, 0, "mal")};
    pc->preparado_.escenas = {{"libre", "Libre"}, {"pausa", "Pausa"}, {"juego", "Juego"}, {"otra", "Otra"}};
    // Only two of the four scenes are in the saved order. They go first, juego and then pausa, and
    // the other two follow in the order of the list above.
    pc->preparado_.orden_escenas = {"juego", "pausa"};
    pc->preparado_.pausa = "pausa";
    // The length of the recording is not a number, which JSON cannot hold; it has to arrive as
    // null and not spoil the document.
    pc->grabador_ = {true, movil::GrabacionMovil{NAN, true}, true};
    pc->lectura.cpu_mhz = 4200;
    // Infinity cannot be written in JSON either and must also become null.
    pc->lectura.fps = INFINITY;
    const Json j = estado(false);

    std::vector<std::string> claves;
    for (const auto& [k, v] : j.items()) claves.push_back(k);
    // Compared in the order in which the document lists them, so a member that is added, lost or
    // moved fails here.
    EXPECT_EQ(claves, (std::vector<std::string>{"plataformas", "pc", "alertas", "botones", "raton", "sinapp", "directo", "escenas",
                                                "pausa", "clips", "grabacion", "micro_mudo", "video"}));
    EXPECT_EQ(j["alertas"], Json::array({{{"nivel", "peligro"}, {"texto", "12 V bajo"}},
                                         {{"nivel", "aviso"}, {"texto", "Directo en twitch: reconectando"}},
                                         {{"nivel", "aviso"}, {"texto", "Directo en kick: la conexión va mal"}}}));
    EXPECT_EQ(j["directo"]["destinos"].size(), 3u);  // the ended one left out
    EXPECT_EQ(j["directo"]["destinos"][1], Json({{"nombre", "kick"}, {"fase", "directo"}, {"kbps", 3000}, {"salud", "mal"},
                                                 {"espectadores", 12}, {"perdidas", 1}, {"enviadas", 200}}));
    EXPECT_EQ(j["directo"]["desde"], 900);
    // The PC's present time is in milliseconds since 1970; the same moment in seconds would be a
    // thousand times smaller and fail this check.
    EXPECT_GT(j["directo"]["ahora"].get<std::uint64_t>(), 1'700'000'000'000u);
    EXPECT_EQ(j["escenas"], Json::array({{{"id", "juego"}, {"nombre", "Juego"}},
                                         {{"id", "pausa"}, {"nombre", "Pausa"}},
                                         {{"id", "libre"}, {"nombre", "Libre"}},
                                         {{"id", "otra"}, {"nombre", "Otra"}}}));
    EXPECT_EQ(j["grabacion"], Json({{"segundos", nullptr}, {"pausada", true}}));
    EXPECT_EQ(j["pc"]["cpu_mhz"], 4200);
    EXPECT_TRUE(j["pc"]["fps"].is_null());
    // The mark comes from the list of chosen platforms: twitch is not in it and kick is.
    EXPECT_EQ(j["plataformas"][0]["elegida"], false);
    EXPECT_EQ(j["plataformas"][1]["elegida"], true);
    EXPECT_TRUE(j["plataformas"][1]["mbps"].is_null());
    // With nothing playing the object keeps its full set of members with neutral values, and hay
    // alone says that there is nothing.
    EXPECT_EQ(j["video"], Json({{"hay", false}, {"titulo", ""}, {"artista", ""}, {"reproduciendo", false}, {"posicion", 0.0},
                                {"duracion", 0.0}, {"volumen", 0}, {"mudo", false}}));

    // The mouse only for the app, and only with the setting on.
    movil::Ajustes a;
    a.raton = true;
    // Saved as a setting and not set in the state, so the next status has to pick it up from
    // there.
    movil::guardar_ajustes(movil_.vinculo.ajustes, a);
    EXPECT_EQ(estado(false)["raton"], false);
    EXPECT_EQ(estado(false)["sinapp"], true);
    EXPECT_EQ(estado(true)["raton"], true);
    // With no recording the whole member is null, which differs from a recording whose length is
    // unknown.
    pc->grabador_.grabacion.reset();
    EXPECT_TRUE(estado()["grabacion"].is_null());
}

TEST_F(OrdenesMovil, un_refresco_lento_de_medios_no_retiene_otra_peticion_y_solo_corre_uno) {
    pc->medios_ = {"Canción", "Grupo", 12.5, 200, 40, true, true, false};
    {
        // Under the mutex, because medios reads the flag under it on the refresh thread.
        std::lock_guard g(pc->m);
        pc->medios_lentos = true;
    }
    // On its own thread, since this request will wait for the held reading until the clock moves.
    auto primera = std::async(std::launch::async, [&] { return estado()["video"]; });
    // The first request has to be inside its 500 ms wait before the clock moves, or the advance
    // further down would not end it.
    ASSERT_TRUE(reloj->aguardar_esperas_de(500ms, 1, 20s));
    // The second request answers at once, from the (still empty) cache, and starts no reading.
    EXPECT_EQ(estado()["video"]["hay"], false);
    // The first request's refresh thread may reach its reading only now; it stays the one reading.
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            // The refresh thread raises this count under the same mutex while the test looks at
            // it.
            std::lock_guard g(pc->m);
            return pc->lecturas_medios == 1;
        },
        20s));
    // The first gives up after 500 ms with what the cache holds.
    reloj->avanzar(500ms);
    EXPECT_EQ(primera.get()["hay"], false);

    // Lets the held reading finish; without this its thread would still be waiting when the test
    // ends.
    pc->soltar_medios();
    // The flag falls when the refresh is over, so only after this can the cache be expected to
    // hold the song.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !movil_.pc->refrescando.load(); }, 20s));
    const Json v = estado()["video"];  // under 1 s old: the cache
    EXPECT_EQ(v, Json({{"hay", true}, {"titulo", "Canción"}, {"artista", "Grupo"}, {"reproduciendo", true}, {"posicion", 12.5},
                       {"duracion", 200.0}, {"volumen", 40}, {"mudo", false}}));
    // Still the one reading: the clock has not moved since it was stored, so the last status took
    // it from the cache.
    EXPECT_EQ(pc->lecturas_medios, 1);
    // At exactly 1 s the cache is already too old, and the next status starts the second reading.
    reloj->avanzar(1s);
    EXPECT_EQ(estado()["video"]["titulo"], "Canción");  // a fresh reading, answered in time
    EXPECT_EQ(pc->lecturas_medios, 2);
}

TEST_F(OrdenesMovil, la_ruta_de_ordenes_contesta_sellada_con_el_exito_o_la_frase) {
    std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    ASSERT_NE(base, 0);
    movil_.opciones.primer_puerto = base;
    ASSERT_TRUE(movil::arrancar_web(movil_));
    // The code is made with false, for a browser phone; that is why power is refused below and the
    // status says "sinapp".
    apoyo::TelefonoPrueba t(*movil::puerto(movil_), movil::nuevo_codigo(movil_.vinculo, false));
    ASSERT_TRUE(t.vinculado());
    auto pedir = [&](const std::string& metodo, const std::string& objetivo, std::string cuerpo) {
        return t.pedir(metodo, objetivo, std::move(cuerpo));
    };
    EXPECT_EQ(pedir("POST", "/api/orden", R"({"orden":"grabar"})"), Par("200 OK", "{}"));
    EXPECT_EQ(pc->acciones(), std::vector<std::string>{"grabar"});
    // A browser-paired phone: power refused, nothing done.
    EXPECT_EQ(pedir("POST", "/api/orden", R"({"orden":"energia","id":"apagar"})"),
              Par("400 Bad Request", Json{{"error", kSoloApp}}.dump()));
    // A body that is not JSON gets the same sentence as an unknown order, and the server goes on
    // answering.
    EXPECT_EQ(pedir("POST", "/api/orden", "{no"),
              Par("400 Bad Request", Json{{"error", kNoExiste}}.dump()));
    auto [estado, cuerpo] = pedir("GET", "/api/estado", "");
    EXPECT_EQ(estado, "200 OK");
    EXPECT_EQ(Json::parse(cuerpo)["sinapp"], true);
    // Neither the two refused orders nor the status request added an action.
    EXPECT_EQ(pc->acciones(), std::vector<std::string>{"grabar"});
    movil::parar_servidor(movil_);
}

}  // namespace

// An order's failure as the phone reads it: the PC's language, with what the sender put in it
// cleaned of control characters and cut to a recognisable length.
TEST_F(OrdenesMovil, la_razon_va_en_el_idioma_del_pc_y_limpia) {
    // English makes the translation visible, because the failures below are built with their
    // Spanish text.
    idioma::poner_idioma("en");
    struct Caso {
        nucleo::Fallo fallo;
        // Only control characters are removed: the escape before "[2J" goes and its printable rest
        // stays. The literal is split after \x07 because the compiler would otherwise read the
        // "da" that follows as more hexadecimal digits. An inserted value is cut at 80 characters,
        // and a text with no translation passes through cleaned.
        std::string esperada;
    } casos[] = {
        {nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", "na\x07" "da\x1b[2J\r\n\xc2\x85X"}}), "Game nada[2JX not found"},
        {nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", std::string(500, 'z')}}),
         "Game " + std::string(80, 'z') + " not found"},
        {nucleo::fallo("Esta orden no existe."), "This command doesn't exist."},
        {nucleo::fallo("ya en inglés\x1b[0m\n"), "ya en inglés[0m"},
    };
    for (const auto& c : casos) EXPECT_EQ(movil::razon_para_el_movil(c.fallo), c.esperada) << c.fallo.mensaje;
    idioma::poner_idioma("es");
    // The same failure object now reads in Spanish, so the language is applied when the reason is
    // asked for and not when the failure is made.
    EXPECT_EQ(movil::razon_para_el_movil(casos[0].fallo), "No se encuentra el juego nada[2JX");
}
