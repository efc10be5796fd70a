// Whether the connection is metered, asked of the network manager's mock on a private bus.
#include "plataforma/red_medida.hpp"

#include <gtest/gtest.h>

#include "apoyo/dbusmock.hpp"

namespace {

constexpr const char* kGestor = "/org/freedesktop/NetworkManager";

}  // namespace

TEST(RedMedida, lo_que_dice_el_gestor_de_red) {
    apoyo::MockDbus nm("networkmanager", "org.freedesktop.NetworkManager");
    ASSERT_TRUE(nm.listo());
    // Without the property (an old manager) nothing is known.
    EXPECT_EQ(plataforma::conexion_medida(nm.direccion()), plataforma::Medida::desconocida);
    struct Caso {
        std::uint32_t valor;
        plataforma::Medida esperada;
    };
    const Caso casos[] = {
        {1, plataforma::Medida::si},          {3, plataforma::Medida::si},  // guessed yes stops too
        {2, plataforma::Medida::no},          {4, plataforma::Medida::no},
        {0, plataforma::Medida::desconocida}, {9, plataforma::Medida::desconocida},
    };
    bool primera = true;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        if (primera) {
            ASSERT_TRUE(nm.ordenar(kGestor, "org.freedesktop.DBus.Mock", "AddProperty",
                                   g_variant_new("(ssv)", "org.freedesktop.NetworkManager", "Metered", g_variant_new_uint32(c.valor))));
            primera = false;
        } else {
            ASSERT_TRUE(nm.ordenar(kGestor, "org.freedesktop.DBus.Properties", "Set",
                                   g_variant_new("(ssv)", "org.freedesktop.NetworkManager", "Metered", g_variant_new_uint32(c.valor))));
        }
        EXPECT_EQ(plataforma::conexion_medida(nm.direccion()), c.esperada);
    }
}

TEST(RedMedida, sin_gestor_de_red_no_se_sabe) {
    // A bus where nobody owns the manager's name.
    apoyo::MockDbus otro("logind", "org.freedesktop.login1");
    ASSERT_TRUE(otro.listo());
    EXPECT_EQ(plataforma::conexion_medida(otro.direccion()), plataforma::Medida::desconocida);
    EXPECT_EQ(plataforma::conexion_medida("unix:path=/nonexistent/bus"), plataforma::Medida::desconocida);
}
