// A lab run through the real start-up: the command on the application's dispatcher, its progress
// on the application's events, its result in benchlab.json and the history, the cancel command
// and the refusal while another benchmark holds the machine; and runs that measure this machine's
// processor, memory and (on the software card) graphics.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "bench/lab/envio.hpp"
#include "bench/lab/fases.hpp"
#include "bench/lab/resultados.hpp"
#include "bench/topologia.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "puente/conexiones.hpp"

namespace {

namespace fs = std::filesystem;

const Json kTodoApagado = {{"cpu", false}, {"ram", false}, {"gpu", false}, {"repeticiones", 0}, {"etiqueta", "ci"}};
// A run that really measures this machine, in the benchmark's shortest runs (every step, each on a
// small part of its work and time): seconds alone, far more on a loaded machine.
constexpr std::chrono::minutes kMedida{10};
// The graphics part on Mesa's software card shares the cores with the GPU benchmark's own software
// card tests during a full pass.
constexpr std::chrono::minutes kMedidaGrafica{20};

Json opciones(bool cpu, bool ram, bool gpu = false) {
    return {{"cpu", cpu}, {"ram", ram}, {"gpu", gpu}, {"repeticiones", 1}, {"etiqueta", "medida"}};
}

bool hay(const Json& lab, std::string_view id) {
    for (const auto& d : lab["datos"])
        if (d["id"] == id) return true;
    return false;
}

std::optional<Json> aviso(const Json& lab, std::string_view id) {
    for (const auto& a : lab["avisos"])
        if (a["id"] == id) return std::optional<Json>(std::in_place, a);
    return std::nullopt;
}

double valor(const Json& lab, std::string_view id) {
    for (const auto& d : lab["datos"])
        if (d["id"] == id) return d["valor"].get<double>();
    ADD_FAILURE() << "no " << id;
    return 0;
}

class LabPasarArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    std::mutex m;
    std::vector<Json> progreso;
    std::optional<nucleo::Suscripcion> oyente;

    void SetUp() override {
        fs::create_directories(datos);
        maquina.variable("KESTRUN_BENCH_BREVE", "1");
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        oyente.emplace([this](const std::string& nombre, const Json& carga) {
            if (nombre != "bench_progreso") return;
            std::lock_guard g(m);
            progreso.push_back(carga);
        });
    }
    void TearDown() override {
        oyente.reset();
        a.reset();
    }
    // The progress phases in the order they came, each once.
    std::vector<std::string> fases() {
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (const auto& p : progreso)
            if (r.empty() || r.back() != p["fase"]) r.push_back(p["fase"].get<std::string>());
        return r;
    }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->despachar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
};

TEST_F(LabPasarArranque, una_prueba_sin_fases_se_guarda_y_se_lista) {
    const Json lab = ok("benchlab_pasar", {{"opciones", kTodoApagado}});
    {
        std::lock_guard g(m);
        EXPECT_EQ(progreso, (std::vector<Json>{{{"fase", "preparar"}, {"avance", 0.0}}, {{"fase", "fin"}, {"avance", 1.0}}}));
    }
    EXPECT_EQ(lab["os"], "linux");
    EXPECT_EQ(lab["etiqueta"], "ci");
    EXPECT_EQ(lab["kestrun"], ok("version_app"));
    EXPECT_TRUE(lab["valida"].is_boolean());
    // This Linux machine's own rows, and none of the Windows settings that have no source here.
    bool sistema = false, ventiladores = false, de_windows = false;
    for (const auto& par : lab["ajustes"]) {
        sistema = sistema || (par[0] == "Sistema" && !par[1].get<std::string>().empty());
        ventiladores = ventiladores || par == Json::array({"Ventiladores de la placa", "auto"});
        de_windows = de_windows || par[0] == "Integridad de memoria" || par[0] == "Modo de juego" || par[0] == "Windows";
    }
    EXPECT_TRUE(sistema) << lab["ajustes"];
    EXPECT_TRUE(ventiladores) << lab["ajustes"];
    EXPECT_FALSE(de_windows) << lab["ajustes"];

    auto guardado = nucleo::json::analizar(apoyo::leer(datos / "benchlab.json"));
    ASSERT_TRUE(guardado && guardado->is_array() && guardado->size() == 1u);
    EXPECT_EQ((*guardado)[0]["fecha"], lab["fecha"]);
    EXPECT_EQ((*guardado)[0]["ajustes"], lab["ajustes"]);
    EXPECT_EQ(ok("vista_al_volver"), nullptr) << "the main window stayed open";
    const Json historial = ok("benchlab_historial");
    ASSERT_FALSE(historial.empty());
    EXPECT_EQ(historial[0]["fecha"], lab["fecha"]);
    EXPECT_FALSE((*a)->bench().prueba_en_curso.load());
}

