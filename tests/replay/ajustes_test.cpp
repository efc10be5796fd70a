/*
 * Checks how the replay settings are read, normalised, written and applied to the recorder.
 * Reading is strict about form and types but does not correct values; saving brings them into
 * range, writes the file and then passes them to the recorder. Tests that touch the file first
 * create a Maquina, which gives them a start without a settings file. apoyo::grabador() hands out
 * the same recorder on repeated calls, so tests set the fields they rely on and compare its change
 * counter by difference.
 */
#include <gtest/gtest.h>

#include "apoyo/grabador.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/ajustes.hpp"
#include "replay/estado.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

namespace fs = std::filesystem;
using replay::Ajustes;

// Asked anew on each call and not kept, since each test, and each case in some loops, has a
// machine of its own.
fs::path ruta_archivo() { return *replay::ruta_ajustes(); }

// Creates the folder first, because nothing has been saved on a fresh machine and the folder may
// not exist yet.
void escribir_archivo(std::string_view texto) {
    fs::create_directories(ruta_archivo().parent_path());
    apoyo::escribir(ruta_archivo(), texto);
}

TEST(AjustesReplay, sin_archivo_se_leen_los_valores_de_serie_y_no_se_crea_nada) {
    plataforma::prueba::Maquina maquina;
    const Ajustes a = replay::leer_ajustes();
    EXPECT_FALSE(a.activo);
    EXPECT_EQ(a.segundos, 30u);
    EXPECT_EQ(a.calidad, "normal");
    EXPECT_EQ(a.resolucion, "nativa");
    EXPECT_EQ(a.formato, "auto");
    EXPECT_EQ(a.codificador, "grafica");
    EXPECT_EQ(a.contenedor, "mkv");
    EXPECT_EQ(a.fps, 60u);
    EXPECT_TRUE(a.audio_juego && a.audio_discord && a.audio_micro && a.audio_resto);
    EXPECT_EQ(a.volumen, (std::array<std::uint32_t, 4>{100, 100, 100, 100}));
    // The order of this list matters: each key is one function key below the one before it.
    const std::vector<replay::Tecla> teclas = {a.tecla, a.tecla_grabar, a.tecla_pausa,
                                               a.tecla_escena, a.tecla_micro, a.tecla_marca};
    for (std::size_t i = 0; i < teclas.size(); ++i) {
        EXPECT_EQ(teclas[i].mods, 1u);
        // 121 is the virtual key code of F10 on Windows. i = 0 gives 121 and "Alt + F10", i = 5
        // gives 116 and "Alt + F5".
        EXPECT_EQ(teclas[i].vk, 121u - i);
        EXPECT_EQ(teclas[i].texto, "Alt + F" + std::to_string(10 - i));
    }
    // Reading must not write the defaults out.
    EXPECT_FALSE(fs::exists(ruta_archivo()));
}

// What the file holds → whether it reads as exactly the defaults (else `comprobar` checks it).
struct CasoLectura {
    const char* nombre;
    std::string texto;
    bool por_defecto;
};

