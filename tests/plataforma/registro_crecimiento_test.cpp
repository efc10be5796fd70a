// The registry stand-in grows in proportion to what it holds: a ".reg" import of eight times the
// values, or a registry file of eight times the keys or values, costs at most sixteen times the
// processor time of this thread (a search per value would cost about sixty-four).
#include <gtest/gtest.h>

#include <string>

#include "apoyo/crecimiento_lineal.hpp"
#include "nucleo/json.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/registro.hpp"

namespace {

using namespace plataforma;


// Values in one key and subkeys under one key, as an export writes them.
std::string reg_de(std::size_t n) {
    std::string t = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Juego]\r\n";
    for (std::size_t i = 0; i < n; ++i) t += "\"v" + std::to_string(i) + "\"=dword:00000001\r\n";
    for (std::size_t i = 0; i < n / 4; ++i) t += "\r\n[HKEY_CURRENT_USER\\Software\\Juego\\k" + std::to_string(i) + "]\r\n\"a\"=\"b\"\r\n";
    return t;
}

TEST(RegistroCrecimiento, importar_un_reg) {
    auto medir = [](const std::string& texto) {
        auto r = registro_en_memoria(Json::object());
        ASSERT_TRUE(r);
        ASSERT_EQ(aplicar_reg(**r, texto).codigo, 0);
    };
    EXPECT_LT(apoyo::razon_lineal(250, reg_de, medir), apoyo::kRazonOchoVeces);

    // Importing it twice writes each value over itself: the second pass finds every name.
    auto dos_veces = [](const std::string& texto) {
        auto r = registro_en_memoria(Json::object());
        ASSERT_TRUE(r);
        ASSERT_EQ(aplicar_reg(**r, texto).codigo, 0);
        ASSERT_EQ(aplicar_reg(**r, texto).codigo, 0);
    };
    EXPECT_LT(apoyo::razon_lineal(250, reg_de, dos_veces), apoyo::kRazonOchoVeces);
}

// The host's stand-in keeps its registry in a file: an import reads it once and writes it once,
// not once per value.
TEST(RegistroCrecimiento, importar_un_reg_al_archivo_del_registro) {
    prueba::Maquina m;
    auto medir = [](const std::string& texto) {
        auto r = registro_del_sistema();
        (void)r->borrar_arbol("HKCU\\Software\\Juego");  // the last run's
        ASSERT_EQ(aplicar_reg(*r, texto).codigo, 0);
    };
    EXPECT_LT(apoyo::razon_lineal(200, reg_de, medir), apoyo::kRazonOchoVeces);
    auto r = registro_del_sistema();
    EXPECT_EQ(r->valores("HKCU\\Software\\Juego").size(), 1600u);
    EXPECT_EQ(r->subclaves("HKCU\\Software\\Juego").size(), 400u);
}

TEST(RegistroCrecimiento, leer_el_archivo_del_registro) {
    // Many keys, each with a value.
    auto claves = [](std::size_t n) {
        Json j = Json::object();
        for (std::size_t i = 0; i < n; ++i)
            nucleo::json::anadir_nueva(j, "HKCU\\Software\\Juego\\k" + std::to_string(i), Json{{"a", "b"}});
        return nucleo::json::escribir(j);
    };
    auto medir = [](const std::string& texto) { ASSERT_TRUE(registro_de_texto(texto)); };
    EXPECT_LT(apoyo::razon_lineal(500, claves, medir), apoyo::kRazonOchoVeces);

    // One key with many values.
    auto valores = [](std::size_t n) {
        Json vs = Json::object();
        for (std::size_t i = 0; i < n; ++i) nucleo::json::anadir_nueva(vs, "v" + std::to_string(i), Json{{"dword", i}});
        Json j = Json::object();
        j["HKCU\\Software\\Juego"] = std::move(vs);
        return nucleo::json::escribir(j);
    };
    EXPECT_LT(apoyo::razon_lineal(500, valores, medir), apoyo::kRazonOchoVeces);
}

TEST(RegistroCrecimiento, listar_una_clave_grande) {
    auto preparar = [](std::size_t n) {
        auto r = registro_en_memoria(Json::object());
        EXPECT_TRUE(r);
        EXPECT_EQ(aplicar_reg(**r, reg_de(n)).codigo, 0);
        return *r;
    };
    auto medir = [](const std::shared_ptr<Registro>& r) {
        EXPECT_FALSE(r->valores("HKCU\\Software\\Juego").empty());
        EXPECT_TRUE(r->valor("HKCU\\Software\\Juego", "V1"));
    };
    EXPECT_LT(apoyo::razon_lineal(500, preparar, medir), apoyo::kRazonOchoVeces);
}

// A key of many levels, made again where it already is: one look-up of its whole path, not one
// per level of the path so far.
std::string profunda(std::size_t niveles) {
    std::string r = "HKCU\\Software";
    for (std::size_t i = 1; i < niveles; ++i) r += "\\Nivel" + std::to_string(i);
    return r;
}

TEST(RegistroCrecimiento, crear_una_clave_profunda_que_ya_existe) {
    auto preparar = [](std::size_t n) {
        auto r = registro_en_memoria(Json::object());
        EXPECT_TRUE(r);
        EXPECT_EQ((*r)->crear(profunda(n)), error_registro::ninguno);
        return std::make_pair(*r, profunda(n));
    };
    auto medir = [](const std::pair<std::shared_ptr<Registro>, std::string>& e) {
        EXPECT_EQ(e.first->crear(e.second), error_registro::ninguno);
    };
    // 8n levels stay under the cap.
    EXPECT_LT(apoyo::razon_lineal(60, preparar, medir, apoyo::kRazonOchoVecesEstricta), apoyo::kRazonOchoVecesEstricta);
}

TEST(RegistroCrecimiento, una_clave_tiene_como_mucho_512_niveles) {
    auto r = registro_en_memoria(Json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)->crear(profunda(512)), error_registro::ninguno);
    EXPECT_TRUE((*r)->subclaves(profunda(511)).size() == 1);
    EXPECT_NE((*r)->crear(profunda(513)), error_registro::ninguno);
    EXPECT_FALSE((*r)->existe(profunda(513)));
    // The file of the registry refuses one as deep, instead of holding what Windows could not.
    Json j = Json::object();
    j[profunda(513)] = Json{{"a", "b"}};
    EXPECT_FALSE(registro_en_memoria(j));
    j = Json::object();
    j[profunda(512)] = Json{{"a", "b"}};
    EXPECT_TRUE(registro_en_memoria(j));
}

}  // namespace
