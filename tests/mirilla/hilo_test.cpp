// The crosshair overlay over fakes: which crosshair a pass chooses, and what passes do to the
// window (drawn only on a change, hidden when nothing is to show, the shortcut's use, a game
// that starts bringing a hidden crosshair back, the preview while the main window is hidden).
#include "mirilla/hilo.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace {

using mirilla::Mirilla;

// Tells crosshairs apart by one number, so the tables and checks below can name the expected one
// by its thickness.
Mirilla con_grosor(std::uint32_t g) {
    Mirilla m;
    m.grosor = g;
    return m;
}

TEST(MirillaAMostrar, tabla_de_eleccion) {
    // Thickness 3 marks the crosshair of the settings, 7 and 8 the saved ones and 5 a preview, so
    // each result tells which source was chosen.
    mirilla::Ajustes activa;
    activa.activa = true;
    activa.mirilla = con_grosor(3);
    // Two saved crosshairs with the same name, to fix that the first one wins.
    activa.guardadas = {{"Verde", con_grosor(7), 1}, {"Verde", con_grosor(8), 1}};
    mirilla::Ajustes apagada = activa;
    apagada.activa = false;
    // With no list, as in activa, every game counts; this list names one game, and the empty one
    // below names none. Empty and absent are thus opposites.
    mirilla::Ajustes solo_b = activa;
    solo_b.juegos = std::vector<std::string>{"b"};
    mirilla::Ajustes ninguno = activa;
    ninguno.juegos = std::vector<std::string>{};

    // Rows are meant to be read as an order of preference: a preview beats everything, without a
    // game nothing else shows, and a profile naming a saved crosshair goes before the switch, the
    // chosen games and the potato mode.
    struct Caso {
        const char* nombre;
        std::optional<Mirilla> prueba;
        std::vector<std::string> juegos;
        bool oculta = false;
        bool plus = false, extra = true;
        // Has three meanings: absent, the profile has no opinion; an empty text, it wants no
        // crosshair; a name, it wants that saved one, and a name that matches none is treated as
        // no opinion.
        std::optional<std::string> perfil;
        const mirilla::Ajustes* ajustes;
        std::optional<std::uint32_t> grosor;  // of the crosshair shown; none: nothing
    } casos[] = {
        {"sin juego nada, aunque esté activa", {}, {}, false, false, true, {}, &activa, {}},
        {"la vista previa sin juego", con_grosor(5), {}, false, false, true, {}, &apagada, 5},
        {"la vista previa aunque esté oculta", con_grosor(5), {"a"}, true, false, true, "", &activa, 5},
        {"activa con un juego", {}, {"a"}, false, false, true, {}, &activa, 3},
        {"apagada", {}, {"a"}, false, false, true, {}, &apagada, {}},
        {"oculta con el atajo", {}, {"a"}, true, false, true, {}, &activa, {}},
        {"fuera de los juegos elegidos", {}, {"a"}, false, false, true, {}, &solo_b, {}},
        {"en uno de los elegidos", {}, {"a", "b"}, false, false, true, {}, &solo_b, 3},
        {"lista vacía: ninguno", {}, {"a"}, false, false, true, {}, &ninguno, {}},
        {"el perfil nombra una guardada: la primera", {}, {"a"}, false, false, true, "Verde", &apagada, 7},
        {"el perfil gana a los juegos elegidos", {}, {"a"}, false, false, true, "Verde", &ninguno, 7},
        {"el perfil sin mirilla la quita", {}, {"a"}, false, false, true, "", &activa, {}},
        {"un nombre que no existe sigue con los ajustes", {}, {"a"}, false, false, true, "Roja", &activa, 3},
        {"el modo patata+ sin la mirilla", {}, {"a"}, false, true, false, {}, &activa, {}},
        {"el modo patata+ con la mirilla", {}, {"a"}, false, true, true, {}, &activa, 3},
        {"el perfil aun en patata+", {}, {"a"}, false, true, false, "Verde", &activa, 7},
    };
    for (const auto& c : casos) {
        mirilla::Contexto ctx;
        ctx.juegos = c.juegos;
        ctx.oculta = c.oculta;
        ctx.plus = c.plus;
        ctx.extra = c.extra;
        ctx.perfil = [&] { return c.perfil; };
        // The reference is spelled out because a lambda without it would return a copy of the
        // settings.
        ctx.ajustes = [&]() -> const mirilla::Ajustes& { return *c.ajustes; };
        const auto r = mirilla::mirilla_a_mostrar(c.prueba, ctx);
        // Stops when one side has a crosshair and the other does not, so the comparison below
        // never reads an empty value.
        ASSERT_EQ(r.has_value(), c.grosor.has_value()) << c.nombre;
        if (r) EXPECT_EQ(r->grosor, *c.grosor) << c.nombre;
    }
}

