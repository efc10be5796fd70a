// The chat box's lines: what each part of the user's filter hides, the labels and colours the
// scene drawing gets, the shared list kept while nothing changes, and replay_directo_chat through
// the same filter.
#include "apoyo/grabador.hpp"
#include "replay/directo/capa_chat.hpp"

#include <gtest/gtest.h>

#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "replay/directo/comandos_sesion.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"

namespace {

namespace ch = replay::chat;
using replay::ajustes::FiltroChat;

// The arguments come in a different order from the message's fields: the colour sits between
// author and text there, but is last here because few tests set it.
ch::MensajeChat msg(std::string autor, std::string texto, std::string plataforma = "twitch", std::string color = "") {
    return {std::move(plataforma), std::move(autor), std::move(color), std::move(texto), {}};
}

TEST(FiltroCapaChat, cada_parte_del_filtro_oculta_lo_suyo) {
    // Each filter below turns on a single part and leaves the rest at their defaults, so a hidden
    // row can be blamed on that part alone.
    FiltroChat comandos;
    comandos.comandos = true;
    FiltroChat enlaces;
    enlaces.enlaces = true;
    FiltroChat bots;
    bots.bots = true;
    FiltroChat personas;
    // The list is untidy on purpose: spaces, an at sign, mixed case and an empty item between
    // commas. It must still match pesado and otro, and the empty item must not match other people.
    personas.personas = " @PesaDo , ,otro";
    FiltroChat palabras;
    palabras.palabras = "spoiler, final boss";
    struct Caso {
        const char* nombre;
        FiltroChat filtro;
        std::string autor, texto;
        bool pasa;
    };
    // Rows come in pairs around each limit. A command needs its exclamation mark at the start. A
    // link without a scheme or www needs a name, one dot and a known ending, so 1.2, archivo.exe
    // and espera..com pass. Bots and people match on the whole name, and words match between word
    // boundaries, all without regard to case.
    const Caso casos[] = {
        {"orden con comandos", comandos, "ana", "!discord", false},
        {"orden sin comandos", FiltroChat{}, "ana", "!discord", true},
        {"exclamación dentro", comandos, "ana", "hola!", true},
        {"esquema", enlaces, "ana", "mira https://x.invalid/a", false},
        {"esquema raro", enlaces, "ana", "ftp://algo", false},
        {"www", enlaces, "ana", "entra en www.ejemplo", false},
        {"nombre.gg", enlaces, "ana", "únete a discord.gg", false},
        {"nombre.gg con ruta", enlaces, "ana", "discord.gg/abc123 ya", false},
        {"entre paréntesis", enlaces, "ana", "(tienda.com)", false},
        {"con consulta", enlaces, "ana", "x.tv?y=1", false},
        {"mayúsculas", enlaces, "ana", "VISITA MIWEB.COM", false},
        {"versión", enlaces, "ana", "la 1.2 va mejor que la 1.10", true},
        {"final fuera de la lista", enlaces, "ana", "archivo.exe y foto.png", true},
        {"punto tras punto", enlaces, "ana", "espera..com", true},
        {"punto al principio", enlaces, "ana", ".com", true},
        {"sin filtro de enlaces", FiltroChat{}, "ana", "discord.gg/abc", true},
        {"bot", bots, "Nightbot", "usa !comandos", false},
        {"bot en minúsculas", bots, "streamelements", "hola", false},
        {"no es bot", bots, "nightbotfan", "hola", true},
        {"bot sin filtro", FiltroChat{}, "Nightbot", "hola", true},
        {"persona con arroba", personas, "pesado", "hola", false},
        {"persona en mayúsculas", personas, "PESADO", "hola", false},
        {"otra persona de la lista", personas, "Otro", "hola", false},
        {"persona parecida", personas, "pesado2", "hola", true},
        {"palabra entera", palabras, "ana", "SPOILER alert", false},
        {"palabra al final", palabras, "ana", "cuidado: spoiler!", false},
        {"palabra más larga", palabras, "ana", "spoilers", true},
        {"palabra dentro", palabras, "ana", "nospoiler", true},
        {"dos palabras", palabras, "ana", "el Final Boss llega", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ch::pasa_filtro(msg(c.autor, c.texto), c.filtro), c.pasa) << c.nombre << ": " << c.texto;
}

TEST(FiltroCapaChat, guarda_el_orden_de_los_que_pasan) {
    FiltroChat f;
    f.comandos = true;
    f.bots = true;
    // Moobot falls to the bots part and !tres to the commands part, which leaves the first and
    // last messages in their original order.
    auto r = ch::filtrar({msg("a", "uno"), msg("Moobot", "dos"), msg("b", "!tres"), msg("c", "cuatro")}, f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].texto, "uno");
    EXPECT_EQ(r[1].texto, "cuatro");
}

TEST(FiltroCapaChat, colores_de_autor) {
    EXPECT_EQ(ch::leer_color("#FF0080"), 0xFF0080u);
    EXPECT_EQ(ch::leer_color("00ff00"), 0x00FF00u);
    // Six hexadecimal digits are required and the hash is optional. Three digits, seven digits or
    // a letter such as G give no colour instead of a partial one.
    for (const char* c : {"", "#fff", "#GG0000", "#1234567", "rojo"}) EXPECT_FALSE(ch::leer_color(c)) << c;
}

class CapaChat : public ::testing::Test {
protected:
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    // The layer is built from the recorder of the current context, so ambito has to be declared
    // before it. Members are also destroyed in reverse, which ends the layer before its context.
    ch::CapaDelChat capa{apoyo::grabador()};

