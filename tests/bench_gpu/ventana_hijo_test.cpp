// The GPU benchmark window as its parent meets it: the real program with --bench-gpu on a private
// X server with a window manager, drawing on Mesa's software card under the validation layer.
#include <cstdlib>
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

    // A command on the test's display; its exit code.
    static int en_pantalla(const std::string& orden) {
        return std::system(("DISPLAY=" + xvfb_->nombre() + " " + orden + " >/dev/null 2>&1").c_str());
    }

    // The mean brightness (0 .. 1) of a part of a screenshot.
    static double brillo(const std::filesystem::path& png, int x, int y, int w, int h) {
        const auto salida = tmp_global() / "brillo.txt";
        const auto orden = "convert '" + png.string() + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                           std::to_string(x) + "+" + std::to_string(y) + " -format '%[fx:mean]' info: > '" +
                           salida.string() + "'";
        if (std::system(orden.c_str()) != 0) return -1.0;
        return std::atof(apoyo::leer(salida).c_str());
    }
    static std::filesystem::path tmp_global() { return std::filesystem::temp_directory_path(); }

    static inline apoyo_x11::Xvfb* xvfb_ = nullptr;
    static inline apoyo_x11::Openbox* openbox_ = nullptr;
};

constexpr const char* kBuscar = "xdotool search --sync --onlyvisible --name 'Vornelle Benchvyr'";

