// What the user agreed to share: the file's forms, and how a file that cannot be used shares
// nothing instead of everything.
#include "contribuir/metricas.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using contribuir::Metricas;

class Consentimiento : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "metricas.json";
    fs::path apartado = datos / "metricas.json.dañado";
    void SetUp() override { fs::create_directories(datos); }
};

Metricas todas_menos(bool Metricas::*campo) {
    Metricas m;
    m.*campo = false;
    return m;
}

constexpr const char* kTodasApagadasTexto =
    "{\n  \"rutas\": false,\n  \"hardware\": false,\n  \"pantallas\": false,\n  \"perifericos\": false,\n"
    "  \"red\": false,\n  \"pais\": false,\n  \"partidas\": false,\n  \"bench\": false,\n  \"aimvyr\": false\n}";

}  // namespace

TEST_F(Consentimiento, sin_archivo_todo_se_comparte_y_leer_no_lo_crea) {
    EXPECT_EQ(contribuir::leer_metricas(), Metricas{});
    EXPECT_FALSE(fs::exists(archivo));
}

TEST_F(Consentimiento, un_archivo_que_se_lee_da_sus_interruptores_y_queda_como_estaba) {
    struct Caso {
        const char* texto;
        Metricas esperado;
    };
    const Caso casos[] = {
        {"{}", Metricas{}},
        {R"({"bench":false})", todas_menos(&Metricas::bench)},
        // Null is "not said": on. Keys it does not know are skipped.
        {R"({"rutas":null,"aimvyr":false,"tema":"oscuro"})", todas_menos(&Metricas::aimvyr)},
        {R"([true,false])", todas_menos(&Metricas::hardware)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        apoyo::escribir(archivo, c.texto);
        EXPECT_EQ(contribuir::leer_metricas(), c.esperado);
        EXPECT_EQ(apoyo::leer(archivo), c.texto);
        EXPECT_FALSE(fs::exists(apartado));
    }
}

TEST_F(Consentimiento, un_archivo_danado_se_aparta_y_no_se_comparte_nada_hasta_elegir_otra_vez) {
    const char* casos[] = {"", "no es json", R"({"red":"true"})", R"({"pais":true,"pais":true})", "7",
                           R"({"rutas":1})"};
    for (const char* texto : casos) {
        SCOPED_TRACE(texto);
        apoyo::escribir(archivo, texto);
        EXPECT_EQ(contribuir::leer_metricas(), contribuir::kTodasApagadas);
        // The damaged file waits beside, byte for byte (an older one of that name is replaced), and
        // the all-off file keeps saying no on every later read.
        EXPECT_EQ(apoyo::leer(apartado), texto);
        EXPECT_EQ(apoyo::leer(archivo), kTodasApagadasTexto);
        EXPECT_EQ(contribuir::leer_metricas(), contribuir::kTodasApagadas);
    }
    // The user is told, as of every file set aside.
    EXPECT_EQ(nucleo::tomar_danados().size(), std::size(casos));

    ASSERT_TRUE(contribuir::guardar_metricas(Metricas{}));
    EXPECT_EQ(contribuir::leer_metricas(), Metricas{});
}

// Senders read the switches at once: while one sets a damaged file aside and writes the all-off
// one, no other may meet the file missing (never chosen: shares everything) or set aside the
// all-off file in place of the user's bytes.
TEST_F(Consentimiento, leido_a_la_vez_un_archivo_danado_no_comparte_nada_en_ninguna_lectura) {
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        apoyo::escribir(archivo, "{\"aimvyr\": tru");
        std::vector<Metricas> leidas(8);
        std::vector<std::thread> hilos;
        for (auto& l : leidas) hilos.emplace_back([&l] { l = contribuir::leer_metricas(); });
        for (auto& h : hilos) h.join();
        for (const auto& l : leidas) EXPECT_EQ(l, contribuir::kTodasApagadas) << "round " << vuelta;
        EXPECT_EQ(apoyo::leer(apartado), "{\"aimvyr\": tru") << "round " << vuelta;
        EXPECT_EQ(apoyo::leer(archivo), kTodasApagadasTexto);
    }
}

TEST_F(Consentimiento, un_archivo_que_no_se_puede_leer_no_comparte_nada_y_se_deja_en_su_sitio) {
    // A folder in the file's place fails every read the way a file held by another program does.
    fs::create_directories(archivo);
    apoyo::escribir(archivo / "dentro", "x");
    const auto antes = maquina.reloj().dormido();
    EXPECT_EQ(contribuir::leer_metricas(), contribuir::kTodasApagadas);
    // Four reads, three waits of 150 ms between them.
    EXPECT_EQ(maquina.reloj().dormido() - antes, std::chrono::milliseconds(450));
    EXPECT_TRUE(fs::is_directory(archivo));
    EXPECT_EQ(apoyo::leer(archivo / "dentro"), "x");
    EXPECT_FALSE(fs::exists(apartado));
}

TEST_F(Consentimiento, se_guarda_con_sus_claves_en_orden) {
    Metricas m = todas_menos(&Metricas::red);
    m.pais = false;
    ASSERT_TRUE(contribuir::guardar_metricas(m));
    EXPECT_EQ(apoyo::leer(archivo),
              "{\n  \"rutas\": true,\n  \"hardware\": true,\n  \"pantallas\": true,\n  \"perifericos\": true,\n"
              "  \"red\": false,\n  \"pais\": false,\n  \"partidas\": true,\n  \"bench\": true,\n  \"aimvyr\": true\n}");
    EXPECT_EQ(contribuir::leer_metricas(), m);
}
