/*
 * Builds scene sets in memory, passes them through normalizar_escenas and checks what comes out:
 * missing scenes added, old settings carried over, and bad ids, numbers, keys and texts repaired
 * or dropped. The result must be stable, so that normalising a normal set leaves it equal. The
 * tests of ids, copies and limits set version 2, which keeps the version 1 carry-over out of the
 * way. The interface language is the one piece of shared state, because it decides the names of
 * the built-in scenes. The text and channel cleaners are also called directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "idioma/idioma.hpp"
#include "replay/escena.hpp"

namespace {

namespace aj = replay::ajustes;
using replay::escena::normalizar_escenas;

// Only the id and the elements are given; the name and the rest stay at the struct's defaults.
aj::EscenaPropia escena(std::string id, std::vector<aj::Elemento> elementos = {}) {
    aj::EscenaPropia s;
    s.id = std::move(id);
    s.elementos = std::move(elementos);
    return s;
}

// Starts from the default text whatever the kind, so the element has valid measures and colours
// and only what a test changes can be repaired.
aj::Elemento elemento(const char* tipo) {
    aj::Elemento e = aj::texto_por_defecto();
    e.tipo = tipo;
    return e;
}

std::vector<std::string> ids(const std::vector<aj::EscenaPropia>& l) {
    std::vector<std::string> r;
    for (const auto& s : l) r.push_back(s.id);
    return r;
}

// An empty set gets two scenes: the game, with the screen over the whole frame, and the break
// card, which is also the pause scene.
TEST(Escenas, un_archivo_de_serie_da_juego_y_vuelvo) {
    const aj::Escenas e = normalizar_escenas(aj::Escenas{});
    EXPECT_EQ(e.version, 2u);
    ASSERT_EQ(ids(e.propias), (std::vector<std::string>{"juego", "vuelvo"}));
    EXPECT_EQ(e.propias[0].nombre, "Juego");
    ASSERT_EQ(e.propias[0].elementos.size(), 1u);
    const aj::Elemento& p = e.propias[0].elementos[0];
    EXPECT_EQ(p.tipo, "pantalla");
    EXPECT_EQ(std::tie(p.x, p.y, p.ancho, p.alto), std::make_tuple(0.f, 0.f, 1.f, 1.f));
    EXPECT_EQ(e.propias[1].nombre, "Ahora vuelvo");
    ASSERT_EQ(e.propias[1].elementos.size(), 1u);
    EXPECT_EQ(e.propias[1].elementos[0].tipo, "vuelvo");
    EXPECT_EQ(e.propias[1].elementos[0].texto, "");
    EXPECT_TRUE(e.propias[1].elementos[0].marca);
    EXPECT_EQ(e.pausa, "vuelvo");
    EXPECT_EQ(e.orden, (std::vector<std::string>{"juego", "vuelvo"}));
    // Normal already: a second pass changes nothing.
    EXPECT_EQ(normalizar_escenas(e), e);
}

TEST(Escenas, los_nombres_de_serie_salen_en_el_idioma_de_la_interfaz) {
    // The language is shared by the whole program. It is put back before the first ASSERT, since a
    // failed one returns at once and would leave English set for later tests. The names checked
    // afterwards are still English because they are fixed when the set is normalised.
    const std::string antes = idioma::codigo_actual();
    aj::Escenas propia;
    propia.propias = {escena("juego")};
    propia.propias[0].nombre = "Partida";
    idioma::poner_idioma("en");
    const aj::Escenas de_serie = normalizar_escenas(aj::Escenas{});
    const aj::Escenas con_nombre = normalizar_escenas(propia);
    idioma::poner_idioma(antes);
    ASSERT_EQ(de_serie.propias.size(), 2u);
    EXPECT_EQ(de_serie.propias[0].nombre, "Game");
    EXPECT_EQ(de_serie.propias[1].nombre, "Be right back");
    // A name the user gave is theirs, in whatever language.
    ASSERT_FALSE(con_nombre.propias.empty());
    EXPECT_EQ(con_nombre.propias[1].nombre, "Partida");
}

// Version 1 kept cameras and chat beside the scenes. They become elements of the game scene on top
// of the screen, first the cameras in their order and then the chat, while the old title and
// minutes go to the break card.
TEST(Escenas, la_version_1_lleva_camaras_y_chat_a_la_escena_del_juego) {
    aj::Escenas v1;
    v1.version = 1;
    v1.titulo = "Vuelvo ya";
    v1.minutos = 5;
    aj::CamaraEnEscena con_id;
    con_id.id = "cam1";
    aj::CamaraEnEscena sin_id;
    v1.camaras = {con_id, sin_id};
    v1.chat.en_juego = true;
    v1.chat.color = "#00ff00";
    const aj::Escenas e = normalizar_escenas(v1);
    ASSERT_EQ(ids(e.propias), (std::vector<std::string>{"juego", "vuelvo"}));
    const auto& el = e.propias[0].elementos;
    ASSERT_EQ(el.size(), 4u);
    EXPECT_EQ(el[0].tipo, "pantalla");
    EXPECT_EQ(el[1].tipo, "camara");
    EXPECT_EQ(el[1].camara, "cam1");
    EXPECT_TRUE(el[1].on);
    EXPECT_FLOAT_EQ(el[1].x, 0.735f);
    EXPECT_EQ(el[2].tipo, "camara");
    // A camera without an id cannot be shown, but it keeps its place as a hidden element instead
    // of being lost.
    EXPECT_FALSE(el[2].on);
    EXPECT_EQ(el[3].tipo, "chat");
    EXPECT_EQ(el[3].color, "#00ff00");
    // The old fields are emptied once carried over; if they stayed, the same settings would live
    // in two places.
    EXPECT_FALSE(e.chat.en_juego);
    EXPECT_TRUE(e.camaras.empty());
    EXPECT_EQ(e.propias[1].elementos[0].texto, "Vuelvo ya");
    EXPECT_EQ(e.propias[1].elementos[0].minutos, 5u);
    EXPECT_EQ(e.titulo, "");
}

TEST(Escenas, los_ids_se_limpian_y_se_quedan_los_primeros) {
    aj::Escenas e;
    e.version = 2;
    e.pausa = "ñ";
    // Neither id has an allowed character, so both scenes go. With none left the game scene is
    // added, and the pause, whose id is also cleaned to nothing, stays empty.
    e.propias = {escena("ñ ñ"), escena("?!")};
    auto r = normalizar_escenas(e);
    EXPECT_EQ(ids(r.propias), (std::vector<std::string>{"juego"}));
    EXPECT_EQ(r.pausa, "");

    // "a b" is cleaned to "ab" and comes first, so the scene that was already called "ab" is the
    // one dropped as a duplicate.
    e.propias = {escena("a b"), escena("ab"), escena("c")};
    e.pausa = "c";
    r = normalizar_escenas(e);
    EXPECT_EQ(ids(r.propias), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(r.pausa, "c");

    e.propias.clear();
    e.orden.clear();
    // Twenty scenes against a limit of 16. `orden` is filled backwards, from e19 to e0, so cutting
    // its tail would be wrong: the entries of the dropped scenes e16 to e19 must go, which leaves
    // e15 in front. All the keys are the same combination, and repeats are kept.
    for (int i = 0; i < 20; ++i) {
        e.propias.push_back(escena("e" + std::to_string(i)));
        e.orden.insert(e.orden.begin(), "e" + std::to_string(i));
        e.teclas["e" + std::to_string(i)] = {1, 112, "Alt + F1"};
    }
    r = normalizar_escenas(e);
    ASSERT_EQ(r.propias.size(), 16u);
    EXPECT_EQ(r.propias.back().id, "e15");
    EXPECT_EQ(r.orden.size(), 16u);
    EXPECT_EQ(r.orden.front(), "e15");
    EXPECT_EQ(r.teclas.size(), 16u);
    EXPECT_FALSE(r.teclas.count("e16"));
    EXPECT_EQ(replay::escena::orden_escenas(r).front(), "e15");
}

// A copy's id is built from its base and its set, "juego__kick", whatever id it came with, so the
// second copy repeats the first and is dropped. Name and orientation come from the base scene, and
// its elements lose their keys.
TEST(Escenas, las_copias_viven_mientras_su_plataforma_tenga_conjunto_propio) {
    aj::Escenas e;
    e.version = 2;
    aj::EscenaPropia juego = escena("juego", {elemento("pantalla")});
    juego.nombre = "Juego";
    juego.vertical = true;
    e.propias = {juego};
    aj::EscenaPropia copia = escena("cualquiera", {elemento("texto")});
    copia.base = "juego";
    copia.conjunto = "kick";
    copia.elementos[0].tecla = aj::Tecla{1, 65, "Alt + A"};
    e.copias = {copia, copia};
    e.conjuntos = {{"kick", "kick"}, {"youtube", "nada"}};
    auto r = normalizar_escenas(e);
    ASSERT_EQ(ids(r.copias), (std::vector<std::string>{"juego__kick"}));
    EXPECT_EQ(r.copias[0].nombre, "Juego");
    EXPECT_TRUE(r.copias[0].vertical);
    EXPECT_FALSE(r.copias[0].elementos[0].tecla);
    EXPECT_EQ(r.conjuntos, (std::map<std::string, std::string>{{"kick", "kick"}}));

    // Kick now points to twitch, which has no set of its own, so the link goes and the copy goes
    // with it.
    e.conjuntos = {{"kick", "twitch"}};
    r = normalizar_escenas(e);
    EXPECT_TRUE(r.conjuntos.empty());
    EXPECT_TRUE(r.copias.empty());
}

TEST(Escenas, los_limites_de_cada_elemento) {
    struct Caso {
        const char* nombre;
        // Changes an otherwise valid element, so each row tests one repair. Values over a range go
        // to its nearest end (width 0.01 to 0.03, 500 minutes to 120), while those that are not
        // finite take a default. A crop whose opposite sides add up to 1.0 leaves no picture and
        // is cleared on all four sides, not trimmed.
        std::function<void(aj::Elemento&)> poner;
        // Exact float comparison works here because the expected values are the same literals, not
        // the result of rounding sums.
        std::function<bool(const aj::Elemento&)> comprobar;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Caso> casos = {
        {"recorte que suma 1.0", [](auto& e) { e.recorte = {0.5f, 0, 0.5f, 0}; },
         [](auto& e) { return e.recorte == std::vector<float>{0, 0, 0, 0}; }},
        {"recorte que suma 0.9", [](auto& e) { e.recorte = {0.4f, 0, 0.5f, 0}; },
         [](auto& e) { return e.recorte == std::vector<float>{0.4f, 0, 0.5f, 0}; }},
        {"recorte negativo", [](auto& e) { e.recorte = {0, -0.1f, 0, 0}; },
         [](auto& e) { return e.recorte == std::vector<float>{0, 0, 0, 0}; }},
        {"se sale por la derecha", [](auto& e) { e.x = 0.9f, e.ancho = 0.5f; },
         [](auto& e) { return e.x == 0.5f && e.ancho == 0.5f; }},
        {"demasiado estrecho", [](auto& e) { e.ancho = 0.01f; }, [](auto& e) { return e.ancho == 0.03f; }},
        {"ancho infinito", [&](auto& e) { e.ancho = inf; }, [](auto& e) { return e.ancho == 0.25f; }},
        {"x no es un número", [](auto& e) { e.x = std::nanf(""); }, [](auto& e) { return e.x == 0.f; }},
        {"tecla vk 0", [](auto& e) { e.tecla = aj::Tecla{1, 0, "A"}; }, [](auto& e) { return !e.tecla; }},
        {"tecla vk 300", [](auto& e) { e.tecla = aj::Tecla{1, 300, "A"}; }, [](auto& e) { return !e.tecla; }},
        {"tecla vk 255", [](auto& e) { e.tecla = aj::Tecla{1, 255, "A"}; }, [](auto& e) { return e.tecla.has_value(); }},
        {"colores", [](auto& e) { e.color = "rojo", e.marco = " #A0b1C2 "; },
         [](auto& e) { return e.color == "#ffffff" && e.marco == " #A0b1C2 "; }},
        {"tamaños", [&](auto& e) { e.tam = 5, e.opacidad = inf, e.alinear = 9, e.minutos = 500; },
         [](auto& e) { return e.tam == 0.3f && e.opacidad == 0.45f && e.alinear == 2 && e.minutos == 120u; }},
        {"texto libre", [](auto& e) { e.texto = " a\tb\nc\x7f "; }, [](auto& e) { return e.texto == " ab\nc "; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        aj::Escenas e;
        e.version = 2;
        aj::Elemento el = elemento("texto");
        c.poner(el);
        e.propias = {escena("juego", {el, elemento("otro")})};
        const auto r = normalizar_escenas(e);
        ASSERT_EQ(r.propias[0].elementos.size(), 1u);  // the unknown kind is gone
        EXPECT_TRUE(c.comprobar(r.propias[0].elementos[0]));
    }
}

TEST(Escenas, los_canales_de_chat_salen_de_lo_que_se_pega) {
    for (auto [pegado, canal] : std::vector<std::pair<const char*, const char*>>{
             {"  @@MiCanal ", "micanal"},
             {"https://www.twitch.tv/OtroCanal/", "otrocanal"},
             {"kick.com/ca.nal!", "canal"},
             {"///", ""},
             {"", ""}}) {
        // A pasted address yields its last part that is not empty, in lower case and without at
        // signs or punctuation: "kick.com/ca.nal!" gives "canal". Slashes alone give an empty
        // name.
        EXPECT_EQ(replay::escena::nombre_canal(pegado), canal) << pegado;
    }
    aj::Escenas e;
    e.chat.twitch = "@Streamer";
    // The first label has nothing visible in it and its entry is removed, not kept empty. The
    // second is cut after "muy", with no space left at the end.
    e.chat.etiquetas = {{"twitch", " \x01 "}, {"kick", "Kick de verdad, muy largo"}};
    e.alertas.segundos = 1;
    const auto r = normalizar_escenas(e);
    EXPECT_EQ(r.chat.twitch, "streamer");
    EXPECT_EQ(r.chat.etiquetas, (std::map<std::string, std::string>{{"kick", "Kick de verdad, muy"}}));
    EXPECT_EQ(r.alertas.segundos, 3u);
}

}  // namespace

namespace {

// Cutting can leave a space at the end: "abc d" cut to 4 is "abc ". It has to be trimmed after the
// cut as well, or a second pass would change the text and a normal set would not stay equal.
TEST(Escenas, limpiar_un_texto_limpio_no_lo_cambia) {
    for (const char* t : {" \x01 a", "abc d", "\t\x7f x \x02", "ñandú"}) {
        const std::string una = replay::escena::limpiar(t, 4);
        EXPECT_EQ(replay::escena::limpiar(una, 4), una) << t;
    }
    // The limit counts letters, not bytes: "ñandú" is 5 letters but 7 bytes in UTF-8, and a cut by
    // bytes could split a letter.
    EXPECT_EQ(replay::escena::limpiar("ñandú y más", 5), "ñandú");
}

}  // namespace
