// The processor and memory read from /proc and /sys of a fixture root.
#include "plataforma/equipo.hpp"

#include <gtest/gtest.h>

#include <set>

#include "apoyo/temporal.hpp"

namespace {

using namespace plataforma;

void cpu(const fs::path& raiz, int n, int paquete, int nucleo) {
    auto t = raiz / "sys/devices/system/cpu" / ("cpu" + std::to_string(n)) / "topology";
    apoyo::escribir(t / "physical_package_id", std::to_string(paquete) + "\n");
    apoyo::escribir(t / "core_id", std::to_string(nucleo) + "\n");
}

TEST(EquipoLinux, hilos_nucleos_e_hibrido) {
    apoyo::CarpetaTemporal tmp;
    const fs::path r = tmp.ruta();
    apoyo::escribir(r / "sys/devices/system/cpu/online", "0-5,7\n");
    // Two hyper-threaded performance cores (0/1, 2/3) and three single efficiency cores.
    cpu(r, 0, 0, 0);
    cpu(r, 1, 0, 0);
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

    apoyo::escribir(r / "sys/devices/cpu_atom/cpus", "4-5,7\n");
    n = equipo_linux(r)->nucleos_fisicos();
    std::multiset<std::uint32_t> clases;
    for (const auto& k : n) clases.insert(k.clase_eficiencia);
    EXPECT_EQ(clases, (std::multiset<std::uint32_t>{0, 0, 0, 1, 1}));
}

TEST(EquipoLinux, memoria) {
    apoyo::CarpetaTemporal tmp;
    const fs::path r = tmp.ruta();
    EXPECT_FALSE(equipo_linux(r)->memoria_libre()) << "no meminfo";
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
    apoyo::escribir(tmp / "sys/devices/system/cpu/online", "3-1\n");
    EXPECT_EQ(e->hilos_logicos(), 0u) << "a malformed list";
}

}  // namespace
