// Game icons from small real executables built here: a PE32+ with a resource section holding
// icon groups and their images (DIB or PNG), then the cache in the data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/crecimiento_lineal.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/icono_pe.hpp"
#include "app/iconos.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::icono_pe::Imagen;

void u16(std::string& s, std::size_t pos, std::uint16_t v) {
    if (s.size() < pos + 2) s.resize(pos + 2);
    s[pos] = static_cast<char>(v & 0xff);
    s[pos + 1] = static_cast<char>(v >> 8);
}
void u32(std::string& s, std::size_t pos, std::uint32_t v) {
    u16(s, pos, static_cast<std::uint16_t>(v & 0xffff));
    u16(s, pos + 2, static_cast<std::uint16_t>(v >> 16));
}

struct Icono {
    std::uint16_t id;
    std::uint8_t ancho;  // 0: 256
    std::uint16_t bits;
    std::string imagen;
};

// A PE32+ whose resource section holds the icons and one icon group listing them.
std::string pe_con_iconos(const std::vector<Icono>& iconos) {
    const std::uint32_t va = 0x1000, crudo = 0x200;
    const std::size_t n = iconos.size();
    // Resource section layout: root, the two type directories, one language directory per
    // resource, the leaves, then the data.
    const std::size_t raiz = 0, tipo_icono = 32, tipo_grupo = tipo_icono + 16 + 8 * n;
    const std::size_t idiomas = tipo_grupo + 24;
    const std::size_t hojas = idiomas + 24 * (n + 1);
    std::size_t datos = hojas + 16 * (n + 1);
    std::string r;
    u16(r, raiz + 14, 2);
    u32(r, raiz + 16, 3);
    u32(r, raiz + 20, 0x80000000u | tipo_icono);
    u32(r, raiz + 24, 14);
    u32(r, raiz + 28, 0x80000000u | tipo_grupo);
    std::string grupo;
    u16(grupo, 2, 1);
    u16(grupo, 4, static_cast<std::uint16_t>(n));
    std::vector<std::string> blobs;
    for (std::size_t i = 0; i < n; ++i) {
        u16(r, tipo_icono + 14, static_cast<std::uint16_t>(n));
        u32(r, tipo_icono + 16 + 8 * i, iconos[i].id);
        u32(r, tipo_icono + 20 + 8 * i, 0x80000000u | (idiomas + 24 * i));
        const std::size_t e = 6 + 14 * i;
        grupo.resize(e + 14);
        grupo[e] = static_cast<char>(iconos[i].ancho);
        grupo[e + 1] = static_cast<char>(iconos[i].ancho);
        u16(grupo, e + 4, 1);
        u16(grupo, e + 6, iconos[i].bits);
        u32(grupo, e + 8, static_cast<std::uint32_t>(iconos[i].imagen.size()));
        u16(grupo, e + 12, iconos[i].id);
        blobs.push_back(iconos[i].imagen);
    }
    blobs.push_back(grupo);
    u16(r, tipo_grupo + 14, 1);
    u32(r, tipo_grupo + 16, 1);
    u32(r, tipo_grupo + 20, 0x80000000u | (idiomas + 24 * n));
    for (std::size_t i = 0; i <= n; ++i) {
        u16(r, idiomas + 24 * i + 14, 1);
        u32(r, idiomas + 24 * i + 16, 0x409);
        u32(r, idiomas + 24 * i + 20, static_cast<std::uint32_t>(hojas + 16 * i));
        u32(r, hojas + 16 * i, static_cast<std::uint32_t>(va + datos));
        u32(r, hojas + 16 * i + 4, static_cast<std::uint32_t>(blobs[i].size()));
        if (r.size() < datos) r.resize(datos);
        r += blobs[i];
        datos = r.size();
    }

    std::string pe(crudo, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    u32(pe, 0x3C, 0x40);
    pe.replace(0x40, 4, std::string("PE\0\0", 4));
    u16(pe, 0x44, 0x8664);
    u16(pe, 0x46, 1);     // sections
    u16(pe, 0x54, 240);   // optional header
    const std::size_t opc = 0x58;
    u16(pe, opc, 0x20b);
    u32(pe, opc + 108, 16);
    u32(pe, opc + 112 + 16, va);
    u32(pe, opc + 112 + 20, static_cast<std::uint32_t>(r.size()));
    const std::size_t sec = opc + 240;
    pe.replace(sec, 5, ".rsrc");
    u32(pe, sec + 8, static_cast<std::uint32_t>(r.size()));
    u32(pe, sec + 12, va);
    u32(pe, sec + 16, static_cast<std::uint32_t>(r.size()));
    u32(pe, sec + 20, crudo);
    pe.resize(crudo);
    return pe + r;
}

// A bottom-up DIB of w × w pixels with its mask; `pixel(x, y)` gives B, G, R, A for the top-down (x, y).
template <class F>
std::string dib(std::uint32_t w, std::uint16_t bits, F pixel) {
    std::string d;
    u32(d, 0, 40);
    u32(d, 4, w);
    u32(d, 8, w * 2);
    u16(d, 12, 1);
    u16(d, 14, bits);
    d.resize(40);
    const std::size_t fila = ((w * bits + 31) / 32) * 4;
    for (std::uint32_t y = 0; y < w; ++y) {
        std::string f(fila, '\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            auto p = pixel(x, w - 1 - y);
            for (int c = 0; c < bits / 8; ++c) f[x * (bits / 8) + c] = static_cast<char>(p[c]);
        }
        d += f;
    }
    d += std::string(((w + 31) / 32) * 4 * w, '\0');  // AND mask
    return d;
}

std::array<std::uint8_t, 4> rojo_arriba_azul_abajo(std::uint32_t, std::uint32_t y, std::uint32_t w) {
    return y < w / 2 ? std::array<std::uint8_t, 4>{0, 0, 255, 255} : std::array<std::uint8_t, 4>{255, 0, 0, 255};
}

const std::uint8_t* px(const Imagen& i, std::uint32_t x, std::uint32_t y) { return &i.rgba[(y * i.ancho + x) * 4]; }

TEST(IconoPe, dib_de_32_bits_a_128_con_filas_en_su_sitio) {
    auto img = dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); });
    std::string pe = pe_con_iconos({{1, 16, 32, img}});
    auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->ancho, 128u);
    ASSERT_EQ(r->alto, 128u);
    EXPECT_EQ(std::vector<std::uint8_t>(px(*r, 3, 2), px(*r, 3, 2) + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(px(*r, 100, 125), px(*r, 100, 125) + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(IconoPe, sin_ningun_alfa_sale_opaco_y_con_alfa_se_respeta) {
    // 24 bits: no alpha at all.
    auto sin = dib(32, 24, [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{10, 20, 30, 0}; });
    auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos({{1, 32, 24, sin}})));
    ASSERT_TRUE(r);
    for (std::size_t i = 3; i < r->rgba.size(); i += 4) ASSERT_EQ(r->rgba[i], 255);
    EXPECT_EQ(r->rgba[0], 30);
    EXPECT_EQ(r->rgba[2], 10);

    // 32 bits with a transparent half keeps it.
    auto medio = dib(32, 32, [](std::uint32_t x, std::uint32_t) {
        return x < 16 ? std::array<std::uint8_t, 4>{0, 255, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos({{1, 32, 32, medio}})));
    ASSERT_TRUE(r);
    EXPECT_EQ(px(*r, 0, 0)[3], 255);
    EXPECT_EQ(px(*r, 127, 0)[3], 0);
}

TEST(IconoPe, elige_la_imagen_mas_cercana_a_128) {
    auto de_color = [](std::uint32_t w, std::uint8_t g) {
        return dib(w, 32, [g](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{0, g, 0, 255}; });
    };
    struct Caso {
        std::vector<Icono> iconos;
        std::uint8_t verde;
    } casos[] = {
        {{{1, 16, 32, de_color(16, 16)}, {2, 0, 32, de_color(256, 200)}, {3, 48, 32, de_color(48, 48)}}, 200},
        {{{1, 16, 32, de_color(16, 16)}, {2, 48, 32, de_color(48, 48)}, {3, 32, 32, de_color(32, 32)}}, 48},
        {{{7, 48, 8, de_color(48, 1)}, {9, 48, 32, de_color(48, 99)}}, 99},
    };
    for (const auto& c : casos) {
        auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos(c.iconos)));
        ASSERT_TRUE(r);
        EXPECT_EQ(px(*r, 64, 64)[1], c.verde);
    }
}

