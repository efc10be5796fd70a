// An emulated game whose file went from every games folder, through the real start-up and the
// commands the emulator page calls: listed as missing under its id, found again through the file
// picker with its hours and save states, or taken off the list with every file left in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "apoyo/aplicacion.hpp"
#include "apoyo/juegos_emulados.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "biblioteca/horas.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;

class JuegoDesaparecido : public ::testing::Test {
protected:
    prueba::Maquina m;
    const apoyo::JuegosEmulados e{m};
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    fs::path copia_estado;  // a stored save state of Mario
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        if (auto falta = apoyo::falta_emulador()) GTEST_SKIP() << *falta << " missing";
        e.escribir();
        horas::Mapa h;
        h[e.id_mario] = horas::Registro{5400, 1765900800, 3, {}, {}};
        horas::guardar_horas(datos / horas::kArchivo, h);
        arrancar();
        ASSERT_TRUE(listado(e.id_mario));
        const auto copia = (*a)->biblioteca().copia();
        ASSERT_TRUE(copia);
        const auto j = std::find_if(copia->begin(), copia->end(), [&](const biblioteca::Juego& x) { return x.id == e.id_mario; });
        ASSERT_NE(j, copia->end());
        const fs::path raiz = ok("savevyr_estado").value("carpeta", "");
        copia_estado = p::carpeta_estados(raiz, *j) / "auto-100";
        ASSERT_TRUE(p::guardar_copia(copia_estado, 100, {e.estado.string()}));
    }
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    void arrancar() {
        a.reset();
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // A library refresh, as the page asks for one; the game's entry if it is listed.
    std::optional<Json> listado(const std::string& id) {
        std::optional<Json> r;
        for (const auto& j : ok("listar_juegos"))
            if (j["id"] == id) r.emplace(j);
        return r;
    }
    Json desaparecidos() { return ok("emuvyr_estado", {{"buscar", false}})["desaparecidos"]; }
    void elegira(const fs::path& ruta) { a->shell->respuestas_dialogo.push_back(std::optional<std::string>(ruta.string())); }
};

TEST_F(JuegoDesaparecido, un_archivo_borrado_entre_dos_busquedas_queda_como_desaparecido) {
    EXPECT_EQ(desaparecidos(), Json::array());
    const auto fecha = fs::last_write_time(e.mario);
    fs::remove(e.mario);
    EXPECT_FALSE(listado(e.id_mario));
    const Json d = desaparecidos();
    ASSERT_EQ(d.size(), 1u) << d.dump();
    EXPECT_EQ(d[0], (Json{{"id", e.id_mario}, {"nombre", "Mario"}, {"ruta", e.mario.string()}, {"consola", "nes"}}));
    // Still missing after a restart: the id table remembers it.
    arrancar();
    EXPECT_EQ(desaparecidos(), d);

    // Put back inside the games folder under another folder, a scan takes it for the same game.
    apoyo::escribir(e.juegos / "nes" / "Mario.nes", apoyo::rom_ines());
    fs::last_write_time(e.juegos / "nes" / "Mario.nes", fecha);
    EXPECT_EQ(desaparecidos(), Json::array());
    const auto vuelto = listado(e.id_mario);
    ASSERT_TRUE(vuelto);
    EXPECT_EQ((*vuelto)["id_tienda"], (e.juegos / "nes" / "Mario.nes").string());
}

