// Stored save states through the real start-up: the set-up starts the automatic-state thread
// once, the three commands answer through the dispatcher for a NES game that a library refresh
// finds for Debian's RetroArch, and a launch of that game first finishes a capture cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "apoyo/aplicacion.hpp"
#include "apoyo/juegos_emulados.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;

class EstadosEmulados : public ::testing::Test {
protected:
    prueba::Maquina m;
    const apoyo::JuegosEmulados e{m};
    std::optional<apoyo::AplicacionPrueba> a;
    fs::path carpeta;  // Mario's state folder

    void SetUp() override {
        if (auto falta = apoyo::falta_emulador()) GTEST_SKIP() << *falta << " missing";
        e.escribir();
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        auto r = a->despachar("listar_juegos");
        ASSERT_TRUE(r.exito) << r.error;
        const auto copia = (*a)->biblioteca().copia();
        ASSERT_TRUE(copia);
        const auto j = std::find_if(copia->begin(), copia->end(), [&](const biblioteca::Juego& x) { return x.id == e.id_mario; });
        ASSERT_NE(j, copia->end());
        const auto estado = a->despachar("savevyr_estado");
        ASSERT_TRUE(estado.exito) << estado.error;
        const fs::path raiz = nucleo::json::analizar(estado.json).valor_o(Json::object()).value("carpeta", "");
        carpeta = p::carpeta_estados(raiz, *j);
    }
    Json ok(const std::string& comando, Json args) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json());
    }
};

TEST_F(EstadosEmulados, el_arranque_pone_en_marcha_el_hilo_una_vez) {
    const auto hilos = (*a)->hilos().en_marcha();
    EXPECT_EQ(std::count(hilos.begin(), hilos.end(), "emuvyr_estados"), 1) << ::testing::PrintToString(hilos);
}

TEST_F(EstadosEmulados, los_tres_comandos_por_el_despachador) {
    EXPECT_EQ(nucleo::json::escribir(ok("emuvyr_estados", {{"id", e.id_mario}})),
              R"({"como":"F2","auto":{"cada":0,"maximo":5},"lista":[],"ultimo":null,"error":null})");
    EXPECT_EQ(a->error("emuvyr_estados", {{"id", "emuvyr:nes:nada"}}),
              idioma::traducir("No se encuentra el juego {id}", {{"id", "emuvyr:nes:nada"}}));

    EXPECT_TRUE(ok("emuvyr_estados_ajustar", {{"id", e.id_mario}, {"cada", 15}, {"maximo", 3}}).is_null());
    EXPECT_EQ(emuvyr::leer_ajustes((*a)->emuvyr()).auto_.at(e.id_mario), (emuvyr::Auto{15, 3}));
    EXPECT_EQ(a->error("emuvyr_estados_ajustar", {{"id", e.id_mario}, {"cada", 20}, {"maximo", 3}}), "?");
    EXPECT_FALSE(a->despachar("emuvyr_estados_ajustar", {{"id", e.id_mario}, {"cada", -1}, {"maximo", 3}}).exito);

    // A copy of the state slot, put back: what it replaces is kept first.
    ASSERT_TRUE(p::guardar_copia(carpeta / "auto-100", 100, {e.estado.string()}));
    apoyo::escribir(e.estado, "estado-nuevo");
    const Json lista = ok("emuvyr_estados", {{"id", e.id_mario}});
    EXPECT_EQ(lista["auto"], Json::parse(R"({"cada":15,"maximo":3})"));
    ASSERT_EQ(lista["lista"].size(), 1u);
    EXPECT_EQ(lista["lista"][0]["nombre"], "auto-100");
    EXPECT_EQ(a->error("emuvyr_estado_poner", {{"id", e.id_mario}, {"nombre", "../auto-100"}}), "?");
    EXPECT_TRUE(ok("emuvyr_estado_poner", {{"id", e.id_mario}, {"nombre", "auto-100"}}).is_null());
    EXPECT_EQ(apoyo::leer(e.estado), "estado-ra");
    const Json despues = ok("emuvyr_estados", {{"id", e.id_mario}});
    ASSERT_EQ(despues["lista"].size(), 2u);
    EXPECT_EQ(despues["lista"][0]["antes"], true);
    EXPECT_EQ(apoyo::leer(carpeta / despues["lista"][0]["nombre"].get<std::string>() / "Mario.state1"), "estado-nuevo");
}

