// The game-level slot functions, the slot-change precondition, the permitted folders and the
// save page view.
#include <gtest/gtest.h>

#include "juego_apoyo.hpp"
#include "nucleo/eventos.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/rutas.hpp"

namespace {

using namespace juego_apoyo;
namespace huecos = savevyr::huecos;
namespace seguro = savevyr::seguro;

// Control characters are removed without a space in their place, blanks at both ends are cut, and
// the length stops at 40. The letter ñ and U+0085 both take two bytes in UTF-8, yet one stays and
// the other goes, so the cleaning must work on characters and not on bytes. A name with nothing
// left stays empty here; renaming a slot is what replaces it.
TEST(HuecosNombre, limpieza_por_casos) {
    struct Caso {
        std::string entrada;
        std::string esperado;
    } casos[] = {
        {"  Partida  ", "Partida"},
        {"A\tB", "AB"},
        {"\x01\x1f", ""},
        {"   ", ""},
        {std::string(60, 'x'), std::string(40, 'x')},
        {"Niño\xc2\x85 ñ", "Niño ñ"},  // U+0085 is a control character
        {std::string(45, 'n') + "\xc3\xb1", std::string(40, 'n')},
    };
    for (const auto& c : casos) EXPECT_EQ(huecos::limpiar_nombre(c.entrada), c.esperado) << c.entrada;
}

class HuecosJuego : public JuegoPartidas {
protected:
    // Worked out again at each call, so it follows changes a test makes to the game or the
    // settings.
    fs::path carpeta() { return huecos::carpeta_huecos(*estado, juego); }
};

TEST_F(HuecosJuego, renombrar) {
    std::vector<Json> eventos;
    // The list is declared before the subscription that writes to it, so it is destroyed after it
    // and the handler cannot reach a dead list.
    nucleo::Suscripcion s([&](const std::string& n, const Json& j) {
        if (n == "savevyr") eventos.push_back(j);
    });
    // No slot file exists yet, so renaming slot 1 must first take the default state and then save
    // it with the trimmed name.
    ASSERT_TRUE(huecos::renombrar_hueco(v(), "steam:1", 1, " Principal ").ok());
    auto a = huecos::leer_o_defecto(carpeta());
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->activo, 1u) << "the default state is written with the new name";
    ASSERT_EQ(a->lista.size(), 1u);
    EXPECT_EQ(a->lista[0].nombre, "Principal");
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0], (Json{{"id", "steam:1"}}));

    // The second slot is written straight to the file, so this test does not depend on a slot
    // change.
    a->lista.push_back({2, "Dos", 0, 0});
    ASSERT_TRUE(huecos::guardar_huecos(carpeta(), *a).ok());
    // Blanks and a tab leave nothing after cleaning, so the slot gets its numbered name back,
    // "Hueco 2", and never an empty one.
    ASSERT_TRUE(huecos::renombrar_hueco(v(), "steam:1", 2, " \t ").ok());
    EXPECT_EQ(huecos::leer_o_defecto(carpeta())->lista[1].nombre, "Hueco 2");

    EXPECT_EQ(huecos::renombrar_hueco(v(), "steam:1", 7, "x").mensaje(), "Ese hueco no existe");
    EXPECT_EQ(huecos::renombrar_hueco(v(), "steam:9", 1, "x").mensaje(), "No se encuentra el juego steam:9");
    // Unreadable JSON makes the rename fail. Saving a default instead would put a fresh list with
    // one slot where the player's list had been.
    apoyo::escribir(carpeta() / "huecos.json", "{roto");
    EXPECT_NE(huecos::renombrar_hueco(v(), "steam:1", 1, "x").mensaje().find("dañado"), std::string::npos);
    EXPECT_FALSE(fs::exists(carpeta() / "huecos.json")) << "set aside, and no default written in its place";
}

TEST_F(HuecosJuego, estado_con_su_aviso) {
    // With no slot file the answer is the default: slot 1 active, with date and size at zero, and
    // a null notice because nothing stands in the way of a change.
    auto e = huecos::estado_huecos(v(), juego);
    EXPECT_EQ(e, (Json{{"activo", 1}, {"lista", Json::array({{{"n", 1}, {"nombre", "Hueco 1"}, {"fecha", 0}, {"tamano", 0}}})},
                       {"aviso", nullptr}, {"maximo", 10}}));
    EXPECT_FALSE(fs::exists(carpeta() / "huecos.json")) << "reading writes nothing";

    // Two games in the learned record are enough for the folder to count as shared. The state then
    // carries the reason why a change is refused, before the player tries one.
    aprendido_con_duenos(partidas, {"steam:1", "steam:2"});
    EXPECT_EQ(huecos::estado_huecos(v(), juego)["aviso"],
              "Este juego guarda en una carpeta que usan también otros juegos: cambiar de hueco cambiaría también sus partidas.");

    // This game has an id with no folder of its own in the settings, so no saves are found for it.
    biblioteca::Juego otro = juego;
    otro.id = "steam:3";
    otro.nombre = "Sin partidas";
    EXPECT_EQ(huecos::estado_huecos(v(), otro)["aviso"], "No se han encontrado partidas de este juego");

    // The folder is still recorded as shared at this point, yet the notice must tell of the
    // damaged file.
    apoyo::escribir(carpeta() / "huecos.json", "{roto");
    EXPECT_NE(huecos::estado_huecos(v(), juego)["aviso"].get<std::string>().find("dañado"), std::string::npos);
}

