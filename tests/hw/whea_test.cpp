// Hardware error counts over the system's event log and the check after a game.
#include "hw/whea.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <mutex>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/registro_eventos.hpp"
#include "plataforma/registro_kernel.hpp"

namespace {

using namespace std::chrono_literals;

// Answers each query text with a count, or fails it; remembers what it was asked.
class RegistroWhea : public plataforma::RegistroEventos {
public:
    std::map<std::string, std::optional<std::uint64_t>> respuestas;  // by query text; missing: 0
    std::vector<std::string> pedidas;
    std::function<void()> al_contar;  // run after each count, as a slow query lets time pass
    std::vector<std::string> consultar(std::string_view, std::string_view, std::size_t) override { return {}; }
    std::optional<std::uint64_t> contar(std::string_view canal, std::string_view q) override {
        EXPECT_EQ(canal, "System");
        pedidas.emplace_back(q);
        if (al_contar) al_contar();
        auto it = respuestas.find(std::string(q));
        return it == respuestas.end() ? std::optional<std::uint64_t>(0) : it->second;
    }
};

struct EventosWhea {
    std::mutex m;
    std::vector<std::pair<std::string, Json>> recibidos;
    std::uint64_t id = nucleo::suscribir([this](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        recibidos.emplace_back(n, c);
    });
    ~EventosWhea() { nucleo::desuscribir(id); }
    std::vector<std::string> de(const std::string& nombre) {
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (auto& [n, c] : recibidos)
            if (n == nombre) r.push_back(nucleo::json::escribir(c));
        return r;
    }
};

class Whea : public ::testing::Test {
protected:
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<RegistroWhea> registro = std::make_shared<RegistroWhea>();
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos =
        std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    EventosWhea eventos;
    std::int64_t ahora = reloj->ahora().time_since_epoch() / 1s;