// One fault anywhere discards the whole file instead of just the bad key. Nearly all texts set
// "activo" to true, which is not the default, so a reader that kept the good keys would be caught.
TEST(AjustesReplay, el_lector_estricto_da_todo_el_registro_de_serie_ante_cualquier_fallo) {
    // The range cases sit one past what the type holds: 4294967296 for 32 bits, 65536 for 16, 256
    // for 8. Integers must be written as integers, so 30.0 and 3e1 fail although their value is
    // whole. Just three texts are accepted: the plain one, the one with blanks behind the object
    // and the one with an unknown key.
    const std::vector<CasoLectura> casos = {
        {"solo activo", R"({"activo": true})", false},
        {"fps como texto", R"({"activo": true, "fps": "60"})", true},
        {"tres volúmenes", R"({"activo": true, "volumen": [1, 2, 3]})", true},
        {"cinco volúmenes", R"({"activo": true, "volumen": [1, 2, 3, 4, 5]})", true},
        {"tecla sin texto", R"({"activo": true, "tecla": {"mods": 1, "vk": 2}})", true},
        {"marca de orden de bytes", "\xEF\xBB\xBF{\"activo\": true}", true},
        {"comentario", "{\"activo\": true /* x */}", true},
        {"coma final", R"({"activo": true,})", true},
        {"clave repetida", R"({"activo": true, "activo": true})", true},
        {"texto detrás", R"({"activo": true} x)", true},
        {"segundo objeto detrás", R"({"activo": true}{})", true},
        {"segundos con decimales", R"({"activo": true, "segundos": 30.0})", true},
        {"segundos con exponente", R"({"activo": true, "segundos": 3e1})", true},
        {"segundos negativos", R"({"activo": true, "segundos": -1})", true},
        {"segundos fuera de rango", R"({"activo": true, "segundos": 4294967296})", true},
        {"botón de ratón fuera de rango", R"({"activo": true, "clip_raton": 256})", true},
        {"mando fuera de rango", R"({"activo": true, "clip_mando": 65536})", true},
        {"null en una bandera", R"({"activo": true, "en_disco": null})", true},
        {"por juego con decimales", R"({"activo": true, "por_juego": {"a": 1.5}})", true},
        {"no es un objeto", R"([true])", true},
        {"anidado de más", "{\"activo\": true, \"x\": " + std::string(130, '[') + std::string(130, ']') + "}", true},
        {"blanco detrás", "{\"activo\": true}  \n\t", false},
        {"clave desconocida", R"({"activo": true, "nueva": {"a": [1]}})", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new machine for each case, so that no case reads the file of the one before.
        plataforma::prueba::Maquina maquina;
        escribir_archivo(c.texto);
        const Ajustes a = replay::leer_ajustes();
        if (c.por_defecto) {
            EXPECT_EQ(a, replay::ajustes_por_defecto());
        } else {
            // Everything but activo stays at its default, so the unknown key has to vanish without
            // a trace.
            Ajustes esperado;
            esperado.activo = true;
            EXPECT_EQ(a, esperado);
        }
        // Read, never moved.
        EXPECT_TRUE(fs::exists(ruta_archivo()));
    }
}

TEST(AjustesReplay, el_lector_no_recorta_ni_comprueba_mas_que_el_tipo) {
    // 3 seconds, 45 fps and a volume of 999 are all values that saving would change, yet they come
    // through as written. In the raw string, "C:\\" is the JSON escape for a single backslash.
    auto a = replay::ajustes_desde_json(R"({"segundos": 3, "fps": 45, "volumen": [999, 0, 1, 2],
        "juegos": null, "carpeta": "C:\\", "por_juego": {"b": 1, "a": 2}, "mbps": 7})");
    ASSERT_TRUE(a) << a.mensaje();
    EXPECT_EQ(a->segundos, 3u);
    EXPECT_EQ(a->fps, 45u);
    EXPECT_EQ(a->volumen[0], 999u);
    // null is accepted here and reads as no list at all, whereas null in a flag makes the file
    // invalid.
    EXPECT_FALSE(a->juegos);
    EXPECT_EQ(a->carpeta, "C:\\");
    // A whole number is accepted where the field holds a fraction; the reverse, a fraction in an
    // integer field, is refused.
    EXPECT_EQ(a->mbps, 7.0);
}

TEST(AjustesReplay, las_claves_desconocidas_desaparecen_al_guardar) {
    plataforma::prueba::Maquina maquina;
    escribir_archivo(R"({"activo": true, "antigua": 1, "segundos": 45})");
    Ajustes a = replay::leer_ajustes();
    EXPECT_TRUE(a.activo);
    EXPECT_EQ(a.segundos, 45u);
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    const std::string texto = apoyo::leer(ruta_archivo());
    // The file is written from the record and not from the text that was read, so a key the record
    // does not know cannot survive a save.
    EXPECT_EQ(texto.find("antigua"), std::string::npos);
    // Equal because 45 seconds and the other values are already in their normal form; otherwise
    // the file would hold corrected ones.
    EXPECT_EQ(replay::leer_ajustes(), a);
}