TEST(MirillaAMostrar, ajustes_releidos_al_cambiar_o_al_minuto) {
    mirilla::CacheAjustes c;
    int lecturas = 0;
    const auto leer = [&] {
        ++lecturas;
        return mirilla::Ajustes{};
    };
    // The first call reads even without a change, as there is nothing kept yet; 1000 becomes the
    // time to count from.
    mirilla::refrescar_ajustes(c, false, 1000, leer);
    mirilla::refrescar_ajustes(c, false, 1060, leer);
    EXPECT_EQ(lecturas, 1);
    // At 1060 exactly 60 seconds have gone by and the kept settings still serve; the read comes at
    // 61.
    mirilla::refrescar_ajustes(c, false, 1061, leer);
    EXPECT_EQ(lecturas, 2);
    // No time has passed since the last read, so the change alone forces this one.
    mirilla::refrescar_ajustes(c, true, 1061, leer);
    EXPECT_EQ(lecturas, 3);
    // From 1061 back to 10: the age must not turn into a huge or negative number that sets off a
    // read.
    mirilla::refrescar_ajustes(c, false, 10, leer);
    EXPECT_EQ(lecturas, 3) << "a clock that went back counts as no time";
}

// ---- passes over a fake window -----------------------------------------------------------

struct Registro {
    // Running totals, not states: a test compares how many times something was done, which is how
    // it notices needless work.
    int creadas = 0, pintadas = 0, mostradas = 0, ocultadas = 0, encima = 0;
    plataforma::Rectangulo ultima;
};

// Shares ownership of the counts, so they survive when the overlay drops this window and go on
// adding up in the one that replaces it.
class CapaContada final : public plataforma::VentanaCapa {
public:
    CapaContada(std::uint32_t id, std::shared_ptr<Registro> r) : id_(id), r_(std::move(r)) {}
    std::uint32_t id() const override { return id_; }
    void atender_mensajes() override {}
    void pintar(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::span<const std::uint32_t>) override {
        ++r_->pintadas;
        r_->ultima = {x, y, w, h};
    }
    void mostrar() override { ++r_->mostradas; }
    void ocultar() override { ++r_->ocultadas; }
    void encima() override { ++r_->encima; }

private:
    std::uint32_t id_;
    std::shared_ptr<Registro> r_;
};

class CapasContadas final : public plataforma::VentanasCapa {
public:
    std::shared_ptr<Registro> r = std::make_shared<Registro>();
    std::unique_ptr<plataforma::VentanaCapa> crear(const std::string&) override {
        // Windows are numbered from 1 as they are made, so the number of the last one is also how
        // many there have been.
        return std::make_unique<CapaContada>(static_cast<std::uint32_t>(++r->creadas), r);
    }
    std::optional<bool> compositor() override { return true; }
};

class DelanteDelJuego final : public plataforma::ListaVentanas {
public:
    std::optional<plataforma::VentanaDelante> v;
    int preguntas = 0;  // questions to the display about the window in front
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<plataforma::VentanaDelante> delante() override {
        // Counted because an overlay with nothing to show is expected to leave the display alone.
        ++preguntas;
        return v;
    }
};

// What the overlay knows of the rest of the program, as plain fields a test changes between
// passes. The potato mode is off throughout, so it plays no part here.
class EntornoFalso final : public mirilla::Entorno {
public:
    std::vector<std::string> juegos;
    std::optional<std::string> perfil;
    bool oculta_principal = false;
    // Whether the overlay is to stay out of screen captures; changing it makes the next pass
    // replace the window.
    std::atomic<bool> fuera{false};
    std::vector<std::string> juegos_abiertos() override { return juegos; }
    std::optional<std::string> mirilla_del_perfil() override { return perfil; }
    std::optional<bool> de_juego(const std::vector<std::string>&, const std::string& exe) override {
        // A program is a game if it lies under /juegos/, whatever list of open games it is asked
        // about, so a test decides by choosing the path.
        return exe.starts_with("/juegos/");
    }
    bool plus() override { return false; }
    bool extra_mirilla() override { return true; }
    bool principal_oculta() override { return oculta_principal; }
    bool fuera_de_captura() override { return fuera.load(); }
};

