// The overlays' pictures shared with games: the header the games read, the hand-over socket, and
// the real thing: vkcube under the layer and glxgears under the preload, on Mesa's software
// drivers, with the picture read back from their windows.
#include "plataforma/capas_juego.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "apoyo/hijo.hpp"
#include "apoyo/rutas.hpp"
#include "apoyo/temporal.hpp"
#include "plataforma/linux/capas_imagen.h"
#include "x11_apoyo.hpp"

namespace fs = std::filesystem;

namespace {

// A picture as the application writes it, in plain memory.
struct Imagen {
    // Stored as 32-bit words rather than bytes so that the header fields and the pixels after them
    // are aligned for the casts below.
    std::vector<std::uint32_t> palabras;
    // The length in bytes is rounded up to whole words, so 5 bytes take 2 words and largo() then
    // says 8. The words start at zero, which leaves the pixels fully transparent black.
    explicit Imagen(std::size_t largo) : palabras((largo + 3) / 4, 0) {}
    capas_cabecera& c() { return *reinterpret_cast<capas_cabecera*>(palabras.data()); }
    void* mapa() { return palabras.data(); }
    std::size_t largo() const { return palabras.size() * 4; }
};

// Builds a picture at rest that a reader should accept, for the tests to spoil one field at a
// time. With largo 0 the buffer is sized from the picture, and the product is taken in size_t so
// that it does not wrap at 32 bits.
Imagen imagen(std::uint32_t ancho, std::uint32_t alto, std::uint32_t visible = 1, std::size_t largo = 0) {
    Imagen i(largo ? largo : CAPAS_CABECERA + std::size_t{ancho} * alto * 4);
    i.c().marca = CAPAS_MARCA;
    // An even sequence means that no write is under way; the case that sets 3 below is answered
    // with CAPAS_OCUPADA.
    i.c().secuencia = 2;
    i.c().visible = visible;
    i.c().pid = 7;
    i.c().ancho = ancho;
    i.c().alto = alto;
    i.c().ancho_superficie = 640;
    i.c().alto_superficie = 480;
    return i;
}

}  // namespace

TEST(CabeceraCapas, LecturaSegunLoQueDiceLaCabecera) {
    struct Caso {
        const char* nombre;
        std::uint32_t ancho, alto, visible;
        std::size_t largo;  // 0: exactly what the picture needs
        // ultima is the sequence the reader took last time. When it equals the one in the header
        // there is nothing new, and the answer is CAPAS_IGUAL instead of a second read.
        std::uint32_t secuencia, marca, ultima;
        int esperado;
    };
    // Header plus 4 × 3 pixels of 4 bytes, so 48 bytes of picture. It is the mapping length for
    // each case that gives 0, whatever size that case claims: 65536 × 65536 × 4 is 2^34, which
    // wraps to 0 in 32 bits and would seem to fit if the reader multiplied in that width.
    const std::size_t justo = CAPAS_CABECERA + 4 * 3 * 4;
    // Each refusal is set up to have a single cause. The side above the limit comes with a mapping
    // large enough for it, so only the limit can refuse it, and justo - 4 leaves room for 11 of
    // the 12 pixels. The hidden cases show that the size is not judged while visible is 0.
    const Caso casos[] = {
        {"fits exactly", 4, 3, 1, 0, 2, CAPAS_MARCA, 0, CAPAS_LEIDA},
        {"one pixel past the mapping", 4, 3, 1, justo - 4, 2, CAPAS_MARCA, 0, CAPAS_INVALIDA},
        {"sizes that overflow 32 bits", 65536, 65536, 1, justo, 2, CAPAS_MARCA, 0, CAPAS_INVALIDA},
        {"side above the limit", CAPAS_LADO_MAXIMO + 1, 1, 1, CAPAS_CABECERA + (CAPAS_LADO_MAXIMO + 1) * 4, 2,
         CAPAS_MARCA, 0, CAPAS_INVALIDA},
        {"zero width shown", 0, 3, 1, justo, 2, CAPAS_MARCA, 0, CAPAS_INVALIDA},
        {"zero height shown", 4, 0, 1, justo, 2, CAPAS_MARCA, 0, CAPAS_INVALIDA},
        {"zero size hidden", 0, 0, 0, justo, 2, CAPAS_MARCA, 0, CAPAS_LEIDA},
        {"hidden and too large is fine", 4096, 4096, 0, justo, 2, CAPAS_MARCA, 0, CAPAS_LEIDA},
        {"being written", 4, 3, 1, 0, 3, CAPAS_MARCA, 0, CAPAS_OCUPADA},
        {"wrong mark", 4, 3, 1, 0, 2, 0x12345678, 0, CAPAS_INVALIDA},
        {"already read", 4, 3, 1, 0, 2, CAPAS_MARCA, 2, CAPAS_IGUAL},
        {"shorter than the header", 4, 3, 1, CAPAS_CABECERA - 4, 2, CAPAS_MARCA, 0, CAPAS_INVALIDA},
    };
    for (const auto& k : casos) {
        // The length passed here is never 0, so the helper does not size the buffer from the
        // claimed dimensions, which for 65536 × 65536 would ask for 16 GiB.
        auto i = imagen(k.ancho, k.alto, k.visible, k.largo ? k.largo : justo);
        i.c().secuencia = k.secuencia;
        i.c().marca = k.marca;
        const std::size_t largo = k.largo ? k.largo : justo;
        capas_vista v{};
        EXPECT_EQ(capas_empezar(i.mapa(), largo, k.ultima, &v), k.esperado) << k.nombre;
        // Sixteen words hold the 12 pixels of the largest picture shown and accepted here, so the
        // destination is not what causes a refusal. The hidden 4096 × 4096 case must also succeed
        // with it, so a hidden picture asks for no room.
        std::vector<std::uint32_t> destino(16);
        EXPECT_EQ(capas_leer(i.mapa(), largo, k.ultima, &v, destino.data(), destino.size()), k.esperado) << k.nombre;
    }
    capas_vista v{};
    EXPECT_EQ(capas_empezar(nullptr, 1024, 0, &v), CAPAS_INVALIDA);
}

