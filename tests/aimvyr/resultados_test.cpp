// The aim trainer's run list, deleted list and page settings in a real data folder: what is
// refused, what is stored, the caps, the cache after a failed write and two savers at once.
#include "aimvyr/resultados.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "apoyo/temporal.hpp"
#include "aimvyr/conectar.hpp"
#include "configuracion/copia.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Drives the run list, the deleted dates and the page settings through their public calls, and
// compares the list a call returns, the one the Estado keeps in memory and the files on disk.
// Saving appends a run and drops the oldest one beyond the cap; deleting goes by fecha and records
// that date in a second file, which an import respects. The page's settings and the hall choice
// share a third file, where changing one must keep the other. The helper builds a small run that
// is accepted, with extra fields laid over it.
Json partida(std::uint64_t fecha, Json extra = Json::object()) {
    Json r = {{"modo", "rejilla"}, {"completa", true}, {"fecha", fecha}, {"partes", Json::array({{{"modo", "rejilla"}}})}};
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
    return r;
}

// The machine is declared before the state, so it is destroyed after it.
class Partidas : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    aimvyr::Estado e;
    void SetUp() override { fs::create_directories(datos()); }
    fs::path datos() const { return *nucleo::carpeta_datos(); }
    // Only for files that must exist and parse: the result is dereferenced without a check.
    Json archivo(const char* nombre) const { return *nucleo::json::analizar(apoyo::leer(datos() / nombre)); }
};

TEST_F(Partidas, se_rechaza_lo_que_no_es_una_partida) {
    // Each entry breaks the rules in one place. In the last one the filler of 32,800 characters
    // passes the 32,768 bytes of 32 KiB by itself.
    struct Caso {
        const char* que;
        Json resultado;
    } casos[] = {
        {"not an object", Json::array({1})},
        {"modo a number", {{"modo", 3}, {"fecha", 1}, {"partes", Json::array()}}},
        {"fecha with a fraction", {{"modo", "flick"}, {"fecha", 1.5}, {"partes", Json::array()}}},
        {"fecha negative", {{"modo", "flick"}, {"fecha", -1}, {"partes", Json::array()}}},
        {"fecha a text", {{"modo", "flick"}, {"fecha", "1"}, {"partes", Json::array()}}},
        {"partes missing", {{"modo", "flick"}, {"fecha", 1}}},
        {"partes an object", {{"modo", "flick"}, {"fecha", 1}, {"partes", Json::object()}}},
        {"over 32 KiB", partida(1, {{"relleno", std::string(32800, 'x')}})},
    };
    for (const auto& c : casos) {
        auto r = aimvyr::guardar_partida(e, c.resultado);
        ASSERT_FALSE(r) << c.que;
        EXPECT_EQ(r.mensaje(), "resultado no válido") << c.que;
    }
    EXPECT_FALSE(fs::exists(datos() / "aimvyr.json")) << "nothing written";
}

TEST_F(Partidas, guarda_tal_cual_sin_enviada_y_sin_tickets_que_no_lo_son) {
    bool con_ticket = false;
    // 201 characters is one more than a stored ticket may have: the run is saved, its ticket reads
    // as null, and con_ticket still reports that one came.
    auto r = aimvyr::guardar_partida(e, partida(5, {{"enviada", true}, {"ticket", std::string(201, 't')}}), &con_ticket);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(con_ticket) << "a long ticket still counts for the pass";
    EXPECT_FALSE((*r)[0].contains("enviada"));
    EXPECT_EQ((*r)[0]["ticket"], nullptr);
    r = aimvyr::guardar_partida(e, partida(6, {{"ticket", std::string(200, 't')}}));
    EXPECT_EQ((*r)[1]["ticket"], std::string(200, 't'));
    r = aimvyr::guardar_partida(e, partida(7, {{"ticket", "a\nb"}}));
    EXPECT_EQ((*r)[2]["ticket"], nullptr) << "control characters make no ticket";
    // Compact, in the order saved, the keys as the page wrote them.
    const std::string texto = apoyo::leer(datos() / "aimvyr.json");
    // No stored value here contains a space, so one in the file could come only from formatting.
    EXPECT_EQ(texto.find(' '), std::string::npos);
    EXPECT_TRUE(texto.starts_with(R"([{"modo":"rejilla","completa":true,"fecha":5,)")) << texto;
    EXPECT_EQ(aimvyr::leer_datos(e).size(), 3u);
}

