#include "nucleo/descriptor.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "apoyo/temporal.hpp"

using nucleo::Descriptor;

namespace {

bool abierto(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// More than one read buffer, with every byte value, so a lost or repeated chunk shows.
std::string contenido_grande() {
    std::string s;
    for (int i = 0; i < 200 * 1024; ++i) s += static_cast<char>(i * 7 % 256);
    return s;
}

TEST(Descriptor, cierra_al_salir_y_al_pedirlo_una_sola_vez) {
    apoyo::CarpetaTemporal tmp;
    int crudo;
    {
        Descriptor d(::open(tmp.ruta().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(d.valido());
        crudo = d.get();
    }
    EXPECT_FALSE(abierto(crudo));

    Descriptor d(::open(tmp.ruta().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(d.cerrar());
    EXPECT_FALSE(d.valido());
    EXPECT_TRUE(d.cerrar());  // nothing left to close

    EXPECT_FALSE(Descriptor().valido());
}

TEST(Descriptor, al_moverlo_solo_el_nuevo_dueno_cierra) {
    apoyo::CarpetaTemporal tmp;
    Descriptor a(::open(tmp.ruta().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int crudo = a.get();
    Descriptor b(std::move(a));
    EXPECT_FALSE(a.valido());
    EXPECT_EQ(b.get(), crudo);

    Descriptor c(::open(tmp.ruta().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int anterior = c.get();
    c = std::move(b);
    EXPECT_FALSE(abierto(anterior));  // the one it held is closed on assignment
    EXPECT_EQ(c.get(), crudo);
    EXPECT_TRUE(abierto(crudo));
}

TEST(Descriptor, escribir_y_leer_todo_de_un_archivo) {
    apoyo::CarpetaTemporal tmp;
    auto ruta = tmp / "datos.bin";
    auto datos = contenido_grande();
    {
        Descriptor d(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(nucleo::escribir_todo(d.get(), datos));
        ASSERT_TRUE(d.cerrar());
    }
    EXPECT_EQ(apoyo::leer(ruta), datos);

    Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(nucleo::leer_todo(d.get()), datos);

    Descriptor vacio(::open((tmp / "vacio").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    EXPECT_TRUE(nucleo::escribir_todo(vacio.get(), ""));
    EXPECT_EQ(nucleo::leer_todo(vacio.get()), "");
}

// A file is read in one go by its size; what has no size, or is already partly read, still comes
// whole.
TEST(Descriptor, leer_todo_sin_tamano_o_a_medias) {
    apoyo::CarpetaTemporal tmp;
    const std::string datos = contenido_grande();
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    Descriptor lectura(tubo[0]);
    {
        std::thread escritor([&, fd = tubo[1]] {
            Descriptor escritura(fd);
            (void)nucleo::escribir_todo(escritura.get(), datos);
        });
        EXPECT_EQ(nucleo::leer_todo(lectura.get()), datos);
        escritor.join();
    }

    const auto ruta = tmp.ruta() / "datos.bin";
    apoyo::escribir(ruta, datos);
    Descriptor a_medias(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    char primeros[10];
    ASSERT_EQ(::read(a_medias.get(), primeros, sizeof primeros), 10);
    EXPECT_EQ(nucleo::leer_todo(a_medias.get()), datos.substr(10));

}

TEST(Descriptor, los_fallos_dejan_errno) {
    apoyo::CarpetaTemporal tmp;
    Descriptor carpeta(::open(tmp.ruta().c_str(), O_RDONLY | O_CLOEXEC));
    errno = 0;
    EXPECT_EQ(nucleo::leer_todo(carpeta.get()), std::nullopt);
    EXPECT_EQ(errno, EISDIR);

    apoyo::escribir(tmp / "solo_lectura", "x");
    Descriptor lectura(::open((tmp / "solo_lectura").c_str(), O_RDONLY | O_CLOEXEC));
    errno = 0;
    EXPECT_FALSE(nucleo::escribir_todo(lectura.get(), "y"));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(apoyo::leer(tmp / "solo_lectura"), "x");
}

}  // namespace
