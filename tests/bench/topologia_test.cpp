// The processor's cores, level-3 domains and placement groups on fixture machines as Linux shows
// them, and the single core and duration estimate the lab takes from them.
#include "bench/topologia.hpp"

#include <gtest/gtest.h>

#include "apoyo/equipos_linux.hpp"
#include "apoyo/temporal.hpp"
#include "plataforma/equipo.hpp"

namespace {

using namespace bench::lab;
using apoyo::linux_equipo::Arbol;
// Named apart from the platform's records of the same names, which other files of this program see.
using Fisico = bench::lab::NucleoFisico;
using L3 = bench::lab::CacheL3;

// A fixture tree standing in for this machine's processor while it lives.
struct MaquinaFija {
    // The folder must be declared before the tree: members are built in this order and the tree's
    // initialiser uses the folder's path. Destruction runs the other way, so the folder outlives
    // the tree.
    apoyo::CarpetaTemporal tmp;
    Arbol arbol{tmp.ruta()};
    // The tree is still empty at this point. A test that wants a processor writes its files after
    // building this object and before it asks for cores or caches.
    MaquinaFija() { plataforma::fijar_equipo(plataforma::equipo_linux(tmp.ruta())); }
    ~MaquinaFija() { plataforma::fijar_equipo(nullptr); }
};

// Text for failure messages only: group and decimal mask, or a dash for no placement. Group 0 with
// mask 0xFF prints as 0:255.
std::string texto(const std::vector<std::optional<Afinidad>>& grupos) {
    std::string t;
    for (const auto& g : grupos) t += g ? std::to_string(g->grupo) + ":" + std::to_string(g->mascara) + " " : "- ";
    return t;
}

// Compares field by field and in order, so the same groups listed in another order are not equal.
// Two absent placements are equal.
bool igual(const std::vector<std::optional<Afinidad>>& a, const std::vector<std::optional<Afinidad>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) return false;
        // The check above guarantees that b[i] holds a value whenever a[i] does, so both can be
        // dereferenced.
        if (a[i] && (a[i]->grupo != b[i]->grupo || a[i]->mascara != b[i]->mascara)) return false;
    }
    return true;
}

TEST(Topologia, maquinas_y_sus_grupos_de_trabajo) {
    struct Caso {
        const char* nombre;
        std::function<void(const Arbol&)> montar;
        std::size_t nucleos;
        bool hibrido;
        std::vector<L3> caches;
        std::vector<std::optional<Afinidad>> grupos;
        // Fixed part, then the part for each repetition. The fixed part is the cores plus 11 plus
        // 0.02 for each pair of cores timed: 8 cores have 28 pairs, so 8 + 11 + 0.56 = 19.56. The
        // second is 12.6 for each work group plus 8.4, which is 21 for one group and 33.6 for two.
        std::pair<float, float> duracion;
    };
    const std::vector<Caso> casos = {
        {"8 cores sharing one cache",
         [](const Arbol& a) {
             a.cpus("AMD Ryzen 7 7700X", "AuthenticAMD", 8, 16);
             a.cache(0, 15, 3, 3, "32768K");
         },
         8, false, {{0xFFFF, 0, 32u << 20}}, {std::nullopt}, {19.56f, 21.0f}},
        {"two caches of 8 cores each, in the caches' order",
         [](const Arbol& a) {
             a.cpus("AMD Ryzen 9 7950X", "AuthenticAMD", 16, 32);
             // The upper half is written first, yet the expected list starts with mask 0xFFFF: the
             // result does not follow the order in which the fixture was written.
             a.cache(16, 31, 3, 3, "32768K");
             a.cache(0, 15, 3, 3, "32768K");
         },
         16, false, {{0xFFFF, 0, 32u << 20}, {0xFFFF0000, 0, 32u << 20}},
         {Afinidad{0, 0xFFFF}, Afinidad{0, 0xFFFF0000}}, {16 + 11 + 120 * 0.02f, 2 * 12.6f + 8.4f}},
        {"hybrid with one cache: the fast cores only",
         [](const Arbol& a) {
             a.cpus("13th Gen Intel(R) Core(TM) i7-1360P", "GenuineIntel", 12, 16);
             a.cache(0, 15, 3, 3, "18432K");
             // Marks processors 8 to 15 as the slower kind, which leaves 0 to 7, mask 0xFF, as the
             // only work group although the cache serves all sixteen.
             a.archivo("sys/devices/cpu_atom/cpus", "8-15\n");
         },
         12, true, {{0xFFFF, 0, 18u << 20}}, {Afinidad{0, 0xFF}}, {12 + 11 + 66 * 0.02f, 21.0f}},
        {"no cache information",
         [](const Arbol& a) { a.cpus("QEMU Virtual CPU", "GenuineIntel", 4, 4); },
         4, false, {}, {std::nullopt}, {4 + 11 + 6 * 0.02f, 21.0f}},
        {"32 cores: only each core with the first is timed",
         [](const Arbol& a) { a.cpus("AMD EPYC", "AuthenticAMD", 32, 32); },
         32, false, {}, {std::nullopt}, {43.62f, 21.0f}},
    };
    for (const auto& c : casos) {
        // A machine for each case: its tree starts empty and it is uninstalled at the end of the
        // iteration, so no file from one case reaches the next.
        MaquinaFija p;
        c.montar(p.arbol);
        const auto nucleos = nucleos_fisicos();
        EXPECT_EQ(nucleos.size(), c.nucleos) << c.nombre;
        EXPECT_EQ(es_hibrido(nucleos), c.hibrido) << c.nombre;
        EXPECT_EQ(caches_l3(), c.caches) << c.nombre;
        const auto dominios = dominios_l3();
        // Must stop the test on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(dominios.size(), c.caches.size()) << c.nombre;
        for (std::size_t i = 0; i < dominios.size(); ++i) {
            EXPECT_EQ(dominios[i].mascara, c.caches[i].mascara) << c.nombre;
            EXPECT_EQ(dominios[i].grupo, c.caches[i].grupo) << c.nombre;
        }
        const auto grupos = grupos_de_trabajo(dominios, nucleos);
        EXPECT_TRUE(igual(grupos, c.grupos)) << c.nombre << ": " << texto(grupos);
        const auto [fijo, por_repeticion] = duracion_cpu();
        EXPECT_FLOAT_EQ(fijo, c.duracion.first) << c.nombre;
        EXPECT_FLOAT_EQ(por_repeticion, c.duracion.second) << c.nombre;
    }
}