TEST(IconoPe, imagen_png_dentro_del_recurso) {
    Imagen i;
    i.ancho = i.alto = 64;
    i.rgba.assign(64 * 64 * 4, 0);
    for (std::size_t p = 0; p < i.rgba.size(); p += 4) i.rgba[p + 2] = 255, i.rgba[p + 3] = 128;
    auto png = biblioteca::icono_pe::codificar_png(i);
    ASSERT_TRUE(png);
    auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos({{1, 64, 32, *png}})));
    ASSERT_TRUE(r);
    EXPECT_EQ(px(*r, 5, 5)[2], 255);
    EXPECT_EQ(px(*r, 5, 5)[3], 128);
    // And the PNG written back reads as the same pixels.
    auto otra = biblioteca::icono_pe::leer_png(*biblioteca::icono_pe::codificar_png(*r));
    ASSERT_TRUE(otra);
    EXPECT_EQ(otra->rgba, r->rgba);
}

TEST(IconoPe, archivos_cortados_o_sin_iconos_no_dan_nada) {
    auto img = dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); });
    std::string pe = pe_con_iconos({{1, 16, 32, img}});
    for (std::size_t n = 0; n < pe.size(); n += 7)
        EXPECT_FALSE(biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe.substr(0, n)))) << n;
    // Offsets that point far outside, a huge directory count, a group that names a missing icon.
    struct Caso {
        std::size_t pos;
        std::uint32_t valor;
    } rotos[] = {{0x3C, 0xFFFFFFF0u}, {0x200 + 20, 0x8FFFFFFFu}, {0x200 + 14, 0xFFFFu}, {0x46, 0}};
    for (const auto& c : rotos) {
        std::string malo = pe;
        u32(malo, c.pos, c.valor);
        (void)biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(malo));
    }
    std::string sin_icono = pe_con_iconos({});
    EXPECT_FALSE(biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(sin_icono)));
    EXPECT_FALSE(biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria("MZ not an executable")));
    EXPECT_FALSE(biblioteca::icono_pe::decodificar_icono(std::string(40, '\xff')));
}