    void poner(const replay::ajustes::Chat& chat) {
        replay::directo::Escenas e;
        e.chat = chat;
        *apoyo::grabador().escenas_directo.bloquear() = e;
    }
};

TEST_F(CapaChat, etiqueta_color_y_la_misma_lista_sin_mensajes_nuevos) {
    replay::ajustes::Chat chat;
    chat.etiquetas = {{"kick", "K"}};
    chat.filtro.comandos = true;
    poner(chat);
    ch::guardar_mensaje(apoyo::grabador(), msg("ana", "hola", "kick", "#00FF00"));
    ch::guardar_mensaje(apoyo::grabador(), msg("bea", "!orden", "twitch"));
    ch::guardar_mensaje(apoyo::grabador(), msg("eva", "qué tal", "twitch", "azul"));

    auto primera = capa.capa_chat();
    // Three messages were stored and bea's command is hidden. Ana gets the Kick label and her own
    // colour, while eva has no label for Twitch and a colour that cannot be read, which becomes 0.
    ASSERT_EQ(primera->size(), 2u);
    EXPECT_EQ((*primera)[0].etiqueta, "K");
    EXPECT_EQ((*primera)[0].color, 0x00FF00u);
    EXPECT_EQ((*primera)[1].etiqueta, "");
    EXPECT_EQ((*primera)[1].color, 0u);
    // The same pointer comes back while neither the messages nor the settings have changed, so
    // drawing a frame does not rebuild the list.
    EXPECT_EQ(capa.capa_chat().get(), primera.get());

    ch::guardar_mensaje(apoyo::grabador(), msg("ivo", "nuevo"));
    auto segunda = capa.capa_chat();
    // Comparing addresses is sound because primera still holds the old list, so its memory cannot
    // have been reused for the new one.
    EXPECT_NE(segunda.get(), primera.get());
    EXPECT_EQ(segunda->size(), 3u);
    EXPECT_EQ(primera->size(), 2u) << "a list handed out never changes under its reader";

    chat.filtro.comandos = false;
    poner(chat);
    // Bea's command appears now although it arrived earlier: messages are stored unfiltered and
    // the filter is applied on reading. No new message came in, so a change of settings is enough
    // to rebuild the list.
    EXPECT_EQ(capa.capa_chat()->size(), 4u);
}

TEST_F(CapaChat, sin_escenas_todo_pasa_y_un_directo_nuevo_vacia_la_lista) {
    ch::guardar_mensaje(apoyo::grabador(), msg("Nightbot", "!hola"));
    EXPECT_EQ(capa.capa_chat()->size(), 1u);
    ch::vaciar_mensajes(apoyo::grabador());
    EXPECT_TRUE(capa.capa_chat()->empty());
}

TEST_F(CapaChat, replay_directo_chat_usa_el_mismo_filtro) {
    auto vacio = replay::directo::chat_directo(apoyo::grabador());
    EXPECT_TRUE(vacio["chat"].is_null());
    EXPECT_EQ(vacio["mensajes"], Json::array());

    replay::ajustes::Chat chat;
    chat.twitch = "canal";
    chat.filtro.palabras = "spoiler";
    poner(chat);
    ch::guardar_mensaje(apoyo::grabador(), msg("ana", "SPOILER alert", "twitch", "#FF0000"));
    ch::guardar_mensaje(apoyo::grabador(), msg("bea", "spoilers", "kick", "#00FF00"));
    auto j = replay::directo::chat_directo(apoyo::grabador());
    // The version is the change counter, which also moves for messages the filter hides. Here it
    // covers ana's message, although just bea's is returned.
    EXPECT_EQ(j["version"].get<std::uint64_t>(), ch::cambios_chat(apoyo::grabador()));
    // The colour stays as the text the platform sent, unlike the number given to the scene
    // drawing.
    EXPECT_EQ(j["mensajes"], Json::parse(R"([{"plataforma":"kick","autor":"bea","color":"#00FF00","texto":"spoilers"}])"));
    EXPECT_EQ(j["chat"]["twitch"], "canal");
    EXPECT_EQ(j["chat"]["filtro"]["palabras"], "spoiler");
}

}  // namespace