TEST(Topologia, mas_de_64_procesadores_en_dos_grupos) {
    MaquinaFija p;
    p.arbol.cpus("Intel(R) Xeon(R) Platinum 8360Y", "GenuineIntel", 72, 72);
    p.arbol.cache(0, 35, 3, 3, "55296K");
    p.arbol.cache(36, 71, 3, 3, "55296K");
    const auto nucleos = nucleos_fisicos();
    ASSERT_EQ(nucleos.size(), 72u);
    // A group holds 64 processors and the mask counts from the group's own start: processor 63 is
    // the top bit of group 0, processor 64 is bit 0 of group 1, and processor 71 is bit 7, 0x80.
    EXPECT_EQ(nucleos[63], (Fisico{std::uint64_t{1} << 63, 0, 0}));
    EXPECT_EQ(nucleos[64], (Fisico{1, 1, 0}));
    EXPECT_EQ(nucleos[71], (Fisico{0x80, 1, 0}));
    // A cache spanning both groups keeps its first group's share.
    EXPECT_EQ(caches_l3(), (std::vector<L3>{{0xFFFFFFFFF, 0, 55296u << 10}, {~std::uint64_t{0} << 36, 0, 55296u << 10}}));
    const auto [fijo, por_repeticion] = duracion_cpu();
    // With this many cores only the 71 pairs that include the first core are counted, not all 72 *
    // 71 / 2 = 2556.
    EXPECT_FLOAT_EQ(fijo, 72 + 11 + 71 * 0.02f);
    EXPECT_FLOAT_EQ(por_repeticion, 2 * 12.6f + 8.4f);
}

TEST(Topologia, clases_por_capacidad_como_rango) {
    // Cores that give a relative capacity instead of an efficiency list: their rank is the class.
    MaquinaFija p;
    p.arbol.cpus("ARM", "ARM", 4, 4);
    // The distinct capacities 446, 871 and 1024 rank as 0, 1 and 2. Equal capacities share a rank,
    // so processors 0 and 1 are both class 0, and the order of the processors plays no part.
    for (auto [cpu, capacidad] : {std::pair{0, "446"}, {1, "446"}, {2, "1024"}, {3, "871"}})
        p.arbol.archivo("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity", capacidad);
    const auto nucleos = nucleos_fisicos();
    ASSERT_EQ(nucleos.size(), 4u);
    EXPECT_EQ(nucleos[0].clase, 0);
    EXPECT_EQ(nucleos[2].clase, 2);
    EXPECT_EQ(nucleos[3].clase, 1);
    EXPECT_TRUE(es_hibrido(nucleos));
    // Being hybrid takes two different classes in the list, so a single fast core is not hybrid,
    // nor is an empty list.
    EXPECT_FALSE(es_hibrido({nucleos[2]}));
    EXPECT_FALSE(es_hibrido({}));
}

