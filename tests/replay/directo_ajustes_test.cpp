#include <gtest/gtest.h>

#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/directo_ajustes.hpp"

namespace {

namespace fs = std::filesystem;
namespace aj = replay::ajustes;

fs::path ruta() { return *aj::ruta_directo(); }

void escribir_archivo(std::string_view texto) {
    fs::create_directories(ruta().parent_path());
    apoyo::escribir(ruta(), texto);
}

std::vector<fs::path> apartados() {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(ruta().parent_path())) {
        const std::string n = e.path().filename().string();
        if (n.starts_with(std::string(aj::kArchivoDirecto) + ".")) r.push_back(e.path());
    }
    return r;
}

TEST(DirectoAjustes, sin_archivo_se_leen_los_valores_de_serie) {
    plataforma::prueba::Maquina maquina;
    const aj::Guardado g = aj::leer_directo();
    EXPECT_EQ(g.plataforma, "");
    EXPECT_TRUE(g.elegidas.empty());
    EXPECT_TRUE(g.destinos.empty());
    EXPECT_EQ(g.escenas.version, 0u);
    EXPECT_TRUE(g.escenas.propias.empty());
    EXPECT_EQ(g.escenas.alertas, (aj::Alertas{true, true, 6}));
    const aj::General& ge = g.general;
    EXPECT_EQ(ge.retraso, 0u);
    EXPECT_EQ(ge.reintentos, 0u);
    EXPECT_TRUE(ge.avisar_corte && ge.aviso_subida && ge.aviso_mbps && ge.aviso_twitch && ge.clips_en_directo);
    EXPECT_FALSE(ge.grabar_directo || ge.repeticion_en_escena || ge.igualar_calidad);
    EXPECT_EQ(ge.codificador, "");
    EXPECT_FALSE(fs::exists(ruta()));
}

// A file's text → whether the whole file reads as the defaults (else as `general.grabar_directo`).
struct Caso {
    const char* nombre;
    std::string texto;
    bool por_defecto;
};

TEST(DirectoAjustes, cualquier_fallo_en_cualquier_nivel_da_el_registro_de_serie_entero) {
    const std::string tecla_ok = R"("teclas": {"juego": {"mods": 1, "vk": 112, "texto": "Alt + F1"}})";
    const std::vector<Caso> casos = {
        {"solo grabar_directo", R"({"general": {"grabar_directo": true}})", false},
        {"blanco alrededor", " \t\r\n{\"general\": {\"grabar_directo\": true}}\n\t ", false},
        {"clave de más en cada nivel",
         R"({"nueva": 1, "general": {"grabar_directo": true, "otra": [1]},
             "escenas": {"x": {}, "chat": {"y": 2, "filtro": {"z": 3}}}})",
         false},
        {"registro como lista", R"({"general": [0, 0, true, true, true, true, true, true]})", false},
        {"tecla completa", R"({"general": {"grabar_directo": true}, "escenas": {)" + tecla_ok + "}}", false},
        {"retraso -1", R"({"general": {"grabar_directo": true, "retraso": -1}})", true},
        {"retraso 2.5", R"({"general": {"grabar_directo": true, "retraso": 2.5}})", true},
        {"retraso texto", R"({"general": {"grabar_directo": true, "retraso": "5"}})", true},
        {"tecla sin texto",
         R"({"general": {"grabar_directo": true}, "escenas": {"teclas": {"juego": {"mods": 1, "vk": 112}}}})", true},
        {"alinear 256",
         R"({"general": {"grabar_directo": true}, "escenas": {"propias": [{"id": "a", "elementos": [{"alinear": 256}]}]}})",
         true},
        {"recorte de tres",
         R"({"general": {"grabar_directo": true}, "escenas": {"propias": [{"elementos": [{"recorte": [0, 0, 0]}]}]}})",
         true},
        {"registro como lista demasiado larga",
         R"({"general": [0, 0, true, true, true, true, true, true, false, false, "", 1]})", true},
        {"marca de orden de bytes", "\xEF\xBB\xBF{\"general\": {\"grabar_directo\": true}}", true},
        {"utf-8 inválido", "{\"plataforma\": \"\xC3\x28\", \"general\": {\"grabar_directo\": true}}", true},
        {"miembro repetido", R"({"general": {"grabar_directo": true, "grabar_directo": true}})", true},
        {"texto detrás", R"({"general": {"grabar_directo": true}} x)", true},
        {"null en un texto", R"({"plataforma": null, "general": {"grabar_directo": true}})", true},
        {"no es un objeto", R"("general")", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        plataforma::prueba::Maquina maquina;
        escribir_archivo(c.texto);
        const aj::Guardado g = aj::leer_directo();
        if (c.por_defecto) {
            EXPECT_EQ(g, aj::Guardado{});
        } else {
            aj::Guardado esperado = g;
            esperado.general = aj::General{};
            esperado.general.grabar_directo = true;
            esperado.escenas.teclas.clear();
            EXPECT_EQ(g.general, esperado.general);
            EXPECT_EQ(g.destinos, esperado.destinos);
        }
        // Read or not, the file stays where it is.
        EXPECT_TRUE(fs::exists(ruta()));
        EXPECT_TRUE(apartados().empty());
    }
}

