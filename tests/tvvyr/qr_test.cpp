// The QR code's rows: their frame and size, and what a real decoder (zbar) reads back from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "tvvyr/web/qr.hpp"

namespace {

void comprobar_marco(const std::vector<std::string>& filas, const std::string& texto) {
    ASSERT_FALSE(filas.empty()) << texto;
    const std::size_t n = filas.size();
    for (const auto& f : filas) {
        ASSERT_EQ(f.size(), n);
        ASSERT_EQ(f.find_first_not_of("01"), std::string::npos);
    }
    const std::string vacia(n, '0');
    EXPECT_EQ(filas[0], vacia);
    EXPECT_EQ(filas[1], vacia);
    EXPECT_EQ(filas[n - 2], vacia);
    EXPECT_EQ(filas[n - 1], vacia);
    for (std::size_t i = 2; i + 2 < n; ++i) {
        EXPECT_TRUE(filas[i].starts_with("00") && filas[i].ends_with("00")) << i;
    }
    // The finder pattern's top row: seven dark modules in the corner.
    EXPECT_EQ(filas[2].substr(2, 8), "11111110");
}

// Version of a symbol from its rows: 21 modules for version 1, four more per version.
int version(const std::vector<std::string>& filas) { return (static_cast<int>(filas.size()) - 4 - 21) / 4 + 1; }

// The rows drawn at four pixels a module, as a greyscale picture read by zbarimg.
std::string leer_con_zbar(const std::vector<std::string>& filas, const std::filesystem::path& carpeta) {
    const int escala = 4, n = static_cast<int>(filas.size()) * escala;
    const auto ruta = carpeta / "qr.pgm";
    {
        std::ofstream f(ruta, std::ios::binary);
        f << "P5\n" << n << " " << n << "\n255\n";
        for (const auto& fila : filas)
            for (int r = 0; r < escala; ++r)
                for (char c : fila)
                    for (int k = 0; k < escala; ++k) f.put(c == '1' ? '\0' : '\xff');
    }
    std::string orden = "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + ruta.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, decltype(&::pclose)> p(::popen(orden.c_str(), "r"), &::pclose);
    std::string salida;
    char trozo[4096];
    while (p && std::fgets(trozo, sizeof trozo, p.get())) salida += trozo;
    if (!salida.empty() && salida.back() == '\n') salida.pop_back();
    return salida;
}

}  // namespace

TEST(Qr, filas_que_se_leen_de_vuelta) {
    apoyo::CarpetaTemporal tmp;
    struct Caso {
        std::string texto;
        int version;
    } casos[] = {
        // The pairing link as the page shows it: 52 bytes fit version 4 at level M, not 3.
        {"http://192.168.1.35:8770/#n=0123456789abcdef0123456789abcdef", 4},
        {std::string(1000, 'k') + "/#v=ffffffffffffffffffffffffffffffff", 26},
    };
    for (const auto& c : casos) {
        auto filas = tvvyr::web::codigo_qr(c.texto);
        comprobar_marco(filas, c.texto);
        EXPECT_EQ(version(filas), c.version) << c.texto.size();
        EXPECT_EQ(leer_con_zbar(filas, tmp.ruta()), c.texto);
    }
}

TEST(Qr, la_version_mas_pequena_que_cabe) {
    struct Caso {
        std::size_t bytes;
        int version;  // 0: does not fit any
    } casos[] = {{1, 1}, {14, 1}, {15, 2}, {26, 2}, {27, 3}, {2331, 40}, {2332, 0}, {100000, 0}};
    for (const auto& c : casos) {
        auto filas = tvvyr::web::codigo_qr(std::string(c.bytes, 'a'));
        if (c.version == 0) {
            EXPECT_TRUE(filas.empty()) << c.bytes;
        } else {
            EXPECT_EQ(filas.size(), static_cast<std::size_t>(25 + 4 * (c.version - 1))) << c.bytes;
        }
    }
    EXPECT_TRUE(tvvyr::web::codigo_qr("").empty());
}
