// The processor and memory read from /proc and /sys of a fixture root.
#include "plataforma/equipo.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "apoyo/equipos_linux.hpp"
#include "apoyo/temporal.hpp"

namespace {

using namespace plataforma;

// Writes just the package and core number of one thread, with no sibling list. Threads given the
// same pair of numbers are therefore two halves of one physical core.
void cpu(const fs::path& raiz, int n, int paquete, int nucleo) {
    auto t = raiz / "sys/devices/system/cpu" / ("cpu" + std::to_string(n)) / "topology";
    apoyo::escribir(t / "physical_package_id", std::to_string(paquete) + "\n");
    apoyo::escribir(t / "core_id", std::to_string(nucleo) + "\n");
}

TEST(EquipoLinux, hilos_nucleos_e_hibrido) {
    apoyo::CarpetaTemporal tmp;
    const fs::path r = tmp.ruta();
    // Seven threads with a gap at 6: a count taken from the highest number would give 8.
    apoyo::escribir(r / "sys/devices/system/cpu/online", "0-5,7\n");
    // Two hyper-threaded performance cores (0/1, 2/3) and three single efficiency cores.
    cpu(r, 0, 0, 0);
    cpu(r, 1, 0, 0);
    // Core numbers are labels, not positions: this processor uses 0, 4, 8, 9 and 11, so five
    // distinct pairs must give five cores, not twelve.
    cpu(r, 2, 0, 4);
    cpu(r, 3, 0, 4);
    cpu(r, 4, 0, 8);
    cpu(r, 5, 0, 9);
    cpu(r, 7, 0, 11);
    auto e = equipo_linux(r);
    EXPECT_EQ(e->hilos_logicos(), 7u);
    auto n = e->nucleos_fisicos();
    ASSERT_EQ(n.size(), 5u);
    for (const auto& k : n) EXPECT_EQ(k.clase_eficiencia, 0u) << "one kind of core without a hybrid list";

    // Threads 4, 5 and 7 are named as the slower kind, so their cores stay at class 0 and the two
    // double-threaded ones rise to 1. The higher class is the faster core. A new reader is built
    // once the list exists.
    apoyo::escribir(r / "sys/devices/cpu_atom/cpus", "4-5,7\n");
    n = equipo_linux(r)->nucleos_fisicos();
    // A multiset compares how many cores each class has, whatever order they are returned in.
    std::multiset<std::uint32_t> clases;
    for (const auto& k : n) clases.insert(k.clase_eficiencia);
    EXPECT_EQ(clases, (std::multiset<std::uint32_t>{0, 0, 0, 1, 1}));
}

TEST(EquipoLinux, memoria) {
    apoyo::CarpetaTemporal tmp;
    const fs::path r = tmp.ruta();
    EXPECT_FALSE(equipo_linux(r)->memoria_libre()) << "no meminfo";
    // 6291456 kB times 1024 is exactly 6 GiB, the 6 << 30 expected below. MemFree holds a very
    // different figure, so reading the wrong line would show.
    apoyo::escribir(r / "proc/meminfo", "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    6291456 kB\n");
    EXPECT_EQ(equipo_linux(r)->memoria_libre(), std::uint64_t{6} << 30);
    apoyo::escribir(r / "proc/meminfo", "MemAvailable: lots kB\n");
    EXPECT_FALSE(equipo_linux(r)->memoria_libre());
}

TEST(EquipoLinux, sin_sys_ni_proc_no_falla) {
    apoyo::CarpetaTemporal tmp;
    auto e = equipo_linux(tmp.ruta());
    EXPECT_EQ(e->hilos_logicos(), 0u);
    EXPECT_TRUE(e->nucleos_fisicos().empty());
    // The range runs backwards, from 3 down to 1. It must count as no threads, not wrap round to a
    // huge unsigned number.
    apoyo::escribir(tmp / "sys/devices/system/cpu/online", "3-1\n");
    EXPECT_EQ(e->hilos_logicos(), 0u) << "a malformed list";
}

}  // namespace

