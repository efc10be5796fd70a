// The capture run as the application drives it, with the real capture program: what lets a
// capture start, the "fps" event, the counters handed to the report when the games end, and
// the preload that games started by the application get.
#include "fps/anfitrion.hpp"
#include "fps/comandos.hpp"
#include "fps/permiso.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/fotogramas.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace fs = std::filesystem;

namespace prueba_anfitrion {

TEST(EntornoPrecarga, LaBibliotecaVaPrimeroYUnaSolaVez) {
    struct Caso {
        const char* que;
        const char* biblioteca;
        std::optional<std::string> actual;
        std::vector<std::pair<std::string, std::string>> esperado;
    };
    const Caso casos[] = {
        {"nothing preloaded", "/opt/k/libgl.so", std::nullopt, {{"LD_PRELOAD", "/opt/k/libgl.so"}}},
        {"the user's own kept after ours", "/opt/k/libgl.so", "/u/a.so:/u/b.so",
         {{"LD_PRELOAD", "/opt/k/libgl.so /u/a.so /u/b.so"}}},
        {"ours already there", "/opt/k/libgl.so", "/u/a.so /opt/k/libgl.so", {{"LD_PRELOAD", "/opt/k/libgl.so /u/a.so"}}},
        {"empty pieces dropped", "/opt/k/libgl.so", " ::", {{"LD_PRELOAD", "/opt/k/libgl.so"}}},
        // The loader would cut such a path into pieces and load something else.
        {"a space in our path", "/opt/mis juegos/libgl.so", std::nullopt, {}},
        {"a colon in our path", "/opt/k:x/libgl.so", std::nullopt, {}},
        {"no library", "", "/u/a.so", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(fps::entorno_precarga(c.biblioteca, c.actual), c.esperado) << c.que;
}

class LecturasVacias : public fps::Directo, public fps::Memoria, public fps::Sensores, public fps::ModoReducido,
                    public fps::JuegosAbiertos {
public:
    bool potato = false;
    bool directo_activo() override { return false; }
    fps::UsoMemoria uso() override { return {}; }
    fps::Temperaturas temperaturas() override { return {}; }
    bool potato_plus() override { return potato; }
    std::vector<std::string> juegos_en_marcha() override { return {"a"}; }
};

// The report, as it receives what ended.
class InformeGrabado : public fps::Informe {
public:
    std::mutex m;
    std::vector<fps::MedidaTerminada> informes;
    std::vector<std::vector<std::string>> cerrados;
    void informar_juegos_cerrados(const std::vector<std::string>& c, const std::vector<std::string>&,
                                  std::shared_ptr<fps::CapturaEnMarcha>) override {
        std::lock_guard g(m);
        cerrados.push_back(c);
    }
    void crear_informe(fps::MedidaTerminada x) override {
        std::lock_guard g(m);
        informes.push_back(std::move(x));
    }
};

// Threads run where they are asked for, so the test sees their end.
class HilosEnElSitio : public fps::Hilos {
public:
    bool arrancar(const std::string&, std::function<void(std::stop_token)> cuerpo) override {
        cuerpo({});
        return true;
    }
};

class AnfitrionReal : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(tmp.ruta() / "run");
        chmod((tmp.ruta() / "run").c_str(), 0700);
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) runtime_antes = v;
        setenv("XDG_RUNTIME_DIR", (tmp.ruta() / "run").c_str(), 1);
        const fs::path programa = fs::path(apoyo::carpeta_binarios()) / plataforma::nombre_herramienta_fotogramas();
        h.origen.direccion = "file://" + nucleo::http::codificar(programa.string(), "/");
        h.origen.huella = *nucleo::http::sha256_archivo(programa);
        h.capa.biblioteca = "/opt/kestrun/libcapa.so";
        lecturas = std::make_shared<LecturasVacias>();
        informe = std::make_shared<InformeGrabado>();
        rehacer();
    }
    // The host and its captures anew, for a changed tool description `h`.
    void rehacer() {
        fps::Vecinos v{lecturas, lecturas, lecturas, lecturas, informe, std::make_shared<HilosEnElSitio>(), lecturas};
        anfitrion = std::make_shared<fps::AnfitrionSistema>(v, h);
        capturas = std::make_shared<fps::Capturas>(anfitrion);
        anfitrion->fijar_capturas(capturas);
    }
    void TearDown() override {
        if (runtime_antes) setenv("XDG_RUNTIME_DIR", runtime_antes->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    void enviar(plataforma::Presente p) {
        int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        const auto ruta = tmp.ruta() / "run" / "vornelle-fotogramas.sock";
        std::strncpy(d.sun_path, ruta.c_str(), sizeof d.sun_path - 1);
        auto datos = plataforma::escribir_datagrama_fotograma(p);
        ::sendto(s, datos.data(), datos.size(), 0, reinterpret_cast<sockaddr*>(&d), sizeof d);
        ::close(s);
    }
    std::vector<Json> eventos() {
        std::lock_guard g(m_eventos);
        return eventos_;
    }

    apoyo::CarpetaTemporal tmp;
    plataforma::prueba::Maquina m;
    std::optional<std::string> runtime_antes;
    fps::Herramienta h;
    std::shared_ptr<LecturasVacias> lecturas;
    std::shared_ptr<InformeGrabado> informe;
    std::shared_ptr<fps::AnfitrionSistema> anfitrion;
    std::shared_ptr<fps::Capturas> capturas;
    std::mutex m_eventos;
    std::vector<Json> eventos_;
    nucleo::Suscripcion oir{[this](const std::string& n, const Json& c) {
        std::lock_guard g(m_eventos);
        if (n == "fps") eventos_.push_back(c);
    }};
};

TEST_F(AnfitrionReal, SinFuncionSinPermisoOEnPotatoNoEmpiezaNiSeAnuncia) {
    struct Caso {
        const char* que;
        bool activado, permiso, potato;
    };
    const Caso casos[] = {
        {"feature off", false, true, false},
        {"no permission", true, false, false},
        {"POTATO MODE+", true, true, true},
    };
    for (const auto& c : casos) {
        ASSERT_TRUE(fps::cambiar_ajustes([&](fps::Ajustes& a) { a.activado = c.activado; }));
        std::error_code ec;
        if (c.permiso) ASSERT_TRUE(fps::pedir_permiso(h.capa));
        else if (auto carpeta = plataforma::carpeta_capas_vulkan()) fs::remove(*carpeta / fps::kManifiestoCapa, ec);
        lecturas->potato = c.potato;
        capturas->medir({"a"});
        EXPECT_FALSE(capturas->en_marcha()) << c.que;
        capturas->medir({});
    }
    EXPECT_TRUE(eventos().empty());
}

TEST_F(AnfitrionReal, LaHerramientaSeTraeAlPrimerJuegoYSusCuadrosVanAlInformeAlAcabar) {
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& a) { a.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso(h.capa));
    ASSERT_FALSE(fps::presentmon_descargado());
    // The fetch runs, then measures the games running then ("a").
    capturas->medir({"a"});
    ASSERT_TRUE(fps::presentmon_descargado());
    ASSERT_TRUE(capturas->en_marcha());
    EXPECT_EQ(eventos(), (std::vector<Json>{Json{{"midiendo", true}}}));
    EXPECT_EQ(capturas->medidos(), (std::vector<std::string>{"a"}));

    const auto socket = tmp.ruta() / "run" / "vornelle-fotogramas.sock";
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(socket); }));
    const auto yo = static_cast<std::uint32_t>(getpid());
    auto captura = std::dynamic_pointer_cast<fps::CapturaEnMarcha>(capturas->actual());
    ASSERT_TRUE(captura);
    auto vistos = [&] {
        std::lock_guard g(captura->contadores().cerrojo);
        auto it = captura->contadores().procesos.find(yo);
        return it == captura->contadores().procesos.end() ? 0.0 : it->second.total_ms;
    };
    std::uint64_t ns = 1'000'000'000;
    // Datagrams may be dropped while the program's queue is full: send until some are counted.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        for (int i = 0; i < 5; ++i) enviar({yo, ns += 16'000'000});
        return vistos() > 0;
    }));

    capturas->medir({"a", "b"});
    capturas->medir({"a"});  // b left while a goes on
    {
        std::lock_guard g(informe->m);
        EXPECT_EQ(informe->cerrados, (std::vector<std::vector<std::string>>{{"b"}}));
        EXPECT_TRUE(informe->informes.empty());
    }
    capturas->medir({});
    EXPECT_FALSE(capturas->en_marcha());
    EXPECT_FALSE(fs::exists(socket)) << "the tool ended";
    std::lock_guard g(informe->m);
    ASSERT_EQ(informe->informes.size(), 1u);
    const auto& fin = informe->informes.front();
    EXPECT_EQ(fin.juegos, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(fin.anunciar);
    EXPECT_GE(fin.duracion, 0);
    ASSERT_TRUE(fin.procesos.contains(yo));
    EXPECT_GT(fin.procesos.at(yo).total_ms, 0.0);
}

