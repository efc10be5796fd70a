// The recorder's keys against doubles of the shortcut grabs, the raw input and the gamepads, on
// the fake clock.
#include "replay/teclas.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoyo/grabador.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pad_virtual.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/prueba/entrada_falsa.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/teclas_falsas.hpp"
#include "replay/ajustes.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"

namespace prueba_teclas {
namespace {

using namespace std::chrono_literals;
using plataforma::EventoEntrada;
using plataforma::TipoEntrada;
using replay::teclas::kIdAcciones;

constexpr std::uint32_t kF10 = 121, kF9 = 120;

// Gamepads whose state the test sets by hand. The lock is needed because the test replaces the
// pads while the polling thread reads them, and estados() returns a copy for the same reason.
class MandosFijos final : public plataforma::Mandos {
public:
    std::vector<plataforma::EstadoMando> estados() override {
        std::lock_guard g(m_);
        return pads_;
    }
    void poner(std::vector<plataforma::EstadoMando> p) {
        std::lock_guard g(m_);
        pads_ = std::move(p);
    }

private:
    std::mutex m_;
    std::vector<plataforma::EstadoMando> pads_;
};

// The name of each order kind, so a test compares sequences.
const char* nombre(const replay::OrdenGrabador& o) {
    // The variant's index picks the name, so this list must keep the order of the alternatives in
    // OrdenGrabador; an order added in the middle would shift every name after it.
    constexpr const char* nombres[] = {"Juegos", "AjustesCambiados", "ClipYa", "Probar", "Grabar", "Pausar",
                                       "Marcar", "Parar", "PocoDisco", "Revisar", "Salir"};
    return nombres[o.index()];
}

class TeclasGrabador : public ::testing::Test {
protected:
    void SetUp() override {
        // The microphone test compares notices in Spanish, so the language is fixed first. The
        // sender is then replaced so that the recorder's orders end up in receptor_.
        idioma::poner_idioma("es");
        *g_.emisor.bloquear() = replay::Emisor(canal_);
    }
    void TearDown() override { parar(); }

    // Built on first use, so a test can change the settings or put its own Teclas in t_
    // beforehand.
    replay::teclas::Teclas& teclas() {
        if (!t_) t_.emplace(g_, atajos_, entrada_, mandos_);
        return *t_;
    }
    void arrancar() {
        hilo_ = std::jthread(apoyo::en_este_contexto([this](std::stop_token p) { teclas().correr(p); }));
        // The new thread may be the one that builds t_. Waiting until it listens keeps the test
        // from calling teclas() at the same time, and keeps events from being sent before anyone
        // hears them.
        ASSERT_TRUE(entrada_->esperar_escucha());
    }
    void parar() {
        // Does nothing if the thread was never started or has already been joined, so tests
        // without arrancar() can share the same TearDown.
        if (hilo_.joinable()) {
            hilo_.request_stop();
            hilo_.join();
        }
    }
    // The orders that came, until `hasta` (included) or a bounded wait without one.
    std::vector<std::string> ordenes_hasta(const char* hasta) {
        std::vector<std::string> r;
        for (;;) {
            // If the wanted order never comes, the wait ends and the short list makes the
            // comparison fail instead of hanging the test.
            auto o = receptor_.recibir_durante(10s);
            if (!o.orden) break;
            // A settings save tells the control thread too; that is not the keys' doing.
            if (std::holds_alternative<replay::orden::AjustesCambiados>(*o.orden)) continue;
            r.push_back(nombre(*o.orden));
            if (r.back() == hasta) break;
        }
        return r;
    }
    // A press and everything before it are through when the marker key's press, sent after, comes.
    std::vector<std::string> ordenes_con_marca() {
        teclas().pulsar(5);
        return ordenes_hasta("Marcar");
    }
    void tecla(TipoEntrada t, std::uint32_t vk) {
        // Returns only once the event has been delivered, so a marker sent afterwards cannot
        // overtake it.
        entrada_->enviar({t, vk});
        ASSERT_TRUE(entrada_->esperar_entregados());
    }
    replay::EstadoGrabador estado() { return replay::copiar_estado(g_); }