namespace {

using namespace plataforma;

TEST(EquipoLinux, mascaras_de_cada_nucleo_y_caches_de_nivel_3) {
    apoyo::CarpetaTemporal tmp;
    apoyo::linux_equipo::escritorio(tmp.ruta());
    auto e = equipo_linux(tmp.ruta());
    const auto n = e->nucleos_fisicos();
    ASSERT_EQ(n.size(), 16u);
    // Bit n of a mask is thread n: core 0 holds threads 0 and 1 (0x3), core 1 holds 2 and 3 (0xC),
    // and core 15 holds 30 and 31.
    EXPECT_EQ(n[0].mascara, 0x3u);
    EXPECT_EQ(n[1].mascara, 0xCu);
    EXPECT_EQ(n[15].mascara, 0xC0000000u);
    const auto l3 = e->caches_l3();
    ASSERT_EQ(l3.size(), 2u) << "each chiplet's cache once, the level-2 caches left out";
    // Threads 0-15 share the first cache and 16-31 the second, so each mask covers eight whole
    // cores.
    EXPECT_EQ(l3[0].mascara, 0xFFFFu);
    EXPECT_EQ(l3[1].mascara, 0xFFFF0000u);
    EXPECT_EQ(l3[0].bytes, 32ull << 20);

    apoyo::CarpetaTemporal otro;
    apoyo::linux_equipo::portatil(otro.ruta());
    const auto p = equipo_linux(otro.ruta())->nucleos_fisicos();
    ASSERT_EQ(p.size(), 12u);
    // The four doubles take bits 0 to 7, which leaves bit 8 for the next core.
    EXPECT_EQ(p[4].mascara, 0x100u) << "the single-thread cores after the four doubles";
    EXPECT_EQ(equipo_linux(otro.ruta())->caches_l3().at(0).bytes, 18432ull << 10);
}

// Under a processor set (taskset, a container's cgroup) only the allowed processors are cores to
// measure: a core keeps its allowed threads, and a cache the sharers the process may use.
TEST(EquipoLinux, solo_los_procesadores_del_conjunto_del_proceso) {
    apoyo::CarpetaTemporal tmp;
    apoyo::linux_equipo::escritorio(tmp.ruta());
    // An empty core list here stands for all 16 cores of the machine, while the cache masks are
    // always compared in full. In the first case thread 3 is 0x8, threads 4-5 are 0x30 and thread
    // 17 is 0x20000; the first cache keeps 0x8 + 0x30 = 0x38.
    struct Caso {
        const char* permitidos;
        std::vector<std::uint64_t> nucleos, caches;
    } casos[] = {
        // Half a core (thread 3 alone), the core 4-5 and one thread of the second chiplet.
        {"3-5,17", {0x8, 0x30, 0x20000}, {0x38, 0x20000}},
        {"0-31", {}, {0xFFFF, 0xFFFF0000}},  // the whole machine: as without a set
        {"40-41", {}, {0xFFFF, 0xFFFF0000}},  // names no online processor: the whole machine
        {"basura", {}, {0xFFFF, 0xFFFF0000}},
    };
    for (const auto& c : casos) {
        // The ff mask would mean threads 0-7, which is four cores and matches no case. Taking
        // Cpus_allowed for Cpus_allowed_list, whose name it begins, would fail them all.
        apoyo::escribir(tmp.ruta() / "proc/self/status", std::string("Name:\tkestrun\nCpus_allowed:\tff\nCpus_allowed_list:\t") +
                                                              c.permitidos + "\nMems_allowed:\t1\n");
        auto e = equipo_linux(tmp.ruta());
        std::vector<std::uint64_t> nucleos, caches;
        for (const auto& n : e->nucleos_fisicos()) nucleos.push_back(n.mascara);
        for (const auto& k : e->caches_l3()) caches.push_back(k.mascara);
        if (c.nucleos.empty()) EXPECT_EQ(nucleos.size(), 16u) << c.permitidos;
        else EXPECT_EQ(nucleos, c.nucleos) << c.permitidos;
        EXPECT_EQ(caches, c.caches) << c.permitidos;
        EXPECT_EQ(e->hilos_logicos(), 32u) << "the machine keeps its count";
        // The hardware profile's cores are the machine's too, so they agree with its threads.
        EXPECT_EQ(e->nucleos_del_equipo(), 16u) << c.permitidos;
    }
}

TEST(EquipoLinux, grupos_listas_de_hermanos_y_tamanos) {
    apoyo::CarpetaTemporal tmp;
    const fs::path r = tmp.ruta();
    const fs::path base = r / "sys/devices/system/cpu";
    // Masks hold 64 threads each, so the thread number splits into a group and a bit: 64 is group
    // 1 bit 0, 65 is group 1 bit 1, and 130 is group 2 bit 2.
    apoyo::escribir(base / "online", "0,64-65,130\n");
    // 64 and 65 share a core through the older siblings' list; 130 has no topology at all.
    apoyo::escribir(base / "cpu0/topology/core_cpus_list", "0\n");
    apoyo::escribir(base / "cpu64/topology/thread_siblings_list", "64-65\n");
    apoyo::escribir(base / "cpu65/topology/thread_siblings_list", "64-65\n");
    // Sizes may come in mebibytes, in kibibytes or as bare bytes; 4096K is 4 MiB.
    struct Caso {
        const char* tamano;
        std::uint64_t bytes;
    } tamanos[] = {{"32M", 32ull << 20}, {"4096K", 4ull << 20}, {"1048576", 1ull << 20}};
    for (const auto& t : tamanos) {
        // Both threads describe the same cache with the same sharers, and it must still be
        // reported once.
        for (const char* cpu : {"cpu64", "cpu65"}) {
            apoyo::escribir(base / cpu / "cache/index3/level", "3\n");
            apoyo::escribir(base / cpu / "cache/index3/size", std::string(t.tamano) + "\n");
            apoyo::escribir(base / cpu / "cache/index3/shared_cpu_list", "64-65\n");
        }
        auto l3 = equipo_linux(r)->caches_l3();
        ASSERT_EQ(l3.size(), 1u) << t.tamano;
        EXPECT_EQ(l3[0].bytes, t.bytes) << t.tamano;
        EXPECT_EQ(l3[0].grupo, 1u);
        EXPECT_EQ(l3[0].mascara, 0x3u);
    }
    const auto n = equipo_linux(r)->nucleos_fisicos();
    // Thread 130 still counts as a core of its own, with mask 4, though nothing describes its
    // siblings.
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(std::make_pair(n[0].grupo, n[0].mascara), std::make_pair(std::uint16_t{0}, std::uint64_t{1}));
    EXPECT_EQ(std::make_pair(n[1].grupo, n[1].mascara), std::make_pair(std::uint16_t{1}, std::uint64_t{3}));
    EXPECT_EQ(std::make_pair(n[2].grupo, n[2].mascara), std::make_pair(std::uint16_t{2}, std::uint64_t{4}));
    // Both copies have to be spoiled, since cpu65 would otherwise still hold the readable size of
    // the loop's last round.
    apoyo::escribir(base / "cpu64/cache/index3/size", "lots\n");
    apoyo::escribir(base / "cpu65/cache/index3/size", "lots\n");
    EXPECT_TRUE(equipo_linux(r)->caches_l3().empty()) << "an unreadable size is no cache";
}

}  // namespace

