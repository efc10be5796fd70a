// Other PCs' graphics values put into this PC's games, and this PC's values recorded, decided on
// the two files' contents with the games seen through a small stand-in.
#include "nube/graficos/graficos_compartidos.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"

namespace {

using nube::graficos::Escribir;
using nube::graficos::Valores;

constexpr std::int64_t kAhora = 1'800'000'000;
constexpr std::int64_t kTreintaDias = 2'592'000;

struct JuegoFalso {
    std::optional<Valores> valores;
    bool abierto = false;
    bool falla = false;
};

class Aqui final : public nube::graficos::JuegosDeEstePc {
public:
    std::map<std::string, JuegoFalso> juegos;
    std::vector<std::pair<std::string, Valores>> puestos;

    std::optional<Valores> valores(const std::string& id) override {
        auto it = juegos.find(id);
        return it == juegos.end() ? std::nullopt : it->second.valores;
    }
    bool abierto(const std::string& id) override {
        auto it = juegos.find(id);
        return it != juegos.end() && it->second.abierto;
    }
    nucleo::Resultado<void> poner(const std::string& id, const Valores& cambios) override {
        if (juegos.at(id).falla) return nucleo::fallo("El archivo de ajustes es de solo lectura");
        puestos.emplace_back(id, cambios);
        return {};
    }
};

const Valores kAqui = {{"@resolucion", "1920x1080"}, {"@calidad", ""}, {"sg.Shadow", "1"}, {"sg.Texture", "0"}};
const Json kAquiJson = {{"@calidad", ""}, {"@resolucion", "1920x1080"}, {"sg.Shadow", "1"}, {"sg.Texture", "0"}};

// `visto` null: the entry has none.
Json pendiente(Json valores, std::optional<std::int64_t> traido, Json visto = nullptr) {
    Json e = Json::object();
    e["gpu"] = "RTX 4070";
    e["valores"] = std::move(valores);
    if (traido) e["traido"] = static_cast<std::uint64_t>(*traido);
    if (!visto.is_null()) e["visto"] = std::move(visto);
    return e;
}

std::optional<Json> o(Json j) { return std::optional<Json>(std::in_place, std::move(j)); }

TEST(PonerPendientes, cada_entrada_segun_su_juego) {
    const Json otros = {{"sg.Shadow", "3"}, {"sg.Texture", "2"}};
    struct Caso {
        const char* que;
        Json entrada;
        std::optional<JuegoFalso> juego;  // none: not installed here
        Escribir escribe;
        std::optional<Json> queda;        // the pending entry afterwards; none when it left
        std::optional<Json> registro;     // graficos_juegos.json's entry afterwards
        std::optional<Valores> puesto;    // what went into the game
    };
    const Json reciente = pendiente(otros, kAhora - 10);
    const Caso casos[] = {
        {"not installed: waits", reciente, std::nullopt, Escribir::nada, o(reciente), std::nullopt, std::nullopt},
        {"not installed, exactly 30 days: still waits", pendiente(otros, kAhora - kTreintaDias), std::nullopt,
         Escribir::nada, o(pendiente(otros, kAhora - kTreintaDias)), std::nullopt, std::nullopt},
        {"not installed, 30 days and a second: dropped", pendiente(otros, kAhora - kTreintaDias - 1), std::nullopt,
         Escribir::ambos, std::nullopt, std::nullopt, std::nullopt},
        {"expired while the game runs: dropped", pendiente(otros, kAhora - kTreintaDias - 1), JuegoFalso{kAqui, true},
         Escribir::ambos, std::nullopt, std::nullopt, std::nullopt},
        {"settings unreadable here: waits", reciente, JuegoFalso{std::nullopt}, Escribir::nada, o(reciente), std::nullopt,
         std::nullopt},
        {"running, first seen: visto taken", reciente, JuegoFalso{kAqui, true}, Escribir::pendientes,
         o(pendiente(otros, kAhora - 10, kAquiJson)), std::nullopt, std::nullopt},
        {"running, already seen: nothing", pendiente(otros, kAhora - 10, Json{{"sg.Shadow", "0"}}), JuegoFalso{kAqui, true},
         Escribir::nada, o(pendiente(otros, kAhora - 10, Json{{"sg.Shadow", "0"}})), std::nullopt, std::nullopt},
        {"closed with the settings seen: put in", pendiente(otros, kAhora - 10, kAquiJson), JuegoFalso{kAqui},
         Escribir::ambos, std::nullopt, Json{{"gpu", "RTX 4070"}, {"valores", otros}},
         Valores{{"sg.Shadow", "3"}, {"sg.Texture", "2"}}},
        {"closed with other settings: dropped, this PC's stay", pendiente(otros, kAhora - 10, Json{{"sg.Shadow", "0"}}),
         JuegoFalso{kAqui}, Escribir::ambos, std::nullopt, std::nullopt, std::nullopt},
        {"not running, never seen: put in", reciente, JuegoFalso{kAqui}, Escribir::ambos, std::nullopt,
         Json{{"gpu", "RTX 4070"}, {"valores", otros}}, Valores{{"sg.Shadow", "3"}, {"sg.Texture", "2"}}},
        {"values already here: nothing written, still recorded", pendiente(Json{{"sg.Shadow", "1"}}, kAhora - 10),
         JuegoFalso{kAqui}, Escribir::ambos, std::nullopt, Json{{"gpu", "RTX 4070"}, {"valores", {{"sg.Shadow", "1"}}}},
         std::nullopt},
        {"unknown keys and values that are not text: ignored",
         pendiente(Json{{"Ajena", "1"}, {"sg.Shadow", 3}, {"sg.Texture", "2"}, {"@resolucion", nullptr}}, kAhora - 10),
         JuegoFalso{kAqui}, Escribir::ambos, std::nullopt,
         Json{{"gpu", "RTX 4070"}, {"valores", {{"Ajena", "1"}, {"sg.Shadow", 3}, {"sg.Texture", "2"}, {"@resolucion", nullptr}}}},
         Valores{{"sg.Texture", "2"}}},
        {"a failed write waits for a later pass, nothing recorded", reciente, JuegoFalso{kAqui, false, true},
         Escribir::nada, o(reciente), std::nullopt, std::nullopt},
        {"without traido: it gets one and waits", pendiente(otros, std::nullopt), std::nullopt, Escribir::pendientes,
         o(pendiente(otros, kAhora)), std::nullopt, std::nullopt},
        {"null: becomes traido alone", Json(nullptr), std::nullopt, Escribir::pendientes,
         Json{{"traido", static_cast<std::uint64_t>(kAhora)}}, std::nullopt, std::nullopt},
        {"neither object nor null: removed", Json(5), JuegoFalso{kAqui}, Escribir::pendientes, std::nullopt,
         std::nullopt, std::nullopt},
        {"without gpu or valores: recorded as nulls", Json{{"traido", kAhora}}, JuegoFalso{kAqui}, Escribir::ambos,
         std::nullopt, Json{{"gpu", nullptr}, {"valores", nullptr}}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Aqui aqui;
        if (c.juego) aqui.juegos["steam:10"] = *c.juego;
        Json pendientes = {{"steam:10", c.entrada}};
        const Json antes_juegos = {{"steam:99", {{"gpu", "otra"}, {"valores", {{"x", "1"}}}}}};
        Json juegos = antes_juegos;
        EXPECT_EQ(nube::graficos::poner_pendientes(pendientes, juegos, kAhora, aqui), c.escribe);
        if (c.queda) EXPECT_EQ(pendientes, (Json{{"steam:10", *c.queda}}));
        else EXPECT_EQ(pendientes, Json::object());
        Json esperado_juegos = antes_juegos;
        if (c.registro) esperado_juegos["steam:10"] = *c.registro;
        EXPECT_EQ(juegos, esperado_juegos);
        if (c.puesto) {
            ASSERT_EQ(aqui.puestos.size(), 1u);
            EXPECT_EQ(aqui.puestos[0].second, *c.puesto);
        } else {
            EXPECT_TRUE(aqui.puestos.empty());
        }
    }
}

TEST(PonerPendientes, un_fallo_no_detiene_las_demas_y_el_registro_se_reemplaza) {
    Aqui aqui;
    aqui.juegos["a"] = JuegoFalso{kAqui, false, true};
    aqui.juegos["b"] = JuegoFalso{kAqui};
    Json pendientes = {{"a", pendiente(Json{{"sg.Shadow", "3"}}, kAhora)}, {"b", pendiente(Json{{"sg.Shadow", "3"}}, kAhora)}};
    Json juegos = {{"b", {{"gpu", "vieja"}, {"valores", {{"sg.Shadow", "1"}}}, {"extra", true}}}};
    EXPECT_EQ(nube::graficos::poner_pendientes(pendientes, juegos, kAhora, aqui), Escribir::ambos);
    EXPECT_TRUE(pendientes.contains("a"));
    EXPECT_FALSE(pendientes.contains("b"));
    EXPECT_EQ(juegos, (Json{{"b", {{"gpu", "RTX 4070"}, {"valores", {{"sg.Shadow", "3"}}}}}}));
    // The failed game's entry is tried again at the next pass, and goes in once it can.
    aqui.juegos["a"].falla = false;
    EXPECT_EQ(nube::graficos::poner_pendientes(pendientes, juegos, kAhora + 120, aqui), Escribir::ambos);
    EXPECT_EQ(pendientes, Json::object());
    EXPECT_TRUE(juegos.contains("a"));
}

TEST(PonerPendientes, sin_entradas_no_hace_nada) {
    Aqui aqui;
    for (Json p : {Json::object(), Json(nullptr), Json::array()}) {
        Json juegos = Json::object();
        EXPECT_EQ(nube::graficos::poner_pendientes(p, juegos, kAhora, aqui), Escribir::nada);
    }
}

TEST(Anotar, solo_lo_que_cambio_y_nada_con_pendiente_o_en_marcha) {
    struct Caso {
        const char* que;
        std::optional<JuegoFalso> juego;
        bool con_pendiente;
        Json registro;  // graficos_juegos.json's entry before; null for none
        bool cambia;
    };
    const Json igual_en_otro_orden = {{"gpu", "otra"}, {"valores", {{"sg.Texture", "0"}, {"sg.Shadow", "1"}, {"@resolucion", "1920x1080"}, {"@calidad", ""}}}};
    const Caso casos[] = {
        {"new game: recorded", JuegoFalso{kAqui}, false, nullptr, true},
        {"same values in another order: left", JuegoFalso{kAqui}, false, igual_en_otro_orden, false},
        {"changed here: recorded", JuegoFalso{kAqui}, false, Json{{"gpu", "x"}, {"valores", {{"sg.Shadow", "3"}}}}, true},
        {"pending entry: left until it is gone", JuegoFalso{kAqui}, true, nullptr, false},
        {"running: left", JuegoFalso{kAqui, true}, false, nullptr, false},
        {"no settings: left", JuegoFalso{std::nullopt}, false, nullptr, false},
        {"not installed: left", std::nullopt, false, nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Aqui aqui;
        if (c.juego) aqui.juegos["g"] = *c.juego;
        Json juegos = Json::object();
        if (!c.registro.is_null()) juegos["g"] = c.registro;
        const Json antes = juegos;
        const Json pendientes = c.con_pendiente ? Json{{"g", Json::object()}} : Json::object();
        EXPECT_EQ(nube::graficos::anotar(juegos, pendientes, "RTX 3060", {"g"}, aqui), c.cambia);
        if (c.cambia) EXPECT_EQ(juegos["g"], (Json{{"gpu", "RTX 3060"}, {"valores", kAquiJson}}));
        else EXPECT_EQ(juegos, antes);
    }
}

}  // namespace