    plataforma::prueba::Maquina maquina_;
    nucleo::reloj::RelojFalso reloj_;
    replay::Grabador& g_ = apoyo::grabador();  // the one a settings save tells
    std::shared_ptr<replay::Canal> canal_ = std::make_shared<replay::Canal>();
    replay::Receptor receptor_{canal_};
    std::shared_ptr<plataforma::prueba::TeclasFalsas> atajos_ = std::make_shared<plataforma::prueba::TeclasFalsas>();
    std::shared_ptr<plataforma::prueba::EntradaFalsa> entrada_ = std::make_shared<plataforma::prueba::EntradaFalsa>();
    std::shared_ptr<MandosFijos> mandos_ = std::make_shared<MandosFijos>();
    std::optional<replay::teclas::Teclas> t_;
    // Declared last, so it is destroyed first: the thread is joined before the objects it uses go
    // away.
    std::jthread hilo_;
};

TEST_F(TeclasGrabador, las_seis_teclas_libres_se_toman_y_una_ocupada_se_publica_y_no_se_vigila) {
    teclas().registrar_teclas();
    // Each entry maps an id to its modifiers and key: modifier 1 is Alt, and the keys run from 121
    // (F10) down to 116 (F5).
    const std::map<int, std::pair<std::uint32_t, std::uint32_t>> esperadas = {
        {kIdAcciones + 0, {1, 121}}, {kIdAcciones + 1, {1, 120}}, {kIdAcciones + 2, {1, 119}},
        {kIdAcciones + 3, {1, 118}}, {kIdAcciones + 4, {1, 117}}, {kIdAcciones + 5, {1, 116}}};
    EXPECT_EQ(atajos_->tomados(), esperadas);
    auto e = estado();
    EXPECT_FALSE(e.tecla_ocupada || e.tecla_grabar_ocupada || e.tecla_pausa_ocupada || e.tecla_escena_ocupada ||
                 e.tecla_micro_ocupada || e.tecla_marca_ocupada);

    // Another program holds Alt+F9; the user also cleared the marker key.
    atajos_->ocupados.insert({1, kF9});
    auto a = replay::leer_ajustes();
    a.tecla_marca = {0, 0, ""};
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    // Taking the keys again must also drop those no longer valid: the first call had both ids that
    // are missing from tomados() below.
    teclas().registrar_teclas();
    e = estado();
    EXPECT_TRUE(e.tecla_grabar_ocupada);
    EXPECT_FALSE(e.tecla_ocupada);
    EXPECT_FALSE(e.tecla_marca_ocupada) << "an empty key is not taken, only unset";
    EXPECT_FALSE(atajos_->tomados().count(kIdAcciones + 1));
    EXPECT_FALSE(atajos_->tomados().count(kIdAcciones + 5));

    // Neither way reaches the taken key: its presses belong to the other program.
    arrancar();
    entrada_->poner_modificadores(1);
    tecla(TipoEntrada::tecla_abajo, kF9);
    tecla(TipoEntrada::tecla_arriba, kF9);
    // The marker still arrives with its key cleared, because pulsar(5) starts from the action and
    // not from a key.
    EXPECT_EQ(ordenes_con_marca(), (std::vector<std::string>{"Marcar"}));
}

TEST_F(TeclasGrabador, una_pulsacion_que_ven_el_atajo_y_los_eventos_da_un_solo_clip_y_el_rebote_dura_500_ms) {
    arrancar();
    entrada_->poner_modificadores(1);
    // Both ways report the same Alt+F10.
    atajos_->pulsar(kIdAcciones);
    ASSERT_TRUE(atajos_->esperar_entregadas());
    tecla(TipoEntrada::tecla_abajo, kF10);
    tecla(TipoEntrada::tecla_arriba, kF10);
    EXPECT_EQ(ordenes_con_marca(), (std::vector<std::string>{"ClipYa", "Marcar"}));

    // Past the debounce, the same key saves again.
    reloj_->avanzar(500ms);
    atajos_->pulsar(kIdAcciones);
    EXPECT_EQ(ordenes_hasta("ClipYa"), (std::vector<std::string>{"ClipYa"}));
}

TEST(AntirreboteTeclas, una_pulsacion_a_menos_de_500_ms_de_la_ultima_que_paso_se_pierde) {
    replay::teclas::Antirrebote a;
    const nucleo::reloj::Mono::time_point t0{std::chrono::hours(1)};
    const struct {
        unsigned accion;
        std::chrono::milliseconds en;
        bool pasa;
    } casos[] = {
        {0, 0ms, true},   {0, 499ms, false}, {1, 499ms, true},  // each key keeps its own time
        {0, 500ms, true}, {0, 900ms, false}, {0, 999ms, false}, {0, 1000ms, true}, {6, 5000ms, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.accion << " at " << c.en.count());
        EXPECT_EQ(a.pasa(c.accion, t0 + c.en), c.pasa);
    }
}

TEST_F(TeclasGrabador, cada_tecla_de_accion_da_su_orden) {
    arrancar();
    entrada_->poner_modificadores(1);
    const struct {
        std::uint32_t vk;
        const char* orden;
    } casos[] = {{121, "ClipYa"}, {120, "Grabar"}, {119, "Pausar"}, {116, "Marcar"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.orden);
        tecla(TipoEntrada::tecla_abajo, c.vk);
        tecla(TipoEntrada::tecla_arriba, c.vk);
        EXPECT_EQ(ordenes_hasta(c.orden), (std::vector<std::string>{c.orden}));
    }
}

TEST(GanchoTeclas, compara_teclas_modificadores_y_botones_con_la_tabla) {
    replay::teclas::Tablas t;
    // The modifiers go in the upper 16 bits and the key in the lower ones: Alt+F10 is 0x10079, and
    // Ctrl+Shift+P, with modifiers 2 and 4 joined, is 0x60050.
    t.acciones[0] = (1u << 16) | kF10;        // Alt+F10
    t.acciones[2] = (2u << 16 | 4u << 16) | 'P';  // Ctrl+Shift+P
    // The steps share one table and depend on their order, since it remembers which keys are down.
    // A press with the wrong modifiers also has to be released before the same key can count
    // again.
    const struct {
        const char* que;
        TipoEntrada tipo;
        std::uint32_t codigo;
        std::uint32_t mods;
        std::optional<unsigned> accion;
    } pasos[] = {
        {"Ctrl+Alt+F10 is not Alt+F10", TipoEntrada::tecla_abajo, kF10, 3, std::nullopt},
        {"released", TipoEntrada::tecla_arriba, kF10, 3, std::nullopt},
        {"Alt+F10", TipoEntrada::tecla_abajo, kF10, 1, 0u},
        {"held: the repeat is no press", TipoEntrada::tecla_abajo, kF10, 1, std::nullopt},
        {"released", TipoEntrada::tecla_arriba, kF10, 1, std::nullopt},
        {"pressed again", TipoEntrada::tecla_abajo, kF10, 1, 0u},
        {"F10 alone", TipoEntrada::tecla_arriba, kF10, 0, std::nullopt},
        {"F10 alone", TipoEntrada::tecla_abajo, kF10, 0, std::nullopt},
        {"Ctrl+Shift+P", TipoEntrada::tecla_abajo, 'P', 6, 2u},
        {"a key of no entry", TipoEntrada::tecla_abajo, 'Q', 6, std::nullopt},
        {"a side button with none chosen", TipoEntrada::boton, 1, 0, std::nullopt},
    };
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.que);
        EXPECT_EQ(replay::teclas::gancho(t, {p.tipo, p.codigo}, [&] { return p.mods; }), p.accion);
    }
    t.boton_clip = 1;
    // The result is action 0, the same one Alt+F10 gives, so mouse and keyboard both save a clip.
    EXPECT_EQ(replay::teclas::gancho(t, {TipoEntrada::boton, 1}, [] { return 0u; }), 0u) << "back button";
    EXPECT_EQ(replay::teclas::gancho(t, {TipoEntrada::boton, 2}, [] { return 0u; }), std::nullopt) << "forward";
}

