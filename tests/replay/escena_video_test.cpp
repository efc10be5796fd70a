// What the video thread decides around the scene drawing: the layers of a scene, the countdown,
// the scene each output shows and the scenes that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/eventos.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"

namespace prueba_escena_video {
namespace {

namespace aj = replay::ajustes;
namespace di = replay::directo;
using namespace replay::escena;

// Unlike a default text, this sets nothing but the kind; each test fills in the fields it needs.
aj::Elemento elemento(const char* tipo) {
    aj::Elemento e;
    e.tipo = tipo;
    return e;
}

// Asking for a kind the layer does not hold throws, so a layer in the wrong place fails the test
// without a check of its own.
template <class T>
const T& como(const Capa& c) {
    return std::get<T>(c.forma);
}

// Nine elements go in and five give a layer. The picture that was not loaded, the hidden text, the
// alerts with no alert to show and the camera without a source give none. With the background
// colour and picture below them, that makes seven.
TEST(CapasEscena, cada_elemento_da_su_capa_en_orden) {
    aj::EscenaPropia s;
    // Not a colour, so the dark default 0x0D0B1A is expected as the bottom layer.
    s.fondo = "no es un color";
    s.fondo_imagen = "/f.png";
    auto pantalla = elemento("pantalla");
    pantalla.recortar = true;
    pantalla.recorte = {0.1f, 0, 0, 0};
    auto imagen = elemento("imagen");
    imagen.imagen = "/a.png";
    imagen.marco = "#ff0000";
    imagen.redonda = true;
    auto falta = elemento("imagen");
    falta.imagen = "/no.png";
    auto apagado = elemento("texto");
    apagado.on = false;
    auto texto = elemento("texto");
    texto.texto = "Hola";
    texto.color = "mal";
    auto chat = elemento("chat");
    chat.segundos = 6;
    auto alertas = elemento("alertas");
    auto camara = elemento("camara");
    auto vuelvo = elemento("vuelvo");
    // Spaces alone count as no title, so the card takes `titulo_vuelvo` from the extras.
    vuelvo.texto = "  ";
    vuelvo.mensaje = "Un momento";
    vuelvo.minutos = 5;
    s.elementos = {pantalla, imagen, falta, apagado, texto, chat, alertas, camara, vuelvo};

    auto pic = std::make_shared<ImagenEscena>();
    // Two by two pixels of four bytes each make the 16 bytes.
    pic->bgra.assign(16, 9);
    pic->ancho = pic->alto = 2;
    ImagenesEscena imagenes{{"/a.png", pic}, {"/f.png", pic}};
    ExtrasEscena x;
    x.titulo_vuelvo = "Ahora vuelvo";
    x.pie = "Directo hecho con Vornelle Kestrun";
    x.ahora_ms = 1'000'000;
    // The countdown began 1.5 s ago. Only whole seconds count as passed, so 5 minutes less 1 s
    // shows as "4:59".
    x.cuenta_desde_ms = 1'000'000 - 1'500;
    auto capas = capas_de_escena(s, imagenes, x);
    ASSERT_EQ(capas.size(), 7u);
    EXPECT_EQ(como<Capa::Color>(capas[0]).color, 0x0D0B1Au);
    const auto& fondo = como<Capa::Imagen>(capas[1]);
    EXPECT_EQ(fondo.nombre, "/f.png");
    EXPECT_TRUE(fondo.cubrir && fondo.alfa);
    EXPECT_EQ(fondo.rect, (Rectangulo{0, 0, 1, 1}));
    const auto& p = como<Capa::Pantalla>(capas[2]);
    EXPECT_TRUE(p.cubrir);
    EXPECT_EQ(p.recorte[0], 0.1f);
    const auto& im = como<Capa::Imagen>(capas[3]);
    EXPECT_EQ(im.marco, 0xFF0000u);
    EXPECT_TRUE(im.redonda && im.alfa && !im.cubrir);
    EXPECT_EQ(im.version, 1u);
    // The layer points into the loaded picture instead of copying it, so `pic` has to live as long
    // as the layers are used.
    EXPECT_EQ(im.pixeles, pic->bgra.data());
    EXPECT_EQ(como<Capa::Texto>(capas[4]).color, 0xFFFFFFu);
    EXPECT_EQ(como<Capa::Chat>(capas[5]).segundos, 6u);
    const auto& cartel = como<Capa::Cartel>(capas[6]);
    EXPECT_EQ(cartel.titulo, "Ahora vuelvo");
    EXPECT_EQ(cartel.cuenta, "4:59");
    EXPECT_EQ(cartel.mensaje, "Un momento");
    EXPECT_EQ(cartel.pie, x.pie);
    // With an alert on screen the alerts element shows it.
    x.alerta = replay::alertas::Mostrada{"kick", "Nuevo seguidor", "ana", 0.5};
    capas = capas_de_escena(s, imagenes, x);
    const auto& a = como<Capa::Alerta>(capas[6]);
    EXPECT_EQ(a.texto, "ana");
    EXPECT_FLOAT_EQ(a.opacidad, 0.5f);
    EXPECT_EQ(capas.size(), 8u);
}

TEST(CapasEscena, colores_y_cuenta_atras) {
    struct Color {
        const char* texto;
        std::optional<std::uint32_t> valor;
    };
    // Six digits are read with or without the hash and in either case, and three are doubled one
    // by one: "#abc" is 0xAABBCC. Any other length, a digit that is not hexadecimal or a colour
    // name gives nothing.
    for (const auto& c : {Color{"#0d0B1a", 0x0D0B1A}, Color{"ffffff", 0xFFFFFF}, Color{"#abc", 0xAABBCC}, Color{"", {}},
                          Color{"#12345", {}}, Color{"#12345g", {}}, Color{"red", {}}})
        EXPECT_EQ(leer_color(c.texto), c.valor) << c.texto;
    struct Cuenta {
        std::uint32_t minutos;
        std::int64_t pasados_ms;
        std::optional<std::string> texto;
    };
    const std::int64_t desde = 5'000'000;
    // Hours appear only from 60 minutes up: 90 minutes less 1801 s leaves 3599 s, "59:59". Parts
    // of a second are ignored, so 1'801'999 ms gives the same text. When no time is left there is
    // no text at all, not "0:00", and the same goes for 0 minutes.
    for (const auto& c : {Cuenta{90, 0, "1:30:00"}, Cuenta{90, 1'801'000, "59:59"}, Cuenta{90, 1'801'999, "59:59"},
                          Cuenta{5, 0, "5:00"}, Cuenta{1, 59'000, "0:01"}, Cuenta{1, 60'000, {}}, Cuenta{0, 0, {}},
                          Cuenta{600, 0, "10:00:00"}})
        EXPECT_EQ(texto_cuenta(c.minutos, desde, desde + c.pasados_ms), c.texto) << c.minutos << " " << c.pasados_ms;
    EXPECT_EQ(texto_cuenta(5, 0, desde), std::nullopt);
}

// Three scenes shared by the tests below: two horizontal and one vertical. The order differs from
// the list, so a test can tell which one was followed, and the title differs from the id, so it
// can tell which one was returned.
di::Escenas escenas() {
    di::Escenas e;
    auto escena = [](std::string id, bool vertical, std::vector<aj::Elemento> el) {
        di::Escena s;
        s.nombre = id;
        s.vertical = vertical;
        s.definicion.id = id;
        s.definicion.nombre = "Escena " + id;
        s.definicion.vertical = vertical;
        s.definicion.elementos = el;
        for (const auto& x : el) s.capas.push_back({x.tipo, x.on});
        return s;
    };
    auto pantalla = elemento("pantalla");
    // The screen covers the whole frame, which is what makes "juego" a scene with nothing to paint
    // over the picture.
    pantalla.x = pantalla.y = 0;
    pantalla.ancho = pantalla.alto = 1;
    e.propias = {escena("juego", false, {pantalla}), escena("vuelvo", false, {elemento("vuelvo")}),
                 escena("movil", true, {pantalla})};
    e.orden = {"vuelvo", "juego", "movil"};
    e.pausa = "vuelvo";
    e.privacidad = true;
    return e;
}

// An output shows its own scene if it exists and has the output's orientation. If not, it falls
// back to the chosen scene when horizontal, or to the first vertical one when vertical. "movil"
// asked for by a horizontal output therefore gives "juego".
TEST(EscenaDeSalida, propia_elegida_primera_y_la_pausa_cuando_se_tapa_el_juego) {
    replay::Grabador g;
    *g.escenas_directo.bloquear() = escenas();
    *g.escena_directo.bloquear() = "juego";
    struct Caso {
        const char* nombre;
        std::string escena;
        bool vertical;
        std::string esperada;
    };
    const Caso casos[] = {
        {"la suya", "vuelvo", false, "vuelvo"},
        {"la suya con otra orientación: la elegida", "movil", false, "juego"},
        {"sin la suya: la elegida", "", false, "juego"},
        {"vertical: la primera vertical", "", true, "movil"},
        {"una que no existe", "otra", true, "movil"},
    };
    for (const auto& c : casos) {
        di::CalidadPedida q;
        q.escena = c.escena;
        q.vertical = c.vertical;
        EXPECT_EQ(replay::video::escena_de_salida(g, q), c.esperada) << c.nombre;
    }
    // Another window over the game: every output shows the pause scene.
    g.juego_tapado = true;
    di::CalidadPedida q;
    q.escena = "movil";
    q.vertical = true;
    EXPECT_EQ(replay::video::escena_de_salida(g, q), "vuelvo");
    // Without privacy nothing changes.
    g.escenas_directo.bloquear()->value().privacidad = false;
    // The game is still covered here; the privacy option alone decides whether that matters.
    EXPECT_EQ(replay::video::escena_de_salida(g, q), "movil");
}

// The recorder remembers which scene's card is on the air and since when. Asking again for the
// same scene returns the first time, so the countdown goes on while frames are drawn.
TEST(EscenaDeSalida, la_cuenta_del_cartel_en_el_aire_sigue_y_vuelve_a_empezar_al_cambiar) {
    replay::Grabador g;
    EXPECT_EQ(inicio_cuenta(g, "vuelvo", true, 1000), 1000);
    EXPECT_EQ(inicio_cuenta(g, "vuelvo", true, 5000), 1000);
    EXPECT_EQ(inicio_cuenta(g, "otra", false, 6000), 6000);  // a preview shows the whole time
    // The preview call in between must not have touched the remembered start, or the viewers'
    // countdown would jump.
    EXPECT_EQ(inicio_cuenta(g, "vuelvo", true, 7000), 1000);
    EXPECT_EQ(inicio_cuenta(g, "juego", true, 8000), 8000);  // another scene on the air
    *g.escenas_directo.bloquear() = escenas();
    // Switching to a scene forgets the start even though "juego" was already the one being
    // counted: 9000 comes back, not 8000.
    ASSERT_TRUE(replay::directo::cambiar_escena(g, std::string("juego")));
    EXPECT_EQ(inicio_cuenta(g, "juego", true, 9000), 9000);  // the switch starts it again
}

TEST(EscenasFallidas, ordenadas_sin_repetir_y_la_pagina_avisada_solo_al_cambiar) {
    replay::Grabador g;
    *g.escenas_directo.bloquear() = escenas();
    int avisos = 0;
    // Counts only the event the page listens to. The subscription is declared after `avisos`,
    // which it captures by reference, so it ends first.
    nucleo::Suscripcion sub([&](const std::string& nombre, const Json&) { avisos += nombre == "replayvyr"; });
    // The list is stored sorted and without repeats, so two passes that find the same scenes in
    // another order compare as equal.
    replay::video::publicar_escenas_fallidas(g, {"movil", "juego", "movil"});
    EXPECT_EQ(replay::video::escenas_fallidas(g), (std::vector<std::string>{"juego", "movil"}));
    // A scene that no longer exists has no title to show, so its id is used instead.
    EXPECT_EQ(replay::video::nombres_de_escenas(g, {"juego", "ya-no"}), (std::vector<std::string>{"Escena juego", "ya-no"}));
    // The same two scenes as before, so the page is not told again. Emptying the list further down
    // is a change and does tell it.
    replay::video::publicar_escenas_fallidas(g, {"juego", "movil"});
    EXPECT_EQ(avisos, 1);
    replay::video::publicar_escenas_fallidas(g, {});
    EXPECT_TRUE(replay::video::escenas_fallidas(g).empty());
    EXPECT_EQ(avisos, 2);
}

TEST(Escenario, una_escena_de_pantalla_sola_no_se_pinta_y_otra_si_a_su_tamano) {
    replay::Grabador g;
    *g.escenas_directo.bloquear() = escenas();
    *g.escena_directo.bloquear() = "juego";
    replay::video::Escenario e;
    std::vector<std::uint8_t> px(64 * 36 * 4, 200);
    // Points into `px` without copying it; the second value is the length of a row in bytes, 64
    // pixels of four bytes.
    const Pixeles pantalla{px.data(), 64 * 4, 64, 36, false};
    // Frames are asked for between `empezar` and `terminar`, which together make one pass.
    // Drawings are shared within the pass, and the failures found are published at its end.
    e.empezar(g);
    auto sola = e.cuadro(g, {"juego", false, 32, 18}, &pantalla);
    ASSERT_TRUE(sola);
    // A null frame inside a successful result means that there is nothing to paint, which is not
    // an error. Callers must check both levels.
    EXPECT_FALSE(*sola);
    auto vuelvo = e.cuadro(g, {"vuelvo", false, 64, 36}, &pantalla);
    ASSERT_TRUE(vuelvo && *vuelvo);
    EXPECT_EQ((*vuelvo)->paso_y, 64);
    // The same scene at the same size is drawn once a pass.
    auto otra = e.cuadro(g, {"vuelvo", false, 64, 36}, &pantalla);
    ASSERT_TRUE(otra && *otra);
    // The same address, not just equal pixels: the second output reuses the first drawing.
    EXPECT_EQ((*otra)->y, (*vuelvo)->y);
    // A vertical screen-only scene is drawn.
    auto movil = e.cuadro(g, {"movil", true, 18, 32}, &pantalla);
    ASSERT_TRUE(movil && *movil);
    e.terminar(g);
    EXPECT_TRUE(replay::video::escenas_fallidas(g).empty());
}

// A scene that cannot be drawn must not stop the video. The caller gets a usable blank frame, and
// the scene goes on the failed list when the pass ends.
TEST(Escenario, un_lienzo_demasiado_grande_falla_solo_y_se_reintenta_al_pedirlo) {
    replay::Grabador g;
    *g.escenas_directo.bloquear() = escenas();
    replay::video::Escenario e;
    e.empezar(g);
    auto grande = e.cuadro(g, {"vuelvo", false, 8200, 2}, nullptr);
    ASSERT_TRUE(grande) << grande.mensaje();
    ASSERT_TRUE(*grande);  // a blank frame
    // 16 is black for the brightness plane in limited-range video.
    EXPECT_EQ((*grande)->y[0], 16);
    auto bien = e.cuadro(g, {"vuelvo", false, 64, 36}, nullptr);
    ASSERT_TRUE(bien && *bien);
    e.terminar(g);
    // The same scene was drawn well at 64 by 36 in this pass, but one failed size is enough to
    // list it.
    EXPECT_EQ(replay::video::escenas_fallidas(g), (std::vector<std::string>{"vuelvo"}));
    e.empezar(g);
    ASSERT_TRUE(e.cuadro(g, {"vuelvo", false, 8200, 2}, nullptr));
    e.terminar(g);
    // Failing again in a later pass does not add a second entry.
    EXPECT_EQ(replay::video::escenas_fallidas(g).size(), 1u);
    // Raising this counter asks for another try; once the stage is released as well, no scene is
    // listed as failed.
    ++g.reintentos_escena;
    e.soltar(g);
    EXPECT_TRUE(replay::video::escenas_fallidas(g).empty());
}

}  // namespace
}  // namespace prueba_escena_video