// A group of n icons whose images are all empty, so every one is tried: eight times the icons
// cost at most ten times the processor time (a search of the icon directory for each group
// entry cost about sixty-four), and the one good image at the end is still found.
TEST(IconoPe, crece_en_proporcion_a_los_iconos_del_grupo) {
    auto preparar = [](std::size_t n) {
        std::vector<Icono> iconos;
        for (std::size_t i = 0; i < n; ++i) iconos.push_back({static_cast<std::uint16_t>(i + 1), 32, 32, ""});
        iconos.push_back({static_cast<std::uint16_t>(n + 1), 16, 32,
                          dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); })});
        return pe_con_iconos(iconos);
    };
    auto medir = [](const std::string& pe) { EXPECT_TRUE(biblioteca::icono_pe::recurso_icono(biblioteca::icono_pe::leer_de_memoria(pe))); };
    EXPECT_LT(apoyo::razon_lineal(400, preparar, medir), apoyo::kDiezVeces);
}

// ---- the cache --------------------------------------------------------------------------------

class Iconos : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path juegos = maquina.raiz() / "juegos";
    fs::path carpeta = *nucleo::carpeta_datos() / "iconos";

    void SetUp() override { fs::create_directories(juegos); }
    std::string con_icono() {
        return pe_con_iconos(
            {{1, 16, 32, dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); })}});
    }
    std::size_t archivos(const std::string& extension) {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(carpeta, ec)) n += e.path().extension() == extension;
        return n;
    }
};

TEST_F(Iconos, mismo_ejecutable_o_mayusculas_distintas_comparten_un_png) {
    apoyo::escribir(juegos / "Juego.exe", con_icono());
    auto r = app::iconos::iconos_de({{"a", juegos / "Juego.exe"}, {"b", juegos / "Juego.exe"}, {"c", juegos / "JUEGO.EXE"}});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r["a"], r["b"]);
    EXPECT_EQ(r["a"], r["c"]);
    EXPECT_TRUE(r["a"].starts_with("data:image/png;base64,iVBORw0KGgo")) << r["a"].substr(0, 40);
    EXPECT_EQ(archivos(".png"), 1u);
    EXPECT_EQ(app::iconos::clave_icono(juegos / "Juego.exe"), app::iconos::clave_icono(juegos / "JUEGO.EXE"));
    EXPECT_EQ(app::iconos::clave_icono("x").size(), 16u);

    // Deleting the folder makes the next call extract again.
    fs::remove_all(carpeta);
    r = app::iconos::iconos_de({{"a", juegos / "Juego.exe"}});
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(archivos(".png"), 1u);
}

TEST_F(Iconos, sin_icono_deja_marca_hasta_que_el_ejecutable_cambia) {
    const fs::path exe = juegos / "sin.exe";
    std::string vacio = pe_con_iconos({});
    std::string bueno = con_icono();
    vacio.resize(bueno.size(), '\0');  // same size, so only the time tells them apart
    apoyo::escribir(exe, vacio);
    const auto hora = fs::last_write_time(exe);
    EXPECT_TRUE(app::iconos::iconos_de({{"x", exe}}).empty());
    ASSERT_EQ(archivos(".sin"), 1u);
    EXPECT_EQ(apoyo::leer(carpeta / (app::iconos::clave_icono(exe) + ".sin")), app::iconos::sello(exe));

    // Same time and size: not tried again, even though it now has an icon.
    apoyo::escribir(exe, bueno);
    fs::last_write_time(exe, hora);
    EXPECT_TRUE(app::iconos::iconos_de({{"x", exe}}).empty());

    // Updated: tried again, and the mark goes.
    fs::last_write_time(exe, hora + std::chrono::seconds(5));
    EXPECT_EQ(app::iconos::iconos_de({{"x", exe}}).size(), 1u);
    EXPECT_EQ(archivos(".sin"), 0u);
}