TEST_F(LabPasarArranque, cancelar_y_la_siguiente_empieza) {
    EXPECT_EQ(ok("bench_cancelar"), nullptr);
    EXPECT_TRUE((*a)->bench().parar.load());
    ok("benchlab_pasar", {{"opciones", kTodoApagado}});
    EXPECT_FALSE((*a)->bench().parar.load()) << "a run clears the stop request it found";
    EXPECT_TRUE(fs::exists(datos / "benchlab.json"));
}

TEST_F(LabPasarArranque, rechazada_mientras_corre_otra_prueba) {
    (*a)->bench().prueba_en_curso.store(true);  // as a stress run holds it
    EXPECT_EQ(a->error("benchlab_pasar", {{"opciones", kTodoApagado}}), idioma::traducir("Ya se está pasando una prueba"))
        << "in the interface language";
    EXPECT_FALSE(fs::exists(datos / "benchlab.json"));
    EXPECT_TRUE((*a)->bench().prueba_en_curso.load()) << "the other test's flag is left alone";
    (*a)->bench().prueba_en_curso.store(false);

    Json sin_gpu = kTodoApagado;
    sin_gpu.erase("gpu");
    EXPECT_NE(a->error("benchlab_pasar", {{"opciones", sin_gpu}}).find("opciones"), std::string::npos);
}

TEST_F(LabPasarArranque, capacidades_del_laboratorio) {
    auto proveedor = [&](const std::string& capacidad) { return apoyo::proveedor(**a, "bench", capacidad); };
    EXPECT_EQ(proveedor("inventario"), "hw");
    EXPECT_EQ(proveedor("juego_abierto_lab"), "biblioteca");
    EXPECT_EQ(proveedor("potato_lab"), "potato");
    EXPECT_EQ(proveedor("permiso_envio"), "app");
    EXPECT_EQ(proveedor("envio_contribuciones"), "contribuir");
}

TEST_F(LabPasarArranque, el_procesador_y_la_memoria_de_esta_maquina) {
    auto r = a->despachar("benchlab_pasar", {{"opciones", opciones(true, true)}}, kMedida);
    ASSERT_TRUE(r.exito) << r.error;
    const Json lab = *nucleo::json::analizar(r.json);

    for (const char* carga : {"comprimir", "resumenes", "fisica", "logica", "juego"}) {
        EXPECT_GT(valor(lab, std::string("cpu.") + carga + ".1"), 0) << carga;
        EXPECT_GT(valor(lab, std::string("cpu.") + carga + ".n"), 0) << carga;
    }
    for (const char* id : {"cpu.vectorial.1", "cpu.vectorial.n", "cpu.juego_cache.1", "cpu.juego_cache.n",
                           "cpu.un_nucleo", "cpu.todos", "ram.lectura", "ram.escritura", "ram.copia",
                           "ram.lectura_1ccd", "ram.latencia", "ram.latencia_carga", "ram.l1", "ram.l2", "ram.l3"})
        EXPECT_GT(valor(lab, id), 0) << id;
    EXPECT_EQ(lab["instrucciones"], bench::lab::mejor_simd());

    std::vector<std::uint64_t> cuentas;
    for (const auto& par : lab["escalado"]) {
        cuentas.push_back(par[0].get<std::uint64_t>());
        EXPECT_GT(par[1].get<double>(), 0);
    }
    EXPECT_EQ(cuentas, bench::lab::cuentas_hilos(lab["hilos"].get<std::uint64_t>()));

    const std::size_t n = bench::lab::nucleos_fisicos().size();
    ASSERT_GE(n, 2u) << "this machine's cores could not be read";
    EXPECT_EQ(lab["nucleos"].size(), n);
    for (const auto& nucleo : lab["nucleos"]) EXPECT_GT(nucleo["puntos"].get<double>(), 0);
    ASSERT_EQ(lab["entre_nucleos"].size(), n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double v = lab["entre_nucleos"][i][j].get<double>();
            if (i == j) EXPECT_EQ(v, 0);
            else if (n < 25 || i == 0 || j == 0) EXPECT_GT(v, 0) << i << "," << j;
        }
    EXPECT_GT(valor(lab, "cpu.entre_nucleos"), 0);

    EXPECT_EQ(lab["curva"].size(), 19u);
    EXPECT_FALSE(lab["ancho_hilos"].empty());
    for (const char* puntos : {"cpu", "ram"}) {
        // On a busy machine every memory figure may spread too much to count: the memory score is
        // then left out, and the run says why.
        if (std::string_view(puntos) == "ram" && lab["puntos"][puntos].is_null()) {
            EXPECT_NE(nucleo::json::escribir(lab["avisos"]).find("inestable"), std::string::npos) << lab["avisos"];
            continue;
        }
        ASSERT_TRUE(lab["puntos"][puntos].is_number()) << lab["puntos"];
        EXPECT_TRUE(std::isfinite(lab["puntos"][puntos].get<double>()));
    }
    EXPECT_EQ(fases(), (std::vector<std::string>{"preparar", "lab_cpu", "lab_escala", "lab_nucleos", "lab_latencia",
                                                 "lab_ram", "fin"}));
    auto guardado = nucleo::json::analizar(apoyo::leer(datos / "benchlab.json"));
    ASSERT_TRUE(guardado && guardado->size() == 1u);
    EXPECT_EQ((*guardado)[0]["datos"], lab["datos"]);

    // The measured run as the community would get it, core-to-core table and all, within the cap.
    const auto lista = bench::lab::leer_resultados();
    ASSERT_EQ(lista.size(), 1u);
    const auto envio = bench::lab::preparar_envio(lista, "Red Fox", 0);
    ASSERT_TRUE(envio);
    EXPECT_EQ(envio->first, lab["fecha"].get<std::uint64_t>());
    EXPECT_LE(nucleo::json::escribir(envio->second).size(), bench::comunidad::kMaxRegistroLab);
    EXPECT_EQ(envio->second["os"], "linux");
    EXPECT_EQ(envio->second["nickname"], "Red Fox");
}

