// The Chromecast search over a real link between two network namespaces the test makes: the PC
// at 192.168.77.1 searches, a receiver written here at 192.168.77.2 answers the way a test
// needs (by unicast only, twice, or late). Time is the fake clock's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "apoyo/espacios_red.hpp"
#include "paquete_dns.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/cast/descubrir.hpp"

namespace {

using namespace std::chrono_literals;
using namespace prueba_dns;
namespace cast = tvvyr::cast;

// Listens for the PC's questions on the TV's side. For each question it sends `respuestas` by
// unicast to the asking socket (and to the group as well when `tambien_al_grupo`); `responder`
// sends one answer now to the last per-address socket that asked.
class ReceptorMdns {
public:
    ReceptorMdns(const std::string& espacio, std::vector<Bytes> respuestas, bool tambien_al_grupo)
        : respuestas_(std::move(respuestas)), al_grupo_(tambien_al_grupo) {
        hilo_ = std::thread([this, espacio] {
            if (apoyo::entrar_en_espacio(espacio)) servir();
            std::lock_guard g(m_);
            listo_ = true;
            cv_.notify_all();
        });
        std::unique_lock g(m_);
        cv_.wait_for(g, 20s, [&] { return listo_; });
    }
    ~ReceptorMdns() {
        fin_ = true;
        hilo_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    // Waits (bounded) until `n` questions came from a per-address socket of the PC.
    bool esperar_preguntas(int n) {
        std::unique_lock g(m_);
        return cv_.wait_for(g, 20s, [&] { return preguntas_ >= n; });
    }
    int preguntas() {
        std::lock_guard g(m_);
        return preguntas_;
    }
    void responder(const Bytes& b) {
        std::lock_guard g(m_);
        ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&quien_), sizeof quien_);
    }

private:
    void servir() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int si = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(5353);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ip_mreq m{};
        m.imr_multiaddr.s_addr = inet_addr("224.0.0.251");
        m.imr_interface.s_addr = inet_addr("192.168.77.2");
        ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        in_addr propia{inet_addr("192.168.77.2")};
        ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &propia, sizeof propia);
        timeval t{0, 20'000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        {
            std::lock_guard g(m_);
            listo_ = true;
            cv_.notify_all();
        }
        sockaddr_in grupo{};
        grupo.sin_family = AF_INET;
        grupo.sin_port = htons(5353);
        grupo.sin_addr.s_addr = inet_addr("224.0.0.251");
        std::uint8_t buf[9000];
        while (!fin_) {
            sockaddr_in de{};
            socklen_t l = sizeof de;
            const auto n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&de), &l);
            // Questions only (not our own answers looped back), from the PC's per-address socket.
            if (n < 12 || (buf[2] & 0x80) || de.sin_addr.s_addr != inet_addr("192.168.77.1") || ntohs(de.sin_port) == 5353) continue;
            std::lock_guard g(m_);
            quien_ = de;
            for (const auto& r : respuestas_) {
                ::sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&de), sizeof de);
                if (al_grupo_) ::sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&grupo), sizeof grupo);
            }
            ++preguntas_;
            cv_.notify_all();
        }
    }

    std::vector<Bytes> respuestas_;
    bool al_grupo_;
    int fd_ = -1;
    std::atomic<bool> fin_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool listo_ = false;
    int preguntas_ = 0;
    sockaddr_in quien_{};
    std::thread hilo_;
};

class BusquedaEnCasa : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"cb"};

    void SetUp() override {
        if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
        ASSERT_TRUE(casa.lista());
    }
    auto buscar(std::uint64_t segundos, std::optional<std::string> buscado) {
        return apoyo::en_espacio(casa.pc, [segundos, buscado] { return cast::buscar(segundos, buscado); });
    }
};

TEST_F(BusquedaEnCasa, respuesta_solo_directa_con_el_5353_ocupado_y_fin_al_oir_al_buscado) {
    // Another program holds 5353 without sharing it: the search lives on its per-address socket.
    auto ocupante = apoyo::en_espacio(casa.pc, [] {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(5353);
        return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
    }).get();
    ASSERT_GE(ocupante, 0);
    ReceptorMdns tv(casa.tv, {respuesta("Sala", {"id=sala-1", "fn=Sala", "md=Chromecast"}, 8009, "sala.local", a(192, 168, 77, 2))}, false);

    // Fifteen seconds asked for, the clock never moves: only the wanted device ends the search.
    auto r = buscar(15, "SALA-1").get();
    ::close(ocupante);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(describir(*r), "[sala-1|Sala|Chromecast|192.168.77.2:8009]");
}

TEST_F(BusquedaEnCasa, quien_responde_dos_veces_y_por_dos_caminos_sale_una_vez_con_su_primera_respuesta) {
    ReceptorMdns tv(casa.tv,
                {respuesta("Primera", {"id=dup", "fn=Primera"}, 8009, "p.local", a(192, 168, 77, 2)),
                 respuesta("Segunda", {"id=DUP", "fn=Segunda"}, 8010, "s.local", a(192, 168, 77, 2)),
                 respuesta("Otra", {"id=otra", "fn=Otra"}, 8009, "o.local", a(192, 168, 77, 2))},
                true);
    auto r = buscar(15, "otra").get();
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(describir(*r), "[otra|Otra||192.168.77.2:8009][dup|Primera||192.168.77.2:8009]");
}

TEST_F(BusquedaEnCasa, la_busqueda_dura_lo_pedido_entre_dos_y_quince_segundos) {
    struct Caso {
        std::uint64_t segundos;
        std::chrono::milliseconds aun, acabada;
    } casos[] = {{0, 1999ms, 2000ms}, {100, 14999ms, 15000ms}};
    ReceptorMdns tv(casa.tv, {}, false);
    const auto tarde = respuesta("Tarde", {"id=tarde", "fn=Tarde"}, 8009, "t.local", a(192, 168, 77, 2));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.segundos);
        // Just before the limit the search still listens: a late answer is heard.
        int vistas = tv.preguntas();
        auto antes = buscar(c.segundos, "tarde");
        ASSERT_TRUE(tv.esperar_preguntas(vistas + 1));  // it has started: its clock runs from now
        maquina.reloj().avanzar(c.aun);
        tv.responder(tarde);
        auto r = antes.get();
        ASSERT_TRUE(r.ok()) << r.mensaje();
        EXPECT_EQ(describir(*r), "[tarde|Tarde||192.168.77.2:8009]");

        // At the limit it ends by itself, with what it heard: nothing.
        vistas = tv.preguntas();
        auto despues = buscar(c.segundos, "tarde");
        ASSERT_TRUE(tv.esperar_preguntas(vistas + 1));
        maquina.reloj().avanzar(c.acabada);
        ASSERT_EQ(despues.wait_for(60s), std::future_status::ready);
        auto vacia = despues.get();
        ASSERT_TRUE(vacia.ok()) << vacia.mensaje();
        EXPECT_TRUE(vacia->empty());
    }
}

TEST_F(BusquedaEnCasa, sin_direccion_de_casa_no_se_abre_nada) {
    // The TV's namespace has only its veth address... moved away here: the PC side without any.
    ASSERT_TRUE(apoyo::orden_ip("-n " + casa.pc + " addr flush dev cbp" + std::to_string(::getpid() % 100000)));
    auto r = buscar(2, std::nullopt).get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "El PC no está conectado a la red de casa (ni por cable ni por wifi).");
}

}  // namespace