TEST(Topologia, sin_informacion_del_procesador) {
    MaquinaFija p;
    EXPECT_TRUE(nucleos_fisicos().empty());
    EXPECT_TRUE(caches_l3().empty());
    EXPECT_TRUE(igual(grupos_de_trabajo({}, {}), {std::nullopt}));
    const auto [fijo, por_repeticion] = duracion_cpu();
    // With no cores known the estimate counts one core and no pairs, 1 + 11, and one work group,
    // 12.6 + 8.4.
    EXPECT_FLOAT_EQ(fijo, 12.0f);
    EXPECT_FLOAT_EQ(por_repeticion, 21.0f);
}

TEST(Topologia, hibrido_con_dos_caches_solo_sus_nucleos_rapidos) {
    // Two performance cores on the first cache, two on the second, efficiency cores only on the second.
    const std::vector<Fisico> nucleos = {{0x3, 0, 1}, {0xC, 0, 1}, {0x30, 0, 1}, {0xC0, 0, 1}, {0x100, 0, 0}, {0x200, 0, 0}};
    const std::vector<Afinidad> dominios = {{0, 0xF}, {0, 0x3F0}, {0, 0xC00}};
    // Each domain is cut down to its fast cores: 0x3F0 keeps 0x30 and 0xC0, which join as 0xF0,
    // and loses the two slower cores.
    EXPECT_TRUE(igual(grupos_de_trabajo(dominios, nucleos), {Afinidad{0, 0xF}, Afinidad{0, 0xF0}}))
        << "the domain without fast cores gives nothing";
    // Mask 0xF has the same bits as two fast cores but belongs to group 1, so it must not match
    // them. When nothing matches, the answer is one entry without a placement, not an empty list.
    EXPECT_TRUE(igual(grupos_de_trabajo({{0, 0xC00}, {1, 0xF}}, nucleos), {std::nullopt})) << "no domain with fast cores";
}

// The choice is the first core of the highest class inside the target, passing over the one that
// holds processor 0 of group 0 when another fast core is available. A slower core is never a
// substitute: if the target has no fast core, there is no choice.
TEST(Topologia, nucleo_elegido) {
    struct Caso {
        const char* nombre;
        std::vector<Fisico> nucleos;
        std::optional<Afinidad> destino;
        std::optional<Afinidad> elegido;
    };
    const std::vector<Caso> casos = {
        {"fast cores 0 and 1: core 1", {{0x1, 0, 1}, {0x2, 0, 1}, {0x4, 0, 0}}, std::nullopt, Afinidad{0, 0x2}},
        {"one fast core holding processor 0", {{0x3, 0, 1}, {0xC, 0, 0}, {0x30, 0, 0}}, std::nullopt, Afinidad{0, 0x3}},
        {"within the target", {{0x1, 0, 1}, {0x2, 0, 1}, {0x4, 0, 1}, {0x8, 0, 1}}, Afinidad{0, 0xC}, Afinidad{0, 0x4}},
        {"a target in another group", {{0x1, 0, 1}, {0x1, 1, 1}}, Afinidad{1, 0xFF}, Afinidad{1, 0x1}},
        {"processor 0 of group 1 is not avoided", {{0x1, 1, 1}, {0x2, 1, 1}}, std::nullopt, Afinidad{1, 0x1}},
        {"no fast core in the target", {{0x1, 0, 1}, {0x2, 0, 0}}, Afinidad{0, 0x2}, std::nullopt},
        {"no cores", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        const auto e = nucleo_elegido(c.destino, c.nucleos);
        ASSERT_EQ(e.has_value(), c.elegido.has_value()) << c.nombre;
        // Both sides are known to agree here, so an absent choice has been checked and has no
        // fields to compare.
        if (!e) continue;
        EXPECT_EQ(e->grupo, c.elegido->grupo) << c.nombre;
        EXPECT_EQ(e->mascara, c.elegido->mascara) << c.nombre;
    }
}

}  // namespace