TEST(DirectoAjustes, el_archivo_escrito_tiene_la_forma_fija) {
    aj::Guardado g;
    g.destinos["youtube"] = {};
    g.destinos["kick"] = {};
    g.destinos["twitch"].mbps = 6;
    g.escenas.chat.alto = 1;
    g.escenas.chat.en_juego = true;
    g.escenas.titulo = "antes";
    g.escenas.camaras.push_back({});
    const std::string t = aj::texto_guardado(g);
    EXPECT_EQ(t.rfind("{\n  \"plataforma\": \"\",\n  \"elegidas\": [],\n  \"destinos\": {\n    \"kick\": {\n", 0), 0u) << t;
    EXPECT_LT(t.find("\"kick\""), t.find("\"twitch\""));
    EXPECT_LT(t.find("\"twitch\""), t.find("\"youtube\""));
    EXPECT_NE(t.find("\"mbps\": 6.0,"), std::string::npos);
    EXPECT_NE(t.find("\"x\": 0.015,"), std::string::npos);
    EXPECT_NE(t.find("\"alto\": 1.0,"), std::string::npos);
    EXPECT_NE(t.find("\"tam\": 0.024,"), std::string::npos);
    for (const char* viejo : {"en_juego", "titulo", "camaras", "\"minutos\"", "\"marca\""})
        EXPECT_EQ(t.find(viejo), std::string::npos) << viejo;
    EXPECT_NE(t.back(), '\n');
    // The earlier forms are gone once written; everything else reads back the same.
    auto leido = aj::guardado_desde_texto(t);
    ASSERT_TRUE(leido) << leido.mensaje();
    aj::Guardado sin_viejos = g;
    sin_viejos.escenas.chat.en_juego = false;
    sin_viejos.escenas.titulo.clear();
    sin_viejos.escenas.camaras.clear();
    EXPECT_EQ(*leido, sin_viejos);
}

TEST(DirectoAjustes, un_elemento_con_todo_se_escribe_y_se_lee_igual) {
    aj::Guardado g;
    aj::EscenaPropia e;
    e.id = "juego";
    aj::Elemento el = aj::texto_por_defecto();
    el.tipo = "chat";
    el.recorte = {0.1f, 0.2f, 0.3f, 0.7f};
    el.alinear = 2;
    el.tecla = aj::Tecla{3, 65, "Ctrl + Alt + A"};
    e.elementos = {el, aj::texto_por_defecto()};
    g.escenas.propias.push_back(e);
    g.escenas.teclas["juego"] = {1, 112, "Alt + F1"};
    g.escenas.chat.etiquetas = {{"twitch", "TW"}};
    g.elegidas = {"twitch", "kick"};
    auto leido = aj::guardado_desde_texto(aj::texto_guardado(g));
    ASSERT_TRUE(leido) << leido.mensaje();
    EXPECT_EQ(*leido, g);
    EXPECT_NE(aj::texto_guardado(g).find("\"tecla\": null"), std::string::npos);
}

