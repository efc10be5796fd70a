// The HUD's settings file on a fixture machine: the read rules (defaults, damage, the two record
// forms, completion of the layout), the writes and the history of replaced layouts.
#include "hud/ajustes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/limite_escritura.hpp"
#include "apoyo/temporal.hpp"
#include "hud/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using hud::Ajustes;
using hud::Hud;

class AjustesHud : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    hud::Estado estado;

    void SetUp() override {
        fs::create_directories(datos());
        (void)nucleo::tomar_danados();
    }
    fs::path datos() const { return *nucleo::carpeta_datos(); }
    fs::path ruta() const { return datos() / "hud.json"; }
    void escribir(std::string_view texto) { apoyo::escribir(ruta(), texto); }
    std::vector<fs::path> apartados() const {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(datos()))
            if (e.path().filename().string().rfind("hud.json.dañado-", 0) == 0) r.push_back(e.path());
        return r;
    }
    static std::vector<std::string> ids(const Hud& h) {
        std::vector<std::string> r;
        for (const auto& e : h.elementos) r.push_back(e.id + (e.activo ? "+" : "-"));
        return r;
    }
    // A layout unlike the default and every other one of the list.
    static Hud con_tam(std::uint32_t tam) {
        Hud h;
        h.tam = tam;
        return h;
    }
};

TEST_F(AjustesHud, sin_archivo_da_los_valores_por_defecto_y_no_escribe_nada) {
    const Ajustes a = hud::leer_config();
    EXPECT_FALSE(a.activo);
    EXPECT_FALSE(a.siempre);
    EXPECT_FALSE(a.juegos.has_value());
    EXPECT_EQ(a.pantalla, "");
    EXPECT_TRUE(a.guardados.empty());
    EXPECT_TRUE(a.anteriores.empty());
    EXPECT_EQ(a.aviso_temp, (hud::AvisoTemp{true, 85, 95}));
    EXPECT_EQ(ids(a.hud), (std::vector<std::string>{"fps+", "cpu+", "ram+", "gpu+", "vram+", "hora-", "bateria-", "portatil-",
                                                    "placa-", "replay+"}));
    EXPECT_FALSE(fs::exists(ruta()));
}

TEST_F(AjustesHud, lo_que_el_archivo_da_o_por_que_se_aparta) {
    struct Caso {
        const char* nombre;
        const char* texto;
        bool danado;
    } casos[] = {
        {"empty object", "{}", false},
        {"empty file", "", true},
        {"blank file", " \t\r\n ", true},
        {"a number", "5", true},
        {"trailing text", "{} x", true},
        {"tam with a fraction", R"({"hud":{"tam":16.5}})", true},
        {"tam 16.0", R"({"hud":{"tam":16.0}})", true},
        {"tam negative", R"({"hud":{"tam":-1}})", true},
        {"fondo past 255", R"({"hud":{"fondo":300}})", true},
        {"null pantalla", R"({"pantalla":null})", true},
        {"a key twice", R"({"activo":true,"activo":false})", true},
        {"a key twice in a section", R"({"hud":{"elementos":[{"id":"fps","id":"cpu"}]}})", true},
        {"a saved layout without fecha", R"({"guardados":[{"nombre":"a","hud":{}}]})", true},
        {"a saved layout as a short array", R"({"guardados":[["a",{}]]})", true},
        {"more values than fields", R"([false,{},null,false,"",[],[],{},1])", true},
        {"unknown keys", R"({"otro":1,"hud":{"nuevo":[1]}})", false},
        {"a saved layout as an array", R"({"guardados":[["a",{},7]]})", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const auto& p : apartados()) fs::remove(p);
        (void)nucleo::tomar_danados();
        escribir(c.texto);
        const Ajustes a = hud::leer_config();
        EXPECT_EQ(apartados().size(), c.danado ? 1u : 0u);
        EXPECT_EQ(fs::exists(ruta()), !c.danado);
        EXPECT_EQ(nucleo::tomar_danados(), c.danado ? std::vector<std::string>{"hud.json"} : std::vector<std::string>{});
        if (c.danado) EXPECT_EQ(a, hud::leer_config()) << "the defaults";
        if (c.danado) EXPECT_EQ(apoyo::leer(apartados().front()), c.texto) << "kept as it was";
    }
}

