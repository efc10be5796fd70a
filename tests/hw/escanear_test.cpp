#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/contexto.hpp"
#include "hw/escanear.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"

namespace {

using namespace std::chrono_literals;

// The "(R)" and "(TM)" marks are there so that the first test can see them dropped from the model
// name.
Json consulta_valida() { return Json{{"cpu", {{"nombre", "Intel(R) Core(TM) i5-12400F"}}}}; }

// A pass that waits for the test to let it answer, or to fault.
class MaquinaLenta final : public hw::Maquina {
public:
    enum class Modo { contestar, fallar };
    Json consulta_sistema() override {
        // Counted before the wait, so a hung pass already shows. A promise gives out its future
        // once, so one object serves a single pass.
        ++pasadas;
        Modo m = soltar_.get_future().get();
        if (m == Modo::fallar) throw std::runtime_error("el proveedor se colgó y cayó");
        return consulta_valida();
    }
    std::optional<std::uint32_t> potencia_nvidia() override { return std::nullopt; }
    bool tienda() override { return true; }
    void soltar(Modo m) { soltar_.set_value(m); }
    std::atomic<int> pasadas{0};

private:
    std::promise<Modo> soltar_;
};

class MaquinaPronta final : public hw::Maquina {
public:
    explicit MaquinaPronta(Json c) : c_(std::move(c)) {}
    Json consulta_sistema() override {
        ++pasadas;
        if (fallar) throw std::runtime_error("sin WMI");
        return c_;
    }
    std::optional<std::uint32_t> potencia_nvidia() override { return std::nullopt; }
    bool tienda() override { return true; }
    std::atomic<int> pasadas{0};
    bool fallar = false;

private:
    Json c_;
};

TEST(Escanear, responde_a_tiempo_con_fecha_del_reloj_y_tienda) {
    nucleo::reloj::RelojFalso reloj;
    auto m = std::make_shared<MaquinaPronta>(consulta_valida());
    auto h = hw::escanear(m, std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->cpu_modelo, "Intel Core i5-12400F");
    EXPECT_EQ(h->fecha, static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()));
    EXPECT_TRUE(h->tienda);
    EXPECT_FALSE(h->gpu_w.has_value());
}

TEST(Escanear, sin_procesador_o_con_fallo_no_hay_perfil_y_la_siguiente_funciona) {
    idioma::poner_idioma("es");
    nucleo::reloj::RelojFalso reloj;
    const auto atrasada = std::make_shared<std::atomic<bool>>(false);
    auto vacia = std::make_shared<MaquinaPronta>(Json::object());
    auto sin_procesador = hw::escanear(vacia, atrasada);
    EXPECT_FALSE(sin_procesador);
    EXPECT_NE(sin_procesador.mensaje().find("qué procesador"), std::string::npos) << sin_procesador.mensaje();
    auto falla = std::make_shared<MaquinaPronta>(consulta_valida());
    falla->fallar = true;
    auto fallida = hw::escanear(falla, atrasada);
    EXPECT_FALSE(fallida);
    EXPECT_NE(fallida.mensaje().find("no ha podido decir"), std::string::npos) << fallida.mensaje();
    // Same machine and same flag: a fault must leave the flag clear, or this scan would be
    // refused. The 2 passes are the faulting one and this one.
    falla->fallar = false;
    EXPECT_TRUE(hw::escanear(falla, atrasada));
    EXPECT_EQ(falla->pasadas, 2);
}

TEST(Escanear, una_pasada_colgada_bloquea_las_siguientes_hasta_que_termina) {
    idioma::poner_idioma("es");
    for (auto final : {MaquinaLenta::Modo::contestar, MaquinaLenta::Modo::fallar}) {
        nucleo::reloj::RelojFalso reloj;
        auto lenta = std::make_shared<MaquinaLenta>();
        const auto atrasada = std::make_shared<std::atomic<bool>>(false);
        std::optional<nucleo::Resultado<hw::Hw>> resultado;
        std::thread escaneo(apoyo::en_este_contexto([&] { resultado = hw::escanear(lenta, atrasada); }));
        // The clock may only move once the scan is really waiting on its limit; moved earlier, the
        // time could pass unnoticed and the join below would hang.
        ASSERT_TRUE(reloj->aguardar_esperas_de(hw::kEsperaConsulta));
        reloj->avanzar(119s);
        reloj->avanzar(1s);
        escaneo.join();
        ASSERT_TRUE(resultado.has_value());
        EXPECT_FALSE(*resultado);
        EXPECT_EQ(resultado->mensaje(), "El sistema tarda demasiado en decir qué componentes tiene este PC: vuelve a probar dentro de un rato.");

        // A second scan while the pass still hangs gives nothing at once, says so, and starts no pass.
        auto otra = std::make_shared<MaquinaPronta>(consulta_valida());
        auto colgada = hw::escanear(otra, atrasada);
        EXPECT_FALSE(colgada);
        EXPECT_NE(colgada.mensaje().find("sigue sin contestar"), std::string::npos) << colgada.mensaje();
        EXPECT_EQ(otra->pasadas, 0);

        // The stuck pass ends (with its late answer or a fault): scans work again.
        lenta->soltar(final);
        // The late pass must have ended before the next scan, which would otherwise still be
        // turned away.
        ASSERT_TRUE(nucleo::esperar_tareas(120s));
        EXPECT_TRUE(hw::escanear(otra, atrasada));
        EXPECT_EQ(otra->pasadas, 1);
        EXPECT_EQ(lenta->pasadas, 1);
    }
}

}  // namespace
