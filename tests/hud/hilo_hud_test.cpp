// The HUD overlay's passes over fake platforms: a full-screen game in front on the second monitor
// gets the HUD at its corner, the shortcut's press hides it and the next game brings it back, a
// change of the capture choice replaces the window, a preview left while the main window is
// hidden is not shown, and the shortcut's keeper hears when the shortcut is wanted.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "hud/superposicion.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace {

using namespace std::chrono_literals;
using plataforma::Rectangulo;

struct Pintura {
    std::int32_t x, y, ancho, alto;
};

struct Registro {
    std::mutex m;
    std::vector<Pintura> pinturas;
    int mostradas = 0, ocultadas = 0, encima = 0, creadas = 0;
};

class CapaFalsa final : public plataforma::VentanaCapa {
public:
    CapaFalsa(std::uint32_t id, std::shared_ptr<Registro> r) : id_(id), r_(std::move(r)) {}
    std::uint32_t id() const override { return id_; }
    void atender_mensajes() override {}
    void pintar(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto, std::span<const std::uint32_t>) override {
        r_->pinturas.push_back({x, y, ancho, alto});
    }
    void mostrar() override { ++r_->mostradas; }
    void ocultar() override { ++r_->ocultadas; }
    void encima() override { ++r_->encima; }

private:
    std::uint32_t id_;
    std::shared_ptr<Registro> r_;
};

class CapasFalsas final : public plataforma::VentanasCapa {
public:
    std::shared_ptr<Registro> r = std::make_shared<Registro>();
    std::unique_ptr<plataforma::VentanaCapa> crear(const std::string&) override {
        return std::make_unique<CapaFalsa>(static_cast<std::uint32_t>(++r->creadas), r);
    }
    std::optional<bool> compositor() override { return true; }
};

class DelanteFijo final : public plataforma::ListaVentanas {
public:
    std::optional<plataforma::VentanaDelante> v;
    int preguntas = 0;  // questions to the display about the window in front
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<plataforma::VentanaDelante> delante() override {
        ++preguntas;
        return v;
    }
};

class Juegos final : public hud::JuegosAbiertos {
public:
    std::vector<std::string> ids;
    std::vector<std::string> juegos_abiertos() override { return ids; }
};

class JuegoDelanteFalso final : public hud::JuegoDelante {
public:
    std::optional<std::string> perfil;
    std::optional<std::string> hud_del_perfil() override { return perfil; }
    std::optional<bool> de_juego(const std::vector<std::string>&, const std::string& exe) override {
        return exe.starts_with("/juegos/");
    }
    bool alerta_conector() override { return false; }
    bool plus() override { return false; }
    bool extra_hud() override { return true; }
};

class Principal final : public hud::VentanaPrincipal {
public:
    std::optional<bool> visible = true;
    hud::EstadoPrincipal principal() override { return {true, visible, false}; }
};

class Sensores final : public hud::Instantanea {
public:
    gpu_extra::LecturaHud instantanea() override {
        gpu_extra::LecturaHud h;
        h.fps = 144;
        return h;
    }
};

class GrabadorQuieto final : public hud::Grabador {
public:
    std::atomic<bool> fuera{false};
    hud::EstadoReplay estado_replay(bool) override { return {}; }
    bool hud_fuera_de_captura() override { return fuera.load(); }
};

class HiloHud : public ::testing::Test {
protected:
    void SetUp() override {
        plataforma::fijar_ventanas_capa(capas);
        plataforma::fijar_lista_ventanas(delante);
        plataforma::fijar_procesos(procesos);
        plataforma::Monitor a;
        a.nombre = "DP-1";
        a.area = {0, 0, 1920, 1080};
        a.primario = true;
        plataforma::Monitor b;
        b.nombre = "HDMI-1";
        b.area = {1920, 0, 2560, 1440};
        monitores->fijar({a, b});
        plataforma::fijar_monitores(monitores);
        plataforma::Proceso p;
        p.pid = 50;
        p.ruta = "/juegos/Hollow/juego.x86_64";
        procesos->agregar(p);
        // The game in front, full screen on the second monitor.
        delante->v = plataforma::VentanaDelante{7, 50, b.area};
        ajustes.activo = true;
        ajustes.hud.posicion = "arriba_der";
    }
    void TearDown() override {
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_procesos(nullptr);
        plataforma::fijar_monitores(nullptr);
    }
    hud::VecinosHilo vecinos() {
        hud::VecinosHilo v;
        v.estado = estado;
        v.juegos = juegos;
        v.delante = juego_delante;
        v.ventana = principal;
        v.lecturas = std::make_shared<Sensores>();
        v.grabador = grabador;
        v.uso_cambiado = [this] { ++avisos_uso; };
        v.leer = [this] { return ajustes; };
        return v;
    }

