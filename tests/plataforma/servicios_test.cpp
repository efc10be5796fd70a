// The administrator's step on Linux: without pkexec on the machine the user is told what to
// install, not the start's own "No such file or directory".
#include <unistd.h>

#include <gtest/gtest.h>

#include "plataforma/servicios.hpp"

namespace {

TEST(Elevacion, sin_pkexec_dice_que_paquete_falta) {
    if (::access("/usr/bin/pkexec", F_OK) == 0) GTEST_SKIP() << "pkexec is installed here: it would ask for real";
    plataforma::fijar_elevacion(nullptr);
    auto r = plataforma::elevacion()->ejecutar("/bin/true", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(),
              "Para esto hace falta pkexec, que pide la contraseña de administrador, y no está instalado. Instala el "
              "paquete «pkexec» y vuelve a probar.");
}

}  // namespace