// Reading is optimistic: capas_empezar notes the sequence, the reader takes the pixels, and
// capas_terminar says whether the sequence is still the same. Here it goes from 2 to 4 in between.
// Both are even, so checking only that no write is under way would miss the change.
TEST(CabeceraCapas, UnaEscrituraDuranteLaLecturaLaDescarta) {
    auto i = imagen(2, 2);
    // Pixels begin CAPAS_CABECERA bytes into the mapping. The four values differ, so finding
    // 0xff00ff03 in the last place shows that the copy reached the end in order.
    auto* px = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(i.mapa()) + CAPAS_CABECERA);
    for (int k = 0; k < 4; ++k) px[k] = 0xff00ff00u + static_cast<std::uint32_t>(k);
    capas_vista v{};
    ASSERT_EQ(capas_empezar(i.mapa(), i.largo(), 0, &v), CAPAS_LEIDA);
    EXPECT_EQ(v.pid, 7u);
    EXPECT_EQ(v.ancho_superficie, 640u);
    // The writer starts (odd) and ends (even) while the pixels are being taken.
    i.c().secuencia = 4;
    EXPECT_FALSE(capas_terminar(i.mapa(), &v));
    // The sequence noted by the discarded attempt goes in as the last one read. It differs from
    // the 4 now in the header, so the retry is a fresh read and not CAPAS_IGUAL.
    ASSERT_EQ(capas_empezar(i.mapa(), i.largo(), v.secuencia, &v), CAPAS_LEIDA);
    EXPECT_TRUE(capas_terminar(i.mapa(), &v));
    std::vector<std::uint32_t> destino(4);
    ASSERT_EQ(capas_leer(i.mapa(), i.largo(), 0, &v, destino.data(), destino.size()), CAPAS_LEIDA);
    EXPECT_EQ(destino[3], 0xff00ff03u);
    // A destination too small for the picture gets nothing.
    EXPECT_EQ(capas_leer(i.mapa(), i.largo(), 0, &v, destino.data(), 3), CAPAS_INVALIDA);
}

// ---- the hand-over socket -------------------------------------------------------------------

namespace {

// The test process plays both sides: it is the application that owns the pictures and, through
// conectar and recibir, the game. Nothing is served in the background here, so tests call
// atender() themselves whenever the application has to make progress.
class Entrega : public ::testing::Test {
protected:
    void SetUp() override {
        // create_directory applies the umask to its mode, so the chmod that follows is what makes
        // the folder 0700 on any machine.
        fs::create_directory(tmp.ruta() / "run");
        ::chmod((tmp.ruta() / "run").c_str(), 0700);
    }
    fs::path socket() const { return tmp.ruta() / "run" / "vornelle-capas.sock"; }