TEST_F(LabPasarArranque, cancelar_durante_la_memoria) {
    auto respuesta = std::async(std::launch::async, [&] {
        return a->despachar("benchlab_pasar", {{"opciones", opciones(false, true)}}, kMedida);
    });
    for (int i = 0; i < 1200; ++i) {
        const auto f = fases();
        if (std::find(f.begin(), f.end(), "lab_ram") != f.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(fases().back(), "lab_ram");
    auto c = a->despachar("bench_cancelar", Json::object());
    EXPECT_TRUE(c.exito) << c.error;
    const auto r = respuesta.get();
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, idioma::traducir("Prueba cancelada"));
    EXPECT_FALSE(fs::exists(datos / "benchlab.json"));
    EXPECT_FALSE((*a)->bench().prueba_en_curso.load());
}

TEST_F(LabPasarArranque, la_grafica_en_la_tarjeta_de_software) {
    apoyo_x11::Xvfb xvfb(std::nullopt, "1280x1024x24");
    ASSERT_FALSE(xvfb.nombre().empty()) << "Xvfb did not start";
    // The application's own program, on Mesa's software card behind the tests' switch. The card's
    // driver keeps what it allocated until the child ends.
    const auto programa = fs::read_symlink("/proc/self/exe").parent_path() / "kestrun";
    plataforma::fijar_hijos(plataforma::hijos_linux(
        programa, {"KESTRUN_GPU_CPU=1", "KESTRUN_BENCH_BREVE=1", "DISPLAY=" + xvfb.nombre(), "ASAN_OPTIONS=detect_leaks=0"}));
    auto r = a->despachar("benchlab_pasar", {{"opciones", opciones(false, false, true)}}, kMedidaGrafica);
    plataforma::fijar_hijos(nullptr);
    ASSERT_TRUE(r.exito) << r.error;
    const Json lab = *nucleo::json::analizar(r.json);

    // Each resolution gave its values, or the software card took longer than the child's 10 s
    // for a frame, which ends the scene part with its failure and skips the rest of it.
    const auto fallo = aviso(lab, "grafica_fallo");
    std::size_t medidas = 0;
    for (const char* res : {"1080p", "1440p", "4k"}) {
        if (!hay(lab, std::string("gpu.") + res + ".fps")) break;
        ++medidas;
    }
    EXPECT_EQ(lab["gpu"].size(), medidas);
    if (fallo) {
        EXPECT_LT(medidas, 3u);
        std::cout << "NOTE: the scene failed after " << medidas << " resolutions: " << (*fallo)["texto"] << "\n";
        EXPECT_FALSE(hay(lab, "gpu.tflops")) << "a scene failure skips the compute part";
        EXPECT_FALSE(lab["puntos"].contains("gpu") && lab["puntos"]["gpu"].is_number());
        EXPECT_FALSE(lab["valida"].get<bool>());
    } else {
        ASSERT_EQ(medidas, 3u) << lab["avisos"];
        for (const char* id : {"gpu.tflops", "gpu.vram.lectura", "gpu.vram.escritura", "gpu.vram.copia"})
            EXPECT_GT(valor(lab, id), 0) << id;
        EXPECT_EQ(valor(lab, "gpu.vram.errores"), 0);
        EXPECT_FALSE(lab["curva_gpu"].empty());
        // The scene scores only when every resolution drew at some rate: on a loaded machine the
        // software card can report 0 frames per second at 4K, and then no score is the right answer.
        bool todas = true;
        for (const char* res : {"1080p", "1440p", "4k"}) todas = todas && valor(lab, std::string("gpu.") + res + ".fps") > 0;
        EXPECT_EQ(lab["puntos"]["gpu"].is_number(), todas) << lab["puntos"] << " " << lab["datos"];
    }
    if (medidas > 0) EXPECT_GT(lab["version_gpu"].get<std::uint32_t>(), 0u);
    const auto f = fases();
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f[0], "preparar");
    EXPECT_EQ(f[1], "lab_gpu");
    EXPECT_EQ(f.back(), "fin");
}

}  // namespace