TEST_F(AjustesHud, cada_valor_ausente_toma_su_defecto_por_separado) {
    escribir(R"({"activo":true,"hud":{"tam":20,"elementos":[{"id":"cpu"}]},"aviso_temp":{"cpu":90}})");
    const Ajustes a = hud::leer_config();
    EXPECT_TRUE(a.activo);
    EXPECT_EQ(a.hud.tam, 20u);
    EXPECT_EQ(a.hud.posicion, "arriba_izq");
    EXPECT_EQ(a.aviso_temp, (hud::AvisoTemp{true, 85, 90}));
    ASSERT_FALSE(a.hud.elementos.empty());
    EXPECT_EQ(a.hud.elementos[0], (hud::Elemento{"cpu", true, "", "#ffffff", {}})) << "a section with only its id";
    EXPECT_EQ(ids(a.hud), (std::vector<std::string>{"cpu+", "fps-", "ram-", "gpu-", "vram-", "hora-", "bateria-", "portatil-",
                                                    "placa-", "replay-"}));

    // A section of another kind keeps its place; an empty list gets all ten, switched off.
    escribir(R"({"hud":{"elementos":[{"id":"ping","activo":true},{"id":"gpu"},{"id":"gpu","activo":false}]}})");
    EXPECT_EQ(ids(hud::leer_config().hud),
              (std::vector<std::string>{"ping+", "gpu+", "gpu-", "fps-", "cpu-", "ram-", "vram-", "hora-", "bateria-",
                                        "portatil-", "placa-", "replay-"}));
    escribir(R"({"hud":{"elementos":[]}})");
    EXPECT_EQ(hud::leer_config().hud.elementos.size(), 10u);
    for (const auto& e : hud::leer_config().hud.elementos) EXPECT_FALSE(e.activo) << e.id;

    // The array form: the record's values in field order, the missing ones at their defaults.
    escribir(R"([true,[[],"abajo_der"],["uno"]])");
    const Ajustes b = hud::leer_config();
    EXPECT_TRUE(b.activo);
    EXPECT_EQ(b.hud.posicion, "abajo_der");
    EXPECT_EQ(b.hud.elementos.size(), 10u);
    EXPECT_EQ(b.juegos, std::vector<std::string>{"uno"});
    EXPECT_EQ(b.aviso_temp, hud::AvisoTemp{});
}

TEST_F(AjustesHud, se_escribe_entero_en_orden_y_nulo_y_lista_vacia_siguen_distintos) {
    for (const char* juegos : {"null", "[]"}) {
        SCOPED_TRACE(juegos);
        escribir(std::string(R"({"juegos":)") + juegos + R"(,"desconocida":true})");
        ASSERT_TRUE(hud::guardar_config(hud::leer_config()));
        const std::string texto = apoyo::leer(ruta());
        auto j = nucleo::json::analizar(texto);
        ASSERT_TRUE(j);
        EXPECT_EQ(nucleo::json::escribir((*j)["juegos"]), juegos);
        EXPECT_FALSE(j->contains("desconocida")) << "an unknown key is gone after the next save";
        std::vector<std::string> claves;
        for (auto it = j->begin(); it != j->end(); ++it) claves.push_back(it.key());
        EXPECT_EQ(claves, (std::vector<std::string>{"activo", "hud", "juegos", "siempre", "pantalla", "guardados",
                                                    "anteriores", "aviso_temp", "en_juego"}));
        EXPECT_EQ(texto.substr(0, 4), "{\n  ") << "indented by two spaces";
        EXPECT_EQ(texto.back(), '}') << "no line break after the last brace";
    }
}

TEST_F(AjustesHud, el_diseno_por_defecto_en_json_compacto) {
    const std::string t = hud::hud_compacto(Hud{});
    EXPECT_EQ(t.size(), 1201u);
    EXPECT_TRUE(t.starts_with(R"({"elementos":[{"id":"fps","activo":true,"etiqueta":"FPS","color":"#2ee6a0",)"
                              R"("datos":["fps","frametime"]},{"id":"cpu",)"))
        << t;
    EXPECT_TRUE(t.ends_with(R"("datos":["directo","grabando","libre","clip"]}],"posicion":"arriba_izq","margen_x":12,)"
                            R"("margen_y":12,"horizontal":false,"tam":16,"fuente":"Segoe UI","negrita":true,)"
                            R"("color_valor":"#ffffff","color_fondo":"#07080f","fondo":55,"sombra":true,)"
                            R"("intervalo_ms":1000,"ocultar_sin_datos":false,"baterias":[],"radio":-1,"opacidad_texto":100})"))
        << t;
    auto vuelta = nucleo::json::registro_de_texto<Hud>(t);
    ASSERT_TRUE(vuelta) << vuelta.mensaje();
    EXPECT_EQ(*vuelta, Hud{});
}