    // Connects as a game does and takes the descriptors that come within a bound.
    static std::vector<int> recibir(int s, int intentos = 200) {
        // Stays empty if nothing comes in 200 waits of 50 ms, about 10 seconds, or if the peer
        // closes. The descriptors returned belong to the caller, who must close them.
        std::vector<int> r;
        for (int i = 0; i < intentos && r.empty(); ++i) {
            pollfd pf{s, POLLIN, 0};
            if (::poll(&pf, 1, 50) <= 0) continue;
            char dato[4];
            iovec v{dato, sizeof dato};
            // Room for four descriptors although one is expected: with room for just one, the
            // kernel would drop any extra and the test's count could not notice. The alignment is
            // needed because the buffer is walked through cmsghdr pointers.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
            msghdr m{};
            m.msg_iov = &v;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            if (::recvmsg(s, &m, MSG_DONTWAIT) <= 0) break;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                for (std::size_t k = 0; k < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++k) {
                    int fd;
                    // Copied byte by byte because CMSG_DATA is not promised to be aligned for an
                    // int.
                    std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof fd);
                    r.push_back(fd);
                }
        }
        return r;
    }
    static int conectar(const fs::path& ruta) {
        int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        // The structure starts zeroed and the last byte is left out of the copy, so the path stays
        // terminated.
        std::strncpy(d.sun_path, ruta.c_str(), sizeof d.sun_path - 1);
        if (::connect(s, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }

    apoyo::CarpetaTemporal tmp;
};

}  // namespace

TEST_F(Entrega, ElJuegoRecibeLaImagenSelladaYLaVeAlMostrarla) {
    auto capas = plataforma::capas_juego_en(socket());
    auto imagen = capas->crear();
    ASSERT_TRUE(imagen);
    capas->atender();  // listens
    const int s = conectar(socket());
    ASSERT_GE(s, 0);
    // connect() returns as soon as the kernel queues the connection, before the application has
    // accepted it. The loop therefore keeps serving until the peer is known, for at most 200
    // rounds of 5 ms. The pid to look for is our own, since the game side lives in this process.
    for (int i = 0; i < 200 && !capas->conectado(static_cast<std::uint32_t>(getpid())); ++i) {
        capas->atender();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(capas->conectado(static_cast<std::uint32_t>(getpid())));
    auto fds = recibir(s);
    ASSERT_EQ(fds.size(), 1u);
    // Sealed: the game's mapping can never be cut short under its reads.
    const int sellos = ::fcntl(fds[0], F_GET_SEALS);
    EXPECT_TRUE(sellos & F_SEAL_SHRINK);
    EXPECT_TRUE(sellos & F_SEAL_SEAL);
    EXPECT_NE(::ftruncate(fds[0], 4096), 0);
    struct stat st{};
    ASSERT_EQ(::fstat(fds[0], &st), 0);
    void* m = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fds[0], 0);
    ASSERT_NE(m, MAP_FAILED);
    capas_vista v{};
    // A picture that has just been created is already readable: its header is valid and says
    // hidden, so a game that connects early has nothing to draw.
    ASSERT_EQ(capas_empezar(m, static_cast<std::size_t>(st.st_size), 0, &v), CAPAS_LEIDA);
    EXPECT_EQ(v.visible, 0u);

    const std::array<std::uint32_t, 6> px = {1, 2, 3, 4, 5, 6};
    imagen->pintar(110, 220, 3, 2, px);
    // The picture was placed at (110, 220) on the screen and the window starts at (100, 200), so
    // the game must read (10, 20).
    imagen->mostrar(4321, {100, 200, 800, 600});
    std::array<std::uint32_t, 6> leidos{};
    ASSERT_EQ(capas_leer(m, static_cast<std::size_t>(st.st_size), v.secuencia, &v, leidos.data(), leidos.size()),
              CAPAS_LEIDA);
    EXPECT_EQ(v.visible, 1u);
    EXPECT_EQ(v.pid, 4321u);
    // Measured on the game's window, not the screen.
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.y, 20);
    EXPECT_EQ(v.ancho_superficie, 800u);
    EXPECT_EQ(leidos, px);
    // Gone with its overlay: hidden for the game that keeps the mapping.
    imagen.reset();
    // The mapping outlives the object and its descriptor, so it can still be read here.
    // CAPAS_LEIDA, given the last sequence, shows that destroying the picture wrote a new state
    // rather than leaving the old one on view.
    ASSERT_EQ(capas_empezar(m, static_cast<std::size_t>(st.st_size), v.secuencia, &v), CAPAS_LEIDA);
    EXPECT_EQ(v.visible, 0u);
    ::munmap(m, static_cast<std::size_t>(st.st_size));
    ::close(fds[0]);
    ::close(s);
}