TEST(AjustesReplay, el_archivo_escrito_tiene_la_forma_fija_y_se_lee_igual) {
    Ajustes a;
    a.juegos = std::vector<std::string>{"steam:1"};
    // Given as z, a on purpose: the map sorts its keys, so the file lists "a" before "z" whatever
    // the order of insertion.
    a.por_juego = {{"z", 10}, {"a", 20}};
    const std::string texto = replay::escribir_ajustes(a);
    // rfind with position 0 can match at the start alone, so this compares a prefix without
    // searching the rest of the text.
    EXPECT_EQ(texto.rfind("{\n  \"activo\": false,\n  \"juegos\": [\n    \"steam:1\"\n  ],\n  \"segundos\": 30,\n"
                          "  \"por_juego\": {\n    \"a\": 20,\n    \"z\": 10\n  },\n",
                          0),
              0u)
        << texto;
    EXPECT_NE(texto.find("\"carpeta\": null,"), std::string::npos);
    EXPECT_NE(texto.find("\"tecla\": {\n    \"mods\": 1,\n    \"vk\": 121,\n    \"texto\": \"Alt + F10\"\n  },"),
              std::string::npos);
    EXPECT_NE(texto.find("\"grabar_siempre_juegos\": []"), std::string::npos);
    // The text ends with the closing brace, without a line break.
    EXPECT_NE(texto.back(), '\n');
    auto leido = replay::ajustes_desde_json(texto);
    ASSERT_TRUE(leido);
    EXPECT_EQ(*leido, a);
    // The 32 keys, in order.
    auto j = nucleo::json::analizar(texto);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->size(), 32u);
    EXPECT_EQ(j->begin().key(), "activo");
    // The last key would sort before the "tecla" ones, so this also shows that the parser keeps
    // the order of the file.
    EXPECT_EQ(std::prev(j->end()).key(), "grabar_siempre_juegos");
}

// Plain function pointers, so the lambdas in the table must not capture anything.
struct CasoGuardado {
    const char* nombre;
    void (*cambiar)(Ajustes&);
    void (*comprobar)(const Ajustes&);
};