TEST(SondeoMando, la_combinacion_cuenta_al_completarse_en_cada_mando) {
    replay::teclas::SondeoMando s;
    // An empty optional is a pad that is not connected, while 0 is one that is connected with
    // nothing pressed.
    std::array<std::optional<std::uint16_t>, 4> pads{};
    std::array<int, 4> lecturas{};
    auto leer = [&](unsigned i) {
        ++lecturas[i];
        return pads[i];
    };
    constexpr std::uint16_t A = 0x1000, B = 0x2000;
    pads[0] = 0;
    EXPECT_FALSE(s.paso(A | B, leer));
    pads[0] = A;
    EXPECT_FALSE(s.paso(A | B, leer)) << "half the combination";
    // The combination only has to be contained in the pressed buttons, not equal to them.
    pads[0] = A | B | 0x0001;
    EXPECT_TRUE(s.paso(A | B, leer)) << "all of it, with another button beside";
    EXPECT_FALSE(s.paso(A | B, leer)) << "held: no repeat";
    pads[1] = A | B;  // a second pad, found at its next look
    // Four steps have run, and these 62 bring the total to 66. Pad 0 is still held, so it gives
    // nothing, and the complete pad 1 goes unseen because absent pads are not read in between.
    for (int i = 5; i < 67; ++i) EXPECT_FALSE(s.paso(A | B, leer)) << "step " << i;
    EXPECT_TRUE(s.paso(A | B, leer)) << "the 67th step looks at every pad again";
    EXPECT_EQ(lecturas[2], 2) << "an absent pad is asked at the first step and every 66th";
    // A pad that is present is read at every one of the 67 steps.
    EXPECT_EQ(lecturas[0], 67);
}

