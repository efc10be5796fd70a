// The host's HID access: report descriptors found by a hidraw node's name under a sysfs root,
// and hidapi's shared state kept safe when two readings enumerate at once.
#include "plataforma/hid.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoyo/temporal.hpp"

namespace {

TEST(HidLinux, descriptor_del_nodo_bajo_la_raiz) {
    apoyo::CarpetaTemporal raiz;
    // Battery strength in feature report 2 (0..255) and in input report 3.
    const std::uint8_t pila[] = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x05, 0x06, 0x09, 0x20, 0x15, 0x00,
                                 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02, 0x85, 0x03, 0x75, 0x04, 0x95,
                                 0x01, 0x81, 0x03, 0x09, 0x20, 0x25, 0x64, 0x75, 0x08, 0x81, 0x02, 0xC0};
    // The sysfs root is an argument, so this tree takes the kernel's place: /dev/hidraw3 is looked
    // up below it as sys/class/hidraw/hidraw3/device/report_descriptor.
    const auto carpeta = raiz.ruta() / "sys/class/hidraw/hidraw3/device";
    std::filesystem::create_directories(carpeta);
    apoyo::escribir(carpeta / "report_descriptor", std::string_view(reinterpret_cast<const char*>(pila), sizeof pila));
    // A plain file among the nodes: /dev/otro below then names an entry that exists but has no
    // descriptor.
    apoyo::escribir(raiz.ruta() / "sys/class/hidraw/otro", "x");
    auto acceso = plataforma::hid::acceso_linux(raiz.ruta());

    plataforma::hid::Interfaz i;
    i.ruta = "/dev/hidraw3";
    auto d = acceso->descriptor(i);
    ASSERT_TRUE(d);
    // One byte of data plus the report ID byte gives 2. The constant 4-bit field in report 3 is
    // padding and adds no value, so two remain.
    EXPECT_EQ(d->largo_caracteristica, 2u);
    ASSERT_EQ(d->valores.size(), 2u);
    EXPECT_EQ(d->valores[0].pagina, 0x06);
    EXPECT_EQ(d->valores[0].uso, 0x20);

    for (const char* ruta : {"/dev/hidraw9", "", "/dev/otro", "/dev/hidraw3/..", "hidraw3/../../otro"}) {
        i.ruta = ruta;
        EXPECT_FALSE(acceso->descriptor(i)) << ruta;
    }
}

TEST(HidLinux, enumerar_desde_varios_hilos_a_la_vez) {
    // With no root given this reads the real host, so the lists' contents are not checked, only
    // that six threads can share one object.
    auto acceso = plataforma::hid::acceso_linux();
    std::vector<std::thread> hilos;
    for (int h = 0; h < 6; ++h)
        hilos.emplace_back([&] {
            for (int k = 0; k < 30; ++k) {
                auto lista = acceso->enumerar();
                (void)lista;
                plataforma::hid::Interfaz nada;
                nada.ruta = "/dev/hidraw-que-no-existe";
                EXPECT_EQ(acceso->abrir(nada), nullptr);
            }
        });
    // The threads hold acceso by reference, so they must end before it is destroyed.
    for (auto& h : hilos) h.join();
}

}  // namespace
