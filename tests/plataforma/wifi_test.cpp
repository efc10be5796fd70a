// The kernel's nl80211 answers read for the TV's Wi-Fi check, from the fuzz target's seeds: the
// family id, the frequencies of a two-interface dump and its end, and lying lengths read as nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "apoyo/rutas.hpp"
#include "plataforma/wifi.hpp"

namespace prueba_wifi {
namespace {

std::vector<std::uint8_t> semilla(const char* nombre) {
    std::ifstream f(std::filesystem::path(apoyo::carpeta_raiz()) / "fuzz" / "wifi_nl80211" / nombre, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(f)), {});
    return b.size() < 2 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(b.begin() + 2, b.end());
}

TEST(Wifi, respuestas_del_nucleo) {
    EXPECT_EQ(plataforma::familia_de_respuesta(semilla("familia")), 0x23);
    bool fin = false;
    EXPECT_EQ(plataforma::frecuencias_de_respuesta(semilla("dos_interfaces"), 0x23, fin), (std::vector<std::uint32_t>{2437, 5180}));
    EXPECT_TRUE(fin);
    fin = false;
    EXPECT_TRUE(plataforma::frecuencias_de_respuesta(semilla("dos_interfaces"), 0x24, fin).empty());  // another family's
    for (const char* n : {"largo_mentiroso", "atributo_cortado", "vacio"}) {
        fin = false;
        EXPECT_TRUE(plataforma::frecuencias_de_respuesta(semilla(n), 0x23, fin).empty()) << n;
        EXPECT_FALSE(plataforma::familia_de_respuesta(semilla(n))) << n;
    }
    // This machine's own links (none in a container): asked without failing.
    (void)plataforma::frecuencias_wifi();
}

}  // namespace
}  // namespace prueba_wifi
