// Which aim-trainer runs go to the community: the best complete run of each exercise and length,
// only when it beats the best one already sent.
#include "contribuir/aimvyr.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;


// A run as the aim trainer stores it.
Json partida(const std::string& modo, std::optional<std::uint64_t> duracion, const std::string& clave, Json valor,
             std::uint64_t fecha) {
    // The part repeats the mode of the run, because a run whose part names another mode is
    // refused. It carries no "completa" of its own, which the selection accepts.
    Json parte = Json::object();
    parte["modo"] = modo;
    parte[clave] = std::move(valor);
    // Reaction runs need exactly five rounds, stored as an integer: 4, 6 and 5.0 are all refused
    // below.
    if (modo == "reaccion") parte["rondas"] = std::uint64_t{5};
    Json p = Json::object();
    p["fecha"] = fecha;
    p["modo"] = modo;
    // Without a duration the key is left out altogether, not written as null.
    if (duracion) p["duracion"] = *duracion;
    p["completa"] = true;
    p["ticket"] = "t";
    p["partes"] = Json::array({parte});
    return p;
}
Json enviada(Json p) {
    p[supabase::kAimvyrEnviada] = true;
    return p;
}

class HallNo final : public contribuir::HallAimvyr {
public:
    bool compartir_en_hall() override { return false; }
};

// The runs of the test, and the record the aim trainer would make of each: its date and the
// nickname and hall switch it was asked with.
class PartidasFijas final : public contribuir::PartidasAimvyr {
public:
    Json lista = Json::array();
    Json partidas() override { return lista; }
    // Echoes its arguments, so a test can see which nickname and hall switch the selection passed.
    // A run holding the key "sin_registro" gets no record, which imitates one that cannot be
    // built.
    std::optional<Json> registro_partida(const Json& p, std::string_view apodo, bool compartir) override {
        if (p.contains("sin_registro")) return std::nullopt;
        return Json{{"fecha", p["fecha"]}, {"apodo", apodo}, {"compartir", compartir}};
    }
    // Does nothing because these tests only choose; runs already sent are marked by hand with
    // enviada().
    void marcar_partidas_enviadas(const std::vector<std::uint64_t>&) override {}
};

class EleccionAimvyr : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();
    std::shared_ptr<PartidasFijas> partidas = std::make_shared<PartidasFijas>();
    // Only the sending state, the hall and the runs are filled in. The null entries are services
    // the selection has to do without in these tests.
    contribuir::Vecinos vecinos{envio, std::make_shared<HallNo>(), nullptr, nullptr, nullptr, nullptr, partidas, nullptr, nullptr, nullptr, nullptr, nullptr, ""};

    void SetUp() override { fs::create_directories(*nucleo::carpeta_datos()); }
    std::vector<std::uint64_t> elegidas() {
        std::vector<std::uint64_t> r;
        for (const auto& [fecha, registro] : contribuir::elegir_aimvyr(vecinos)) {
            // Each date is checked against its own record before being collected. The order is
            // kept as returned, so the expected lists below test the order too.
            EXPECT_EQ(registro["fecha"], fecha);
            r.push_back(fecha);
        }
        return r;
    }
};

}  // namespace

