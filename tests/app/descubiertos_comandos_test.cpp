// The discovered games' commands through the real start-up: the pending list, and answers that
// a file is no game, or is one (added to the library, or renaming the one already added).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "../savevyr_observar/descubiertos_apoyo.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;
using descubiertos_apoyo::Descubiertos;
using descubiertos_apoyo::kFoo;

TEST_F(Descubiertos, comando_de_pendientes) {
    o::Guardado g;
    g.pendientes = {kFoo, {"D:\\B\\b.exe", "B", "steam", "D:\\B", false, "steam"}};
    // The list is saved before the application is built, so it is there for the start-up to read.
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    // Through the real start-up: the settings area answers with the watcher's list.
    apoyo::AplicacionPrueba a;
    puente::Respuesta r;
    puente::Invocacion inv;
    inv.comando = "descubiertos_pendientes";
    inv.argumentos = Json::object();
    inv.webview = inv.ventana = "main";
    // The callback writes into r by reference, and r is read right after despachar() returns, so
    // this command has to answer before that.
    inv.contestar = [&](puente::Respuesta x) { r = std::move(x); };
    a->despachador().despachar(std::move(inv));
    ASSERT_TRUE(r.exito) << r.error;
    // The expected text comes from the same writer as the entries, joined by hand, so the test
    // checks the order and the completeness of the list and not the format of an entry.
    EXPECT_EQ(r.json, "[" + o::escribir_descubierto(g.pendientes[0]) + "," + o::escribir_descubierto(g.pendientes[1]) + "]");
}

TEST_F(Descubiertos, responder_que_no_es_un_juego_lo_guarda_una_vez) {
    o::Guardado g;
    g.pendientes = {kFoo, {"D:\\B\\b.exe", "B", "", "D:\\B", false, "carpeta"}};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    apoyo::AplicacionPrueba a;
    // The second answer names the same file in other capitals. By then it is no longer pending,
    // and the command still has to succeed without discarding it twice.
    for (const char* exe : {"C:\\Juegos\\Foo\\foo.exe", "c:\\JUEGOS\\foo\\FOO.EXE"}) {
        auto r = a.despachar("descubierto_responder", {{"exe", exe}, {"esJuego", false}, {"nombre", "Foo"}, {"tienda", ""}});
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(r.json, "null");
    }
    auto leido = o::leer_descubiertos(archivo);
    EXPECT_EQ(leido.pendientes.size(), 1u);
    EXPECT_EQ(leido.pendientes[0].nombre, "B");
    // Discarded files are kept in lower case, which lets both spellings meet in one entry:
    // "C:\Juegos\Foo\foo.exe" and "c:\JUEGOS\foo\FOO.EXE" leave a single "c:\juegos\foo\foo.exe".
    EXPECT_EQ(leido.descartados, std::vector<std::string>{"c:\\juegos\\foo\\foo.exe"});
}

TEST_F(Descubiertos, responder_que_es_un_juego_lo_pone_en_la_biblioteca_o_lo_renombra) {
    const fs::path exe = maquina.ruta("C:\\Juegos\\Foo\\foo.exe");
    // Adding a game needs its executable on disk; without this file the command would fail as in
    // the last test here.
    apoyo::escribir(exe, "MZ");
    const std::string texto = exe.string();
    o::Guardado g;
    g.pendientes = {{texto, "Foo", "", exe.parent_path().string(), false, "carpeta"}};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    apoyo::AplicacionPrueba a;
    // The name arrives with spaces around it and has to be stored as "Foo". The store comes from
    // this answer, since the pending entry has none.
    auto r = a.despachar("descubierto_responder", {{"exe", texto}, {"esJuego", true}, {"nombre", "  Foo  "}, {"tienda", "steam"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(o::leer_descubiertos(archivo).pendientes.empty());
    const std::string id = biblioteca::id_sin_launcher(texto);
    {
        // The block limits how long the library's lock is held; it is released before the saved
        // file is read.
        auto m = a->biblioteca().mapa().bloquear();
        ASSERT_EQ(m->count(id), 1u);
        EXPECT_EQ(m->at(id).nombre, "Foo");
    }
    auto sueltos = Json::parse(apoyo::leer(datos / biblioteca::kArchivoSueltos));
    // Memory and disk are checked separately: the game has to be in the running library and also
    // in the file that a later start reads.
    EXPECT_EQ(sueltos["juegos"].dump(), "[" + Json({{"id", id}, {"nombre", "Foo"}, {"exe", texto}, {"tienda", "steam"}}).dump() + "]");
}

TEST_F(Descubiertos, responder_por_un_exe_ya_anadido_con_otras_mayusculas_lo_renombra) {
    const fs::path exe = maquina.ruta("C:\\Juegos\\Foo\\foo.exe");
    apoyo::escribir(exe, "MZ");
    const std::string texto = exe.string();
    std::string otro = texto;
    for (auto& ch : otro) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The game is already in the file, with its path wholly in capitals and an id that is not
    // derived from the path, so the test can tell a renamed entry from a newly added one.
    apoyo::escribir(datos / biblioteca::kArchivoSueltos,
                    Json({{"juegos", Json::array({Json({{"id", "sinlauncher:1"}, {"nombre", "Viejo"}, {"exe", otro}, {"tienda", "gog"}})})}}).dump());
    apoyo::AplicacionPrueba a;
    auto r = a.despachar("descubierto_responder", {{"exe", texto}, {"esJuego", true}, {"nombre", "Bar"}, {"tienda", ""}});
    ASSERT_TRUE(r.exito) << r.error;
    auto sueltos = Json::parse(apoyo::leer(datos / biblioteca::kArchivoSueltos));
    ASSERT_EQ(sueltos["juegos"].size(), 1u);
    // The entry keeps its id and the spelling of its path and takes the new name; the old store
    // "gog" is gone because the answer replaces it too.
    EXPECT_EQ(sueltos["juegos"][0].dump(), Json({{"id", "sinlauncher:1"}, {"nombre", "Bar"}, {"exe", otro}}).dump());
}

TEST_F(Descubiertos, responder_con_el_exe_desaparecido_falla_pero_deja_la_lista) {
    o::Guardado g;
    g.pendientes = {kFoo};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    apoyo::AplicacionPrueba a;
    // The executable of kFoo is never created on the fake machine, so accepting it as a game has
    // to fail.
    auto r = a.despachar("descubierto_responder", {{"exe", kFoo.exe}, {"esJuego", true}, {"nombre", "Foo"}, {"tienda", ""}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Ya no está el .exe del juego");
    // The entry leaves the pending list even though the command failed, so the user is not asked
    // again about a file that is gone. Nothing is added to the library file either.
    EXPECT_TRUE(o::leer_descubiertos(archivo).pendientes.empty());
    EXPECT_FALSE(fs::exists(datos / biblioteca::kArchivoSueltos));
}

}  // namespace
