// The sharing status the aim trainer's screens show, and the record of a contribution's failure.
#include "contribuir/compartir.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "contribuir/ajustes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

class HallFijo final : public contribuir::HallAimvyr {
public:
    bool compartir = true;
    bool compartir_en_hall() override { return compartir; }
};

class Compartir : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the machine exists before the
    // next line asks for the data folder. Keep it first.
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();
    std::shared_ptr<HallFijo> hall = std::make_shared<HallFijo>();
    // Holds the same envio and hall as the fixture, so a change made through either shows in the
    // next estado_compartir.
    contribuir::Vecinos vecinos{envio, hall, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""};
    void SetUp() override { fs::create_directories(datos); }
    void enviar(bool si) { ASSERT_TRUE(supabase::poner_contribuir(*envio, si)); }
};

}  // namespace

TEST_F(Compartir, activo_pide_el_envio_y_el_interruptor_de_aimvyr) {
    struct Caso {
        bool envio;
        const char* metricas;  // nullptr: no file
        bool activo;
    };
    // Both switches must be on, but the aim trainer's counts as on unless the file says false: no
    // file, or a file without "aimvyr", still gives true. A true there does not make up for
    // sending being off.
    const Caso casos[] = {
        {false, nullptr, false},
        {true, nullptr, true},
        {true, R"({"aimvyr":false})", false},
        {true, R"({"rutas":false})", true},
        {false, R"({"aimvyr":true})", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.metricas ? c.metricas : "(sin archivo)");
        enviar(c.envio);
        std::error_code ec;
        if (c.metricas) apoyo::escribir(datos / "metricas.json", c.metricas);
        else fs::remove(datos / "metricas.json", ec);
        EXPECT_EQ(contribuir::estado_compartir(vecinos).activo, c.activo);
    }
}

TEST_F(Compartir, con_el_envio_apagado_el_consentimiento_ni_se_lee) {
    // A damaged file would be set aside by a read: with sending off it stays as it is.
    apoyo::escribir(datos / "metricas.json", "{roto");
    EXPECT_FALSE(contribuir::estado_compartir(vecinos).activo);
    EXPECT_EQ(apoyo::leer(datos / "metricas.json"), "{roto");
    // With sending on the file is read. Damaged is not the same as missing: it gives no consent,
    // and the file is moved aside under a new name.
    enviar(true);
    EXPECT_FALSE(contribuir::estado_compartir(vecinos).activo);
    EXPECT_TRUE(fs::exists(datos / "metricas.json.dañado"));
}

TEST_F(Compartir, apodo_elegido_y_hall_en_el_orden_del_cable) {
    hall->compartir = false;
    auto e = contribuir::estado_compartir(vecinos);
    EXPECT_EQ(e, (contribuir::EstadoCompartir{false, false, "", false}));
    // The text pins the names and order of the keys, which comparing the structs would not notice.
    EXPECT_EQ(nucleo::json::escribir(Json(e)), R"({"activo":false,"compartir":false,"apodo":"","elegido":false})");

    // A file with nothing in it still says a nickname was chosen once.
    apoyo::escribir(datos / "bench_ajustes.json", "{}");
    EXPECT_EQ(contribuir::estado_compartir(vecinos), (contribuir::EstadoCompartir{false, false, "", true}));
    hall->compartir = true;
    enviar(true);
    // A null "enviado" is accepted and does not hide the nickname.
    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Ana","enviado":null})");
    EXPECT_EQ(nucleo::json::escribir(Json(contribuir::estado_compartir(vecinos))),
              R"({"activo":true,"compartir":true,"apodo":"Ana","elegido":true})");
}

TEST_F(Compartir, el_motivo_de_un_fallo_se_guarda_cortado_a_200_caracteres_con_su_hora) {
    enviar(true);
    std::string motivo;
    // "ñ" takes two bytes in UTF-8, so the text is 300 characters in 600 bytes. Cut at 200
    // characters it keeps 400 bytes, hence the substr below; a cut at 200 bytes would leave only
    // 100 characters.
    for (int i = 0; i < 300; ++i) motivo += "ñ";
    contribuir::anotar_motivo(*envio, motivo);
    const auto a = supabase::ajustes(*envio);
    EXPECT_EQ(nucleo::utf8::caracteres(a.motivo_error), 200u);
    EXPECT_EQ(a.motivo_error, motivo.substr(0, 400));
    EXPECT_EQ(a.ultimo_error, static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()));
    EXPECT_EQ(a.motivo_fecha, nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%d/%m/%Y %H:%M"));
    EXPECT_TRUE(a.activado) << "the rest of the state stays";

    // What was saved is what a later run reads.
    supabase::Estado otra;
    // This state shares no object with envio, so the reason can match only if it was stored.
    EXPECT_EQ(supabase::ajustes(otra).motivo_error, a.motivo_error);
    // The short form comes out the same from the cut text as from the whole one, so the cut loses
    // nothing it needs.
    EXPECT_EQ(supabase::motivo_corto(a.motivo_error), supabase::motivo_corto(motivo));
}