// Someone who can write in the states folder plants a link at the temporary name a state is put
// back through, or makes the slot's folder a link: neither is followed.
TEST_F(EstadosEmulados, poner_un_estado_no_escribe_a_traves_de_enlaces) {
    const fs::path fuera = m.raiz() / "fuera";
    const fs::path victima = fuera / ".bashrc";
    apoyo::escribir(victima, "de otro");
    ASSERT_TRUE(p::guardar_copia(carpeta / "auto-100", 100, {e.estado.string()}));
    apoyo::escribir(e.estado, "estado-nuevo");
    fs::create_symlink(victima, fs::path(e.estado.string() + ".vornelle"));
    EXPECT_TRUE(ok("emuvyr_estado_poner", {{"id", e.id_mario}, {"nombre", "auto-100"}}).is_null());
    EXPECT_EQ(apoyo::leer(e.estado), "estado-ra");
    EXPECT_EQ(apoyo::leer(victima), "de otro");
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(e.estado.string() + ".vornelle"))));

    // A folder below the emulator's states folder made a link out of it.
    const fs::path sub = e.estado.parent_path() / "nes";
    apoyo::escribir(sub / "Mario.state2", "estado-sub");
    ASSERT_TRUE(p::guardar_copia(carpeta / "auto-200", 200, {(sub / "Mario.state2").string()}));
    fs::remove_all(sub);
    fs::create_directory_symlink(fuera, sub);
    const auto r = a->despachar("emuvyr_estado_poner", {{"id", e.id_mario}, {"nombre", "auto-200"}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, idioma::traducir("«{ruta}» está detrás de un enlace que lleva fuera de su carpeta: por seguridad no se "
                                        "escribe ahí.",
                                        {{"ruta", (sub / "Mario.state2").string()}}));
    EXPECT_FALSE(fs::exists(fuera / "Mario.state2"));
    EXPECT_FALSE(fs::exists(fuera / "Mario.state2.vornelle"));
    EXPECT_EQ(apoyo::leer(victima), "de otro");
}

TEST_F(EstadosEmulados, lanzar_termina_antes_una_captura_cortada) {
    // A capture cut short: the slot backed up, the marker written, the emulator's new state in it.
    const auto antes = *plataforma::archivos::detalles(e.estado);
    ASSERT_TRUE(p::respaldar_archivos(carpeta, p::Instantanea{{e.estado.string(), {antes.tamano, antes.escrito_ns}}}));
    const auto fecha = nucleo::reloj::segundos_utc();
    apoyo::escribir(p::ruta_en_curso(carpeta), R"({"fecha":)" + std::to_string(fecha) + "}");
    apoyo::escribir(e.estado, "estado-cortado");
    ASSERT_TRUE(plataforma::archivos::fijar_escritura(e.estado, fecha * 1'000'000'000));

    std::string al_empezar;
    m.procesos().al_iniciar([&](const plataforma::Orden&) -> std::optional<plataforma::Pid> {
        al_empezar = apoyo::leer(e.estado);
        return std::nullopt;
    });
    ok("lanzar_juego", {{"id", e.id_mario}});
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    // The player's slot was back before the emulator started; the cut capture is kept.
    EXPECT_EQ(al_empezar, "estado-ra");
    EXPECT_FALSE(fs::exists(p::ruta_en_curso(carpeta)));
    EXPECT_EQ(apoyo::leer(carpeta / ("auto-" + std::to_string(fecha)) / "Mario.state1"), "estado-cortado");
}

}  // namespace