TEST_F(Iconos, ejecutable_que_falta_no_deja_marca_y_ruta_larga_no_da_icono) {
    EXPECT_TRUE(app::iconos::iconos_de({{"x", juegos / "no_existe.exe"}}).empty());
    EXPECT_EQ(archivos(".sin"), 0u);

    // 260 UTF-16 units or more.
    fs::path largo = juegos;
    while (largo.string().size() < 300) largo /= std::string(60, 'c');
    fs::create_directories(largo);
    const fs::path exe = largo / "juego.exe";
    apoyo::escribir(exe, con_icono());
    EXPECT_TRUE(app::iconos::iconos_de({{"x", exe}}).empty());
    EXPECT_EQ(archivos(".sin"), 1u);
}

// The command through the real start-up: which executable each requested game gives.
TEST_F(Iconos, iconos_juegos_elige_el_ejecutable_de_cada_juego) {
    auto de_color = [](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        return pe_con_iconos({{1, 16, 32, dib(16, 32, [=](std::uint32_t, std::uint32_t) {
                                   return std::array<std::uint8_t, 4>{b, g, r, 255};
                               })}});
    };
    const fs::path propio = juegos / "propio.exe", lanzador = juegos / "lanzador.exe";
    apoyo::escribir(propio, de_color(255, 0, 0));
    apoyo::escribir(lanzador, de_color(0, 255, 0));
    fs::create_directories(juegos / "Carpeta");
    apoyo::escribir(juegos / "Carpeta" / "Juego.exe", de_color(0, 0, 255));
    const auto icono = [](const fs::path& exe) { return app::iconos::iconos_de({{"x", exe}}).at("x"); };

    auto con_exe = [&](std::string id, biblioteca::Tienda t, std::optional<fs::path> exe) {
        biblioteca::Juego j;
        j.id = std::move(id);
        j.tienda = t;
        j.nombre = j.id;
        j.carpeta = (juegos / "Carpeta").string();
        if (exe) j.lanzador = biblioteca::Ejecutable{*exe, exe->parent_path(), {}};
        return j;
    };
    biblioteca::Juego sin_nada;
    sin_nada.id = "gog:3";
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({con_exe("steam:1", biblioteca::Tienda::steam, propio),
                                con_exe("rockstar:2", biblioteca::Tienda::rockstar, lanzador),
                                con_exe("epic:4", biblioteca::Tienda::epic, std::nullopt), sin_nada});

    auto r = a.llamar("iconos_juegos", {{"ids", {"steam:1", "rockstar:2", "epic:4", "gog:3", "no:esta", "steam:1"}}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json j = *nucleo::json::analizar(r.json);
    ASSERT_EQ(j.size(), 3u) << r.json;
    // A recorded program is the game's own; a Rockstar launcher is not, so its folder is searched.
    EXPECT_EQ(j["steam:1"], icono(propio));
    EXPECT_EQ(j["rockstar:2"], icono(juegos / "Carpeta" / "Juego.exe"));
    EXPECT_NE(j["rockstar:2"], icono(lanzador));
    EXPECT_EQ(j["epic:4"], icono(juegos / "Carpeta" / "Juego.exe"));

    EXPECT_EQ(a.llamar("iconos_juegos", {{"ids", Json::array()}}).json, "{}");
    EXPECT_NE(a.error("iconos_juegos", Json::object()).find("invalid args"), std::string::npos);

    // A task that failed while holding the library leaves it poisoned: the command says so.
    a->biblioteca().mapa().bloquear().envenenar();
    EXPECT_EQ(a.error("iconos_juegos", {{"ids", {"steam:1"}}}), "poisoned lock: another task failed inside");
}

TEST(IconosDatos, base64_estandar_con_relleno) {
    EXPECT_EQ(app::iconos::direccion_datos("abc"), "data:image/png;base64,YWJj");
    EXPECT_EQ(app::iconos::direccion_datos("ab"), "data:image/png;base64,YWI=");
    EXPECT_EQ(app::iconos::direccion_datos(std::string("\xfb\xff", 2)), "data:image/png;base64,+/8=");
}

}  // namespace
