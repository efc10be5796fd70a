#pragma once
// A PC with a linked OneDrive account on the loopback fake, a data folder to put settings and
// play history in, and helpers to read what reached the cloud.
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "configuracion/nube/ajustes_nube.hpp"
#include "nube/maquina.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/entorno_variables.hpp"

namespace prueba_ajustes_nube {

namespace fs = std::filesystem;
using prueba_nube::Proveedor;

// The parse result is dereferenced unchecked, so the text must be valid JSON.
inline Json j(const char* texto) { return *nucleo::json::analizar(texto); }
// std::in_place makes x itself the contained value, so Json's implicit conversions cannot steer
// the choice of optional constructor.
inline std::optional<Json> algo(const Json& x) { return std::optional<Json>(std::in_place, x); }

class GraficosContados final : public configuracion::GraficosCompartidos {
public:
    int puestos = 0;
    int anotados = 0;
    void poner_pendientes_graficos() override { ++puestos; }
    void anotar_valores_graficos(std::mutex&, std::stop_token) override { ++anotados; }
};

class GraficaFija final : public configuracion::GraficaDelEquipo {
public:
    std::string modelo;
    std::string grafica_de_este_pc() override { return modelo; }
};

class GraficosSinPendientes final : public configuracion::Graficos {
public:
    void sincronizar_graficos() override {}
};

class MaquinaAjustes : public prueba_nube::Maquina {
protected:
    // Shared with servicios.grafica, so a test can change grafica->modelo after SetUp and the
    // services see the new model.
    std::shared_ptr<GraficaFija> grafica = std::make_shared<GraficaFija>();
    configuracion::ServiciosNube servicios;

    void SetUp() override {
        Maquina::SetUp();
        servicios.aplicar.graficos = std::make_shared<GraficosSinPendientes>();
        // Fixed at 8 so that results do not depend on the cores of the computer running the tests.
        servicios.aplicar.procesadores = [] { return 8u; };
        servicios.grafica = grafica;
        servicios.nube = propio;
        // The same object estado() reads, so both see one state.
        servicios.aplicar.estado = ajustes;
        servicios.aplicar.supabase = std::make_shared<supabase::Estado>();
        nube.cuenta("onedrive", "acceso", "r");
        // Repeats the access and refresh strings of the account created above, with an expiry
        // still ahead of ahora().
        vincular(nube::Ranura::principal, token(Proveedor::onedrive, "acceso", "r", ahora() + 3600));
    }

    // This PC runs on `sistema` ("windows", "linux") from now on.
    void como_pc_de(const std::string& sistema) {
        std::dynamic_pointer_cast<plataforma::prueba::EntornoDeVariables>(plataforma::entorno())->fijar_sistema(sistema);
    }

    void dato(const std::string& nombre, const Json& valor) {
        apoyo::escribir(datos() / nombre, nucleo::json::escribir(valor));
    }
    Json leer_dato(const std::string& nombre) { return *nucleo::json::analizar(apoyo::leer(datos() / nombre)); }
    bool hay_dato(const std::string& nombre) { return fs::exists(datos() / nombre); }
    void bienvenida_hecha() { dato("general.json", Json{{"bienvenida", true}}); }

    void en_nube(const std::string& nombre, const Json& valor) {
        nube.poner("onedrive", nombre, nucleo::json::escribir(valor));
    }
    // A missing cloud file gives nullopt quietly; one that is not JSON gives nullopt too, but also
    // fails the test.
    std::optional<Json> de_nube(const std::string& nombre) {
        auto t = nube.contenido("onedrive", nombre);
        if (!t) return std::nullopt;
        auto j = nucleo::json::analizar(*t);
        EXPECT_TRUE(j) << nombre;
        return j ? std::optional<Json>(*j) : std::nullopt;
    }
    // Uploads (PUT) made to a cloud file.
    std::size_t subidas(const std::string& nombre) {
        // Every request to the path that is not a GET counts: three requests with one GET give 2.
        return nube.peticiones("/v1.0/me/drive/special/approot:/Kestrun/" + nombre + ":/content").size() -
               bajadas(nombre);
    }
    std::size_t bajadas(const std::string& nombre) {
        std::size_t n = 0;
        for (auto& p : nube.peticiones("/v1.0/me/drive/special/approot:/Kestrun/" + nombre + ":/content"))
            if (p.metodo == "GET") ++n;
        return n;
    }
    configuracion::EstadoNube estado() { return configuracion::leer_estado_nube(*propio->ajustes, *ajustes, true); }
    void fijar_estado(const configuracion::EstadoNube& e) { ASSERT_TRUE(nube::guardar_configuracion_nube(*propio->ajustes, e)); }
};

}  // namespace prueba_ajustes_nube