TEST(DirectoAjustes, las_claves_de_mas_desaparecen_al_guardar) {
    plataforma::prueba::Maquina maquina;
    escribir_archivo(R"({"antigua": 1, "general": {"retraso": 5, "vieja": true}})");
    auto r = aj::cambiar_directo([](aj::Guardado& g) -> nucleo::Resultado<void> {
        EXPECT_EQ(g.general.retraso, 5u);
        g.plataforma = "kick";
        return nucleo::hecho();
    });
    ASSERT_TRUE(r) << r.mensaje();
    const std::string t = apoyo::leer(ruta());
    EXPECT_EQ(t.find("antigua"), std::string::npos);
    EXPECT_EQ(t.find("vieja"), std::string::npos);
    EXPECT_EQ(aj::leer_directo(), *r);
    EXPECT_EQ(r->general.retraso, 5u);
}

TEST(DirectoAjustes, un_archivo_danado_se_aparta_antes_de_escribir_encima) {
    plataforma::prueba::Maquina maquina;
    const std::string danado = R"({"destinos": {"twitch": {"clave": "secreta", "mbps": "6"}}})";
    escribir_archivo(danado);
    EXPECT_EQ(aj::leer_directo(), aj::Guardado{});
    EXPECT_EQ(apoyo::leer(ruta()), danado);  // reading alone moves nothing

    auto r = aj::cambiar_directo([](aj::Guardado& g) -> nucleo::Resultado<void> {
        g.general.retraso = 10;
        return nucleo::hecho();
    });
    ASSERT_TRUE(r) << r.mensaje();
    const auto aparte = apartados();
    ASSERT_EQ(aparte.size(), 1u);
    EXPECT_EQ(apoyo::leer(aparte[0]), danado);
    EXPECT_EQ(aj::leer_directo().general.retraso, 10u);
}