// An update brings another build of the tool: the one in the data folder is an older build (or
// changed on disk) and is replaced by this build's before the capture starts.
TEST_F(AnfitrionReal, TrasUnaActualizacionLaHerramientaSeReemplazaYLaCapturaEmpieza) {
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& a) { a.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso(h.capa));
    fs::create_directories(fs::path(*fps::ruta_presentmon()).parent_path());
    apoyo::escribir(*fps::ruta_presentmon(), "#!/bin/sh\necho una version anterior\n");
    capturas->medir({"a"});
    EXPECT_TRUE(capturas->en_marcha());
    EXPECT_EQ(nucleo::http::sha256_archivo(*fps::ruta_presentmon()), h.origen.huella);
    EXPECT_EQ(eventos(), (std::vector<Json>{Json{{"midiendo", true}}}));
    capturas->medir({});
}

TEST_F(AnfitrionReal, UnaHerramientaDistintaQueNoSePuedeReemplazarNoSeInicia) {
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& a) { a.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso(h.capa));
    ASSERT_TRUE(fps::descargar_presentmon(h.origen));
    {
        std::ofstream f(*fps::ruta_presentmon(), std::ios::app | std::ios::binary);
        f << '\0';
    }
    const std::string cambiada = apoyo::leer(*fps::ruta_presentmon());
    // The source beside the application is not this build's either.
    apoyo::escribir(tmp / "otra", "otra");
    h.origen.direccion = "file://" + (tmp / "otra").string();
    rehacer();
    capturas->medir({"a"});
    EXPECT_FALSE(capturas->en_marcha());
    EXPECT_TRUE(eventos().empty());
    EXPECT_EQ(apoyo::leer(*fps::ruta_presentmon()), cambiada);
}