TEST_F(Partidas, la_partida_5001_echa_la_mas_antigua) {
    Json lista = Json::array();
    // Dates 0 to kMaxPartidas - 1 fill the list exactly. It is written straight to disk before the
    // state has read anything, so the save below starts from it; that save pushes out date 0 and
    // leaves 1 in front.
    for (std::uint64_t i = 0; i < aimvyr::kMaxPartidas; ++i) lista.push_back(partida(i));
    apoyo::escribir(datos() / "aimvyr.json", nucleo::json::escribir(lista));
    auto r = aimvyr::guardar_partida(e, partida(99999));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), aimvyr::kMaxPartidas);
    EXPECT_EQ((*r)[0]["fecha"], 1);
    EXPECT_EQ(r->back()["fecha"], 99999);
}

TEST_F(Partidas, borrar_quita_todas_las_de_esa_fecha_y_la_recuerda_una_vez) {
    // A date need not be unique: two runs carry 1, and one deletion removes both.
    for (auto f : {1, 2, 1}) ASSERT_TRUE(aimvyr::guardar_partida(e, partida(f)));
    auto r = aimvyr::borrar_partida(e, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json::array({partida(2)}));
    EXPECT_EQ(archivo("aimvyr_borradas.json"), Json::array({1}));
    // Deleting the same date again succeeds but adds no second entry, which is why the file ends
    // as [1,77].
    ASSERT_TRUE(aimvyr::borrar_partida(e, 1));
    ASSERT_TRUE(aimvyr::borrar_partida(e, 77)) << "a date no run has is remembered all the same";
    EXPECT_EQ(apoyo::leer(datos() / "aimvyr_borradas.json"), "[1,77]");
    EXPECT_EQ(configuracion::leer_aimvyr_borradas(), (std::vector<std::uint64_t>{1, 77}));
}

TEST_F(Partidas, una_fecha_borrada_no_vuelve_con_una_copia_importada) {
    ASSERT_TRUE(aimvyr::guardar_partida(e, partida(10)));
    ASSERT_TRUE(aimvyr::borrar_partida(e, 10));
    // The state is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object that was not allocated with new.
    aimvyr::PartidasDelEstado partidas(std::shared_ptr<aimvyr::Estado>(&e, [](aimvyr::Estado*) {}));
    // The imported copy offers date 10, deleted just before, and date 20, which is new; only 20
    // may come in.
    Json mapa = {{"aimvyr.json", Json::array({partida(10), partida(20)})}};
    configuracion::aplicar_historial(mapa, nullptr, nullptr, &partidas);
    const Json lista = aimvyr::leer_datos(e);
    ASSERT_EQ(lista.size(), 1u) << lista;
    EXPECT_EQ(lista[0]["fecha"], 20);
    EXPECT_EQ(archivo("aimvyr.json"), lista) << "the file and the cached list agree";
}

TEST_F(Partidas, un_archivo_danado_se_aparta_y_la_siguiente_partida_empieza_de_cero) {
    // Valid JSON, but an object where a list belongs: the wrong shape counts as damage just as
    // broken text does.
    apoyo::escribir(datos() / "aimvyr.json", "{\"no\":\"lista\"}");
    EXPECT_EQ(aimvyr::leer_datos(e), Json::array());
    EXPECT_FALSE(fs::exists(datos() / "aimvyr.json"));
    EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"aimvyr.json"});
    ASSERT_TRUE(aimvyr::guardar_partida(e, partida(3)));
    EXPECT_EQ(archivo("aimvyr.json"), Json::array({partida(3)}));
}