TEST_F(Entrega, OtroUsuarioNoRecibeNada) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    const passwd* nadie = ::getpwnam("nobody");
    ASSERT_TRUE(nadie);
    // The folder is opened to the other user here; the socket's own check is what is tested.
    ::chmod((tmp.ruta() / "run").c_str(), 0777);
    ::chmod(tmp.ruta().c_str(), 0755);
    auto capas = plataforma::capas_juego_en(socket());
    auto imagen = capas->crear();
    ASSERT_TRUE(imagen);
    capas->atender();
    ::chmod(socket().c_str(), 0777);
    // Made before the fork so that the child has the path ready and does not allocate memory.
    const std::string ruta = socket().string();
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const pid_t h = ::fork();
    // The group is changed before the user, because once the user is no longer root the process
    // has lost the right to change its group.
    if (h == 0) {
        // Only async-signal-safe calls: the descriptor count goes back through the pipe.
        if (::setgid(nadie->pw_gid) != 0 || ::setuid(nadie->pw_uid) != 0) _exit(3);
        int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::memcpy(d.sun_path, ruta.c_str(), ruta.size());
        if (::connect(s, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) _exit(4);
        char dato[4];
        iovec v{dato, sizeof dato};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr m{};
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        // The server closes a stranger's connection: the read ends with nothing.
        const ssize_t n = ::recvmsg(s, &m, 0);
        // The answer depends on the control data: a message without descriptors counts as nothing
        // received, the same as a closed connection.
        char r = n > 0 && m.msg_controllen > 0 ? 'f' : 'n';
        if (::write(p[1], &r, 1) != 1) _exit(5);
        _exit(0);
    }
    ::close(p[1]);
    char r = 0;
    // The parent has to keep serving, or the child's connection would never be accepted or turned
    // away and its read would block. The wait lasts at most 400 rounds of 25 ms. It also ends if
    // the child dies, because the parent has closed its own write end; the read then gives 0 bytes
    // and the assertion fails.
    for (int i = 0; i < 400; ++i) {
        capas->atender();
        pollfd pf{p[0], POLLIN, 0};
        if (::poll(&pf, 1, 25) > 0) break;
    }
    ASSERT_EQ(::read(p[0], &r, 1), 1);
    EXPECT_EQ(r, 'n') << "a peer of another user got the picture";
    int estado = 0;
    ::waitpid(h, &estado, 0);
    // Zero means the child got as far as reporting. The other codes tell where it stopped: 3
    // changing user, 4 connecting, 5 writing to the pipe.
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_FALSE(capas->conectado(static_cast<std::uint32_t>(h)));
    ::close(p[0]);
}

TEST_F(Entrega, UnSocketQueNadieEscuchaSeReemplazaYElPropioSeBorraAlAcabar) {
    {
        // Left behind by an application that ended without cleaning up.
        int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::strncpy(d.sun_path, socket().c_str(), sizeof d.sun_path - 1);
        // Bound but never listening: closing the descriptor leaves the file in place, and a later
        // bind to the same path fails while that file exists. The application has to remove it
        // before it can listen.
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
        ::close(s);
    }
    {
        auto capas = plataforma::capas_juego_en(socket());
        capas->atender();
        const int s = conectar(socket());
        EXPECT_GE(s, 0);
        if (s >= 0) ::close(s);
    }
    // The object went out of scope just above, so this checks that its destruction removes the
    // socket file.
    EXPECT_FALSE(fs::exists(socket()));
}

