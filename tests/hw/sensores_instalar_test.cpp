#include "hw/sensores_instalar.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/servicios_falsos.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace si = sensores_instalar;

TEST(SensoresEstado, estado_de_una_lectura) {
    auto datos = [](const char* texto) { return *sensores::leer_datos(texto); };
    const char* placa = R"("placa":{"chip":"nct6798","control":true})";
    struct Caso {
        const char* que;
        std::optional<sensores::Datos> d;
        const char* json;
    };
    const Caso casos[] = {
        {"no answer", std::nullopt,
         R"({"tienda":false,"compatible":true,"activo":false,"pawnio":false,"version":null,"incluida":17,)"
         R"("actualizar":false,"bloqueado":null,"cpu":null,"ventiladores":false})"},
        {"version 12 with a driven board", datos((std::string(R"({"version":12,"pawnio":true,)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":true,"version":12,"incluida":17,)"
         R"("actualizar":true,"bloqueado":null,"cpu":null,"ventiladores":false})"},
        {"version 13 with a driven board", datos((std::string(R"({"version":13,"pawnio":true,)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":true,"version":13,"incluida":17,)"
         R"("actualizar":true,"bloqueado":null,"cpu":null,"ventiladores":true})"},
        {"paused by an anti-cheat",
         datos((std::string(R"({"version":17,"pawnio":true,"bloqueado":"antitrampas",)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":true,"version":17,"incluida":17,)"
         R"("actualizar":false,"bloqueado":"antitrampas","cpu":null,"ventiladores":false})"},
        {"no sensor driver", datos((std::string(R"({"version":17,"pawnio":false,)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":false,"version":17,"incluida":17,)"
         R"("actualizar":false,"bloqueado":null,"cpu":null,"ventiladores":false})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(nucleo::json::escribir(si::a_json(si::de_datos(c.d, false))), c.json);
    }
    EXPECT_EQ(si::a_json(si::de_datos(std::nullopt, true))["tienda"], true);
}

class EntornoFalso final : public si::Entorno {
public:
    bool es_tienda = false;
    bool a_la_vista = true;
    si::Imagen img;
    bool tienda() override { return es_tienda; }
    bool principal_a_la_vista() override { return a_la_vista; }
    si::Imagen imagen() override { return img; }
};

struct Montaje {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<nucleo::Contexto> ctx = nucleo::Contexto::crear(tmp.ruta());
    nucleo::Ambito ambito{ctx};
    nucleo::reloj::Falso& reloj = maquina.reloj();
    plataforma::prueba::ElevacionFalsa& elevacion = maquina.elevacion();
    EntornoFalso entorno;
    fs::path raiz = tmp / "raiz";

    Montaje() {
        maquina.variable("KESTRUN_SENSORES_SOCKET", (tmp / "s.sock").string());
        maquina.variable("KESTRUN_SENSORES_RAIZ", raiz.string());
        // The user's copy of the program, and the digest the application carries.
        entorno.img.ruta = tmp / "copia" / "vornelle-sensores";
        fs::create_directories(entorno.img.ruta.parent_path());
        fs::copy_file(fs::path(KESTRUN_BINARIO) / "vornelle-sensores", entorno.img.ruta);
        entorno.img.sha256 = *nucleo::http::sha256_archivo(entorno.img.ruta);
    }
    // The administrator's side for real, without the prompt: the shell and the script as given.
    void como_administrador() {
        elevacion.responder = [](const fs::path& programa, const std::vector<std::string>& args) -> nucleo::Resultado<int> {
            auto p = plataforma::procesos_del_sistema();
            plataforma::Orden o;
            o.programa = programa;
            o.argumentos = args;
            auto pid = p->iniciar(o);
            if (!pid) return pid.error();
            auto e = p->esperar(*pid, 60s);
            return e.codigo.value_or(1);
        };
    }
};

TEST(SensoresInstalar, el_permiso_recibe_el_guion_fijo_y_sus_argumentos_aparte) {
    Montaje m;
    m.elevacion.responder = [](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> { return 0; };
    auto r = si::activar(m.entorno);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(m.elevacion.llamadas.size(), 1u);
    EXPECT_EQ(m.elevacion.llamadas[0],
              (std::vector<std::string>{"/bin/sh", "-c", si::guion_elevado(), "sh", m.entorno.img.ruta.string(),
                                        (m.raiz / "usr/local/lib/vornelle-kestrun").string(), m.entorno.img.sha256,
                                        "--instalar", m.raiz.string()}));
    // The service never answered: after 20 tries, 250 ms apart, the status says not active.
    EXPECT_FALSE(r->activo);
    EXPECT_GE(m.reloj.dormido(), 20 * 250ms);
    auto q = si::quitar(m.entorno);
    ASSERT_TRUE(q);
    EXPECT_EQ(m.elevacion.llamadas.back()[7], "--desinstalar");
}

TEST(SensoresInstalar, codigos_del_permiso_y_del_instalador) {
    struct Caso {
        int codigo;
        const char* frase;
    };
    const Caso casos[] = {
        {126, "Cancelado: sin tu contraseña de administrador no se puede instalar."},
        {127, "No se ha podido instalar el servicio de sensores (127)."},
        {2, "No se ha podido copiar el servicio de sensores a su carpeta. Prueba otra vez."},
        {3, "La copia del servicio de sensores no es la esperada y no se ha instalado. Prueba otra vez."},
        {4, "No se ha podido instalar PawnIO."},
        {5, "No se ha podido instalar el servicio de sensores (5)."},
        {7, "PawnIO se ha instalado: reinicia el PC para terminar."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        Montaje m;
        m.elevacion.responder = [&](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> {
            return c.codigo;
        };
        auto r = si::activar(m.entorno);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.frase);
        EXPECT_FALSE(si::quitar(m.entorno));
    }
}

TEST(SensoresInstalar, en_un_paquete_cerrado_no_se_pide_permiso) {
    Montaje m;
    m.entorno.es_tienda = true;
    for (auto r : {si::activar(m.entorno), si::quitar(m.entorno)}) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "En la versión de la Microsoft Store no se pueden instalar los sensores avanzados: usa HWiNFO.");
    }
    EXPECT_TRUE(m.elevacion.llamadas.empty());
    // A missing program is not handed to the administrator either.
    m.entorno.es_tienda = false;
    fs::remove(m.entorno.img.ruta);
    auto r = si::activar(m.entorno);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido preparar el instalador de los sensores. Prueba otra vez.");
    EXPECT_TRUE(m.elevacion.llamadas.empty());
}

TEST(SensoresInstalar, el_guion_instala_en_su_raiz_y_lo_quita) {
    Montaje m;
    m.como_administrador();
    auto r = si::activar(m.entorno);
    ASSERT_TRUE(r) << r.mensaje();
    const fs::path instalado = m.raiz / "usr/local/lib/vornelle-kestrun/vornelle-sensores";
    ASSERT_TRUE(fs::exists(instalado));
    EXPECT_EQ(*nucleo::http::sha256_archivo(instalado), m.entorno.img.sha256);
    EXPECT_EQ(apoyo::entradas(instalado.parent_path()), std::vector<std::string>{"vornelle-sensores"});
    const std::string unidad = apoyo::leer(plataforma::servicio_sensores::ruta_unidad(m.raiz));
    EXPECT_NE(unidad.find("ExecStart=" + instalado.string() + " --servicio"), std::string::npos) << unidad;
    EXPECT_TRUE(fs::exists(plataforma::servicio_sensores::ruta_regla(m.raiz)));

    auto q = si::quitar(m.entorno);
    ASSERT_TRUE(q) << q.mensaje();
    EXPECT_FALSE(fs::exists(instalado));
    EXPECT_FALSE(fs::exists(instalado.parent_path()));
    EXPECT_FALSE(fs::exists(plataforma::servicio_sensores::ruta_unidad(m.raiz)));
    EXPECT_FALSE(fs::exists(plataforma::servicio_sensores::ruta_regla(m.raiz)));
}

TEST(SensoresInstalar, una_copia_cambiada_termina_con_3_y_no_instala_nada) {
    Montaje m;
    m.como_administrador();
    {
        std::ofstream f(m.entorno.img.ruta, std::ios::app | std::ios::binary);
        f << 'x';
    }
    auto r = si::activar(m.entorno);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La copia del servicio de sensores no es la esperada y no se ha instalado. Prueba otra vez.");
    EXPECT_FALSE(fs::exists(m.raiz / "usr/local/lib/vornelle-kestrun"));
    EXPECT_FALSE(fs::exists(plataforma::servicio_sensores::ruta_unidad(m.raiz)));
    EXPECT_FALSE(fs::exists(plataforma::servicio_sensores::ruta_regla(m.raiz)));
}

}  // namespace