TEST_F(HuecosJuego, cambiar_vacio_y_volver) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    {
        // The caller holds the copies' lock during a slot change. The block ends the guard, so the
        // lock is free again before the second change takes it.
        std::lock_guard g(estado->candado_copias());
        ASSERT_TRUE(huecos::cambiar_hueco(v(), juego, 2, 1).ok());
    }
    // Slot 2 has never held anything, so the save folder must stay in place but empty. A file left
    // over from slot 1 would mix both slots.
    EXPECT_TRUE(fs::is_directory(partidas));
    EXPECT_TRUE(apoyo::entradas(partidas).empty());
    {
        std::lock_guard g(estado->candado_copias());
        auto r = huecos::cambiar_hueco(v(), juego, 1, 0);
        ASSERT_TRUE(r.ok()) << r.mensaje();
    }
    // Going back to slot 1 brings its content back, so the first change put it away and did not
    // just delete it.
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
}

// Follows which folders a slot change may swap: the game's own locations and paths known from
// before, as long as they lie in the permitted folders and are not switched off.
TEST_F(HuecosJuego, precondicion_por_casos) {
    const auto otra = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Vieja");
    const auto sin_permiso = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Ajena");
    seguro::Raices raices_con_vieja = raices();
    seguro::anadir_raiz(raices_con_vieja, otra.string());

    // The save folder is passed second and is also a location of the game, yet it comes out first
    // and once, followed by the older path.
    auto r = seguro::comprobar_ubicaciones_seguras(v(), juego, {otra.string(), partidas.string()}, raices_con_vieja);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(*r, (std::vector<std::string>{partidas.string(), otra.string()})) << "locations first, known paths once";

    r = seguro::comprobar_ubicaciones_seguras(v(), juego, {sin_permiso.string()}, raices());
    EXPECT_EQ(*r, std::vector<std::string>{partidas.string()}) << "a path outside the permitted folders is left out";

    // Switched off for copying: not swapped, and not blocking either.
    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.sin_copiar[juego.id] = {partidas.string()}; }).ok());
    aprendido_con_duenos(partidas, {"steam:1", "steam:2"});
    // The folder is now both shared and switched off. Being switched off takes it out before
    // sharing can block, so the error is that no saves were found and not that the folder is
    // shared.
    EXPECT_EQ(seguro::comprobar_ubicaciones_seguras(v(), juego, {}, raices()).mensaje(),
              "No se han encontrado partidas de este juego");
    // One permitted known path is enough for the check to pass, even with no location of the game
    // left.
    r = seguro::comprobar_ubicaciones_seguras(v(), juego, {otra.string()}, raices_con_vieja);
    EXPECT_EQ(*r, std::vector<std::string>{otra.string()});
}

// A place is too close if it is the backups folder, holds it or lies inside it. A sibling folder
// is fine, and so is a registry key, which has no place among the folders.
TEST_F(HuecosJuego, lejos_de_la_carpeta_de_copias) {
    struct Caso {
        std::string lugar;
        bool ok;
    } casos[] = {
        {raiz.string(), false},
        {raiz.parent_path().string(), false},
        {(raiz / "Juego").string(), false},
        {(raiz.parent_path() / "Otra").string(), true},
        {partidas.string(), true},
        {"HKCU\\Software\\Estudio\\Juego", true},
    };
    for (const auto& c : casos) EXPECT_EQ(seguro::lejos_de_copias(*estado, c.lugar).ok(), c.ok) << c.lugar;

    // A slot change would move the backups aside with the saves.
    fs::create_directories(raiz);
    anadir_manual(raiz.parent_path());
    // The fault is in one of the game's locations, so the whole check fails. It is not quietly
    // left out, as a known path outside the permitted folders is.
    auto r = seguro::comprobar_ubicaciones_seguras(v(), juego, {}, raices());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("contiene la carpeta de copias"), std::string::npos) << r.mensaje();
}

// For an emulated game the emulator's own folders are permitted as well. They are added last and
// in normalised form, hence the comparison with the normalised path.
TEST_F(HuecosJuego, raices_de_un_juego_emulado) {
    juego.tienda = biblioteca::Tienda::emuvyr;
    juego.id = "emuvyr:1";
    const auto estados = maquina.ruta("C:\\Emus\\duckstation\\savestates");
    f->rutas.carpetas = {estados};
    auto r = seguro::raices_permitidas(v(), juego);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), savevyr::rutas::normalizar_ruta(estados.string()));
}