// Sets the stage for a crosshair that shows on the first pass: switched on, a game open, and that
// game's window covering the second monitor. Each test then takes away or changes one of these and
// runs a pass by hand.
class HiloMirilla : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    std::shared_ptr<CapasContadas> capas_plataforma = std::make_shared<CapasContadas>();
    std::shared_ptr<DelanteDelJuego> delante = std::make_shared<DelanteDelJuego>();
    std::shared_ptr<plataforma::prueba::ProcesosFalsos> procesos = std::make_shared<plataforma::prueba::ProcesosFalsos>();
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::shared_ptr<mirilla::Estado> estado = std::make_shared<mirilla::Estado>();
    std::shared_ptr<mirilla::Capas> capas = std::make_shared<mirilla::Capas>();
    std::shared_ptr<EntornoFalso> entorno = std::make_shared<EntornoFalso>();
    mirilla::Ajustes ajustes;
    int lecturas = 0;
    int despertares = 0;
    // The second monitor differs from the first in position and size, so drawing on the wrong one
    // cannot give the right numbers.
    const plataforma::Rectangulo segundo{1920, 0, 2560, 1440};

    void SetUp() override {
        plataforma::fijar_ventanas_capa(capas_plataforma);
        plataforma::fijar_lista_ventanas(delante);
        plataforma::fijar_procesos(procesos);
        plataforma::Monitor a;
        a.area = {0, 0, 1920, 1080};
        a.primario = true;
        plataforma::Monitor b;
        b.area = segundo;
        monitores->fijar({a, b});
        plataforma::fijar_monitores(monitores);
        plataforma::Proceso p;
        p.pid = 50;
        // The path makes pid 50 a game, and the window placed in front below has the same pid;
        // that link is how the pass knows whose window it is.
        p.ruta = "/juegos/Hollow/juego.x86_64";
        procesos->agregar(p);
        delante->v = plataforma::VentanaDelante{7, 50, segundo};
        ajustes.activa = true;
        entorno->juegos = {"a"};
    }
    void TearDown() override {
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_procesos(nullptr);
        plataforma::fijar_monitores(nullptr);
    }
    // Called once for each overlay. The shared objects are the fixture's own, so a test changes
    // them after the overlay has been built.
    mirilla::VecinosHilo vecinos() {
        mirilla::VecinosHilo v;
        v.estado = estado;
        v.capas = capas;
        v.entorno = entorno;
        v.uso_cambiado = [this] { ++despertares; };
        // Hands out the settings as they are at that moment. A test that edits them has no effect
        // on the overlay until it reads again, and the counter shows when it does.
        v.leer = [this] {
            ++lecturas;
            return ajustes;
        };
        return v;
    }
    const Registro& r() { return *capas_plataforma->r; }
};

TEST_F(HiloMirilla, dibuja_centrada_en_el_monitor_del_juego_y_solo_al_cambiar) {
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    EXPECT_EQ(h.pasada(), mirilla::kPasadaMostrada);
    EXPECT_TRUE(h.mostrada());
    EXPECT_EQ(r().pintadas, 1);
    EXPECT_EQ(r().mostradas, 1);
    // The middle of the second monitor is 1920 + 1280 = 3200 across and 720 down. The default
    // crosshair is 29 wide, a middle pixel with 14 on each side, so its corner goes to 3186, 706.
    EXPECT_EQ(r().ultima, (plataforma::Rectangulo{1920 + 1280 - 14, 720 - 14, 29, 29}));
    // Enough passes for the window to be raised again more than once, while the number of drawings
    // has to stay at one.
    for (int i = 0; i < 30; ++i) h.pasada();
    EXPECT_EQ(h.dibujos(), 1u) << "the same crosshair on the same monitor is not drawn again";
    EXPECT_GE(r().encima, 2) << "kept on top now and then";
    EXPECT_EQ(lecturas, 1);

    ajustes.mirilla = con_grosor(4);
    // The edit by itself would wait for the kept settings to grow old; the flag makes the next
    // pass read them.
    estado->cambiada = true;
    h.pasada();
    EXPECT_EQ(h.dibujos(), 2u);
    EXPECT_EQ(lecturas, 2);
    EXPECT_EQ(r().mostradas, 1) << "redrawn in place";

    // Same game and same crosshair, now covering the first monitor, so the position alone is
    // reason to draw again.
    delante->v = plataforma::VentanaDelante{7, 50, plataforma::Rectangulo{0, 0, 1920, 1080}};
    h.pasada();
    EXPECT_EQ(h.dibujos(), 3u) << "another monitor";
}