TEST_F(Partidas, si_no_se_puede_escribir_la_lista_en_memoria_no_cambia) {
    ASSERT_TRUE(aimvyr::guardar_partida(e, partida(1)));
    // A folder where the file should be: every replace fails.
    fs::remove(datos() / "aimvyr.json");
    // The child folder keeps aimvyr.json from being empty, so a rename cannot put a file in its
    // place either.
    fs::create_directories(datos() / "aimvyr.json" / "x");
    auto r = aimvyr::guardar_partida(e, partida(2));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "no se pudo guardar");
    // The call fails because the run list cannot be written, but the deleted dates are in a file
    // of their own, which still takes date 1. Run 1 therefore stays in memory while its deletion
    // is on record.
    EXPECT_FALSE(aimvyr::borrar_partida(e, 1));
    EXPECT_EQ(aimvyr::leer_datos(e), Json::array({partida(1)}));
    EXPECT_EQ(configuracion::leer_aimvyr_borradas(), std::vector<std::uint64_t>{1}) << "the deletion is remembered";
}

TEST_F(Partidas, dos_hilos_guardando_a_la_vez_conservan_las_dos) {
    constexpr int kPorHilo = 20;
    auto guardar = [&](std::uint64_t base) {
        // ASSERT_TRUE needs a function that returns void, and a failure leaves just this thread's
        // loop.
        for (int i = 0; i < kPorHilo; ++i) ASSERT_TRUE(aimvyr::guardar_partida(e, partida(base + i)));
    };
    // The dates run from 1000 to 1019 and from 2000 to 2019, so no two runs share one. Fewer than
    // 40 in the file would mean that one thread wrote over the other's save.
    std::thread a(guardar, 1000), b(guardar, 2000);
    a.join();
    b.join();
    aimvyr::Estado otro;  // a fresh cache reads the file
    EXPECT_EQ(aimvyr::leer_datos(otro).size(), 2u * kPorHilo);
}

TEST_F(Partidas, ajustes_de_la_pagina_y_eleccion_del_hall) {
    EXPECT_FALSE(aimvyr::leer_ajustes().interfaz);
    // No choice has been made yet, which is not the same as the false chosen further down; the
    // file stores it as null.
    EXPECT_FALSE(aimvyr::leer_ajustes().compartir);
    // An array and a text are not objects, and the third is an object but too large with its
    // 70,000 characters.
    for (const Json& malo : {Json::array(), Json("texto"), Json{{"x", std::string(70000, 'x')}}}) {
        auto r = aimvyr::guardar_interfaz(e, malo);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "ajustes no válidos");
    }
    EXPECT_FALSE(fs::exists(datos() / "aimvyr_ajustes.json"));
    ASSERT_TRUE(aimvyr::guardar_interfaz(e, {{"cm", 30}}));
    // Indented by two spaces, unlike the compact run list.
    EXPECT_EQ(apoyo::leer(datos() / "aimvyr_ajustes.json"), "{\n  \"compartir\": null,\n  \"interfaz\": {\n    \"cm\": 30\n  }\n}");
    aimvyr::cambiar_compartir(e, false);
    EXPECT_EQ(aimvyr::leer_ajustes().interfaz, (Json{{"cm", 30}})) << "the hall choice keeps the page's settings";
    ASSERT_TRUE(aimvyr::guardar_interfaz(e, {{"cm", 40}}));
    EXPECT_EQ(aimvyr::leer_ajustes().compartir, false) << "the page's settings keep the hall choice";
    // The array form is read too; a repeated key is damage.
    apoyo::escribir(datos() / "aimvyr_ajustes.json", R"([true, {"dpi": 800}])");
    EXPECT_EQ(aimvyr::leer_ajustes().interfaz, (Json{{"dpi", 800}}));
    // Neither of the two values wins: the whole file is set aside and the settings read as if
    // there were none.
    apoyo::escribir(datos() / "aimvyr_ajustes.json", R"({"compartir": true, "compartir": false})");
    EXPECT_FALSE(aimvyr::leer_ajustes().compartir);
    EXPECT_FALSE(fs::exists(datos() / "aimvyr_ajustes.json")) << "set aside";
}

}  // namespace
