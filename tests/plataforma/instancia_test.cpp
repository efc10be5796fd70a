#include "plataforma/instancia.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>
#include <vector>

#include "plataforma/acciones.hpp"
#include "plataforma/arranque.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/proteccion.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "plataforma/prueba/arranque_falso.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/energia_falsa.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "plataforma/registro.hpp"

namespace {

using namespace plataforma;

// A facility whose objects say who they are and count the host objects made.
struct Servicio {
    explicit Servicio(std::string n) : nombre(std::move(n)) {}
    std::string nombre;
};

std::atomic<int> hechos_del_sistema{0};

std::shared_ptr<Servicio> servicio_del_sistema() {
    ++hechos_del_sistema;
    return std::make_shared<Servicio>("sistema");
}

TEST(Instancia, el_del_sistema_se_hace_una_vez_y_solo_cuando_se_pide) {
    hechos_del_sistema = 0;
    Instancia<Servicio> i(servicio_del_sistema);
    EXPECT_EQ(hechos_del_sistema, 0);

    i.fijar(std::make_shared<Servicio>("prueba"));
    EXPECT_EQ(i.obtener()->nombre, "prueba");
    EXPECT_EQ(hechos_del_sistema, 0);

    i.fijar(nullptr);
    auto sistema = i.obtener();
    EXPECT_EQ(sistema->nombre, "sistema");
    i.fijar(std::make_shared<Servicio>("otra"));
    i.fijar(nullptr);
    EXPECT_EQ(i.obtener(), sistema);
    EXPECT_EQ(hechos_del_sistema, 1);
}

// The fault this guards against: a caller working with an instance while a test swaps in
// another. The swapped-out one must outlive every caller still holding it.
TEST(Instancia, quien_la_tiene_la_conserva_aunque_se_cambie) {
    Instancia<Servicio> i(servicio_del_sistema);
    i.fijar(std::make_shared<Servicio>("primera"));
    auto en_uso = i.obtener();

    i.fijar(std::make_shared<Servicio>("segunda"));
    EXPECT_EQ(en_uso->nombre, "primera");
    EXPECT_EQ(i.obtener()->nombre, "segunda");

    i.fijar(nullptr);
    EXPECT_EQ(en_uso->nombre, "primera");
    EXPECT_EQ(i.obtener()->nombre, "sistema");
}

// Readers on other threads while the instance is swapped many times: the sanitizers report any
// read of a freed instance.
TEST(Instancia, cambiarla_mientras_otros_hilos_la_usan) {
    Instancia<Servicio> i(servicio_del_sistema);
    std::atomic<long> lecturas{0};
    {
        std::vector<std::jthread> lectores;
        for (int k = 0; k < 2; ++k)
            lectores.emplace_back([&](std::stop_token parada) {
                while (!parada.stop_requested()) {
                    auto s = i.obtener();
                    if (!s->nombre.empty()) ++lecturas;
                }
            });
        for (int k = 0; k < 2000; ++k)
            i.fijar(k % 3 == 0 ? nullptr : std::make_shared<Servicio>("cambio " + std::to_string(k)));
        while (lecturas.load() == 0) std::this_thread::yield();
    }
    EXPECT_GT(lecturas.load(), 0);
}

// ---- every facility's accessor ----------------------------------------------------------------

// One row per facility: its accessor, its setter and a double to install.
template <class T, std::shared_ptr<T> (*Obtener)(), void (*Fijar)(std::shared_ptr<T>), class Doble>
struct Facilidad {
    static std::shared_ptr<T> obtener() { return Obtener(); }
    static void fijar(std::shared_ptr<T> t) { Fijar(std::move(t)); }
    static std::shared_ptr<T> doble() { return std::make_shared<Doble>(); }
};

template <class F>
class Accesor : public ::testing::Test {
protected:
    void TearDown() override { F::fijar(nullptr); }
};

using Facilidades = ::testing::Types<
    Facilidad<Acciones, acciones, fijar_acciones, prueba::AccionesGrabadas>,
    Facilidad<Arranque, arranque, fijar_arranque, prueba::ArranqueFalso>,
    Facilidad<Camaras, camaras, fijar_camaras, prueba::CamarasFalsas>,
    Facilidad<Energia, energia, fijar_energia, prueba::EnergiaFalsa>,
    Facilidad<Entorno, entorno, fijar_entorno, prueba::EntornoDeVariables>,
    Facilidad<Monitores, monitores, fijar_monitores, prueba::MonitoresFalsos>,
    Facilidad<Procesos, procesos, fijar_procesos, prueba::ProcesosFalsos>,
    Facilidad<Proteccion, proteccion, fijar_proteccion, prueba::ProteccionFalsa>>;
TYPED_TEST_SUITE(Accesor, Facilidades);

TYPED_TEST(Accesor, instalar_cambiar_y_volver_al_del_sistema) {
    // The system's own instance, whatever the test programs put in its place for every test.
    TypeParam::fijar(nullptr);
    auto sistema = TypeParam::obtener();
    ASSERT_TRUE(sistema);

    auto primera = TypeParam::doble();
    std::weak_ptr vigilada = primera;
    TypeParam::fijar(primera);
    auto en_uso = TypeParam::obtener();
    EXPECT_EQ(en_uso, primera);
    primera.reset();

    auto segunda = TypeParam::doble();
    TypeParam::fijar(segunda);
    EXPECT_EQ(TypeParam::obtener(), segunda);
    EXPECT_FALSE(vigilada.expired());  // still held by `en_uso`
    en_uso.reset();
    EXPECT_TRUE(vigilada.expired());   // and by nothing else

    TypeParam::fijar(nullptr);
    EXPECT_EQ(TypeParam::obtener(), sistema);
}

// The registry's doubles are built from their contents, so it has its own test.
TEST(AccesorRegistro, instalar_cambiar_y_volver_al_del_sistema) {
    auto vacio = [] { return *registro_de_texto("{}"); };
    auto sistema = registro();
    auto primera = vacio();
    ASSERT_EQ(primera->crear("HKCU\\Software\\Prueba"), error_registro::ninguno);
    fijar_registro(primera);
    auto en_uso = registro();
    primera.reset();

    fijar_registro(vacio());
    EXPECT_TRUE(en_uso->existe("HKCU\\Software\\Prueba"));
    EXPECT_FALSE(registro()->existe("HKCU\\Software\\Prueba"));

    fijar_registro(nullptr);
    EXPECT_EQ(registro(), sistema);
}

}  // namespace