TEST(DirectoAjustes, un_cambio_rechazado_no_escribe_nada) {
    plataforma::prueba::Maquina maquina;
    auto r = aj::cambiar_directo([](aj::Guardado&) -> nucleo::Resultado<void> { return nucleo::fallo("no"); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "no");
    EXPECT_FALSE(fs::exists(ruta()));
}

TEST(DirectoAjustes, dos_hilos_que_cambian_partes_distintas_no_pierden_nada) {
    plataforma::prueba::Maquina maquina;
    constexpr int kVeces = 200;
    auto hilo = [](bool destinos) {
        for (int i = 0; i < kVeces; ++i) {
            auto r = aj::cambiar_directo([&](aj::Guardado& g) -> nucleo::Resultado<void> {
                if (destinos) g.destinos["d" + std::to_string(i)].fps = static_cast<std::uint32_t>(i);
                else g.elegidas.push_back("e" + std::to_string(i));
                return nucleo::hecho();
            });
            ASSERT_TRUE(r) << r.mensaje();
        }
    };
    std::thread a(apoyo::en_este_contexto(hilo), true);
    std::thread b(apoyo::en_este_contexto(hilo), false);
    a.join();
    b.join();
    const aj::Guardado g = aj::leer_directo();
    EXPECT_EQ(g.destinos.size(), static_cast<std::size_t>(kVeces));
    ASSERT_EQ(g.elegidas.size(), static_cast<std::size_t>(kVeces));
    EXPECT_EQ(g.elegidas.back(), "e" + std::to_string(kVeces - 1));
}

TEST(DirectoAjustes, sin_carpeta_de_datos_se_lee_lo_de_serie_y_guardar_lo_dice) {
    plataforma::prueba::Maquina maquina;
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    ASSERT_FALSE(nucleo::carpeta_datos());
    EXPECT_FALSE(aj::ruta_directo());
    EXPECT_EQ(aj::leer_directo(), aj::Guardado{});
    auto r = aj::guardar_directo(aj::Guardado{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sin carpeta de datos");
    EXPECT_EQ(r.error().plantilla, "sin carpeta de datos");
}

TEST(DirectoAjustes, la_tecla_exige_sus_tres_miembros) {
    struct C {
        const char* texto;
        bool vale;
    };
    for (const C& c : std::vector<C>{{R"({"mods": 1, "vk": 2, "texto": "A"})", true},
                                     {R"([1, 2, "A"])", true},
                                     {R"({"mods": 1, "vk": 2})", false},
                                     {R"([1, 2])", false},
                                     {R"({"vk": 2, "texto": "A"})", false}}) {
        SCOPED_TRACE(c.texto);
        auto j = nucleo::json::analizar(c.texto);
        ASSERT_TRUE(j);
        EXPECT_EQ(static_cast<bool>(aj::leer_tecla(*j)), c.vale);
    }
}

}  // namespace

namespace prueba_lectores_escenas {

namespace aj = replay::ajustes;

// What the page sends as `escenas`, read as the command reads it: a value → the message's piece
// (nothing when it reads).
TEST(LectoresEscenas, cada_fallo_lleva_la_pieza_de_su_mensaje) {
    struct Caso {
        const char* nombre;
        const char* escenas;
        const char* pieza;
    };
    const Caso casos[] = {
        {"alertas.segundos decimal", R"({"alertas": {"segundos": 5.5}})",
         "alertas: segundos: invalid type: floating point `5.5`, expected an integer"},
        {"alertas.segundos negativo", R"({"alertas": {"segundos": -1}})",
         "alertas: segundos: invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
        {"alertas.segundos texto", R"({"alertas": {"segundos": "5"}})",
         "alertas: segundos: invalid type: string \"5\", expected an integer"},
        {"alinear 256", R"({"propias": [{"elementos": [{"alinear": 256}]}]})", "invalid value: integer `256`"},
        {"recorte de tres", R"({"propias": [{"elementos": [{"recorte": [0, 0, 0]}]}]})",
         "recorte: invalid length 3, expected an array of 4 numbers"},
        {"tecla sin texto", R"({"propias": [{"elementos": [{"tecla": {"mods": 1, "vk": 2}}]}]})",
         "tecla: missing field `texto`"},
        {"tecla de dos", R"({"teclas": {"juego": [1, 2]}})", "invalid length 2, expected struct Tecla with 3 elements"},
        {"alertas de más", R"({"alertas": [true, true, 6, 1]})", "invalid length 4, expected fewer elements in array"},
        {"elementos no lista", R"({"propias": [{"elementos": {}}]})", "elementos: invalid type: map, expected a sequence"},
        {"etiqueta no texto", R"({"chat": {"etiquetas": {"twitch": 1}}})", "invalid type: integer `1`, expected a string"},
        {"escenas no registro", R"(3)", "invalid type: integer `3`, expected a record"},
        {"tecla null", R"({"propias": [{"elementos": [{"tecla": null}]}]})", nullptr},
        {"tecla de tres", R"({"teclas": {"juego": [1, 2, "A"]}})", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto j = nucleo::json::analizar(c.escenas);
        ASSERT_TRUE(j);
        const auto r = nucleo::json::a_registro<aj::Escenas>(*j);
        if (!c.pieza) {
            EXPECT_TRUE(r) << r.mensaje();
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_NE(r.mensaje().find(c.pieza), std::string::npos) << r.mensaje();
    }
}

TEST(LectoresEscenas, lo_que_falta_toma_lo_de_serie_y_lo_de_mas_se_ignora) {
    const auto j = nucleo::json::analizar(R"({
        "propias": [{"id": "a", "nombre": "A"}],
        "camaras": [{}, {"otra": 1}],
        "chat": {"x": 1, "nada": [1]},
        "teclas": {"juego": [1, 2, "A"]}})");
    ASSERT_TRUE(j);
    const auto r = nucleo::json::a_registro<aj::Escenas>(*j);
    ASSERT_TRUE(r) << r.mensaje();
    aj::EscenaPropia esperada;
    esperada.id = "a";
    esperada.nombre = "A";
    EXPECT_EQ(r->propias, std::vector<aj::EscenaPropia>{esperada});
    EXPECT_EQ(r->camaras, (std::vector<aj::CamaraEnEscena>{{}, {}}));
    EXPECT_EQ(r->chat.x, 1.0f);
    EXPECT_EQ(r->chat.y, aj::Chat{}.y);
    EXPECT_EQ(r->teclas.at("juego"), (aj::Tecla{1, 2, "A"}));
    EXPECT_FALSE(r->propias[0].elementos.size());
}

}  // namespace prueba_lectores_escenas