    plataforma::prueba::Maquina maquina;
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<CapasFalsas> capas = std::make_shared<CapasFalsas>();
    std::shared_ptr<DelanteFijo> delante = std::make_shared<DelanteFijo>();
    std::shared_ptr<plataforma::prueba::ProcesosFalsos> procesos = std::make_shared<plataforma::prueba::ProcesosFalsos>();
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::shared_ptr<hud::Estado> estado = std::make_shared<hud::Estado>();
    std::shared_ptr<Juegos> juegos = std::make_shared<Juegos>();
    std::shared_ptr<JuegoDelanteFalso> juego_delante = std::make_shared<JuegoDelanteFalso>();
    std::shared_ptr<Principal> principal = std::make_shared<Principal>();
    std::shared_ptr<GrabadorQuieto> grabador = std::make_shared<GrabadorQuieto>();
    hud::Ajustes ajustes;
    int avisos_uso = 0;
};

TEST_F(HiloHud, JuegoEnPantallaCompletaEnElSegundoMonitor) {
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    EXPECT_EQ(h.pasada(), std::nullopt) << "no game running yet: asleep until woken";
    EXPECT_FALSE(h.mostrada());
    EXPECT_EQ(delante->preguntas, 0) << "nothing to show: the display is not asked";
    EXPECT_FALSE(estado->atajo_querido.load());

    juegos->ids = {"gog:1"};
    EXPECT_EQ(h.pasada(), hud::kPasadaMostrada);
    ASSERT_TRUE(h.mostrada());
    EXPECT_TRUE(estado->atajo_querido.load());
    ASSERT_EQ(capas->r->pinturas.size(), 1u);
    const auto p = capas->r->pinturas[0];
    // Top right of the second monitor, 12 pixels in.
    EXPECT_EQ(p.x, 1920 + 2560 - p.ancho - 12);
    EXPECT_EQ(p.y, 12);
    EXPECT_EQ(capas->r->mostradas, 1);

    // Within the refresh period nothing is drawn again; after it, it is.
    h.pasada();
    EXPECT_EQ(capas->r->pinturas.size(), 1u);
    reloj->avanzar(1000ms);
    h.pasada();
    EXPECT_EQ(capas->r->pinturas.size(), 2u);
    EXPECT_EQ(capas->r->mostradas, 1);

    // The game in a window smaller than its monitor: no HUD.
    delante->v = plataforma::VentanaDelante{8, 50, Rectangulo{2000, 100, 800, 600}};
    EXPECT_EQ(h.pasada(), hud::kPasadaOculta);
    EXPECT_FALSE(h.mostrada());
    EXPECT_EQ(capas->r->ocultadas, 1);
}

TEST_F(HiloHud, AtajoOcultaYOtroJuegoLoDevuelve) {
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    juegos->ids = {"gog:1"};
    h.pasada();
    ASSERT_TRUE(h.mostrada());
    estado->oculto.store(true);  // the shortcut's press
    h.pasada();
    EXPECT_FALSE(h.mostrada());
    h.pasada();
    EXPECT_FALSE(h.mostrada());
    juegos->ids = {"gog:1", "steam:2"};
    h.pasada();
    EXPECT_TRUE(h.mostrada());
    EXPECT_FALSE(estado->oculto.load());
}