namespace {

// The clocks come from cpufreq where the kernel has a driver for it, else from cpuinfo's figures.
TEST(EquipoLinux, relojes_de_cpufreq_o_de_cpuinfo) {
    struct Caso {
        const char* nombre;
        std::vector<std::pair<std::string, std::string>> archivos;
        float base;
        std::vector<float> mhz;
    };
    // Thread 2 has a clock that is not a number: it is dropped, leaving three readings for four
    // threads.
    const std::string cpuinfo = "processor\t: 0\ncpu MHz\t\t: 2445.406\n\nprocessor\t: 1\ncpu MHz\t\t: 2445.406\n\n"
                                "processor\t: 2\ncpu MHz\t\t: lots\n\nprocessor\t: 3\ncpu MHz\t\t: 1800.5\n";
    const std::string f0 = "sys/devices/system/cpu/cpu0/cpufreq/", f1 = "sys/devices/system/cpu/cpu1/cpufreq/";
    // The cpufreq files count in kHz, so 4700000 becomes 4700, while cpuinfo is in MHz already.
    // Once cpufreq gives a clock, cpuinfo is ignored even for the missing base, which stays 0.
    const std::vector<Caso> casos = {
        {"intel: base_frequency first", {{f0 + "scaling_cur_freq", "4700000"}, {f1 + "scaling_cur_freq", "800000"},
                                         {f0 + "base_frequency", "3600000"}, {f0 + "cpuinfo_max_freq", "5400000"},
                                         {"proc/cpuinfo", cpuinfo}}, 3600, {4700, 800}},
        {"amd: the highest clock as base", {{f0 + "scaling_cur_freq", "3000000"}, {f1 + "scaling_cur_freq", "4550000"},
                                            {f0 + "cpuinfo_max_freq", "5000000"}}, 5000, {3000, 4550}},
        {"cpufreq without a base: no base, not cpuinfo's", {{f0 + "scaling_cur_freq", "3000000"},
                                                            {"proc/cpuinfo", cpuinfo}}, 0, {3000}},
        {"virtual machine: cpuinfo", {{"proc/cpuinfo", cpuinfo}}, 2445.406f, {2445.406f, 2445.406f, 1800.5f}},
        {"nothing at all", {}, 0, {}},
    };
    for (const auto& c : casos) {
        // Each case needs its own folder: cpufreq files left by an earlier one would hide the
        // cpuinfo figures.
        apoyo::CarpetaTemporal tmp;
        // Four threads are online but at most two have cpufreq files; those without one add no
        // entry to the list.
        apoyo::escribir(tmp.ruta() / "sys/devices/system/cpu/online", "0-3\n");
        for (const auto& [ruta, texto] : c.archivos) apoyo::escribir(tmp.ruta() / ruta, texto + "\n");
        const auto r = equipo_linux(tmp.ruta())->relojes();
        EXPECT_EQ(r.mhz_base, c.base) << c.nombre;
        EXPECT_EQ(r.mhz, c.mhz) << c.nombre;
    }
}

}  // namespace
