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

}  // namespace
