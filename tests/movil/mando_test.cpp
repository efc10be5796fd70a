// The gamepad channel: the datagrams the app sends, every check they pass, the pads' lifecycle
// and the vibration answers, with a bus double; then the real channel over loopback UDP, and the
// uinput pad where this machine lets us create one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/input.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "maquina.hpp"
#include "movil/instalar_mando.hpp"
#include "movil/mando.hpp"
#include "movil/servidor.hpp"
#include "supabase/supabase.hpp"

using namespace prueba_movil;
using movil::mando::Canal;
using movil::mando::Paquete;
using plataforma::InformeMando;
using plataforma::Vibracion;

namespace {

// Drives the gamepad channel at two levels. CanalMando hands datagrams straight to Canal and moves
// a test clock, so time limits and replays are checked without sockets or waiting; CanalUdp starts
// the channel on its own thread and talks to it through a loopback socket. Both use BusFalso,
// whose pads write into one shared Registro, locked because the channel's thread and the test may
// touch it at once. The other tests cover the driver installer's digest, exit codes and private
// folder, and a real uinput pad.
struct Registro {
    std::mutex m;
    std::vector<std::vector<InformeMando>> informes;  // per pad, in plug order
    std::vector<bool> enchufado;
    Vibracion vibracion;
    bool fallar_envio = false;
};

// Writes into its own slot of the shared register. Slots are never removed, so the index stays
// valid when other pads go, and the reports can still be read after this pad is destroyed.
class PadFalso final : public plataforma::MandoVirtual {
public:
    PadFalso(std::shared_ptr<Registro> r, std::size_t i) : r_(std::move(r)), i_(i) {}
    ~PadFalso() override {
        std::lock_guard g(r_->m);
        // Destroying the pad is what unplugs it; there is no separate call.
        r_->enchufado[i_] = false;
    }
    bool enviar(const InformeMando& informe) override {
        std::lock_guard g(r_->m);
        // A failed send leaves no report in the register.
        if (r_->fallar_envio) return false;
        r_->informes[i_].push_back(informe);
        return true;
    }
    Vibracion vibracion() override {
        std::lock_guard g(r_->m);
        // One value serves every pad, so a test sets the rumble without knowing which pad will
        // read it.
        return r_->vibracion;
    }

private:
    std::shared_ptr<Registro> r_;
    std::size_t i_;
};

class BusFalso final : public plataforma::BusMandos {
public:
    std::shared_ptr<Registro> r = std::make_shared<Registro>();
    bool hay = true;
    int intentos = 0;
    bool disponible() override { return hay; }
    nucleo::Resultado<std::unique_ptr<plataforma::MandoVirtual>> enchufar() override {
        // Counted before the check, so refused attempts count too; the retry test relies on this.
        ++intentos;
        if (!hay) return nucleo::fallo("no bus");
        std::lock_guard g(r->m);
        r->informes.emplace_back();
        r->enchufado.push_back(true);
        // The lock is still held here. PadFalso's constructor must not take it, since std::mutex
        // cannot be locked twice by the same thread.
        return std::unique_ptr<plataforma::MandoVirtual>(std::make_unique<PadFalso>(r, r->informes.size() - 1));
    }
    std::size_t enchufados() {
        std::lock_guard g(r->m);
        return static_cast<std::size_t>(std::count(r->enchufado.begin(), r->enchufado.end(), true));
    }
    std::vector<InformeMando> informes(std::size_t i) {
        std::lock_guard g(r->m);
        // Returns a copy, so the test can look at it without the lock. at() throws if no pad was
        // ever plugged in at that index.
        return r->informes.at(i);
    }
};

// Five letters and eleven digits make 16 characters: 1 gives movil00000000001.
std::string id_de(int n) { return fmt::format("movil{:011d}", n); }
std::string llave_de(int n) { return fmt::format("llave-{}", n); }

sockaddr_in direccion(const char* ip, std::uint16_t puerto = 40000) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

class CanalMando : public Maquina {
protected:
    std::shared_ptr<BusFalso> bus = std::make_shared<BusFalso>();
    std::unique_ptr<Canal> canal;
    sockaddr_in casa = direccion("127.0.0.1");