TEST_F(HiloHud, CambioDeCapturaSustituyeLaVentana) {
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    juegos->ids = {"gog:1"};
    h.pasada();
    ASSERT_EQ(h.ventana()->id(), 1u);
    grabador->fuera = true;  // the recorder's "HUD in recordings" switched off
    h.pasada();
    EXPECT_EQ(h.ventana()->id(), 2u);
    EXPECT_EQ(estado->capas.generacion_capturas.load(), 1u);
    // The new window starts hidden with nothing drawn, so it is drawn and shown at once.
    EXPECT_TRUE(h.mostrada());
    EXPECT_EQ(capas->r->pinturas.size(), 2u);
    EXPECT_EQ(capas->r->mostradas, 2);
    h.pasada();
    EXPECT_EQ(h.ventana()->id(), 2u);  // no change, no new window
}

TEST_F(HiloHud, PruebaIgnoradaConLaVentanaPrincipalOculta) {
    ajustes.activo = false;
    *estado->prueba.bloquear() = hud::Hud{};
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    EXPECT_TRUE(h.mostrada());  // a preview shows on the desktop, no game needed
    principal->visible = false;
    h.pasada();
    EXPECT_FALSE(h.mostrada());
    EXPECT_TRUE(estado->prueba.bloquear()->has_value());  // kept for when the window comes back
    principal->visible = true;
    h.pasada();
    EXPECT_TRUE(h.mostrada());
}

TEST_F(HiloHud, ElGuardianDelAtajoSabeCuandoSeQuiere) {
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    EXPECT_EQ(avisos_uso, 1);  // first pass: not wanted
    h.pasada();
    EXPECT_EQ(avisos_uso, 1);
    juegos->ids = {"gog:1"};
    h.pasada();
    EXPECT_EQ(avisos_uso, 2);
    EXPECT_TRUE(estado->atajo_querido.load());
    // While wanted, the keeper is asked to try again every 5 seconds.
    reloj->avanzar(5s);
    h.pasada();
    EXPECT_EQ(avisos_uso, 3);
    juegos->ids.clear();
    h.pasada();
    EXPECT_EQ(avisos_uso, 4);
    EXPECT_FALSE(estado->atajo_querido.load());
}

// Without a game the pass either sleeps until woken, asking the display nothing, or keeps its
// period when the settings may put the HUD on the desktop.
TEST_F(HiloHud, SinJuegoDuermeSalvoQueLosAjustesLoPonganEnElEscritorio) {
    struct Caso {
        const char* que;
        bool siempre = false;
        std::vector<std::string> datos_replay;
        bool prueba = false;
        bool visible = true;
        std::optional<std::chrono::milliseconds> espera;
    } casos[] = {
        {"nada que mostrar", false, {}, false, true, std::nullopt},
        {"siempre encendido", true, {}, false, true, hud::kPasadaMostrada},
        {"la línea del grabador en el escritorio, sin nada que decir", false, {"escritorio"}, false, true,
         hud::kPasadaOculta},
        {"una vista previa", false, {}, true, true, hud::kPasadaMostrada},
        {"una vista previa con la ventana oculta", false, {}, true, false, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        ajustes = {};
        ajustes.siempre = c.siempre;
        auto replay = hud::seccion_replay(ajustes.hud.elementos);
        replay.datos = c.datos_replay;
        std::erase_if(ajustes.hud.elementos, [](const hud::Elemento& s) { return s.id == "replay"; });
        ajustes.hud.elementos.push_back(replay);
        *estado->prueba.bloquear() = c.prueba ? std::optional<hud::Hud>(hud::Hud{}) : std::nullopt;
        principal->visible = c.visible;
        estado->cambiado = true;
        delante->preguntas = 0;
        hud::HiloHud h(vecinos());
        ASSERT_TRUE(h.iniciar());
        EXPECT_EQ(h.pasada(), c.espera);
        if (!c.espera) EXPECT_EQ(delante->preguntas, 0);
    }
}

TEST_F(HiloHud, CadaVeintePasadasVuelveEncima) {
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    juegos->ids = {"gog:1"};
    for (int i = 0; i < 40; ++i) h.pasada();
    EXPECT_EQ(capas->r->encima, 2);
}

}  // namespace
