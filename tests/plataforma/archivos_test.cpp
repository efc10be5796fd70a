// Listings by type and the case-insensitive pick from a listing, against a real folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "plataforma/archivos.hpp"
#include "apoyo/temporal.hpp"

namespace {

namespace ar = plataforma::archivos;
namespace fs = std::filesystem;

std::map<std::string, ar::Tipo> por_nombre(const std::vector<ar::Entrada>& l) {
    std::map<std::string, ar::Tipo> r;
    for (const auto& e : l) r[e.nombre] = e.tipo;
    return r;
}

TEST(ListarTipos, mismos_nombres_y_tipos_que_el_listado_completo) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "carpeta" / "dentro");
    apoyo::escribir(t / "archivo.sav", "x");
    fs::create_directory_symlink(t / "carpeta", t / "enlace_carpeta");
    fs::create_symlink(t / "archivo.sav", t / "enlace_archivo");
    fs::create_symlink(t / "no_existe", t / "enlace_roto");

    auto tipos = ar::listar_tipos(t.ruta());
    auto completo = ar::listar(t.ruta());
    ASSERT_TRUE(tipos);
    ASSERT_TRUE(completo);
    const std::map<std::string, ar::Tipo> esperado = {{"carpeta", ar::Tipo::carpeta},
                                                      {"archivo.sav", ar::Tipo::archivo},
                                                      {"enlace_carpeta", ar::Tipo::enlace_carpeta},
                                                      {"enlace_archivo", ar::Tipo::archivo},
                                                      {"enlace_roto", ar::Tipo::otro}};
    EXPECT_EQ(por_nombre(*tipos), esperado);
    EXPECT_EQ(por_nombre(*completo), esperado);
    // Same order as the system lists them: a case-insensitive pick depends on it.
    std::vector<std::string> a, b;
    for (const auto& e : *tipos) a.push_back(e.nombre);
    for (const auto& e : *completo) b.push_back(e.nombre);
    EXPECT_EQ(a, b);

    EXPECT_FALSE(ar::listar_tipos(t / "no_existe"));
    EXPECT_FALSE(ar::listar_tipos(t / "archivo.sav"));
}

TEST(ListarTipos, entrada_sin_mayusculas_prefiere_el_nombre_exacto) {
    const std::vector<ar::Entrada> listado = {
        {"SAVED", ar::Tipo::carpeta}, {"Saved", ar::Tipo::archivo}, {"saved", ar::Tipo::carpeta}, {"Ñandú", ar::Tipo::carpeta}};
    struct Caso {
        const char* buscado;
        const char* hallado;  // nullptr: none
    } casos[] = {
        {"Saved", "Saved"},      // written so
        {"saved", "saved"},      // written so, though another spelling comes first
        {"sAvEd", "SAVED"},      // the first in listing order
        {"ñANDÚ", "Ñandú"},      // beyond ASCII
        {"SaveGames", nullptr},
        {"", nullptr},
    };
    for (const auto& c : casos) {
        const ar::Entrada* e = ar::entrada_sin_mayusculas(listado, c.buscado);
        if (!c.hallado) {
            EXPECT_EQ(e, nullptr) << c.buscado;
        } else {
            ASSERT_NE(e, nullptr) << c.buscado;
            EXPECT_EQ(e->nombre, c.hallado) << c.buscado;
        }
    }
}

}  // namespace