// Another copy of the program (another build or install) with the same home runs: the manifest
// in place names the other copy's layer. Where the grant was given, the copy that runs names its
// own at once and measures, and nothing asks for a permission again.
TEST_F(AnfitrionReal, OtraCopiaDelProgramaConLaMismaCasaPoneSuPropiaCapa) {
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& a) { a.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso(h.capa));
    ASSERT_TRUE(fps::descargar_presentmon(h.origen));
    const fs::path manifiesto = *plataforma::carpeta_capas_vulkan() / fps::kManifiestoCapa;
    fps::Funciones f{h.origen, h.capa, capturas, lecturas};
    f.capa.biblioteca = "/otra/carpeta/libcapa.so";
    const auto e = fps::estado(f);
    EXPECT_TRUE(e.permiso);
    EXPECT_FALSE(e.permiso_caducado);
    EXPECT_FALSE(e.falta_reiniciar_sesion);
    EXPECT_EQ(apoyo::leer(manifiesto), fps::manifiesto_capa(f.capa));
    // The first copy, started again, takes it back, and its measuring starts on it.
    rehacer();
    capturas->medir({"a"});
    EXPECT_TRUE(capturas->en_marcha());
    EXPECT_EQ(apoyo::leer(manifiesto), fps::manifiesto_capa(h.capa));
    capturas->medir({});
}

// Without a grant in this home, a manifest naming another library is left as it is: every
// Vulkan program loads what it names, so it is not rewritten on the user's behalf. The state
// says so and the page offers the permission; granted, it is in force at once.
TEST_F(AnfitrionReal, SinPermisoDadoAquiElManifiestoDeOtraCapaNoSeToca) {
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& a) { a.activado = true; }));
    const fs::path manifiesto = *plataforma::carpeta_capas_vulkan() / fps::kManifiestoCapa;
    const fps::Capa otra{"/otra/carpeta/libcapa.so"};
    apoyo::escribir(manifiesto, fps::manifiesto_capa(otra));
    fps::Funciones f{h.origen, h.capa, capturas, lecturas};
    auto e = fps::estado(f);
    EXPECT_FALSE(e.permiso);
    EXPECT_TRUE(e.permiso_caducado);
    EXPECT_FALSE(e.falta_reiniciar_sesion);
    EXPECT_EQ(apoyo::leer(manifiesto), fps::manifiesto_capa(otra));
    capturas->medir({"a"});
    EXPECT_FALSE(capturas->en_marcha());
    ASSERT_TRUE(fps::pedir_permiso(f.capa));
    e = fps::estado(f);
    EXPECT_TRUE(e.permiso);
    EXPECT_FALSE(e.permiso_caducado);
    EXPECT_FALSE(e.falta_reiniciar_sesion);
}

// A manifest an older build wrote for this same library is brought up to date.
TEST_F(AnfitrionReal, UnManifiestoDeOtraVersionParaEstaCapaSeRenueva) {
    ASSERT_TRUE(fps::pedir_permiso(h.capa));
    const fs::path manifiesto = *plataforma::carpeta_capas_vulkan() / fps::kManifiestoCapa;
    apoyo::escribir(manifiesto, R"({"file_format_version":"1.0.0","layer":{"name":"VK_LAYER_VORNELLE_fotogramas",)"
                                R"("type":"GLOBAL","library_path":"/opt/kestrun/libcapa.so"}})");
    fps::Funciones f{h.origen, h.capa, capturas, lecturas};
    const auto e = fps::estado(f);
    EXPECT_TRUE(e.permiso);
    EXPECT_EQ(apoyo::leer(manifiesto), fps::manifiesto_capa(h.capa));
}

TEST_F(AnfitrionReal, AlSalirLaCapturaTerminaSinAnunciarse) {
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& a) { a.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso(h.capa));
    capturas->medir({"a"});
    ASSERT_TRUE(capturas->en_marcha());
    fps::parar_al_salir(*capturas, *informe);
    EXPECT_FALSE(capturas->en_marcha());
    fps::parar_al_salir(*capturas, *informe);  // nothing left to stop
    std::lock_guard g(informe->m);
    ASSERT_EQ(informe->informes.size(), 1u);
    EXPECT_FALSE(informe->informes.front().anunciar);
    EXPECT_EQ(informe->informes.front().juegos, (std::vector<std::string>{"a"}));
}

}  // namespace prueba_anfitrion