TEST_F(EleccionAimvyr, solo_partidas_que_pueden_enviarse) {
    auto con = [](Json p, const char* ruta, Json valor) {
        // Writing through a JSON pointer replaces the value or creates a missing key, as with
        // "/partes/0/completa". The run comes in by value, so flick stays intact for the next
        // case.
        p[Json::json_pointer(ruta)] = std::move(valor);
        return p;
    };
    const Json flick = partida("flick", 60, "puntos", 500, 1);
    struct Caso {
        const char* nombre;
        Json p;
        bool vale;
    };
    Json dos_partes = flick;
    dos_partes["partes"].push_back(dos_partes["partes"][0]);
    Json sin_completa_parte = flick;
    sin_completa_parte["partes"][0].erase("completa");
    // Durations belong to modes: 16 suits orden but not flick, and 30 is refused for orden. The
    // number must be an integer, signed or not, so 60.0 fails. Scores are looser: fractions and
    // negatives pass, text does not. A null ticket or "completa" in the run refuses it, while an
    // empty ticket passes. In the part, a missing "completa" passes and only an explicit false
    // refuses.
    const Caso casos[] = {
        {"flick 60", flick, true},
        {"dos partes", dos_partes, false},
        {"sin partes", con(flick, "/partes", Json::array()), false},
        {"incompleta", con(flick, "/completa", false), false},
        {"completa sin decir", con(flick, "/completa", nullptr), false},
        {"parte incompleta", con(flick, "/partes/0/completa", false), false},
        {"parte sin completa", sin_completa_parte, true},
        {"parte completa", con(flick, "/partes/0/completa", true), true},
        {"sin ticket", con(flick, "/ticket", nullptr), false},
        {"ticket vacío", con(flick, "/ticket", ""), true},
        {"modo distinto en la parte", con(flick, "/partes/0/modo", "micro"), false},
        {"modo desconocido", con(con(flick, "/modo", "salto"), "/partes/0/modo", "salto"), false},
        {"flick 16", con(flick, "/duracion", 16), false},
        {"flick -60", con(flick, "/duracion", -60), false},
        {"flick 60.0", con(flick, "/duracion", 60.0), false},
        {"flick 60 con signo", con(flick, "/duracion", std::int64_t{60}), true},
        {"puntos en texto", con(flick, "/partes/0/puntos", "500"), false},
        {"puntos fraccionarios", con(flick, "/partes/0/puntos", 500.5), true},
        {"puntos negativos", con(flick, "/partes/0/puntos", -3), true},
        {"orden 16", partida("orden", 16, "tiempo", 12.5, 2), true},
        {"orden 30", partida("orden", 30, "tiempo", 12.5, 2), false},
        {"orden sin tiempo", partida("orden", 16, "puntos", 12.5, 2), false},
        {"reaccion sin duracion", partida("reaccion", std::nullopt, "media_ms", 210, 3), true},
        {"reaccion con duracion cualquiera", partida("reaccion", 7, "media_ms", 210, 3), true},
        {"reaccion 4 rondas", con(partida("reaccion", std::nullopt, "media_ms", 210, 3), "/partes/0/rondas", std::uint64_t{4}), false},
        {"reaccion 6 rondas", con(partida("reaccion", std::nullopt, "media_ms", 210, 3), "/partes/0/rondas", std::uint64_t{6}), false},
        {"reaccion 5.0 rondas", con(partida("reaccion", std::nullopt, "media_ms", 210, 3), "/partes/0/rondas", 5.0), false},
        {"reaccion sin media", partida("reaccion", std::nullopt, "puntos", 210, 3), false},
        {"no es objeto", Json::array({1}), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(contribuir::categoria_aimvyr(c.p).has_value(), c.vale);
    }
    // Reaction runs share one category whatever their duration, so the 9 disappears from the key.
    // Other modes append it, giving "seguimiento:90".
    EXPECT_EQ(contribuir::categoria_aimvyr(partida("reaccion", 9, "media_ms", 210, 3))->first, "reaccion");
    EXPECT_EQ(contribuir::categoria_aimvyr(partida("seguimiento", 90, "puntos", 1, 3))->first, "seguimiento:90");
}

TEST_F(EleccionAimvyr, la_mejor_de_cada_categoria_si_supera_la_enviada) {
    struct Caso {
        const char* nombre;
        std::vector<Json> lista;
        std::vector<std::uint64_t> elegidas;
    };
    // The best unsent run must strictly beat the best sent one of its category: 700 beats 600 but
    // not 700. Between equal runs the first in the list wins, so date 5 is kept over the earlier
    // date 4. For orden and reaccion lower is better: 15 beats the sent 16, while 240.5 only
    // equals the sent 240.5. The reference is the best sent run and not the latest, so 25 loses to
    // 30 although it beats 20.
    const Caso casos[] = {
        {"la de 700 frente a una enviada de 600",
         {partida("flick", 60, "puntos", 500, 1), partida("flick", 60, "puntos", 700, 2),
          enviada(partida("flick", 60, "puntos", 600, 3))},
         {2}},
        {"la enviada tiene 700: igual no es mejor",
         {partida("flick", 60, "puntos", 500, 1), partida("flick", 60, "puntos", 700, 2),
          enviada(partida("flick", 60, "puntos", 700, 3))},
         {}},
        {"empate: la primera", {partida("micro", 30, "puntos", 8, 5), partida("micro", 30, "puntos", 8, 4)}, {5}},
        {"la mejor ya enviada: nada", {enviada(partida("micro", 30, "puntos", 9, 5)), partida("micro", 30, "puntos", 8, 4)}, {}},
        {"menos es mejor en orden y reacción",
         {partida("orden", 9, "tiempo", 20, 1), partida("orden", 9, "tiempo", 15, 2),
          enviada(partida("orden", 9, "tiempo", 16, 3)), partida("reaccion", std::nullopt, "media_ms", 250, 4),
          partida("reaccion", std::nullopt, "media_ms", 240.5, 5), enviada(partida("reaccion", std::nullopt, "media_ms", 240.5, 6))},
         {2}},
        {"la mejor enviada es la que cuenta",
         {enviada(partida("rejilla", 90, "puntos", 10, 1)), enviada(partida("rejilla", 90, "puntos", 30, 2)),
          enviada(partida("rejilla", 90, "puntos", 20, 3)), partida("rejilla", 90, "puntos", 25, 4)},
         {}},
        // Categories in byte order: "orden:16" before "orden:9", "flick:30" before "micro:30".
        {"por orden de texto",
         {partida("orden", 9, "tiempo", 5, 1), partida("micro", 30, "puntos", 1, 2), partida("orden", 16, "tiempo", 5, 3),
          partida("flick", 30, "puntos", 1, 4), partida("reaccion", std::nullopt, "media_ms", 200, 5),
          partida("flick", 90, "puntos", 1, 6)},
         {4, 6, 2, 3, 1, 5}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The vector becomes a JSON array in the same order, which is what decides ties.
        partidas->lista = Json(c.lista);
        EXPECT_EQ(elegidas(), c.elegidas);
    }
}

// The winner of a category is settled before its date and record are looked at. In flick the 900
// without a date beats the 100 of date 1 and is then dropped, and date 1 does not take its place.
// The same happens in micro with a negative date and in rejilla with a refused record, so only
// seguimiento's date 9 is left.
TEST_F(EleccionAimvyr, una_elegida_sin_fecha_o_sin_registro_se_pierde_sin_reemplazo) {
    Json sin_fecha = partida("flick", 60, "puntos", 900, 0);
    sin_fecha.erase("fecha");
    Json negativa = partida("micro", 60, "puntos", 900, 0);
    // A date is handed out as an unsigned number, so -4 counts as having none.
    negativa["fecha"] = -4;
    Json sin_registro = partida("rejilla", 60, "puntos", 900, 7);
    sin_registro["sin_registro"] = true;
    partidas->lista = Json::array({partida("flick", 60, "puntos", 100, 1), sin_fecha, partida("micro", 60, "puntos", 100, 2),
                                   negativa, partida("rejilla", 60, "puntos", 1, 3), sin_registro,
                                   partida("seguimiento", 60, "puntos", 1, 9)});
    EXPECT_EQ(elegidas(), (std::vector<std::uint64_t>{9}));
}

// A sent run is never chosen again: the mark is the aim trainer's "enviada", the one key every
// side reads ("enviado" is not it).
TEST_F(EleccionAimvyr, la_marca_de_enviada_es_enviada) {
    // The unknown key changes nothing: the run is still unsent, and date 2 is chosen.
    Json otra_marca = partida("flick", 60, "puntos", 700, 2);
    otra_marca["enviado"] = true;
    partidas->lista = Json::array({otra_marca});
    EXPECT_EQ(elegidas(), (std::vector<std::uint64_t>{2}));
    partidas->lista = Json::array({enviada(partida("flick", 60, "puntos", 700, 2))});
    EXPECT_EQ(elegidas(), (std::vector<std::uint64_t>{}));
}

TEST_F(EleccionAimvyr, el_registro_lleva_el_apodo_y_el_interruptor_del_hall) {
    // The nickname comes from the benchmark's settings file, not from anything the aim trainer
    // stores.
    apoyo::escribir(*nucleo::carpeta_datos() / "bench_ajustes.json", R"({"apodo":"Zorbu"})");
    partidas->lista = Json::array({partida("flick", 60, "puntos", 700, 2)});
    const auto r = contribuir::elegir_aimvyr(vecinos);
    ASSERT_EQ(r.size(), 1u);
    // Compared as text, so the order of the keys counts as well. The false comes from HallNo.
    EXPECT_EQ(nucleo::json::escribir(r[0].second), R"({"fecha":2,"apodo":"Zorbu","compartir":false})");
}

TEST_F(EleccionAimvyr, nada_que_leer_nada_elegido) {
    partidas->lista = Json::array();
    EXPECT_TRUE(elegidas().empty());
    // An object where a list is expected is treated like an empty list, with no error.
    partidas->lista = Json::object();
    EXPECT_TRUE(elegidas().empty());
}