    void SetUp() override {
        Maquina::SetUp();
        // The channel notes its start time here and the clock then moves on 10 ms. A datagram
        // stamped now is therefore later than the start, and one stamped 20 ms before falls 10 ms
        // short of it.
        canal = std::make_unique<Canal>(bus, ahora());
        std::map<std::string, std::string> claves;
        // Six phones have keys, more than the four pads allowed, so a fifth can be refused for
        // lack of a pad and not for its signature.
        for (int i = 1; i <= 6; ++i) claves[id_de(i)] = llave_de(i);
        canal->claves(claves);
        reloj->avanzar(10ms);
    }
    static std::int64_t ahora() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
    }
    // Builds a datagram signed with that phone's own key. The tests change the bytes afterwards
    // when they need a bad one.
    static std::array<std::uint8_t, 72> paquete(int movil, std::int64_t hora, InformeMando r = {}, std::uint8_t tipo = 1) {
        Paquete p;
        p.tipo = tipo;
        p.id = id_de(movil);
        p.hora = static_cast<std::uint64_t>(hora);
        p.informe = r;
        return movil::mando::escribir_paquete(llave_de(movil), p);
    }
    std::optional<std::array<std::uint8_t, 46>> dar(std::span<const std::uint8_t> d, bool vibrar = true) {
        return canal->recibir(d, reinterpret_cast<const sockaddr*>(&casa), vibrar);
    }
    // One state datagram stamped now, after a millisecond so each one is fresh: the vibration
    // answer, if any.
    std::optional<movil::mando::Respuesta> vibra(int movil, InformeMando r = {}, bool vibrar = true) {
        reloj->avanzar(1ms);
        auto d = paquete(movil, ahora(), r);
        auto a = dar(d, vibrar);
        if (!a) return std::nullopt;
        return movil::mando::leer_vibracion(llave_de(movil), *a);
    }
    // The same, true when the datagram passed every check.
    bool estado(int movil, InformeMando r = {}) {
        // The discard counter is compared because a missing answer proves nothing: a good datagram
        // gets none either when the rumble has not changed.
        const auto antes = canal->descartados();
        vibra(movil, r);
        return canal->descartados() == antes;
    }
};

}  // namespace

TEST_F(CanalMando, lectura_del_paquete) {
    // All the button bits are set, so the one that must be dropped shows up: 0xFFFF without 0x0800
    // is 0xF7FF.
    InformeMando r{0xFFFF, 7, 250, -32768, 32767, -1, 1};
    auto d = paquete(1, 123456789, r);
    // No key is passed, so this step looks at the form alone; the signature is checked by the
    // channel.
    auto p = movil::mando::leer_paquete(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, id_de(1));
    EXPECT_EQ(p->hora, 123456789u);
    // The free bit never reaches the pad.
    EXPECT_EQ(p->informe.botones, 0xF7FF);
    EXPECT_EQ(p->informe.izq_x, -32768);
    EXPECT_EQ(p->informe.der_y, 1);

    // The length must be exactly 72 bytes: 71 and 73 are both refused.
    std::vector<std::uint8_t> corto(d.begin(), d.end() - 1), largo(d.begin(), d.end());
    largo.push_back(0);
    EXPECT_FALSE(movil::mando::leer_paquete(corto));
    EXPECT_FALSE(movil::mando::leer_paquete(largo));
    // Each change starts again from the good datagram, so only one thing is wrong at a time.
    auto mal = d;
    mal[0] = 'X';
    EXPECT_FALSE(movil::mando::leer_paquete(mal));
    mal = d;
    mal[3] = 3;
    EXPECT_FALSE(movil::mando::leer_paquete(mal));
    mal = d;
    mal[4] = 0xFF;  // not UTF-8
    EXPECT_FALSE(movil::mando::leer_paquete(mal));
}

TEST_F(CanalMando, informe_en_el_orden_del_mando) {
    // Numbers of two bytes go low byte first: 0x1234 becomes 34 12, -2 becomes FE FF and -32768
    // becomes 00 80. The second and third fields take one byte each.
    auto b = movil::mando::codificar_informe({0x1234, 0x56, 0x78, -2, 0x0102, 0, -32768});
    const std::array<std::uint8_t, 12> esperado{0x34, 0x12, 0x56, 0x78, 0xFE, 0xFF, 0x02, 0x01, 0, 0, 0x00, 0x80};
    EXPECT_EQ(b, esperado);
}