TEST(AjustesReplay, guardar_normaliza_los_valores) {
    // Seconds are held between 5 and 7200, so 0 gives 5 and 100000 gives 7200. fps ends as 30 or
    // 60: 0 and 30 give 30, 31 gives 60. A per-game time under 5 is removed, not raised, and 99999
    // stays. Volumes stop at 200. A root or system folder is dropped, while an empty or blank
    // folder text is kept as it is.
    const std::vector<CasoGuardado> casos = {
        {"segundos 0", [](Ajustes& a) { a.segundos = 0; }, [](const Ajustes& a) { EXPECT_EQ(a.segundos, 5u); }},
        {"segundos 5", [](Ajustes& a) { a.segundos = 5; }, [](const Ajustes& a) { EXPECT_EQ(a.segundos, 5u); }},
        {"segundos 6", [](Ajustes& a) { a.segundos = 6; }, [](const Ajustes& a) { EXPECT_EQ(a.segundos, 6u); }},
        {"segundos 3600", [](Ajustes& a) { a.segundos = 3600; }, [](const Ajustes& a) { EXPECT_EQ(a.segundos, 3600u); }},
        {"segundos 100000", [](Ajustes& a) { a.segundos = 100000; },
         [](const Ajustes& a) { EXPECT_EQ(a.segundos, 7200u); }},
        {"fps 30", [](Ajustes& a) { a.fps = 30; }, [](const Ajustes& a) { EXPECT_EQ(a.fps, 30u); }},
        {"fps 31", [](Ajustes& a) { a.fps = 31; }, [](const Ajustes& a) { EXPECT_EQ(a.fps, 60u); }},
        {"fps 0", [](Ajustes& a) { a.fps = 0; }, [](const Ajustes& a) { EXPECT_EQ(a.fps, 30u); }},
        {"por juego", [](Ajustes& a) { a.por_juego = {{"a", 4}, {"b", 5}, {"c", 99999}}; },
         [](const Ajustes& a) { EXPECT_EQ(a.por_juego, (std::map<std::string, std::uint32_t>{{"b", 5}, {"c", 99999}})); }},
        {"volumen", [](Ajustes& a) { a.volumen = {250, 0, 200, 100}; },
         [](const Ajustes& a) { EXPECT_EQ(a.volumen, (std::array<std::uint32_t, 4>{200, 0, 200, 100})); }},
        {"carpeta raíz", [](Ajustes& a) { a.carpeta = "/"; }, [](const Ajustes& a) { EXPECT_FALSE(a.carpeta); }},
        {"carpeta del sistema", [](Ajustes& a) { a.carpeta = "/usr/share/clips"; },
         [](const Ajustes& a) { EXPECT_FALSE(a.carpeta); }},
        {"carpeta de Windows", [](Ajustes& a) { a.carpeta = "C:\\Windows\\System32"; },
         [](const Ajustes& a) { EXPECT_FALSE(a.carpeta); }},
        {"carpeta vacía", [](Ajustes& a) { a.carpeta = ""; }, [](const Ajustes& a) { EXPECT_EQ(a.carpeta, ""); }},
        {"carpeta en blanco", [](Ajustes& a) { a.carpeta = "   "; }, [](const Ajustes& a) { EXPECT_EQ(a.carpeta, "   "); }},
        {"carpeta permitida", [](Ajustes& a) { a.carpeta = "/srv/clips"; },
         [](const Ajustes& a) { EXPECT_EQ(a.carpeta, "/srv/clips"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        plataforma::prueba::Maquina maquina;
        Ajustes a;
        c.cambiar(a);
        auto r = replay::guardar_ajustes(apoyo::grabador(), a);
        ASSERT_TRUE(r) << r.mensaje();
        // Looks at the record that the save returned, which holds the corrected values; the one
        // passed in is not changed.
        c.comprobar(*r);
        // What was answered is what the file holds.
        EXPECT_EQ(apoyo::leer(ruta_archivo()), replay::escribir_ajustes(*r));
        EXPECT_EQ(replay::leer_ajustes(), *r);
    }
}

TEST(AjustesReplay, guardar_aplica_el_cambio_al_grabador) {
    plataforma::prueba::Maquina maquina;
    auto& g = apoyo::grabador();
    // Starts muted, so that the save with the microphone off has a mute to clear.
    g.micro_silenciado = true;
    // The recorder is shared, so the counter is compared with its value on entry and not with
    // zero.
    const auto cambios = g.cambios_hud_fuera.load();
    Ajustes a;
    a.audio_micro = false;
    a.hud_en_grabacion = false;
    // The first value is above the limit: the recorder must receive 200, the normalised volume,
    // and not 300.
    a.volumen = {300, 50, 200, 7};
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    EXPECT_FALSE(g.micro_silenciado);
    EXPECT_FALSE(replay::copiar_estado(g).micro_silenciado);
    EXPECT_TRUE(g.hud_fuera_de_captura);
    // The counter moves when the flag flips, not on each save, so the recorder has to come in with
    // the HUD still part of the capture.
    EXPECT_EQ(g.cambios_hud_fuera.load(), cambios + 1);
    EXPECT_EQ(g.volumenes_audio[0].load(), 200u);
    EXPECT_EQ(g.volumenes_audio[1].load(), 50u);
    EXPECT_EQ(g.volumenes_audio[3].load(), 7u);
    // The same flag again is no change.
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    EXPECT_EQ(g.cambios_hud_fuera.load(), cambios + 1);
    // The microphone on keeps a mute.
    g.micro_silenciado = true;
    a.audio_micro = true;
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    EXPECT_TRUE(g.micro_silenciado);
}

TEST(AjustesReplay, un_archivo_danado_se_aparta_antes_de_que_el_primer_guardado_lo_pise) {
    plataforma::prueba::Maquina maquina;
    // Valid JSON with a wrong type, so the reader refuses it as a whole.
    escribir_archivo("{\"activo\": true, \"fps\": \"60\"}");
    EXPECT_EQ(replay::leer_ajustes(), replay::ajustes_por_defecto());
    // Read a second time to show that the first read left the damaged file in its place.
    EXPECT_EQ(replay::leer_ajustes(), replay::ajustes_por_defecto());
    // Reading moved nothing.
    EXPECT_EQ(apoyo::entradas(ruta_archivo().parent_path()), std::vector<std::string>{"replayvyr.json"});
    // Saving is what moves the damaged file: it is put aside under a new name before the new
    // settings take its place.
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), Ajustes{}));
    bool apartado = false;
    for (const auto& e : fs::directory_iterator(ruta_archivo().parent_path()))
        if (e.path().filename().string().rfind("replayvyr.json.", 0) == 0) {
            apartado = true;
            // The file put aside keeps its bytes unchanged, so the user's old values can still be
            // recovered from it by hand.
            EXPECT_EQ(apoyo::leer(e.path()), "{\"activo\": true, \"fps\": \"60\"}");
        }
    EXPECT_TRUE(apartado);
    EXPECT_EQ(apoyo::leer(ruta_archivo()), replay::escribir_ajustes(Ajustes{}));
}

