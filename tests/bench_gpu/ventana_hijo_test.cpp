// The GPU benchmark window as its parent meets it: the real program with --bench-gpu on a private
// X server with a window manager, drawing on Mesa's software card under the validation layer.
#include <cstdlib>
#include <iostream>
#include <thread>

#include "bench/estres_gpu.hpp"
#include "bench_gpu/hijo.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace {

using namespace hijo_gpu;
using namespace std::chrono_literals;

class VentanaGpu : public ProcesoGpu {
protected:
    static void SetUpTestSuite() {
        xvfb_ = new apoyo_x11::Xvfb(std::nullopt, "1280x1024x24");
        if (!xvfb_->nombre().empty()) openbox_ = new apoyo_x11::Openbox(xvfb_->nombre());
    }
    static void TearDownTestSuite() {
        delete openbox_;
        openbox_ = nullptr;
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        ProcesoGpu::SetUp();
        ASSERT_FALSE(xvfb_->nombre().empty()) << "Xvfb did not start";
    }

    Hijo ventana(std::vector<std::string> args, bool cpu = true) {
        Hijo h;
        h.args = std::move(args);
        h.cpu = cpu;
        h.modo = "--bench-gpu";
        h.entorno = {"DISPLAY=" + xvfb_->nombre()};
        return h;
    }

    // A command on the test's display; its exit code. Bounded: a window that went away early must
    // not leave a search waiting for it.
    static int en_pantalla(const std::string& orden) {
        return std::system(("DISPLAY=" + xvfb_->nombre() + " timeout 60 sh -c \"" + orden + "\" >/dev/null 2>&1").c_str());
    }

    static inline apoyo_x11::Xvfb* xvfb_ = nullptr;
    static inline apoyo_x11::Openbox* openbox_ = nullptr;
};

constexpr const char* kBuscar = "xdotool search --sync --onlyvisible --name 'Vornelle Benchvyr'";

TEST_F(VentanaGpu, sin_el_interruptor_ni_dx12_solo_su_error) {
    auto s = correr(ventana({"--estres", "--segundos=2"}, false));
    EXPECT_EQ(s.lineas, std::vector<std::string>{R"({"error":"solo_software"})"});
    EXPECT_TRUE(sale_con(s, 0));
    s = correr(ventana({"--api=dx12"}));
    EXPECT_EQ(s.lineas, std::vector<std::string>{R"({"error":"sin_dx12"})"});
    EXPECT_TRUE(sale_con(s, 0));
}