TEST_F(TeclasGrabador, un_gatillo_a_127_no_guarda_y_a_128_si) {
    auto a = replay::leer_ajustes();
    a.clip_mando = 0x0400;  // the left trigger
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    plataforma::EstadoMando pad;
    pad.gatillo_izquierdo = 127;
    mandos_->poner({pad});
    arrancar();
    for (int i = 0; i < 3; ++i) {
        // The clock moves only once the polling thread is asleep on it; an advance made before
        // that would not wake the wait that follows.
        ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms));
        reloj_->avanzar(30ms);
    }
    ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms));
    pad.gatillo_izquierdo = 128;
    mandos_->poner({pad});
    reloj_->avanzar(30ms);
    // The thread is back to waiting, so the poll that saw 128 is over and its order goes ahead of
    // the marker.
    ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms));
    EXPECT_EQ(ordenes_con_marca(), (std::vector<std::string>{"ClipYa", "Marcar"}));
}

TEST_F(TeclasGrabador, sin_combinacion_el_mando_no_se_sondea_hasta_que_se_guarda_una) {
    plataforma::EstadoMando pad;
    mandos_->poner({pad});
    arrancar();
    // Nothing to poll: the gamepad thread waits on no clock at all, so it never wakes at rest.
    EXPECT_FALSE(reloj_->aguardar_esperas_de(30ms, 1, 300ms));
    EXPECT_FALSE(reloj_->aguardar_esperas_de(1000ms, 1, 300ms));
    auto a = replay::leer_ajustes();
    a.clip_mando = 0x0400;  // the left trigger
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms)) << "a saved combination starts the polling at once";
    pad.gatillo_izquierdo = 200;
    mandos_->poner({pad});
    reloj_->avanzar(30ms);
    ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms));
    EXPECT_EQ(ordenes_con_marca(), (std::vector<std::string>{"ClipYa", "Marcar"}));
}

