// The integrated GPU of an Intel Core i processor, reached the way the hardware lookup reaches it:
// the processor name through pattern `core_i`, its three groups into the table.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <thread>
#include <vector>

#include "fichas/modelos/igpu.hpp"

namespace {

using igpu::Integrada;
using igpu::Patron;
using Estado = Integrada::Estado;

Integrada por_nombre(const std::string& procesador) {
    std::string nivel, modelo, sufijo;
    if (!RE2::PartialMatch(procesador, igpu::patron(Patron::core_i), &nivel, &modelo, &sufijo))
        return {Estado::desconocida, "(no match)"};
    return igpu::grafica_integrada(nivel[0] - '0', modelo, sufijo);
}

Integrada nombre(std::string n) { return {Estado::nombre, std::move(n)}; }
const Integrada ninguna{Estado::ninguna, {}};
const Integrada desconocida{Estado::desconocida, {}};

TEST(Igpu, tabla_de_core_i_por_generacion_y_sufijo) {
    struct Caso {
        std::string procesador;
        Integrada esperado;
    } casos[] = {
        {"intel core i7-8700k", nombre("Intel UHD Graphics 630")},
        {"intel core i5-8250u", nombre("Intel UHD Graphics 620")},
        {"intel core i7-8559u", nombre("Intel Iris Plus Graphics 655")},
        {"intel core i7-8705g", nombre("Intel HD Graphics 630")},
        {"intel core i5-8305g", nombre("Intel HD Graphics 630")},
        {"intel core i7-8750h", nombre("Intel UHD Graphics 630")},
        {"intel core i9-9900k", nombre("Intel UHD Graphics 630")},
        {"intel core i5-1135g7", nombre("Intel Iris Xe Graphics (80 EU)")},
        {"intel core i7-1165g7", nombre("Intel Iris Xe Graphics (96 EU)")},
        {"intel core i5-1035g4", nombre("Intel Iris Plus Graphics (48 EU)")},
        {"intel core i7-1065g7", nombre("Intel Iris Plus Graphics (64 EU)")},
        {"intel core i3-1005g1", nombre("Intel UHD Graphics (32 EU)")},
        {"intel core i3-10110u", nombre("Intel UHD Graphics (23 EU)")},
        {"intel core i7-10510u", nombre("Intel UHD Graphics (24 EU)")},
        {"intel core i7-10750h", nombre("Intel UHD Graphics (24 EU)")},
        {"intel core i9-10900k", nombre("Intel UHD Graphics 630")},
        {"intel core i5-12400", nombre("Intel UHD Graphics 730")},
        {"intel core i5-12600k", nombre("Intel UHD Graphics 770")},
        {"intel core i5-11400", nombre("Intel UHD Graphics 730")},
        {"intel core i7-11700k", nombre("Intel UHD Graphics 750")},
        {"intel core i5-11300h", nombre("Intel Iris Xe Graphics (80 EU)")},
        {"intel core i7-11370h", nombre("Intel Iris Xe Graphics (96 EU)")},
        {"intel core i7-11800h", nombre("Intel UHD Graphics (16 EU)")},
        {"intel core i5-1145g4", nombre("Intel UHD Graphics (48 EU)")},
        {"intel core i7-12700h", nombre("Intel Iris Xe Graphics (96 EU)")},
        {"intel core i5-12500h", nombre("Intel Iris Xe Graphics (80 EU)")},
        {"intel core i3-12100h", nombre("Intel UHD Graphics (48 EU)")},
        {"intel core i5-12450h", nombre("Intel UHD Graphics (48 EU)")},
        {"intel core i7-13620h", nombre("Intel UHD Graphics (64 EU)")},
        {"intel core i9-13980hx", nombre("Intel UHD Graphics (32 EU)")},
        {"intel core i5-13450hx", nombre("Intel UHD Graphics (16 EU)")},
        {"intel core i3-1215u", nombre("Intel UHD Graphics (64 EU)")},
        {"intel core i5-1240p", nombre("Intel Iris Xe Graphics (80 EU)")},
        {"intel core i7-1355u", nombre("Intel Iris Xe Graphics (96 EU)")},
        {"intel core i7-12700kf", ninguna},
        {"intel core i9-9900kf", ninguna},
        {"intel core i5-12400f", ninguna},
        {"intel core i7-7820x", ninguna},
        {"intel core i9-10980xe", ninguna},
        {"intel core i7-6850k", ninguna},
        {"intel core i7-6950x", ninguna},
        {"intel core i7-6700k", nombre("Intel HD Graphics 530")},
        {"intel core i5-6600t", nombre("Intel HD Graphics 530")},
        {"intel core i3-6098p", nombre("Intel HD Graphics 510")},
        {"intel core i7-6770hq", nombre("Intel Iris Pro Graphics 580")},
        {"intel core i7-6700hq", nombre("Intel HD Graphics 530")},
        {"intel core i5-6260u", nombre("Intel Iris Graphics 540")},
        {"intel core i7-6567u", nombre("Intel Iris Graphics 550")},
        {"intel core i5-6200u", nombre("Intel HD Graphics 520")},
        {"intel core i7-7567u", nombre("Intel Iris Plus Graphics 650")},
        {"intel core i5-7360u", nombre("Intel Iris Plus Graphics 640")},
        {"intel core i5-7200u", nombre("Intel HD Graphics 620")},
        {"intel core i7-7700hq", nombre("Intel HD Graphics 630")},
        {"intel core i7-4790", desconocida},
        {"intel core i5-7440eq", desconocida},
        {"intel core i7-14650hx", nombre("Intel UHD Graphics (32 EU)")},
        {"intel core i5-1435u", desconocida},  // 14th-generation four-digit models are not in the table
        {"intel core i5-1334u", nombre("Intel Iris Xe Graphics (80 EU)")},
        {"intel core i7-15700k", desconocida},
    };
    for (const auto& c : casos) {
        auto r = por_nombre(c.procesador);
        EXPECT_EQ(r.estado, c.esperado.estado) << c.procesador;
        EXPECT_EQ(r.nombre, c.esperado.nombre) << c.procesador;
    }
}

TEST(Igpu, un_modelo_que_no_son_cifras_no_se_reconoce) {
    struct Caso {
        int nivel;
        std::string modelo;
        std::string sufijo;
    } casos[] = {{7, "8a00", ""}, {5, "1x35", "g7"}, {7, "870", "k"}, {7, "", ""}, {5, "12 00", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(igpu::grafica_integrada(c.nivel, c.modelo, c.sufijo).estado, Estado::desconocida) << c.modelo;
}

TEST(Igpu, patrones_capturan_sus_grupos) {
    struct Caso {
        Patron patron;
        std::string texto;
        std::vector<std::string> grupos;  // empty: no match
    } casos[] = {
        {Patron::radeon_ms, "amd ryzen 7 8845hs w/ radeon 780m graphics", {"780", "m"}},
        {Patron::radeon_vega, "amd ryzen 5 2400g with radeon vega 11 graphics", {"11"}},
        {Patron::ryzen_ai, "amd ryzen ai max+ pro 395 w/ radeon 8060s", {"max+", "395"}},
        {Patron::ryzen_ai, "amd ryzen ai 9 hx 370", {"", "370"}},
        {Patron::ryzen_z, "amd ryzen z1 extreme", {"1", "extreme"}},
        {Patron::ryzen_z, "amd ryzen z2", {"2", ""}},
        {Patron::athlon, "amd athlon silver 3050u with radeon graphics", {"3050u"}},
        {Patron::ryzen_cuatro, "amd ryzen 5 pro 5650u", {"5650", "u"}},
        {Patron::core_ultra, "intel core ultra 7 258v", {"7", "2", "58", "v"}},
        {Patron::core_ultra, "intel core ultra x7 358h", {"7", "3", "58", "h"}},
        {Patron::core_serie, "intel core 5 120u", {"5", "1", "20", "u"}},
        {Patron::serie_n, "intel processor n100", {"100"}},
        {Patron::serie_n, "intel core i3-n305", {"305"}},
        {Patron::pentium_celeron_g, "intel pentium gold g5400", {"5400"}},
        {Patron::core_i, "intel core i5-1135g7", {"5", "1135", "g7"}},
        {Patron::core_i, "intel core i7 12700kf", {"7", "12700", "kf"}},
        {Patron::arc, "intel arc a770 graphics", {"a770"}},
        {Patron::arc, "intel arc b580", {"b580"}},
        {Patron::arc, "intel arc b390", {}},
        {Patron::core_i, "intel core i5-470", {}},
    };
    for (const auto& c : casos) {
        const auto& re = igpu::patron(c.patron);
        ASSERT_TRUE(re.ok()) << c.texto;
        std::vector<std::string> grupos(re.NumberOfCapturingGroups());
        std::vector<RE2::Arg> args(grupos.size());
        std::vector<const RE2::Arg*> punteros;
        for (std::size_t i = 0; i < grupos.size(); ++i) {
            args[i] = &grupos[i];
            punteros.push_back(&args[i]);
        }
        const bool hay = RE2::PartialMatchN(c.texto, re, punteros.data(), static_cast<int>(punteros.size()));
        if (c.grupos.empty()) {
            EXPECT_FALSE(hay) << c.texto;
        } else {
            EXPECT_TRUE(hay) << c.texto;
            EXPECT_EQ(grupos, c.grupos) << c.texto;
        }
    }
}

TEST(Igpu, los_primeros_usos_a_la_vez_ven_el_mismo_patron) {
    std::vector<const re2::RE2*> vistos(8);
    std::vector<std::thread> hilos;
    for (std::size_t i = 0; i < vistos.size(); ++i)
        hilos.emplace_back([&, i] { vistos[i] = &igpu::patron(Patron::athlon); });
    for (auto& h : hilos) h.join();
    for (auto* v : vistos) EXPECT_EQ(v, vistos[0]);
}

}  // namespace