TEST(SocketCapas, SoloEnUnaCarpetaPrivadaPropia) {
    apoyo::CarpetaTemporal tmp;
    fs::create_directory(tmp.ruta() / "p");
    ::chmod((tmp.ruta() / "p").c_str(), 0700);
    fs::create_directory(tmp.ruta() / "abierta");
    ::chmod((tmp.ruta() / "abierta").c_str(), 0755);
    EXPECT_EQ(plataforma::socket_capas_en((tmp.ruta() / "p").string()), tmp.ruta() / "p" / "vornelle-capas.sock");
    EXPECT_EQ(plataforma::socket_capas_en((tmp.ruta() / "abierta").string()), std::nullopt);
    EXPECT_EQ(plataforma::socket_capas_en("relativa"), std::nullopt);
    EXPECT_EQ(plataforma::socket_capas_en(std::nullopt), std::nullopt);
}

// ---- real games on Mesa's software drivers ----------------------------------------------------

namespace {

// A child whose standard output and error go to a file.
struct Juego {
    // The value -1 stands for no child. A test that ends the game early stores it here, so the
    // destructor is not given the pid of a process already ended.
    pid_t pid = -1;
    Juego(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& vars,
          const fs::path& salida) {
        // The environment and arguments are built before the fork, which leaves the child only
        // dup2, exec and _exit to call.
        apoyo::Entorno e(vars);
        apoyo::Argv a(args);
        // Closed on exec, so the game does not inherit this extra descriptor; the copies made by
        // dup2 do not carry that flag and stay open as its output and error.
        const int fd = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::execvpe(a.get()[0], a.get(), e.get());
            // Reached only if exec fails. _exit skips the exit handlers and buffered output that
            // the child copied from the test program.
            _exit(127);
        }
        ::close(fd);
    }
    ~Juego() { apoyo::terminar_hijo(pid); }
};

// Runs a shell command and returns its standard output. The exit status is dropped and a failed
// start gives an empty string, so callers judge by the text.
std::string ejecutar(const std::string& orden) {
    std::string r;
    FILE* f = ::popen(orden.c_str(), "r");
    if (!f) return r;
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) r.append(b, n);
    ::pclose(f);
    return r;
}