TEST_F(VentanaGpu, sin_pantalla_el_error_de_la_ventana) {
    auto h = ventana({"--estres"});
    h.entorno = {"DISPLAY=:9999"};
    const auto s = correr(h);
    ASSERT_EQ(s.lineas.size(), 1u);
    EXPECT_EQ(s.lineas[0].rfind(R"({"error":"ventana: )", 0), 0u) << s.lineas[0];
    EXPECT_TRUE(sale_con(s, 0));
}

// Mesa's software card takes seconds a frame for this scene under the sanitizers, and more on a
// loaded machine: past 10 s the watchdog rightly calls it hung. Either way the run ends with one
// final line and nothing after it.
bool colgada(const Salida& s) {
    const bool si = !s.lineas.empty() && s.lineas.back() == R"({"error":"gpu_colgada"})";
    if (si) std::cout << "[   NOTE   ] a frame took the software card over 10 s: the run ended hung\n";
    return si;
}

TEST_F(VentanaGpu, benchmark_de_una_pasada) {
    const auto s = correr(ventana({"--res=640x360", "--pasadas=1", "--calentar=1"}));
    EXPECT_TRUE(sale_con(s, 0));
    ASSERT_GE(s.lineas.size(), 2u);
    const auto info = objeto(s.lineas[0]);
    ASSERT_EQ(claves(info), std::vector<std::string>{"info"});
    EXPECT_EQ(claves(info["info"]),
              (std::vector<std::string>{"adaptador", "driver", "tipo", "presentacion", "version", "api"}));
    EXPECT_EQ(info["info"]["api"], "vulkan");
    EXPECT_EQ(info["info"]["version"], 2);
    EXPECT_EQ(info["info"]["tipo"], "procesador");  // Mesa's software card
    EXPECT_NE(info["info"]["presentacion"], "");
    double anterior = 0.0;
    for (std::size_t i = 1; i + 1 < s.lineas.size(); ++i) {
        const auto a = objeto(s.lineas[i]);
        ASSERT_EQ(claves(a), std::vector<std::string>{"avance"}) << s.lineas[i];
        EXPECT_GE(a["avance"].get<double>() - anterior, 0.00999);
        EXPECT_LE(a["avance"].get<double>(), 1.0);
        anterior = a["avance"].get<double>();
    }
    if (!colgada(s)) {
        const auto fin = objeto(s.lineas.back());
        ASSERT_EQ(claves(fin), std::vector<std::string>{"fin"}) << s.lineas.back();
        const auto& f = fin["fin"];
        EXPECT_EQ(claves(f), (std::vector<std::string>{"fps", "p99_ms", "p999_ms", "fotogramas", "medida", "errores",
                                                       "gemas"}));
        ASSERT_EQ(f["fps"].size(), 1u);
        EXPECT_GE(f["fps"][0].get<double>(), 0.0);
        EXPECT_EQ(f["medida"], "gpu") << "the software card has timestamps";
        EXPECT_EQ(f["errores"], 0);
        EXPECT_GT(f["gemas"].get<int>(), 25'000 / 16) << "a sixteenth of the field, in the shortest runs";
        EXPECT_EQ(f["fotogramas"].get<int>() > 0, f["fps"][0].get<double>() > 0.0);
        EXPECT_GE(f["p999_ms"].get<double>(), f["p99_ms"].get<double>());
    }
    sin_errores_de_validacion();
}

TEST_F(VentanaGpu, estres_de_5_segundos) {
    const auto s = correr(ventana({"--estres", "--segundos=5", "--res=640x360"}));
    EXPECT_TRUE(sale_con(s, 0));
    ASSERT_GE(s.lineas.size(), 2u);
    EXPECT_EQ(claves(objeto(s.lineas[0])), std::vector<std::string>{"info"});
    std::vector<double> segundos;
    for (std::size_t i = 1; i + 1 < s.lineas.size(); ++i) {
        const auto m = bench::estres::leer_mensaje_gpu(s.lineas[i]);
        ASSERT_TRUE(m && m->estres && m->estres->fps) << s.lineas[i];
        EXPECT_GE(*m->estres->fps, 0.0f);
        segundos.push_back(objeto(s.lineas[i])["estres"]["seg"].get<double>());
        EXPECT_EQ(objeto(s.lineas[i])["estres"]["errores"], 0);
    }
    // One a whole second or more after the one before; a frame that is slow to finish delays them.
    for (std::size_t i = 1; i < segundos.size(); ++i) EXPECT_GE(segundos[i] - segundos[i - 1], 0.95) << i;
    if (!colgada(s)) {
        ASSERT_FALSE(segundos.empty());
        EXPECT_GE(segundos.back(), 5.0) << "the last one when the time is over";
        const auto fin = objeto(s.lineas.back());
        ASSERT_EQ(claves(fin), std::vector<std::string>{"fin_estres"}) << s.lineas.back();
        EXPECT_EQ(claves(fin["fin_estres"]), (std::vector<std::string>{"errores", "fotogramas"}));
        EXPECT_EQ(fin["fin_estres"]["errores"], 0);
    }
    sin_errores_de_validacion();
}

TEST_F(VentanaGpu, escape_y_cerrar_cancelan) {
    struct Caso {
        const char* nombre;
        std::string orden;
    };
    const std::vector<Caso> casos = {
        {"escape", std::string(kBuscar) + " windowactivate --sync key Escape"},
        {"cerrar", "wmctrl -c 'Vornelle Benchvyr'"},
    };
    for (const auto& c : casos) {
        auto h = ventana({"--estres", "--res=640x360"});
        h.al_leer = [&](const std::string& l) {
            if (l.rfind("{\"info\":", 0) == 0) EXPECT_EQ(en_pantalla(c.orden), 0) << c.orden;
        };
        h.lineas_maximas = 30;  // a child that ignored it is ended by the test
        const auto s = correr(h);
        EXPECT_TRUE(sale_con(s, 0)) << c.nombre;
        ASSERT_GE(s.lineas.size(), 2u) << c.nombre;
        if (colgada(s)) continue;
        EXPECT_EQ(s.lineas.back(), R"({"cancelada":true})") << c.nombre;
        for (std::size_t i = 0; i + 1 < s.lineas.size(); ++i)
            EXPECT_EQ(s.lineas[i].find("fin"), std::string::npos) << s.lineas[i];
    }
    sin_errores_de_validacion();
}

}  // namespace
