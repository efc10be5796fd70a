// The benchmark page's nickname change over the real board client and the community settings,
// against the loopback board.
#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "bench/lab/comunidad_comandos.hpp"
#include "comunidad/comunidad_apoyo.hpp"
#include "comunidad/fixvyr.hpp"
#include "contribuir/ajustes.hpp"

namespace prueba_comunidad {

namespace {

class ApodoBench : public Tablon {
protected:
    fixvyr::ApodoDeLaComunidad apodo{envio};
    // Reads the nicknames out of the requests the board has received, in order, leaving out other
    // paths; back() is therefore the latest one sent.
    std::vector<std::string> enviados() {
        std::vector<std::string> v;
        for (const auto& p : servidor.peticiones())
            if (p.camino == "/rest/v1/rpc/fix_apodo") v.push_back((*nucleo::json::analizar(p.cuerpo))["p_apodo"]);
        return v;
    }
};

TEST_F(ApodoBench, se_limpia_se_registra_y_se_guarda) {
    servidor.responder("POST", "/rest/v1/rpc/fix_apodo", 200, "null");
    struct Caso {
        std::string entrada;
        std::string guardado;
    };
    // The limit is 20 characters, not bytes: "Ночной волк" takes 21 bytes and is kept whole. In
    // the fifth case the cut at 20 falls right after the space, which is then trimmed, leaving 19
    // letters; the last goes from 25 to 20.
    const Caso casos[] = {
        {"  Red   Fox!! ", "Red Fox"},
        {"Zoë Łukasz", "Zoë Łukasz"},
        {"東京の狐", "東京の狐"},
        {"Ночной волк", "Ночной волк"},
        {"abcdefghijklmnopqrs tuvwx", "abcdefghijklmnopqrs"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
    };
    for (const auto& c : casos) {
        auto r = bench::comunidad::cambiar_apodo(apodo, c.entrada);
        ASSERT_TRUE(r) << c.entrada << ": " << r.mensaje();
        EXPECT_EQ(r->apodo, c.guardado) << c.entrada;
        EXPECT_FALSE(r->pendiente) << c.entrada;
        EXPECT_EQ(contribuir::leer_ajustes_comunidad().apodo, c.guardado) << c.entrada;
        EXPECT_EQ(enviados().back(), c.guardado) << c.entrada;
    }
}

TEST_F(ApodoBench, la_forma_del_tablon_es_la_que_se_guarda) {
    apoyo::escribir(datos() / "bench_ajustes.json", R"({"apodo":"Viejo","enviado":"Viejo"})");
    // A JSON string in the answer replaces the cleaned text, whereas the null of the previous test
    // leaves it as it was.
    servidor.responder("POST", "/rest/v1/rpc/fix_apodo", 200, R"("red fox")");
    EXPECT_EQ(bench::comunidad::cambiar_apodo(apodo, "Red Fox")->apodo, "red fox");
    EXPECT_EQ(apoyo::leer(datos() / "bench_ajustes.json"), "{\n  \"apodo\": \"red fox\",\n  \"enviado\": \"Viejo\"\n}")
        << "enviado stays as it was";
}

// Nothing is left after cleaning, which counts as erasing the nickname and not as one that is too
// short, so there is success without a request.
TEST_F(ApodoBench, solo_simbolos_lo_borra_sin_llamar) {
    apoyo::escribir(datos() / "bench_ajustes.json", R"({"apodo":"Viejo","enviado":null})");
    auto r = bench::comunidad::cambiar_apodo(apodo, " !!¿?  ");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->apodo, "");
    EXPECT_FALSE(r->pendiente);
    EXPECT_EQ(servidor.cuantas(), 0u);
    EXPECT_EQ(contribuir::leer_ajustes_comunidad().apodo, "");
}

TEST_F(ApodoBench, rechazos_no_guardan_nada) {
    apoyo::escribir(datos() / "bench_ajustes.json", R"({"apodo":"Viejo","enviado":null})");
    // "x!" is cleaned to "x", a single letter, and is refused before anything is sent; the 409
    // below is refused by the board. "Viejo" outlives both.
    EXPECT_EQ(bench::comunidad::cambiar_apodo(apodo, "x!").mensaje(), "El apodo debe tener entre 2 y 20 letras");
    EXPECT_EQ(servidor.cuantas(), 0u);
    responder("fix_apodo", 409, R"({"message":"apodo ocupado"})");
    EXPECT_EQ(bench::comunidad::cambiar_apodo(apodo, "Ana").mensaje(), "Ese apodo ya lo usa otra persona");
    EXPECT_EQ(contribuir::leer_ajustes_comunidad().apodo, "Viejo");
}

TEST_F(ApodoBench, sin_tablon_queda_pendiente_y_se_guarda) {
    // Points the client at a port where no board answers. Failing to connect is not a refusal: the
    // cleaned name is saved and also left in `subir` for later.
    m.variable("KESTRUN_FIXVYR_URL", "http://127.0.0.1:1/rest/v1/");
    auto r = bench::comunidad::cambiar_apodo(apodo, "  Red   Fox!! ");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->apodo, "Red Fox");
    EXPECT_TRUE(r->pendiente) << "the page says it will be sent";
    EXPECT_EQ(fixvyr::leer_pendiente(datos()).subir, "Red Fox");
    EXPECT_EQ(apodo.leer(), "Red Fox");
}

// Reading must not create the settings file as a side effect.
TEST_F(ApodoBench, leer_sin_ajustes_es_vacio) {
    EXPECT_EQ(apodo.leer(), "");
    EXPECT_FALSE(fs::exists(datos() / "bench_ajustes.json"));
}

}  // namespace

}  // namespace prueba_comunidad