    void SetUp() override {
        plataforma::fijar_registro_eventos(registro);
        plataforma::fijar_notificaciones(avisos);
    }
    void TearDown() override {
        plataforma::fijar_registro_eventos(nullptr);
        plataforma::fijar_notificaciones(nullptr);
    }
    void responder(std::uint64_t ventana, std::optional<std::uint64_t> total, std::optional<std::uint64_t> cpu,
                   std::optional<std::uint64_t> ram, std::optional<std::uint64_t> pcie,
                   std::optional<std::uint64_t> driver) {
        registro->respuestas[whea::consulta(ventana, whea::kProveedor, std::nullopt)] = total;
        registro->respuestas[whea::consulta(ventana, whea::kProveedor, "EventID=19")] = cpu;
        registro->respuestas[whea::consulta(ventana, whea::kProveedor, "EventID=47")] = ram;
        registro->respuestas[whea::consulta(ventana, whea::kProveedor, "EventID=17")] = pcie;
        registro->respuestas[whea::consulta(ventana, "Display", "EventID=4101")] = driver;
    }
};

TEST(WheaTexto, resumen_de_una_linea) {
    struct Caso {
        whea::Whea w;
        const char* texto;
    } casos[] = {
        {{5, 3, 0, 2, 0}, "5 (CPU 3, PCIe 2)"},
        {{4, 0, 0, 0, 0}, "4"},
        {{0, 0, 0, 0, 7}, "0"},
        {{9, 1, 2, 3, 1}, "9 (CPU 1, RAM 2, PCIe 3)"},
        {{1, 0, 1, 0, 0}, "1 (RAM 1)"},
    };
    for (const auto& c : casos) EXPECT_EQ(whea::texto_resumen(c.w), c.texto) << c.texto;
}

TEST(WheaTexto, consulta_xpath) {
    EXPECT_EQ(whea::consulta(65000, "Microsoft-Windows-WHEA-Logger", "EventID=19"),
              "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and (EventID=19) and "
              "TimeCreated[timediff(@SystemTime) <= 65000]]]");
    EXPECT_EQ(whea::consulta(5000, "Display", std::nullopt),
              "*[System[Provider[@Name='Display'] and TimeCreated[timediff(@SystemTime) <= 5000]]]");
    // The platform's reader understands exactly what is sent.
    auto q = plataforma::registro_kernel::interpretar(whea::consulta(65000, "Display", "EventID=4101"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->evento, 4101u);
    EXPECT_EQ(q->ventana_ms, 65000u);
}

TEST(WheaTexto, json_en_orden_y_claves_que_faltan) {
    EXPECT_EQ(nucleo::json::escribir(whea::escribir_conteo({5, 3, 0, 2, 1})),
              R"({"total":5,"procesador":3,"memoria":0,"pcie":2,"driver":1})");
    auto w = nucleo::json::analizar(R"({"total":2,"procesador":2})")->get<whea::Whea>();
    EXPECT_EQ(w.total, 2u);
    EXPECT_EQ(w.driver, 0u);
    EXPECT_FALSE(nucleo::json::analizar(R"({"total":2,"total":3})")) << "a repeated key is refused";
    // The one reader of the counts: the array form in order, nothing but unsigned 32-bit counts.
    auto lista = nucleo::json::a_registro<whea::Whea>(*nucleo::json::analizar("[4, 0, 1]"));
    ASSERT_TRUE(lista);
    EXPECT_EQ(nucleo::json::escribir(Json(*lista)), R"({"total":4,"procesador":0,"memoria":1,"pcie":0,"driver":0})");
    for (const char* malo : {R"({"total":-1})", R"({"total":4294967296})", R"({"memoria":1.5})", R"({"driver":"1"})",
                             "[1,2,3,4,5,6]", "3"})
        EXPECT_FALSE(nucleo::json::a_registro<whea::Whea>(*nucleo::json::analizar(malo))) << malo;
    auto nulo = nucleo::json::a_registro<std::optional<whea::Whea>>(Json(nullptr));
    ASSERT_TRUE(nulo);
    EXPECT_FALSE(*nulo);
}

TEST_F(Whea, la_ventana_cubre_la_partida_y_cinco_segundos_mas) {
    struct Caso {
        std::int64_t desde;
        std::uint64_t ventana;
    } casos[] = {{ahora - 60, 65000}, {ahora, 5000}, {ahora + 3600, 5000}, {0, std::uint64_t(ahora) * 1000 + 5000},
                 {std::numeric_limits<std::int64_t>::max(), 5000}};
    for (const auto& c : casos) {
        registro->pedidas.clear();
        ASSERT_TRUE(whea::resumen_desde(c.desde));
        ASSERT_EQ(registro->pedidas.size(), 5u);
        for (const auto& q : registro->pedidas)
            EXPECT_NE(q.find("<= " + std::to_string(c.ventana) + "]"), std::string::npos) << q;
    }
}

TEST_F(Whea, una_consulta_lenta_no_mueve_el_principio_de_las_siguientes) {
    // Each query takes 5 s: the next one asks for 5 s more, so all of them start 5 s before the game.
    registro->al_contar = [&] { reloj->avanzar(5s); };
    ASSERT_TRUE(whea::resumen_desde(ahora - 60));
    ASSERT_EQ(registro->pedidas.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NE(registro->pedidas[i].find("<= " + std::to_string(65000 + 5000 * i) + "]"), std::string::npos)
            << registro->pedidas[i];
}

TEST_F(Whea, un_fallo_de_los_errores_anula_el_resumen_y_uno_del_driver_no) {
    responder(65000, 4, 1, std::nullopt, 0, 2);
    EXPECT_FALSE(whea::resumen_desde(ahora - 60));
    responder(65000, 4, 1, 2, 1, std::nullopt);
    auto w = whea::resumen_desde(ahora - 60);
    ASSERT_TRUE(w);
    EXPECT_EQ(nucleo::json::escribir(whea::escribir_conteo(*w)),
              R"({"total":4,"procesador":1,"memoria":2,"pcie":1,"driver":0})");
}

TEST_F(Whea, tras_la_partida_avisa_segun_lo_contado) {
    struct Caso {
        const char* nombre;
        std::optional<std::string> juego;
        whea::Whea w;
        std::vector<const char*> evento;
        std::vector<plataforma::prueba::Notificacion> avisos;
    } casos[] = {
        {"nada", "Doom", {0, 0, 0, 0, 0}, {}, {}},
        {"solo errores sin fuente", "Doom",
         {3, 0, 0, 0, 0},
         {R"({"juego":"Doom","whea":{"total":3,"procesador":0,"memoria":0,"pcie":0,"driver":0}})"},
         {{"Errores de hardware mientras jugabas",
           "Doom: el sistema ha corregido 3 errores de hardware (avisos del kernel). Puede que tu overclock no sea del "
           "todo estable."}}},
        {"solo el driver", "Doom",
         {0, 0, 0, 0, 2},
         {R"({"juego":"Doom","whea":{"total":0,"procesador":0,"memoria":0,"pcie":0,"driver":2}})"},
         {{"El driver de la gráfica se colgó mientras jugabas",
           "Doom: el driver de la gráfica se colgó 2 veces y el sistema lo reinició. Suele ser un overclock o undervolt "
           "inestable de la gráfica, o el driver: prueba a quitar el OC o a actualizarlo."}}},
        {"ambos y sin nombre", std::nullopt,
         {5, 3, 0, 2, 1},
         {R"({"juego":"","whea":{"total":5,"procesador":3,"memoria":0,"pcie":2,"driver":1}})"},
         {{"El driver de la gráfica se colgó mientras jugabas",
           "Kestrun: el driver de la gráfica se colgó 1 veces y el sistema lo reinició. Suele ser un overclock o undervolt "
           "inestable de la gráfica, o el driver: prueba a quitar el OC o a actualizarlo."},
          {"Errores de hardware mientras jugabas",
           "Kestrun: el sistema ha corregido 5 errores de hardware (CPU 3, PCIe 2). Puede que tu overclock no sea del "
           "todo estable."}}},
    };
    idioma::poner_idioma("es");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EventosWhea ev;
        auto antes = avisos->mostradas().size();
        responder(65000, c.w.total, c.w.procesador, c.w.memoria, c.w.pcie, c.w.driver);
        whea::revisar_tras_partida(std::uint64_t(ahora - 60), c.juego);
        EXPECT_EQ(ev.de("whea"), std::vector<std::string>(c.evento.begin(), c.evento.end()));
        auto vistas = avisos->mostradas();
        EXPECT_EQ(std::vector(vistas.begin() + antes, vistas.end()), c.avisos);
    }
}

// On Windows the notices say who recovered the driver and corrected the errors.
TEST_F(Whea, en_windows_los_avisos_nombran_a_windows) {
    idioma::poner_idioma("es");
    auto entorno = std::make_shared<plataforma::prueba::EntornoDeVariables>();
    entorno->fijar_sistema("windows");
    plataforma::fijar_entorno(entorno);
    responder(65000, 5, 3, 0, 2, 1);
    whea::revisar_tras_partida(std::uint64_t(ahora - 60), "Doom");
    plataforma::fijar_entorno(nullptr);
    const std::vector<plataforma::prueba::Notificacion> esperados = {
        {"El driver de la gráfica se colgó mientras jugabas",
         "Doom: el driver de la gráfica se colgó 1 veces y Windows lo recuperó. Suele ser un overclock o undervolt "
         "inestable de la gráfica, o el driver: prueba a quitar el OC o a actualizarlo."},
        {"Errores de hardware mientras jugabas",
         "Doom: Windows ha corregido 5 errores de hardware (CPU 3, PCIe 2). Puede que tu overclock no sea del todo "
         "estable."}};
    EXPECT_EQ(avisos->mostradas(), esperados);
}

TEST_F(Whea, sin_inicio_o_sin_registro_no_hace_nada) {
    responder(65000, std::nullopt, 1, 1, 1, 1);
    whea::revisar_tras_partida(std::uint64_t(ahora - 60), "Doom");
    whea::revisar_tras_partida(std::nullopt, "Doom");
    EXPECT_TRUE(eventos.de("whea").empty());
    EXPECT_TRUE(avisos->mostradas().empty());
}

// The real kernel-log reader over a kmsg fixture: lines before the game are not counted.
TEST_F(Whea, un_registro_kmsg_cuenta_solo_lo_de_la_partida) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "kmsg",
                    "3,1,100000000,-;mce: [Hardware Error]: Machine check events logged\n"  // long before
                    "3,2,100000001,-;NVRM: Xid (PCI:0000:01:00): 13, Graphics Exception\n"
                    "3,3,950000000,-;mce: [Hardware Error]: Machine check events logged\n"
                    "3,4,960000000,-;mce: [Hardware Error]: Machine check events logged\n"
                    "4,5,970000000,-;pcieport 0000:00:1c.5: AER: Corrected error received: 0000:03:00.0\n"
                    "3,6,980000000,-;NVRM: Xid (PCI:0000:01:00): 79, GPU has fallen off the bus.\n");
    plataforma::fijar_registro_eventos(plataforma::registro_kernel::de_archivo_kmsg(tmp / "kmsg", reloj->ahora() - 1000s));
    whea::revisar_tras_partida(std::uint64_t(ahora - 60), "Doom");
    EXPECT_EQ(eventos.de("whea"),
              std::vector<std::string>{R"({"juego":"Doom","whea":{"total":3,"procesador":2,"memoria":0,"pcie":1,"driver":1}})"});
    ASSERT_EQ(avisos->mostradas().size(), 2u);
    EXPECT_NE(avisos->mostradas()[1].cuerpo.find("(CPU 2, PCIe 1)"), std::string::npos);
}

}  // namespace