TEST_F(TeclasGrabador, un_mando_virtual_de_sdl_que_completa_la_combinacion_guarda_un_clip) {
    auto a = replay::leer_ajustes();
    a.clip_mando = 0x1000 | 0x0800;  // A and the right trigger
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    mandos_.reset();
    // Fills t_ before the thread starts, so teclas() finds it and does not build one from the
    // pointer just emptied.
    t_.emplace(g_, atajos_, entrada_, plataforma::mandos_sdl());
    apoyo::PadVirtual pad;
    ASSERT_TRUE(pad.listo()) << SDL_GetError();
    arrancar();
    // A failed ASSERT leaves only this lambda, not the test.
    auto paso = [&] {
        ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms));
        reloj_->avanzar(30ms);
        ASSERT_TRUE(reloj_->aguardar_esperas_de(30ms));
    };
    paso();  // the pad is found
    // The two halves arrive in separate polls, so the clip must come from the trigger, when the
    // combination completes, and not from the button.
    pad.boton(SDL_CONTROLLER_BUTTON_A, true);
    paso();
    pad.eje(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    paso();
    paso();  // held: no repeat
    EXPECT_EQ(ordenes_con_marca(), (std::vector<std::string>{"ClipYa", "Marcar"}));
}

TEST_F(TeclasGrabador, guardar_los_ajustes_vuelve_a_tomar_las_teclas) {
    arrancar();
    auto a = replay::leer_ajustes();
    a.tecla = {2, 'K', "Ctrl + K"};
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    const std::pair<std::uint32_t, std::uint32_t> nueva{2, 'K'};
    // Saving returns before the keys' thread has taken the new key, hence the wait. An id that is
    // absent reads as {0, 0}, which does not match.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return atajos_->tomados()[kIdAcciones] == nueva; }, 30s));
}

TEST_F(TeclasGrabador, la_tecla_del_micro_silencia_y_avisa_al_volver) {
    const struct {
        bool micro;
        bool silenciado_antes;
        bool silenciado_despues;
        std::optional<std::string> aviso;
    } casos[] = {
        {true, false, true, std::nullopt},
        {true, true, false, "Micro encendido"},
        {false, false, false, "El micro está apagado en Replayvyr"},
        {false, true, true, "El micro está apagado en Replayvyr"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.micro << c.silenciado_antes);
        auto a = replay::leer_ajustes();
        a.audio_micro = c.micro;
        ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
        // The flag and the notice are set for every case; otherwise text left by the previous one
        // could pass for this one's.
        g_.micro_silenciado = c.silenciado_antes;
        *g_.aviso.bloquear() = {};
        replay::aviso_micro(g_);
        EXPECT_EQ(g_.micro_silenciado.load(), c.silenciado_despues);
        EXPECT_EQ(g_.aviso.bloquear()->texto, c.aviso);
    }
}

TEST_F(TeclasGrabador, la_tecla_de_escena_cambia_la_escena_solo_en_directo) {
    auto vista = replay::escena::cambiar_escenas(g_, [](replay::ajustes::Escenas& e) {
        for (const char* id : {"a", "b", "c"}) {
            replay::ajustes::EscenaPropia p;
            p.id = id;
            p.nombre = id;
            e.propias.push_back(p);
        }
    });
    ASSERT_TRUE(vista) << vista.mensaje();
    replay::chat::aplicar_escenas(g_, vista->escenas);
    const auto orden = replay::escena::orden_escenas(vista->escenas);
    ASSERT_GE(orden.size(), 2u);
    *g_.escena_directo.bloquear() = orden.back();
    arrancar();
    teclas().pulsar(3);
    // The list is ignored: the call only waits until the scene press has been handled.
    ordenes_con_marca();
    EXPECT_EQ(*g_.escena_directo.bloquear(), orden.back());  // off the air nothing switches
    g_.directo_activo = true;
    // Leaves the debounce window behind, so the press made off the air cannot swallow the next
    // one.
    reloj_->avanzar(600ms);
    teclas().pulsar(3);
    reloj_->avanzar(600ms);
    ordenes_con_marca();
    EXPECT_EQ(*g_.escena_directo.bloquear(), orden.front());
    // The fixture only holds a reference to the recorder, so the live state set here is put back
    // by hand.
    g_.directo_activo = false;
    *g_.escena_directo.bloquear() = "";
    *g_.escenas_directo.bloquear() = std::nullopt;
}

}  // namespace
}  // namespace prueba_teclas