TEST_F(JuegoDesaparecido, buscarlo_con_el_archivo_movido_lo_devuelve_con_su_id_sus_horas_y_estados) {
    const fs::path fuera = m.raiz() / "Respaldo" / "Mario.nes";
    fs::create_directories(fuera.parent_path());
    fs::rename(e.mario, fuera);
    EXPECT_FALSE(listado(e.id_mario));
    ASSERT_EQ(desaparecidos().size(), 1u);

    // Closed without a choice, a picker that fails, or not the same game: nothing changes.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>());
    EXPECT_EQ(ok("emuvyr_localizar_juego", {{"id", e.id_mario}}), Json(false));
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Busca el archivo de «Mario»");
    EXPECT_EQ(a->shell->dialogos.back().extensiones, std::vector<std::string>{"nes"});
    a->shell->respuestas_dialogo.push_back(nucleo::fallo("el diálogo no se abrió"));
    EXPECT_EQ(a->error("emuvyr_localizar_juego", {{"id", e.id_mario}}), "el diálogo no se abrió");
    const fs::path otra_rom = m.raiz() / "Respaldo" / "Otro.nes";
    apoyo::escribir(otra_rom, apoyo::rom_ines() + std::string(16384, '\0'));
    struct Caso {
        fs::path elegido;
        std::string error;
    } casos[] = {
        {otra_rom, "Ese archivo no es el mismo juego"},
        {e.pokemon, "Ese archivo no es el mismo juego"},
        {m.raiz() / "Respaldo" / "no esta.nes", "No se encuentra el archivo del juego"},
        {m.raiz() / "Respaldo", "No se encuentra el archivo del juego"},
    };
    for (const auto& c : casos) {
        elegira(c.elegido);
        EXPECT_EQ(a->error("emuvyr_localizar_juego", {{"id", e.id_mario}}), c.error) << c.elegido;
    }
    EXPECT_EQ(a->error("emuvyr_localizar_juego", {{"id", "emuvyr:nes:nada"}}), "No se encuentra el juego emuvyr:nes:nada");
    idioma::poner_idioma("en");
    elegira(otra_rom);
    EXPECT_EQ(a->error("emuvyr_localizar_juego", {{"id", e.id_mario}}), "That file is not the same game");
    idioma::poner_idioma("es");
    ASSERT_EQ(desaparecidos().size(), 1u);

    elegira(fuera);
    EXPECT_EQ(ok("emuvyr_localizar_juego", {{"id", e.id_mario}}), Json(true));
    // Its folder was outside every games folder: it is one now, or the next scan would miss it.
    const Json ajustes = *nucleo::json::analizar(apoyo::leer(datos / "emuvyr.json"));
    EXPECT_EQ(ajustes["carpetas"], Json::array({e.juegos.string(), fuera.parent_path().string()}));
    EXPECT_EQ(desaparecidos(), Json::array());
    const auto juego = listado(e.id_mario);
    ASSERT_TRUE(juego);
    EXPECT_EQ((*juego)["id_tienda"], fuera.string());
    EXPECT_EQ(ok("horas_jugadas")[e.id_mario]["segundos"], 5400);
    const Json estados = ok("emuvyr_estados", {{"id", e.id_mario}});
    ASSERT_EQ(estados["lista"].size(), 1u) << estados.dump();
    EXPECT_EQ(estados["lista"][0]["nombre"], "auto-100");
    // And it plays from there.
    m.procesos().al_iniciar([](const plataforma::Orden&) -> std::optional<plataforma::Pid> { return 4242; });
    ok("lanzar_juego", {{"id", e.id_mario}});
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    const auto args = m.procesos().iniciados()[0].argumentos;
    EXPECT_NE(std::find(args.begin(), args.end(), fuera.string()), args.end()) << ::testing::PrintToString(args);
}

// A copy of the game that the list already has as a game of its own is not given the missing
// one's id: two entries would claim one file.
TEST_F(JuegoDesaparecido, el_archivo_de_otro_juego_de_la_lista_no_se_le_da) {
    const fs::path copia = e.juegos / "Mario (copia).nes";
    fs::copy_file(e.mario, copia);
    fs::remove(e.mario);
    const auto otro = listado("emuvyr:nes:" + emuvyr::movidos::huella(copia.string()));
    ASSERT_TRUE(otro);
    ASSERT_EQ(desaparecidos().size(), 1u);
    elegira(copia);
    EXPECT_EQ(a->error("emuvyr_localizar_juego", {{"id", e.id_mario}}), "Ese archivo ya está en tu lista como otro juego");
    EXPECT_EQ(desaparecidos().size(), 1u);
    EXPECT_TRUE(listado((*otro)["id"].get<std::string>()));
}

TEST_F(JuegoDesaparecido, quitarlo_de_la_lista_solo_quita_su_entrada) {
    fs::remove(e.mario);
    EXPECT_FALSE(listado(e.id_mario));
    ASSERT_EQ(desaparecidos().size(), 1u);
    EXPECT_EQ(ok("emuvyr_quitar_juego", {{"id", e.id_mario}}), Json(nullptr));
    EXPECT_EQ(desaparecidos(), Json::array());
    EXPECT_EQ(a->error("emuvyr_quitar_juego", {{"id", "emuvyr:nes:nada"}}), "No se encuentra el juego emuvyr:nes:nada");
    // Its saves, its state, the stored state, its hours and the other game are all where they were.
    EXPECT_EQ(apoyo::leer(e.srm), "partida-ra");
    EXPECT_EQ(apoyo::leer(e.estado), "estado-ra");
    EXPECT_TRUE(fs::is_directory(copia_estado));
    EXPECT_EQ(horas::leer_horas(datos / horas::kArchivo).at(e.id_mario).segundos, 5400u);
    EXPECT_TRUE(listado(e.id_pokemon));
    EXPECT_EQ(apoyo::leer(e.sav), "partida-gba");
    // Off the list after a restart too; should the file come back, it is the same game again.
    arrancar();
    EXPECT_EQ(desaparecidos(), Json::array());
    apoyo::escribir(e.mario, apoyo::rom_ines());
    EXPECT_TRUE(listado(e.id_mario));
    fs::remove(e.mario);
    EXPECT_FALSE(listado(e.id_mario));
    EXPECT_EQ(desaparecidos().size(), 1u);
}

}  // namespace
