#include "nucleo/descriptor.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A socket gets everything across in order, and a peer that went away is a failure, not the end
// of this process by SIGPIPE (the test would die here if the signal were raised).
TEST(Descriptor, enviar_todo_por_un_socket) {
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);
    Descriptor a(par[0]), b(par[1]);
    const std::string datos = contenido_grande();
    std::thread lector([&] { EXPECT_EQ(nucleo::leer_todo(b.get()), datos); });
    EXPECT_TRUE(nucleo::enviar_todo(a.get(), datos));
    ::shutdown(a.get(), SHUT_WR);
    lector.join();

    ASSERT_TRUE(b.cerrar());
    errno = 0;
    EXPECT_FALSE(nucleo::enviar_todo(a.get(), "x"));
    EXPECT_EQ(errno, EPIPE);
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

// The cap holds for a file by its size, for a pipe that has none, and for a file that grew
// after it was sized; at the cap exactly the data comes whole.
TEST(Descriptor, leer_con_tope) {
    apoyo::CarpetaTemporal tmp;
    const auto datos = contenido_grande();
    const auto ruta = tmp / "datos.bin";
    apoyo::escribir(ruta, datos);
    struct Caso {
        std::size_t tope;
        bool cabe;
    } casos[] = {{datos.size(), true}, {datos.size() + 1, true}, {datos.size() - 1, false}, {0, false}, {64 * 1024, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tope);
        Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
        errno = 0;
        auto leido = nucleo::leer_todo(archivo.get(), c.tope);
        EXPECT_EQ(leido.has_value(), c.cabe);
        if (leido) EXPECT_EQ(*leido, datos);
        else EXPECT_EQ(errno, EFBIG);

        int tubo[2];
        ASSERT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
        Descriptor lectura(tubo[0]), escritura(tubo[1]);
        // The writer is not waited for: a refused read stops early and closing the end ends it.
        std::thread escritor([&] {
            // Its write fails once the reader has closed; the signal would end the test program.
            sigset_t tubo_roto;
            sigemptyset(&tubo_roto);
            sigaddset(&tubo_roto, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &tubo_roto, nullptr);
            nucleo::escribir_todo(escritura.get(), datos);
            escritura.cerrar();
        });
        errno = 0;
        leido = nucleo::leer_todo(lectura.get(), c.tope);
        EXPECT_EQ(leido.has_value(), c.cabe);
        if (leido) EXPECT_EQ(*leido, datos);
        else EXPECT_EQ(errno, EFBIG);
        lectura.cerrar();
        escritor.join();
    }

    // Grown after it was sized: the sized buffer does not become the cap.
    Descriptor creciente(::open(ruta.c_str(), O_RDWR | O_CLOEXEC));
    struct stat st;
    ASSERT_EQ(::fstat(creciente.get(), &st), 0);
    EXPECT_EQ(nucleo::leer_todo(creciente.get(), datos.size() + 5), datos);
    ASSERT_EQ(::lseek(creciente.get(), 0, SEEK_END), static_cast<off_t>(datos.size()));
    ASSERT_TRUE(nucleo::escribir_todo(creciente.get(), "0123456789"));
    ASSERT_EQ(::lseek(creciente.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(nucleo::leer_todo(creciente.get(), datos.size() + 5), std::nullopt);
}

TEST(Descriptor, leer_archivo_solo_archivos_normales) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "a.ini", "x=1\n");
    EXPECT_EQ(nucleo::leer_archivo(tmp / "a.ini", 100), "x=1\n");
    errno = 0;
    EXPECT_EQ(nucleo::leer_archivo(tmp / "a.ini", 3), std::nullopt);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(nucleo::leer_archivo(tmp / "no_esta.ini", 100), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(nucleo::leer_archivo(tmp.ruta(), 100), std::nullopt);
    EXPECT_EQ(errno, EISDIR);
    // A pipe with no writer would block an ordinary open for ever.
    ASSERT_EQ(::mkfifo((tmp / "tubo.ini").c_str(), 0600), 0);
    EXPECT_EQ(nucleo::leer_archivo(tmp / "tubo.ini", 100), std::nullopt);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
