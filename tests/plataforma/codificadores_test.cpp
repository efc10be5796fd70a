#include <gtest/gtest.h>

#include <algorithm>

#include "plataforma/codificadores.hpp"

namespace {

// Debian's libavcodec carries the x264 software encoder; the graphics devices depend on the
// machine, so only their shape is checked.
TEST(Codificadores, los_del_anfitrion_incluyen_el_h264_de_software) {
    auto c = plataforma::codificadores();
    const auto software = c->software();
    const std::vector<std::string> orden = {"av1", "hevc", "h264"};
    bool h264 = false;
    std::size_t anterior = 0;
    for (const auto& s : software) {
        auto it = std::find(orden.begin(), orden.end(), s.formato);
        ASSERT_NE(it, orden.end()) << s.formato;
        const auto pos = static_cast<std::size_t>(it - orden.begin());
        EXPECT_GE(pos, anterior) << "av1, hevc, h264 order";
        anterior = pos;
        if (s.formato == "h264") {
            h264 = true;
            EXPECT_EQ(s.nombre, "libx264");
        }
    }
    EXPECT_TRUE(h264);
    for (const auto& g : c->graficas()) {
        EXPECT_FALSE(g.codificadores.empty()) << g.nombre;
        EXPECT_FALSE(g.nombre.empty());
    }
}

}  // namespace