TEST_F(AjustesHud, la_seccion_del_grabador_aunque_falte) {
    const auto r = hud::seccion_replay({hud::seccion("fps", "FPS", "#ffffff", {}, true)});
    EXPECT_EQ(r, (hud::Elemento{"replay", false, "REC", "#ff3b3b", {"directo", "grabando", "libre", "clip"}}));
    const auto propia = hud::seccion("replay", "Grab", "#000000", {"clip"}, true);
    EXPECT_EQ(hud::seccion_replay({propia, hud::seccion_replay({})}), propia) << "the first one";
}

TEST_F(AjustesHud, guardar_cambios_lleva_el_diseno_sustituido_al_historial) {
    // Over the default layout: nothing goes to the history.
    auto r = hud::guardar_cambios(estado, con_tam(20), true, std::nullopt, false, std::nullopt);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(r->anteriores.empty());
    EXPECT_EQ(r->pantalla, "");
    EXPECT_FALSE(r->juegos.has_value());
    EXPECT_TRUE(estado.cambiado.exchange(false));

    // The same layout again: the history stays, the rest is written.
    r = hud::guardar_cambios(estado, con_tam(20), false, std::vector<std::string>{}, true, "DP-1");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->anteriores.empty());
    EXPECT_EQ(hud::leer_config().pantalla, "DP-1");
    EXPECT_EQ(hud::leer_config().juegos, std::vector<std::string>{});

    // Twenty more: the list stops at twenty, newest first, the oldest dropped.
    for (std::uint32_t tam = 21; tam <= 41; ++tam) {
        m.reloj().avanzar(std::chrono::seconds(1));
        ASSERT_TRUE(hud::guardar_cambios(estado, con_tam(tam), true, std::nullopt, false, std::nullopt));
    }
    Ajustes a = hud::leer_config();
    ASSERT_EQ(a.anteriores.size(), 20u);
    EXPECT_EQ(a.anteriores.front().hud.tam, 40u);
    EXPECT_EQ(a.anteriores.back().hud.tam, 21u) << "20, the 21st replaced, dropped";
    EXPECT_EQ(a.anteriores.front().nombre, "");
    EXPECT_EQ(a.anteriores.front().fecha, static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()));

    // Going back to a layout at position 6 moves it off the list and the one replaced to the head.
    const Hud sexto = a.anteriores[5].hud;
    ASSERT_TRUE(hud::guardar_cambios(estado, sexto, true, std::nullopt, false, std::nullopt));
    ASSERT_TRUE(hud::guardar_cambios(estado, con_tam(41), true, std::nullopt, false, std::nullopt));
    a = hud::leer_config();
    EXPECT_EQ(a.anteriores.size(), 20u);
    EXPECT_EQ(a.anteriores[0].hud.tam, sexto.tam);
    EXPECT_EQ(std::count_if(a.anteriores.begin(), a.anteriores.end(), [&](const auto& g) { return g.hud == sexto; }), 1);
}

TEST_F(AjustesHud, un_guardado_que_falla_no_cambia_nada) {
    ASSERT_TRUE(hud::guardar_cambios(estado, con_tam(20), true, std::nullopt, false, std::nullopt));
    ASSERT_TRUE(estado.cambiado.exchange(false));
    const std::string antes = apoyo::leer(ruta());
    {
        apoyo::LimiteEscritura limite(16);
        auto r = hud::guardar_cambios(estado, con_tam(30), true, std::nullopt, false, std::nullopt);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().plantilla, "no se pudo guardar");
    }
    EXPECT_EQ(apoyo::leer(ruta()), antes);
    EXPECT_FALSE(estado.cambiado.load());
}

}  // namespace

TEST_F(AjustesHud, dibujar_dentro_del_juego_se_guarda_y_un_guardado_que_no_lo_dice_lo_deja) {
    EXPECT_FALSE(hud::leer_config().en_juego) << "off on a fresh install";
    auto r = hud::guardar_cambios(estado, con_tam(20), true, std::nullopt, false, std::nullopt, true);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(r->en_juego);
    EXPECT_TRUE(hud::leer_config().en_juego);
    // An older page that does not know the setting keeps the user's choice.
    r = hud::guardar_cambios(estado, con_tam(21), true, std::nullopt, false, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_TRUE(hud::leer_config().en_juego);
    r = hud::guardar_cambios(estado, con_tam(21), true, std::nullopt, false, std::nullopt, false);
    ASSERT_TRUE(r);
    EXPECT_FALSE(hud::leer_config().en_juego);
}