TEST_F(HuecosJuego, vista_de_partidas) {
    // Five bytes here and three in the subfolder make the 8 bytes and 2 files expected below, so
    // the measure has to go down into subfolders.
    apoyo::escribir(partidas / "a.sav", "12345");
    apoyo::escribir(partidas / "sub" / "b.sav", "123");
    const auto c1 = copiar();
    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) {
        a.fijadas[juego.id] = {c1};
        std::string otra_letra = partidas.string();
        // The cast matters: toupper is undefined for negative values, which a plain char can hold
        // in paths with bytes above 127.
        for (auto& ch : otra_letra) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        a.sin_copiar[juego.id] = {otra_letra};  // other letter case still matches
    }).ok());
    auto vista = savevyr::partidas_de_juego(v(), juego);
    ASSERT_EQ(vista.ubicaciones.size(), 1u);
    const auto& u = vista.ubicaciones[0];
    EXPECT_EQ(u.tipo, "manual");
    EXPECT_EQ(u.origen, "manual");
    EXPECT_EQ(u.tamano, 8u);
    EXPECT_EQ(u.archivos, 2u);
    EXPECT_FALSE(u.compartida);
    EXPECT_FALSE(u.copiar);
    ASSERT_EQ(vista.copias.size(), 1u);
    EXPECT_TRUE(vista.copias[0].fijada);
    EXPECT_FALSE(vista.copias[0].danada);
    Json j = vista;
    // An empty notice is left out of the JSON altogether, and a location has exactly seven fields
    // there, so a new field has to be counted here too.
    EXPECT_FALSE(j.contains("aviso"));
    EXPECT_EQ(j["ubicaciones"][0].size(), 7u);

    // The same folder turns into a shared one as soon as the learned record names a second game.
    aprendido_con_duenos(partidas, {"steam:1", "steam:2"});
    EXPECT_TRUE(savevyr::partidas_de_juego(v(), juego).ubicaciones[0].compartida);
}

// Sharing works in both directions: a folder inside a shared place counts, and so does one that
// contains it. "Call of Duty Extra" begins with the same text but is another folder, so a plain
// prefix comparison would give the wrong answer.
TEST_F(HuecosJuego, lugares_compartidos_de_call_of_duty) {
    const auto cod = maquina.ruta("C:\\Users\\jugador\\Documents\\Call of Duty");
    fs::create_directories(cod / "players");
    const auto lugares = savevyr::lugares_compartidos(v(), juego);
    ASSERT_FALSE(lugares.empty());
    struct Caso {
        fs::path ruta;
        bool compartida;
    } casos[] = {
        {cod, true},
        {cod / "players", true},
        {cod.parent_path(), true},  // the documents folder holds it
        {partidas, false},
        {fs::path(cod.string() + " Extra"), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(savevyr::carpeta_compartida(v(), lugares, c.ruta.string()), c.compartida) << c.ruta;
}

// Two games with one name keep their copies in one folder on disk. The id in each copy's index,
// and not the folder, must decide which game shows it.
TEST_F(HuecosJuego, un_nombre_de_carpeta_compartido_separa_las_copias) {
    apoyo::escribir(partidas / "a.sav", "x");
    const auto propia = copiar();
    biblioteca::Juego gemelo = juego;
    gemelo.id = "epic:2";
    gemelo.tienda = biblioteca::Tienda::epic;
    bib->reemplazar({juego, gemelo});
    const auto ajena_nombre = "2020-01-01_00-00-00 manual.zip";
    // The helper writes the index with this fixture's game id, so the block below has to replace
    // that index with one for the twin.
    ajena(ajena_nombre, {{"partes/0/", ""}}, {{partidas.string(), true, false}});
    // The index of that copy names the other game.
    {
        savevyr::Indice i;
        i.id = "epic:2";
        i.partes = {{partidas.string(), true, false}};
        i.omitidos = 0;
        const auto p = carpeta_juego() / ajena_nombre;
        int e = 0;
        zip_t* z = zip_open(p.c_str(), 0, &e);
        ASSERT_NE(z, nullptr);
        const std::string t = nucleo::json::escribir(Json(i));
        // The overwrite flag is needed because the archive already holds an entry of this name.
        // libzip neither copies nor frees this buffer and reads it when the archive is closed, so
        // the text must live until then.
        zip_file_add(z, "vornelle.json", zip_source_buffer(z, t.data(), t.size(), 0), ZIP_FL_OVERWRITE);
        ASSERT_EQ(zip_close(z), 0);
    }
    std::vector<std::string> vistas;
    for (const auto& c : savevyr::partidas_de_juego(v(), juego).copias) vistas.push_back(c.archivo);
    EXPECT_EQ(vistas, std::vector<std::string>{propia});
    vistas.clear();
    for (const auto& c : savevyr::partidas_de_juego(v(), gemelo).copias) vistas.push_back(c.archivo);
    EXPECT_EQ(vistas, std::vector<std::string>{ajena_nombre});
}

}  // namespace
