// The Chromecast search through the real start-up, against a real mDNS responder: avahi-daemon
// publishing "Sala" as _googlecast._tcp in a TV namespace, heard from the PC's namespace over a
// veth link the test makes. The responder runs on its own message bus, so nothing of it reaches
// the host's.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/avahi_en_espacio.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

class CastAvahi : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"ca"};
    apoyo::CarpetaTemporal carpeta;
    std::optional<apoyo::AvahiEnEspacio> avahi;

    void SetUp() override {
        if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
        ASSERT_TRUE(casa.lista());
        if (std::system("command -v avahi-daemon avahi-publish dbus-daemon >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "avahi-daemon is not installed (scripts/dependencias.sh installs it)";
        avahi.emplace(casa, carpeta.ruta());
        ASSERT_EQ(avahi->fallo(), "");
    }
};

TEST_F(CastAvahi, buscar_encuentra_la_sala_que_publica_avahi) {
    // The application is made on a thread inside the PC's namespace, so its workers are born
    // there and see only the veth link as the home network.
    auto r = apoyo::en_espacio(casa.pc, [] {
        apoyo::AplicacionPrueba a;
        if (auto p = apoyo::preparar_aplicacion(*a, {"kestrun"}); !p) return puente::Respuesta{false, "", p.mensaje()};
        // A real responder answers on its own time, and no event tells when its answer has been
        // read: this one search runs its two seconds on the real clock.
        nucleo::reloj::instalar(nullptr);
        return a.llamar("tvvyr_cast_buscar", {{"segundos", 0}});
    }).get();
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(nucleo::json::escribir(Json::parse(r.json)),
              R"([{"id":"Sala","nombre":"Sala","modelo":"Chromecast","ip":"192.168.77.2","puerto":8009}])");
}

}  // namespace
