// A folder's entries as the listing reports them, on a real tree with a link and a folder.
#include "contribuir/contenido/listado.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "apoyo/temporal.hpp"

namespace {

namespace fs = std::filesystem;
namespace cc = contribuir_contenido;

// Builds small temporary trees and checks what cc::listar_entradas and cc::entrada_listado report
// for them. Entries are looked up by name, so the tests assume nothing about the order of the
// listing. The lookup gives back a pointer into the vector it was passed, or null when the name is
// absent. That vector must outlive the pointer, and callers check for null before reading through
// it.
const cc::EntradaListado* buscar(const std::vector<cc::EntradaListado>& l, std::string_view nombre) {
    auto it = std::find_if(l.begin(), l.end(), [&](const auto& e) { return e.nombre == nombre; });
    return it == l.end() ? nullptr : &*it;
}

}  // namespace

TEST(Listado, archivos_carpetas_y_enlaces_sin_seguirlos) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "slot_01.sav", std::string(1234, 'x'));
    fs::create_directories(t / "Perfiles" / "dentro");
    // Sits two levels down: a listing that descended would show more than the four expected
    // entries, or a size other than 0 for the folder.
    apoyo::escribir(t / "Perfiles" / "dentro" / "grande.bin", std::string(5000, 'y'));
    fs::create_directory_symlink(t / "Perfiles", t / "enlace");
    fs::create_symlink(t / "slot_01.sav", t / "enlace_archivo");

    const auto l = cc::listar_entradas(t.ruta());
    ASSERT_EQ(l.size(), 4u);
    const auto* archivo = buscar(l, "slot_01.sav");
    ASSERT_NE(archivo, nullptr);
    EXPECT_EQ(archivo->tamano, 1234u);
    EXPECT_FALSE(archivo->es_carpeta());
    EXPECT_FALSE(archivo->es_sustituto());
    EXPECT_EQ(archivo->etiqueta, 0u);
    EXPECT_EQ(archivo->ruta, t / "slot_01.sav");
    EXPECT_GT(archivo->escritura, 116444736000000000ULL) << "a time after 1970 in the listing's units";

    const auto* carpeta = buscar(l, "Perfiles");
    ASSERT_NE(carpeta, nullptr);
    EXPECT_TRUE(carpeta->es_carpeta());
    EXPECT_EQ(carpeta->atributos & cc::kAtributoCarpeta, cc::kAtributoCarpeta);
    EXPECT_EQ(carpeta->tamano, 0u);

    for (const char* nombre : {"enlace", "enlace_archivo"}) {
        const auto* enlace = buscar(l, nombre);
        ASSERT_NE(enlace, nullptr) << nombre;
        EXPECT_TRUE(enlace->es_sustituto()) << nombre;
        // The link "enlace" points at a folder, so following it would make es_carpeta true here.
        EXPECT_FALSE(enlace->es_carpeta()) << "a link is never taken for the folder it names";
        EXPECT_EQ(enlace->tamano, 0u);
    }

    auto una = cc::entrada_listado(t.ruta(), "enlace");
    ASSERT_TRUE(una);
    EXPECT_TRUE(una->es_sustituto());
    EXPECT_FALSE(cc::entrada_listado(t.ruta(), "no_existe"));
}

TEST(Listado, una_carpeta_que_no_se_lee_no_da_nada) {
    apoyo::CarpetaTemporal t;
    EXPECT_TRUE(cc::listar_entradas(t / "no_existe").empty());
    apoyo::escribir(t / "archivo", "x");
    EXPECT_TRUE(cc::listar_entradas(t / "archivo").empty());
    fs::create_directories(t / "cerrada");
    // The folder has to hold something, or an empty result would not tell "unreadable" from "has
    // no entries".
    apoyo::escribir(t / "cerrada" / "a", "x");
    ::chmod((t / "cerrada").c_str(), 0);
    // The superuser reads it anyway; anyone else gets nothing.
    if (::geteuid() != 0) EXPECT_TRUE(cc::listar_entradas(t / "cerrada").empty());
    ::chmod((t / "cerrada").c_str(), 0700);
}

TEST(Listado, un_nombre_que_no_es_utf8_se_sustituye) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / std::string("partida\xff.sav"), "x");
    const auto l = cc::listar_entradas(t.ruta());
    ASSERT_EQ(l.size(), 1u);
    // The byte 0xFF cannot occur in UTF-8. The three bytes expected in its place encode U+FFFD,
    // the replacement character, and the rest of the name is kept.
    EXPECT_EQ(l[0].nombre, "partida\xEF\xBF\xBD.sav");
    EXPECT_EQ(l[0].tamano, 1u);
}