TEST(AjustesReplay, un_guardado_fallido_deja_el_archivo_y_el_grabador_como_estaban) {
    plataforma::prueba::Maquina maquina;
    Ajustes antes;
    antes.segundos = 60;
    // A good save first, so that there are both a file and a recorder state which the failed save
    // must leave alone.
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), antes));
    auto& g = apoyo::grabador();
    g.micro_silenciado = true;
    const auto cambios = g.cambios_hud_fuera.load();
    // The save finishes with a rename, so a rename that reports a full disk makes it fail at its
    // last step, after the new text was prepared.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    Ajustes despues;
    despues.audio_micro = false;
    // Set to the opposite of the saved value, so that applying the settings in spite of the
    // failure would move the counter.
    despues.hud_en_grabacion = !antes.hud_en_grabacion;
    despues.volumen = {1, 1, 1, 1};
    auto r = replay::guardar_ajustes(apoyo::grabador(), despues);
    // Put back before the first check, because a failing ASSERT leaves the test at once and the
    // false rename would stay in force for later tests.
    plataforma::prueba::fijar_renombrar(nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "no se pudo guardar");
    EXPECT_EQ(replay::leer_ajustes(), replay::normalizar(antes));
    EXPECT_TRUE(g.micro_silenciado);
    EXPECT_EQ(g.cambios_hud_fuera.load(), cambios);
    // 100 comes from the earlier save; 1 would mean that the recorder was changed before the file
    // was known to be written.
    EXPECT_EQ(g.volumenes_audio[0].load(), 100u);
}

// A wrong type is refused with a text that names both the command and the argument.
TEST(AjustesReplay, el_argumento_de_la_pagina_rechaza_con_el_texto_del_puente) {
    auto mal = replay::ajustes_del_argumento(Json{{"fps", "60"}}, "replay_guardar");
    ASSERT_FALSE(mal);
    EXPECT_NE(mal.mensaje().find("replay_guardar"), std::string::npos) << mal.mensaje();
    EXPECT_NE(mal.mensaje().find("ajustes"), std::string::npos) << mal.mensaje();
    auto bien = replay::ajustes_del_argumento(Json{{"segundos", 9000}}, "replay_guardar");
    ASSERT_TRUE(bien);
    // 9000 is above the 7200 that saving allows: converting the argument checks types and leaves
    // the limits to the save.
    EXPECT_EQ(bien->segundos, 9000u);
}

}  // namespace