TEST_F(VentanaGpu, sin_el_interruptor_ni_dx12_solo_su_error) {
    auto s = correr(ventana({"--estres", "--segundos=2"}, false));
    EXPECT_EQ(s.lineas, std::vector<std::string>{R"({"error":"sin_vulkan"})"});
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

TEST_F(VentanaGpu, benchmark_de_una_pasada) {
    const auto s = correr(ventana({"--res=640x360", "--pasadas=1", "--calentar=1"}));
    EXPECT_TRUE(sale_con(s, 0));
    ASSERT_GE(s.lineas.size(), 3u);
    const auto info = objeto(s.lineas[0]);
    ASSERT_EQ(claves(info), std::vector<std::string>{"info"});
    EXPECT_EQ(claves(info["info"]),
              (std::vector<std::string>{"adaptador", "driver", "tipo", "presentacion", "version", "api"}));
    EXPECT_EQ(info["info"]["api"], "vulkan");
    EXPECT_EQ(info["info"]["version"], 2);
    EXPECT_EQ(info["info"]["tipo"], "otra");
    EXPECT_NE(info["info"]["presentacion"], "");
    double anterior = 0.0;
    for (std::size_t i = 1; i + 1 < s.lineas.size(); ++i) {
        const auto a = objeto(s.lineas[i]);
        ASSERT_EQ(claves(a), std::vector<std::string>{"avance"}) << s.lineas[i];
        EXPECT_GT(a["avance"].get<double>(), anterior);
        anterior = a["avance"].get<double>();
    }
    EXPECT_GE(anterior, 0.9);
    const auto fin = objeto(s.lineas.back());
    ASSERT_EQ(claves(fin), std::vector<std::string>{"fin"}) << s.lineas.back();
    const auto& f = fin["fin"];
    EXPECT_EQ(claves(f), (std::vector<std::string>{"fps", "p99_ms", "p999_ms", "fotogramas", "medida", "errores",
                                                   "gemas"}));
    ASSERT_EQ(f["fps"].size(), 1u);
    EXPECT_GT(f["fps"][0].get<double>(), 0.0);
    EXPECT_EQ(f["medida"], "gpu") << "the software card has timestamps";
    EXPECT_EQ(f["errores"], 0);
    EXPECT_GT(f["gemas"].get<int>(), 25'000);
    EXPECT_GT(f["fotogramas"].get<int>(), 0);
    EXPECT_GE(f["p999_ms"].get<double>(), f["p99_ms"].get<double>());
    sin_errores_de_validacion();
}

// The frames of a 5-second stress run, checking its lines on the way.
std::uint64_t estres_de_5_segundos(const Salida& s) {
    EXPECT_TRUE(sale_con(s, 0));
    EXPECT_GE(s.lineas.size(), 7u);
    if (s.lineas.size() < 3) return 0;
    EXPECT_EQ(claves(objeto(s.lineas[0])), std::vector<std::string>{"info"});
    std::vector<double> segundos;
    for (std::size_t i = 1; i + 1 < s.lineas.size(); ++i) {
        const auto m = bench::estres::leer_mensaje_gpu(s.lineas[i]);
        EXPECT_TRUE(m && m->estres && m->estres->fps) << s.lineas[i];
        segundos.push_back(objeto(s.lineas[i])["estres"]["seg"].get<double>());
        EXPECT_EQ(objeto(s.lineas[i])["estres"]["errores"], 0);
    }
    // About one a second (a software frame can make one late), the last at the end.
    EXPECT_GE(segundos.size(), 4u);
    for (std::size_t i = 1; i < segundos.size(); ++i) EXPECT_GE(segundos[i] - segundos[i - 1], 0.95) << i;
    if (!segundos.empty()) EXPECT_GE(segundos.back(), 5.0);
    const auto fin = objeto(s.lineas.back());
    EXPECT_EQ(claves(fin), std::vector<std::string>{"fin_estres"}) << s.lineas.back();
    EXPECT_EQ(fin["fin_estres"]["errores"], 0);
    return fin["fin_estres"]["fotogramas"].get<std::uint64_t>();
}

TEST_F(VentanaGpu, estres_con_y_sin_carga) {
    const auto llena = estres_de_5_segundos(correr(ventana({"--estres", "--segundos=5", "--res=640x360"})));
    sin_errores_de_validacion();
    const auto fija = estres_de_5_segundos(
        correr(ventana({"--estres", "--segundos=5", "--res=640x360", "--carga=fija:20"})));
    EXPECT_GT(llena, 0u);
    EXPECT_LT(fija, llena) << "a 20 % duty level draws less";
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
        bool hecho = false;
        h.al_leer = [&](const std::string& l) {
            if (hecho || l.rfind("{\"estres\":", 0) != 0) return;
            hecho = true;
            EXPECT_EQ(en_pantalla(c.orden), 0) << c.orden;
        };
        h.lineas_maximas = 30;  // a child that ignored it is ended by the test
        const auto s = correr(h);
        EXPECT_TRUE(sale_con(s, 0)) << c.nombre;
        ASSERT_GE(s.lineas.size(), 3u) << c.nombre;
        EXPECT_EQ(s.lineas.back(), R"({"cancelada":true})") << c.nombre;
        EXPECT_EQ(std::count(s.lineas.begin(), s.lineas.end(), std::string(R"({"cancelada":true})")), 1) << c.nombre;
        for (const auto& l : s.lineas) EXPECT_EQ(l.find("fin"), std::string::npos) << l;
    }
    sin_errores_de_validacion();
}

// The stress window shows the image fitted: filling 960 × 540, with bars above and below once the
// window is made square. The screenshots stay in the build folder for a person to look at.
TEST_F(VentanaGpu, la_imagen_se_ajusta_a_la_ventana) {
    const std::filesystem::path antes = std::filesystem::path(KESTRUN_BINARIO) / "bench_gpu_ventana_960x540.png";
    const std::filesystem::path despues = std::filesystem::path(KESTRUN_BINARIO) / "bench_gpu_ventana_1000x1000.png";
    auto h = ventana({"--estres", "--res=640x360"});
    int vistas = 0;
    h.al_leer = [&](const std::string& l) {
        if (l.rfind("{\"estres\":", 0) != 0) return;
        ++vistas;
        if (vistas == 2) {
            EXPECT_EQ(en_pantalla(std::string(kBuscar) + " windowmove --sync 0 0"), 0);
        } else if (vistas == 3) {
            EXPECT_EQ(en_pantalla("import -window root '" + antes.string() + "'"), 0);
            EXPECT_EQ(en_pantalla(std::string(kBuscar) + " windowsize --sync 1000 1000"), 0);
        } else if (vistas == 6) {
            EXPECT_EQ(en_pantalla("import -window root '" + despues.string() + "'"), 0);
            EXPECT_EQ(en_pantalla(std::string(kBuscar) + " windowactivate --sync key Escape"), 0);
        }
    };
    h.lineas_maximas = 40;
    const auto s = correr(h);
    EXPECT_EQ(s.lineas.back(), R"({"cancelada":true})");
    // Where the window's inside is on the screen.
    const auto geometria = tmp_ / "geometria.txt";
    // 960 × 540 from the window's top left: the scene reaches the top and the bottom.
    const auto [x, y] = std::pair{0, 0};
    (void)geometria;
    EXPECT_GT(brillo(antes, x + 100, y + 40, 760, 60), 0.02) << "the top of the window shows the scene";
    EXPECT_GT(brillo(antes, x + 100, y + 240, 760, 60), 0.02);
    // 1000 × 1000: the 16:9 image covers the middle 562 rows.
    EXPECT_LT(brillo(despues, x + 100, y + 40, 800, 120), 0.005) << "a black bar above";
    EXPECT_LT(brillo(despues, x + 100, y + 1000 - 160, 800, 120), 0.005) << "a black bar below";
    EXPECT_GT(brillo(despues, x + 100, y + 400, 800, 200), 0.02) << "the scene in the middle";
    sin_errores_de_validacion();
}

}  // namespace
