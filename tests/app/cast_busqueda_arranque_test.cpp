// The Chromecast search through the real start-up, against a real mDNS responder: avahi-daemon
// publishing "Sala" as _googlecast._tcp in a TV namespace, heard from the PC's namespace over a
// veth link the test makes. The responder runs on its own message bus, so nothing of it reaches
// the host's.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/avahi_en_espacio.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/receptor_falso.hpp"

namespace {

using namespace std::chrono_literals;
using plataforma::prueba::AdaptadoresFijos;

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

// A device pinned before it was reset shows another certificate: the record the page kept, sent
// again, is refused with the sentence that says to choose it from the list; chosen from a search
// just made, it is cast to and the old pin is gone.
TEST_F(CastAvahi, un_equipo_restablecido_se_vuelve_a_elegir_en_la_lista) {
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(prueba_cast::certificado(carpeta.ruta(), "nuevo").size(), 64u);
    auto tv = apoyo::en_espacio(casa.tv, [&] {
                  return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), "nuevo", 8009, AdaptadoresFijos::ipv4(192, 168, 77, 2));
              }).get();
    auto red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)});
    plataforma::fijar_adaptadores(red);
    maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
    const std::string viejo(64, 'a');
    {
        auto a = tvvyr::leer_ajustes();
        a.cast = tvvyr::Equipo{"Sala", "Sala", "Chromecast", "192.168.77.2", 8009, viejo};
        tvvyr::guardar_ajustes(a);
    }
    const Json guardado = {{"id", "Sala"}, {"nombre", "Sala"}, {"modelo", "Chromecast"}, {"ip", "192.168.77.2"}, {"puerto", 8009}};

    apoyo::en_espacio(casa.pc, [&] {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        auto fin = [&] {
            Json e;
            for (int i = 0; i < 2000; ++i) {
                e = *nucleo::json::analizar(a.llamar("tvvyr_cast_estado").json);
                if (e["activo"] == false) break;
                std::this_thread::sleep_for(5ms);
            }
            return e;
        };
        ASSERT_TRUE(a.llamar("tvvyr_cast_enviar", {{"equipo", guardado}, {"reciente", true}}).exito);
        EXPECT_EQ(fin()["error"], idioma::traducir("«{n}» no se identifica como la última vez, así que no se le envía nada: podría ser "
                                                   "otro aparato en su lugar. Si lo has restablecido o cambiado, vuelve a elegirlo en la lista.",
                                                   {{"n", "Sala"}}));
        EXPECT_TRUE(tv->esperar(0).empty()) << tv->diario();

        // A real responder answers on its own time: this search runs its two seconds on the real clock.
        nucleo::reloj::instalar(nullptr);
        auto lista = a.llamar("tvvyr_cast_buscar", {{"segundos", 0}});
        ASSERT_TRUE(lista.exito) << lista.error;
        const Json elegido = Json::parse(lista.json).at(0);
        auto r = a.llamar("tvvyr_cast_enviar", {{"equipo", elegido}, {"reciente", true}});
        ASSERT_TRUE(r.exito) << r.error;
        const auto llegados = tv->esperar(2);
        ASSERT_GE(llegados.size(), 2u) << tv->diario();
        EXPECT_EQ(llegados[1].carga.value("type", ""), "LAUNCH");
        (void)a.llamar("tvvyr_cast_parar");
    }).get();
    EXPECT_FALSE(tvvyr::leer_ajustes().cast->huella == viejo) << "the old pin went with the choice";
    plataforma::fijar_adaptadores(nullptr);
}

}  // namespace