struct Captura {
    int ancho = 0, alto = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> en(int x, int y) const {
        // Rows run from the top, three bytes per pixel without padding: in a window 320 wide, (20,
        // 16) is at byte (16 × 320 + 20) × 3 = 15420. There is no bounds check, so the point must
        // lie inside the capture.
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The window's pixels as the X server holds them, read with ImageMagick's `import`.
std::optional<Captura> capturar(const std::string& pantalla, const std::string& ventana, const fs::path& archivo) {
    // The size is asked for only if the capture succeeded. After a failed one no width is printed,
    // and the file left by an earlier try is not mistaken for a new picture.
    const std::string orden = "DISPLAY=" + pantalla + " import -window " + ventana + " -depth 8 rgb:" + archivo.string() +
                              " 2>/dev/null && DISPLAY=" + pantalla + " xwininfo -id " + ventana + " 2>/dev/null";
    const std::string info = ejecutar(orden);
    Captura c;
    std::istringstream l(info);
    for (std::string linea; std::getline(l, linea);) {
        if (auto p = linea.find("Width: "); p != std::string::npos) c.ancho = std::stoi(linea.substr(p + 7));
        if (auto p = linea.find("Height: "); p != std::string::npos) c.alto = std::stoi(linea.substr(p + 8));
    }
    std::ifstream f(archivo, std::ios::binary);
    c.rgb.assign(std::istreambuf_iterator<char>(f), {});
    // The bytes must match the reported size exactly, 230400 for 320 × 240. This discards a
    // partial file, or a window resized between the two programs.
    if (c.ancho <= 0 || c.alto <= 0 || c.rgb.size() != static_cast<std::size_t>(c.ancho * c.alto * 3)) return std::nullopt;
    return c;
}

// Ranges rather than exact values, so small rounding differences in drawing do not matter.
bool magenta(std::array<int, 3> p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }

class JuegoReal : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(tmp.ruta() / "run");
        ::chmod((tmp.ruta() / "run").c_str(), 0700);
    }
    fs::path socket() const { return tmp.ruta() / "run" / "vornelle-capas.sock"; }
    std::vector<std::pair<std::string, std::string>> variables(const std::string& pantalla) {
        return {{"DISPLAY", pantalla},
                {"XDG_RUNTIME_DIR", (tmp.ruta() / "run").string()},
                {"VORNELLE_FOTOGRAMAS_DESACTIVAR", "1"},  // a manifest of the user's own stays out
                {"VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"},
                {"LIBGL_ALWAYS_SOFTWARE", "1"},
                {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    }
    // The game's top-level window, known by its size (vkcube names none).
    // A software-drawn game on a loaded machine takes long to map its window: bounded by tries.
    std::string ventana(const std::string& pantalla, const std::string& tamano) {
        // At most 1800 tries 50 ms apart, some 90 seconds plus the time xwininfo takes. The size
        // is matched with a space before and a plus after, so 320x240 is not found inside
        // 1320x240.
        for (int i = 0; i < 1800; ++i) {
            std::istringstream l(ejecutar("DISPLAY=" + pantalla + " xwininfo -root -children 2>/dev/null"));
            for (std::string linea; std::getline(l, linea);)
                if (linea.find(" " + tamano + "+") != std::string::npos) {
                    std::istringstream campos(linea);
                    std::string id;
                    campos >> id;
                    return id;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    // Keeps the pictures handed over and shown until `listo` says the window shows what it should;
    // each try takes a fresh capture, bounded by tries, not by the clock.
    template <class F>
    std::optional<Captura> hasta(const std::string& pantalla, const std::string& v, plataforma::CapasJuego& capas,
                                 F&& listo) {
        // Returned even when the condition was never met, so that the caller's checks fail against
        // the last picture seen. It is empty if the last capture failed.
        std::optional<Captura> ultima;
        for (int i = 0; i < 300; ++i) {
            capas.atender();
            ultima = capturar(pantalla, v, tmp.ruta() / "captura.rgb");
            if (ultima && listo(*ultima)) return ultima;
        }
        return ultima;
    }

    // The game is already running when this creates the socket, so it also has to find one that
    // appears late. The order then matters: window, connection, picture shown, picture hidden,
    // each awaited before the next.
    void probar(const std::string& pantalla, Juego& juego, const std::string& nombre, const std::string& tamano) {
        auto capas = plataforma::capas_juego_en(socket());
        auto imagen = capas->crear();
        ASSERT_TRUE(imagen);
        capas->atender();
        const auto v = ventana(pantalla, tamano);
        ASSERT_FALSE(v.empty()) << nombre << " never showed its window (still running: " << std::boolalpha
                                << (::waitpid(juego.pid, nullptr, WNOHANG) == 0) << ")";
        for (int i = 0; i < 600 && !capas->conectado(static_cast<std::uint32_t>(juego.pid)); ++i) {
            capas->atender();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(capas->conectado(static_cast<std::uint32_t>(juego.pid))) << nombre << " did not take the pictures";
        auto primera = capturar(pantalla, v, tmp.ruta() / "captura.rgb");
        ASSERT_TRUE(primera);
        const int w = primera->ancho, h = primera->alto;
        // A magenta block of 40 × 30, half transparent on its right half, at (20, 16) of the window.
        constexpr int kAncho = 40, kAlto = 30, kX = 20, kY = 16;
        std::vector<std::uint32_t> px(kAncho * kAlto);
        // The left 20 columns are opaque magenta and the right 20 have zero alpha, so one block
        // tests both covering the game's image and leaving it visible.
        for (int y = 0; y < kAlto; ++y)
            for (int x = 0; x < kAncho; ++x) px[y * kAncho + x] = x < kAncho / 2 ? 0xffff00ffu : 0x00000000u;
        imagen->pintar(kX, kY, kAncho, kAlto, px);
        // The window is declared at (0, 0), so the screen position given to pintar is also the
        // position inside the window, where the capture is checked.
        imagen->mostrar(static_cast<std::uint32_t>(juego.pid), {0, 0, w, h});
        auto con = hasta(pantalla, v, *capas, [&](const Captura& c) { return magenta(c.en(kX + 5, kY + 5)); });
        ASSERT_TRUE(con);
        EXPECT_TRUE(magenta(con->en(kX + 5, kY + 5))) << nombre << ": the picture is not in the frame";
        // The last magenta column and the bottom row, (39, 45). A picture that was shifted, cut or
        // scaled down would miss this corner.
        EXPECT_TRUE(magenta(con->en(kX + kAncho / 2 - 1, kY + kAlto - 1)));
        // Transparent pixels leave the game's own image; outside the block the frame is the game's.
        EXPECT_FALSE(magenta(con->en(kX + kAncho - 2, kY + 5)));
        // Just left of the block, at x = 18; the next check is at y = 47, below its last row, 45.
        EXPECT_FALSE(magenta(con->en(kX - 2, kY + 5)));
        EXPECT_FALSE(magenta(con->en(kX + 5, kY + kAlto + 1)));
        imagen->ocultar();
        auto sin = hasta(pantalla, v, *capas, [&](const Captura& c) { return !magenta(c.en(kX + 5, kY + 5)); });
        ASSERT_TRUE(sin);
        EXPECT_FALSE(magenta(sin->en(kX + 5, kY + 5))) << nombre << ": hidden, the picture stayed";
    }

    apoyo::CarpetaTemporal tmp;
};

// The validation layer's errors go to a file the test reads.
void validar(std::vector<std::pair<std::string, std::string>>& vars, const fs::path& carpeta) {
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the game that reads it starts.
    std::ofstream(carpeta / "vk_layer_settings.txt") << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                                     << "khronos_validation.report_flags = error\n"
                                                     << "khronos_validation.log_filename = "
                                                     << (carpeta / "validacion.txt").string() << "\n";
    vars.emplace_back("VK_LAYER_SETTINGS_PATH", carpeta.string());
}

}  // namespace

TEST_F(JuegoReal, VkcubeMuestraLaImagenEnSusFotogramasYOcultaDejaDeVerse) {
    if (!apoyo_x11::hay_programa("vkcube") || !apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("import"))
        GTEST_SKIP() << "no vkcube/Xvfb/import";
    apoyo_x11::Xvfb x(std::nullopt, "640x480x24");
    ASSERT_FALSE(x.nombre().empty());
    // The layer is named ahead of the validation layer, which then checks every call it makes.
    const auto capas_dir = tmp.ruta() / "capas";
    fs::create_directories(capas_dir);
    std::ofstream(capas_dir / "vornelle.json")
        << R"({"file_format_version":"1.0.0","layer":{"name":"VK_LAYER_VORNELLE_prueba","type":"GLOBAL",)"
        << R"("library_path":")" << (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-vk.so").string()
        << R"(","api_version":"1.3.0","implementation_version":"1","description":"prueba"}})";
    auto vars = variables(x.nombre());
    // VK_LAYER_PATH replaces the loader's usual search for explicit layers, so the system folder
    // has to be listed too or the validation layer would not be found.
    vars.emplace_back("VK_LAYER_PATH", capas_dir.string() + ":/usr/share/vulkan/explicit_layer.d");
    vars.emplace_back("VK_INSTANCE_LAYERS", "VK_LAYER_VORNELLE_prueba:VK_LAYER_KHRONOS_validation");
    validar(vars, tmp.ruta());
    Juego cubo({"vkcube", "--width", "320", "--height", "240"}, vars, tmp.ruta() / "vkcube.txt");
    probar(x.nombre(), cubo, "vkcube", "320x240");
    // The game is ended before its files are read, so nothing is still being added to them.
    apoyo::terminar_hijo(cubo.pid);
    cubo.pid = -1;
    std::ifstream f(tmp.ruta() / "validacion.txt");
    const std::string errores((std::istreambuf_iterator<char>(f)), {});
    EXPECT_TRUE(errores.empty()) << "the validation layer found errors: " << errores.substr(0, 2000);
    std::ifstream s(tmp.ruta() / "vkcube.txt");
    const std::string salida((std::istreambuf_iterator<char>(s)), {});
    EXPECT_EQ(salida.find("[capas]"), std::string::npos) << salida;
}

TEST_F(JuegoReal, GlxgearsMuestraLaImagenEnSusFotogramasYOcultaDejaDeVerse) {
    if (!apoyo_x11::hay_programa("glxgears") || !apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("import"))
        GTEST_SKIP() << "no glxgears/Xvfb/import";
    apoyo_x11::Xvfb x(std::nullopt, "640x480x24");
    ASSERT_FALSE(x.nombre().empty());
    auto vars = variables(x.nombre());
    vars.emplace_back("LD_PRELOAD", (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-gl.so").string());
    // The size asked for here must be the one given to probar, which recognises the window by it.
    Juego engranajes({"glxgears", "-geometry", "300x300+0+0"}, vars, tmp.ruta() / "glxgears.txt");
    probar(x.nombre(), engranajes, "glxgears", "300x300");
    std::ifstream s(tmp.ruta() / "glxgears.txt");
    const std::string salida((std::istreambuf_iterator<char>(s)), {});
    EXPECT_EQ(salida.find("[capas]"), std::string::npos) << salida;
}