TEST_F(HiloMirilla, se_oculta_sin_pantalla_completa_y_fuera_del_juego) {
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    ASSERT_TRUE(h.mostrada());
    delante->v = plataforma::VentanaDelante{8, 50, plataforma::Rectangulo{100, 100, 800, 600}};  // a window, not the monitor
    // The game is still open, so the pass answers with the wait for a hidden crosshair and keeps
    // looking, instead of going to sleep.
    EXPECT_EQ(h.pasada(), mirilla::kPasadaOculta);
    EXPECT_FALSE(h.mostrada());
    EXPECT_EQ(r().ocultadas, 1);
    plataforma::Proceso otro;
    otro.pid = 60;
    otro.ruta = "/usr/bin/firefox";
    procesos->agregar(otro);
    // Covers the monitor like a game would, so the program's path is the one thing that keeps the
    // crosshair away.
    delante->v = plataforma::VentanaDelante{9, 60, segundo};
    h.pasada();
    EXPECT_FALSE(h.mostrada()) << "full screen but no game's";
    entorno->juegos.clear();
    // The game's window is put back in front on purpose: with the list of open games empty, not
    // even that is enough.
    delante->v = plataforma::VentanaDelante{7, 50, segundo};
    h.pasada();
    EXPECT_FALSE(h.mostrada()) << "no game running";
}

TEST_F(HiloMirilla, el_atajo_se_quiere_con_juego_o_vista_previa) {
    entorno->juegos.clear();
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    EXPECT_FALSE(estado->atajo_querido.load());
    // Reading is put off until a game is open, so the file is left alone while there is nothing to
    // show.
    EXPECT_EQ(lecturas, 0) << "no game: the settings are not read";
    *estado->prueba.bloquear() = con_grosor(6);
    // The settings are on but no game is open, so what appears can only be the preview, and with
    // it the shortcut becomes wanted.
    h.pasada();
    EXPECT_TRUE(estado->atajo_querido.load());
    EXPECT_TRUE(h.mostrada()) << "a preview shows without a game";
    // Two passes have run and the keeper was called in both, the first one included, although the
    // shortcut was not wanted then.
    EXPECT_EQ(despertares, 2);
    entorno->oculta_principal = true;
    h.pasada();
    EXPECT_FALSE(h.mostrada()) << "not while the main window is hidden";
    // The preview itself was never removed, so making the main window visible is all it takes to
    // bring it back.
    entorno->oculta_principal = false;
    h.pasada();
    EXPECT_TRUE(h.mostrada()) << "back as soon as it is visible";
}

TEST_F(HiloMirilla, sin_juego_ni_vista_previa_duerme_sin_preguntar_a_la_pantalla) {
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    // The crosshair has to be up first, or the pass below would have nothing to hide before
    // sleeping.
    ASSERT_TRUE(h.mostrada());
    entorno->juegos.clear();
    // Both counts start afresh here, since the pass above had to ask for the window in front and
    // for the monitors.
    delante->preguntas = 0;
    const int listas = monitores->listas();
    // No value means there is no next time to wait for. The pass still hides what was shown before
    // it answers, or the crosshair would stay on screen while the overlay sleeps.
    EXPECT_EQ(h.pasada(), std::nullopt) << "asleep until woken";
    EXPECT_FALSE(h.mostrada()) << "the last game's crosshair goes";
    EXPECT_EQ(r().ocultadas, 1);
    EXPECT_EQ(delante->preguntas, 0);
    EXPECT_EQ(monitores->listas(), listas);
    *estado->prueba.bloquear() = con_grosor(6);
    entorno->oculta_principal = true;
    // Having a preview is not enough to stay awake: while it cannot be seen, the pass asks the
    // display nothing.
    EXPECT_EQ(h.pasada(), std::nullopt) << "a preview behind a hidden main window shows nothing";
    EXPECT_EQ(delante->preguntas, 0);
}

TEST_F(HiloMirilla, ocultar_con_el_atajo_y_volver_con_otro_juego) {
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    ASSERT_TRUE(h.mostrada());
    // Sets the flag directly, so the test covers what the pass does with it and not how the key is
    // caught.
    estado->oculta = true;  // a press
    h.pasada();
    EXPECT_FALSE(h.mostrada());
    h.pasada();
    EXPECT_FALSE(h.mostrada()) << "the same game keeps it hidden";
    // The first game stays open and another joins it; the new name in the list is what ends the
    // hiding.
    entorno->juegos = {"a", "b"};
    h.pasada();
    EXPECT_TRUE(h.mostrada()) << "a game that starts brings it back";
    // The pass lowers the flag itself, so the next press hides the crosshair again instead of
    // being spent on undoing an old one.
    EXPECT_FALSE(estado->oculta.load());
}

TEST_F(HiloMirilla, un_cambio_de_captura_sustituye_la_ventana) {
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    // Neither the crosshair nor the monitor changes, so the new window and its drawing can come
    // from nothing else.
    entorno->fuera = true;
    h.pasada();
    EXPECT_EQ(r().creadas, 2);
    EXPECT_EQ(h.dibujos(), 2u) << "the new window is drawn at once";
    // A new window starts out hidden and has to be shown as well, unlike a redraw in place, which
    // leaves this count alone.
    EXPECT_EQ(r().mostradas, 2);
}

}  // namespace
