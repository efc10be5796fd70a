// The quality a restarted stream takes for the Chromecast it is cast to.
#include <gtest/gtest.h>

#include "tvvyr/cast/calidad.hpp"

namespace prueba_cast_calidad {
namespace {

TEST(CalidadCast, cada_modelo_su_tope) {
    const struct {
        const char *modelo, *calidad, *esperada;
    } casos[] = {
        {"Chromecast", "muy_alta", "media"},     {"Chromecast", "alta", "media"},
        {"Chromecast", "media", "media"},        {"Chromecast", "baja", "baja"},
        {"Chromecast Ultra", "muy_alta", "alta"}, {"Chromecast Ultra", "alta", "alta"},
        {"Google TV Streamer", "muy_alta", "muy_alta"},
        {"chromecast", "alta", "alta"},  // exact model names only
        {"Chromecast", "", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(tvvyr::cast::calidad_para_modelo(c.modelo, c.calidad), c.esperada) << c.modelo << " " << c.calidad;
}

}  // namespace
}  // namespace prueba_cast_calidad