TEST_F(CanalMando, descarta_lo_que_no_pasa_las_comprobaciones) {
    struct Caso {
        const char* que;
        std::function<std::vector<std::uint8_t>()> datos;
    };
    const std::int64_t t = ahora();
    // Turns the fixed array into a vector, so the first two cases can change its length.
    auto v = [](auto a) { return std::vector<std::uint8_t>(a.begin(), a.end()); };
    // Bytes 40 to 71 hold the signature, so the last byte is flipped in one case and the whole
    // range is taken from phone 2 in another. The datagram stamped 20 ms back is well inside the
    // clock window, so only the start time can refuse it.
    const Caso casos[] = {
        {"71 bytes", [&] { auto d = v(paquete(1, t)); d.pop_back(); return d; }},
        {"73 bytes", [&] { auto d = v(paquete(1, t)); d.push_back(0); return d; }},
        {"61 s early", [&] { return v(paquete(1, t - 61'000)); }},
        {"61 s late", [&] { return v(paquete(1, t + 61'000)); }},
        {"before the channel started", [&] { return v(paquete(1, t - 20)); }},
        {"bad signature", [&] { auto d = v(paquete(1, t)); d[71] ^= 1; return d; }},
        {"signed with another key", [&] { auto d = v(paquete(1, t)); auto o = paquete(2, t); std::copy(o.begin() + 40, o.end(), d.begin() + 40); return d; }},
        {"unknown phone", [&] { Paquete p; p.id = id_de(9); p.hora = static_cast<std::uint64_t>(t); return v(movil::mando::escribir_paquete(llave_de(9), p)); }},
    };
    for (const auto& c : casos) {
        auto d = c.datos();
        EXPECT_FALSE(dar(d)) << c.que;
    }
    EXPECT_EQ(canal->descartados(), std::size(casos));
    // No pad was asked for: the checks come before the bus is touched.
    EXPECT_EQ(bus->intentos, 0);

    // From outside the home network, even a good datagram is dropped.
    auto publica = direccion("8.8.8.8");
    // The same datagram would be accepted from casa, so the sender's address is the only reason
    // left to refuse it.
    auto d = paquete(1, t);
    EXPECT_FALSE(canal->recibir(d, reinterpret_cast<const sockaddr*>(&publica), true));
    EXPECT_EQ(bus->intentos, 0);
}

TEST_F(CanalMando, ventana_de_reloj_de_59_segundos) {
    // 59 s ahead is accepted and 61 s is not, as the previous test shows, so the limit lies
    // between the two.
    auto d = paquete(1, ahora() + 59'000);
    dar(d);
    EXPECT_EQ(canal->descartados(), 0u);
    EXPECT_EQ(canal->en_uso(), 1u);
}

TEST_F(CanalMando, repeticion_y_horas_viejas_no_hacen_nada) {
    const std::int64_t t = ahora();
    auto primero = paquete(1, t, {plataforma::kBotonA});
    dar(primero);
    // Correctly signed but 1 ms older than the last one accepted. The time must grow with each
    // datagram of a phone, or a late one would bring back an old button state.
    auto otro = paquete(1, t - 1, {plataforma::kBotonB});
    EXPECT_FALSE(dar(primero));
    EXPECT_FALSE(dar(otro));
    // Neither the repeat nor the older one reached the pad: only button A was reported.
    ASSERT_EQ(bus->informes(0).size(), 1u);
    EXPECT_EQ(bus->informes(0)[0].botones, plataforma::kBotonA);
    EXPECT_EQ(canal->descartados(), 2u);
}

TEST_F(CanalMando, como_mucho_cuatro_mandos) {
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(estado(i)) << i;
    EXPECT_EQ(canal->en_uso(), 4u);
    // The fifth phone's datagram finds no free pad, and the bus is not even asked: the attempts
    // stay at 4.
    estado(5);
    EXPECT_EQ(canal->en_uso(), 4u);
    EXPECT_EQ(bus->intentos, 4);
    // One lets go: the fifth gets a pad on its next datagram.
    reloj->avanzar(1ms);
    auto suelto = paquete(2, ahora(), {}, movil::mando::kSuelto);
    dar(suelto);
    EXPECT_EQ(canal->en_uso(), 3u);
    estado(5);
    EXPECT_EQ(canal->en_uso(), 4u);
    EXPECT_EQ(bus->intentos, 5);
    // The released pad got the neutral report before it went.
    EXPECT_EQ(bus->informes(1).back(), InformeMando{});
}

TEST_F(CanalMando, reposo_a_los_300_ms_y_fuera_a_los_30_s) {
    estado(1, {plataforma::kBotonA, 0, 255, 1000, -1000, 0, 0});
    // 299 ms after the last datagram the pad keeps its state; at 300 ms it goes neutral. Moving
    // the clock is not enough, since mantener is what applies the limits.
    reloj->avanzar(299ms);
    canal->mantener();
    EXPECT_EQ(bus->informes(0).size(), 1u);
    reloj->avanzar(1ms);
    canal->mantener();
    ASSERT_EQ(bus->informes(0).size(), 2u);
    EXPECT_EQ(bus->informes(0)[1], InformeMando{});
    canal->mantener();
    EXPECT_EQ(bus->informes(0).size(), 2u) << "neutral only once";

    // 300 + 29'699 makes 29,999 ms since the last datagram; one more millisecond reaches the 30 s.
    // The neutral report does not start the count again.
    reloj->avanzar(29'699ms);
    canal->mantener();
    EXPECT_EQ(canal->en_uso(), 1u);
    reloj->avanzar(1ms);
    canal->mantener();
    EXPECT_EQ(canal->en_uso(), 0u);
    EXPECT_EQ(bus->enchufados(), 0u);
    // Sending again gives a new pad.
    EXPECT_TRUE(estado(1));
    EXPECT_EQ(bus->enchufados(), 1u);
}

TEST_F(CanalMando, movil_quitado_suelta_su_mando_y_se_rechaza) {
    estado(1);
    estado(2);
    // The new map replaces the old one whole. Phone 1 is not in it, so its pad gets a neutral
    // report and goes during this call.
    canal->claves({{id_de(2), llave_de(2)}});
    EXPECT_EQ(canal->en_uso(), 1u);
    EXPECT_EQ(bus->informes(0).back(), InformeMando{});
    const auto antes = canal->descartados();
    EXPECT_FALSE(estado(1));
    EXPECT_EQ(canal->descartados(), antes + 1);
    EXPECT_EQ(canal->en_uso(), 1u);
}

TEST_F(CanalMando, sin_bus_se_reintenta_cada_2_segundos) {
    bus->hay = false;
    estado(1);
    reloj->avanzar(1'000ms);
    estado(1);
    // estado adds 1 ms of its own, so the second datagram comes 1,001 ms after the failed attempt
    // and is too early. The third comes at 2,002 ms and tries the bus again.
    EXPECT_EQ(bus->intentos, 1);
    bus->hay = true;
    reloj->avanzar(1'000ms);
    estado(1);
    EXPECT_EQ(bus->intentos, 2);
    EXPECT_EQ(canal->en_uso(), 1u);
}

TEST_F(CanalMando, envio_fallido_suelta_el_mando) {
    estado(1);
    bus->r->vibracion = {5, 5};
    bus->r->fallar_envio = true;
    // The failed report takes the pad away within the same datagram, so the waiting {5, 5} is not
    // sent.
    EXPECT_FALSE(vibra(1)) << "no answer after a failed report";
    EXPECT_EQ(canal->en_uso(), 0u);
    bus->r->fallar_envio = false;
    // The next datagram plugs in a second pad at once: the 2 s wait follows a failed plug, not a
    // failed report.
    EXPECT_TRUE(vibra(1));
    EXPECT_EQ(bus->intentos, 2);
}

TEST_F(CanalMando, reglas_de_la_vibracion) {
    // Before any rumble nothing is sent back: no answer without a change.
    EXPECT_FALSE(vibra(1));
    // A change is answered on the next datagram, without waiting for the 200 ms.
    bus->r->vibracion = {200, 50};
    auto a = vibra(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->vibracion, (Vibracion{200, 50}));
    const auto s1 = a->secuencia;
    // With the millisecond added by vibra the first try comes 101 ms after the answer and gets
    // nothing; the second comes at 202 ms and repeats the held value.
    reloj->avanzar(100ms);
    EXPECT_FALSE(vibra(1)) << "held: not before 200 ms";
    reloj->avanzar(100ms);
    a = vibra(1);
    ASSERT_TRUE(a) << "held: again after 200 ms";
    EXPECT_GT(a->secuencia, s1);
    bus->r->vibracion = {};
    int ceros = 0;
    // Five datagrams bring three stops and then silence. UDP may lose some, and a single stop that
    // got lost would leave the phone vibrating.
    for (int i = 0; i < 5; ++i)
        if (auto z = vibra(1)) {
            EXPECT_EQ(z->vibracion, Vibracion{});
            ++ceros;
        }
    EXPECT_EQ(ceros, 3);
}

TEST_F(CanalMando, apagar_la_vibracion_manda_tres_paradas) {
    bus->r->vibracion = {255, 255};
    ASSERT_TRUE(vibra(1));
    int ceros = 0;
    for (int i = 0; i < 5; ++i)
        if (auto z = vibra(1, {}, false)) {
            EXPECT_EQ(z->vibracion, Vibracion{});
            ++ceros;
        }
    EXPECT_EQ(ceros, 3);
}

TEST_F(CanalMando, secuencia_siempre_sube_aunque_el_reloj_no) {
    bus->r->vibracion = {1, 0};
    auto a = vibra(1);
    bus->r->vibracion = {2, 0};
    // paquete is called directly because vibra would move the clock. Stamped 5 ms ahead, the
    // datagram still counts as newer than the previous one.
    auto p = paquete(1, ahora() + 5);  // the PC's clock stands still
    auto b = dar(p);
    ASSERT_TRUE(a && b);
    auto rb = movil::mando::leer_vibracion(llave_de(1), *b);
    ASSERT_TRUE(rb);
    // With the clock unchanged, the time alone would repeat the last number, so the sequence goes
    // up by one.
    EXPECT_EQ(rb->secuencia, a->secuencia + 1);
    // The answer is signed with the phone's own key.
    EXPECT_FALSE(movil::mando::leer_vibracion(llave_de(2), *b));
}

// The real channel on its thread, spoken to over loopback UDP.
class CanalUdp : public Maquina {
protected:
    std::shared_ptr<BusFalso> bus = std::make_shared<BusFalso>();
    movil::Estado movil_;
    // -1 means no socket yet, so TearDown closes only what SetUp managed to open.
    int fd = -1;
    std::uint16_t puerto = 0;

    void SetUp() override {
        Maquina::SetUp();
        // Set before the channel starts, so that it never reaches for the system's own bus.
        plataforma::fijar_bus_mandos(bus);
        movil::Ajustes a;
        // The settings hold the key in its protected form, while paquete signs with the plain one,
        // so the channel has to undo the protection for the signatures to match.
        for (int i = 1; i <= 2; ++i) a.moviles.push_back({id_de(i), "móvil", *supabase::proteger(llave_de(i)), 0, true, ""});
        movil::guardar_ajustes(movil_.vinculo.ajustes, a);
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        auto yo = direccion("127.0.0.1", 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&yo), sizeof yo), 0);
        // A free UDP port for the channel: bind one, note it, let it go.
        int t = ::socket(AF_INET, SOCK_DGRAM, 0);
        auto l = direccion("127.0.0.1", 0);
        ::bind(t, reinterpret_cast<sockaddr*>(&l), sizeof l);
        // Binding to port 0 lets the system choose; getsockname then tells which port it was.
        socklen_t n = sizeof l;
        ::getsockname(t, reinterpret_cast<sockaddr*>(&l), &n);
        puerto = ntohs(l.sin_port);
        ::close(t);
        auto r = movil::mando::arrancar(movil_, puerto);
        ASSERT_TRUE(r) << r.mensaje();
    }
    void TearDown() override {
        // The channel's thread is stopped before the socket and the bus go away. One test has
        // already called parar by this point, so it must accept a channel that is not running.
        movil::mando::parar(movil_);
        if (fd >= 0) ::close(fd);
        plataforma::fijar_bus_mandos(nullptr);
        Maquina::TearDown();
    }
    void mandar(std::span<const std::uint8_t> d) {
        auto a = direccion("127.0.0.1", puerto);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    std::optional<std::vector<std::uint8_t>> respuesta(int ms = 2000) {
        pollfd p{fd, POLLIN, 0};
        // With 0 ms this only looks at what has already arrived, so the caller must give the
        // channel time first.
        if (::poll(&p, 1, ms) != 1) return std::nullopt;
        std::vector<std::uint8_t> b(128);
        auto n = ::recv(fd, b.data(), b.size(), 0);
        // recv returns -1 on failure; that becomes an empty vector instead of a huge size.
        b.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        return b;
    }
    // Waits for the channel to finish `n` more passes (each pass is bounded by its 50 ms wait).
    void pasadas(std::uint64_t n) {
        const auto objetivo = movil_.mando_pasadas.load() + n;
        // Gives up after about 400 x 5 ms = 2 s without failing by itself; the expectation that
        // follows shows the problem.
        for (int i = 0; i < 400 && movil_.mando_pasadas.load() < objetivo; ++i) std::this_thread::sleep_for(5ms);
    }
    static std::int64_t ahora() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
    }
    std::array<std::uint8_t, 72> paquete(int movil, InformeMando r = {}) {
        // Moves the clock so that each datagram is newer than the last; otherwise the second would
        // be dropped as a repeat.
        reloj->avanzar(1ms);
        Paquete p;
        p.id = id_de(movil);
        p.hora = static_cast<std::uint64_t>(ahora());
        p.informe = r;
        return movil::mando::escribir_paquete(llave_de(movil), p);
    }
};

TEST_F(CanalUdp, estado_llega_al_mando_y_la_vibracion_vuelve) {
    // Set before sending: the first state datagram then finds a change and gets an answer, which
    // also tells the test that the datagram was handled.
    bus->r->vibracion = {200, 50};
    mandar(paquete(1, {static_cast<std::uint16_t>(plataforma::kBotonA | movil::mando::kBitLibre), 0, 0, 5, -5, 0, 0}));
    auto r = respuesta();
    ASSERT_TRUE(r);
    auto v = movil::mando::leer_vibracion(llave_de(1), *r);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->vibracion, (Vibracion{200, 50}));
    ASSERT_EQ(bus->informes(0).size(), 1u);
    EXPECT_EQ(bus->informes(0)[0].botones, plataforma::kBotonA);
    // The counter is read only after a full pass, as the answer may arrive before the channel has
    // updated it.
    pasadas(1);
    EXPECT_EQ(movil_.mandos_en_uso.load(), 1u);

    // A bad datagram gets no answer at all, so the channel reflects nothing.
    auto malo = paquete(1);
    // Byte 50 is inside the signature, so the form stays good and only the signature check fails.
    malo[50] ^= 1;
    mandar(malo);
    // The passes come first, so that finding no answer means none was sent, not that the channel
    // had yet to read the datagram.
    pasadas(2);
    EXPECT_FALSE(respuesta(0));
    EXPECT_EQ(movil_.mando_descartados.load(), 1u);
}

TEST_F(CanalUdp, quitar_el_movil_suelta_el_mando_en_una_pasada) {
    bus->r->vibracion = {9, 9};
    mandar(paquete(2));
    ASSERT_TRUE(respuesta());
    {
        // Held from the read to the save, so that another writer using the same lock cannot slip
        // in between and have its change overwritten.
        std::lock_guard g(movil_.vinculo.ajustes.cerrojo_moviles);
        auto a = movil::leer_ajustes(movil_.vinculo.ajustes);
        std::erase_if(a.moviles, [](const movil::Movil& m) { return m.id == id_de(2); });
        movil::guardar_ajustes(movil_.vinculo.ajustes, a);
        // Raised after the save, so whoever notices the new number finds the new list already
        // stored.
        movil_.vinculo.ajustes.version_moviles.fetch_add(1);
    }
    // Two passes are awaited because one may already have been under way when the list changed.
    pasadas(2);
    EXPECT_EQ(bus->enchufados(), 0u);
    EXPECT_EQ(movil_.mandos_en_uso.load(), 0u);
    EXPECT_EQ(bus->informes(0).back(), InformeMando{});
}

TEST_F(CanalUdp, parar_suelta_todo_y_un_puerto_ocupado_se_dice) {
    bus->r->vibracion = {3, 3};
    mandar(paquete(1));
    ASSERT_TRUE(respuesta());
    EXPECT_EQ(bus->enchufados(), 1u);
    movil::mando::parar(movil_);
    EXPECT_FALSE(movil::mando::activo(movil_));
    // Checked without waiting for passes: when parar returns, the pads must already be gone.
    EXPECT_EQ(bus->enchufados(), 0u);
    EXPECT_EQ(movil_.mandos_en_uso.load(), 0u);

    // Our client's socket holds a port: the channel cannot have it.
    sockaddr_in yo{};
    socklen_t n = sizeof yo;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&yo), &n);
    // fd is still bound to this port, so opening it again fails and the error must name the port.
    auto r = movil::mando::arrancar(movil_, ntohs(yo.sin_port));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), fmt::format("No se ha podido abrir el puerto del mando ({}).", ntohs(yo.sin_port)));
}

TEST(InstalarMando, digesto_fijado) {
    const std::string cuerpo = "instalador";
    const std::string bien = movil::sha256_hex(cuerpo);
    EXPECT_TRUE(movil::instalar::es_lo_esperado(cuerpo, bien));
    std::string otro = cuerpo;
    // A single changed bit must be enough for a refusal.
    otro[3] ^= 1;
    EXPECT_FALSE(movil::instalar::es_lo_esperado(otro, bien));
    // An empty digest matches nothing; it does not mean that the check is skipped.
    EXPECT_FALSE(movil::instalar::es_lo_esperado(cuerpo, ""));
    std::string mayusculas = bien;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    // Upper-case digits are refused, so a pinned digest has to be written in lower case.
    for (auto& c : mayusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(movil::instalar::es_lo_esperado(cuerpo, mayusculas));
}

TEST(InstalarMando, codigos_de_salida) {
    struct Caso {
        int codigo;
        movil::instalar::Salida salida;
        const char* texto;
    };
    using S = movil::instalar::Salida;
    // 3010 and 1641 both ask for a restart, 1602 is the user's refusal, and codes without a case
    // of their own end in otro with their number in the text. The text for 0 asks for a restart
    // too, though its result is instalado.
    const Caso casos[] = {
        {0, S::instalado, "El driver se ha instalado: reinicia el PC para terminar."},
        {3010, S::reiniciar, "El driver se ha instalado: reinicia el PC para terminar."},
        {1641, S::reiniciar, "El driver se ha instalado: reinicia el PC para terminar."},
        {1602, S::cancelado, "Cancelado: Windows necesita tu permiso para instalarlo."},
        {1603, S::otro, "No se ha podido instalar el driver (1603)."},
        {-1, S::otro, "No se ha podido instalar el driver (-1)."},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(movil::instalar::salida_de(c.codigo), c.salida) << c.codigo;
        EXPECT_EQ(movil::instalar::texto_salida(c.codigo), c.texto) << c.codigo;
    }
}

TEST_F(CanalMando, carpeta_privada_del_instalador) {
    // Points the runtime folder inside the test's own tmp, so everything created can be counted at
    // the end.
    auto runtime = tmp / "run";
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::path carpeta;
    {
        auto c = movil::instalar::preparar_carpeta("MZ..", "VornelleViGEm", "ViGEmBus_setup.exe", "falla");
        ASSERT_TRUE(c);
        // The path is copied out because the folder lasts only as long as c: leaving the block
        // removes it along with its file.
        carpeta = (*c)->carpeta();
        EXPECT_EQ(carpeta.parent_path(), runtime);
        EXPECT_TRUE(carpeta.filename().string().starts_with("VornelleViGEm-"));
        // Only the owner may enter, so other users of the machine cannot swap the installer before
        // it runs.
        EXPECT_EQ(fs::status(carpeta).permissions() & fs::perms::all, fs::perms::owner_all);
        std::ifstream f((*c)->archivo(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        EXPECT_EQ(s.str(), "MZ..");
    }
    EXPECT_FALSE(fs::exists(carpeta));
    // A file name that climbs out of the folder is refused with the caller's own text, and no
    // half-made folder is left behind.
    auto mal = movil::instalar::preparar_carpeta("x", "VornelleViGEm", "../fuera.exe", "falla");
    ASSERT_FALSE(mal);
    EXPECT_EQ(mal.mensaje(), "falla");
    EXPECT_TRUE(fs::is_empty(runtime));
    ::unsetenv("XDG_RUNTIME_DIR");
}

// The uinput pad itself, where this machine lets us create input devices.
TEST(MandoUinput, aparece_con_su_fabricante_y_se_lee) {
    auto bus = plataforma::bus_mandos();
    if (!bus->disponible()) GTEST_SKIP() << "/dev/uinput cannot be opened for writing here";
    auto pad = bus->enchufar();
    ASSERT_TRUE(pad) << pad.mensaje();
    // Read while pad is alive, since the kernel lists the device only as long as it exists.
    std::ifstream lista("/proc/bus/input/devices");
    std::stringstream s;
    s << lista.rdbuf();
    EXPECT_NE(s.str().find("Vendor=045e Product=028e"), std::string::npos);
    EXPECT_TRUE((*pad)->enviar({plataforma::kBotonA, 0, 0, 1000, 1000, 0, 0}));
}
