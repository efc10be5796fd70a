// What both local servers share of their sockets: the read of a request in slices, and the count
// of connections by address their admission rules read.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tvvyr/web/enchufe.hpp"

namespace {

namespace tw = tvvyr::web;
using namespace std::chrono_literals;

struct Par {
    int a = -1, b = -1;
    Par() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        a = fds[0];
        b = fds[1];
    }
    ~Par() {
        if (a >= 0) ::close(a);
        if (b >= 0) ::close(b);
    }
};

TEST(LeerTrozo, toma_lo_que_llega_sin_pasar_del_maximo_y_acaba_con_el_plazo_o_el_cierre) {
    Par p;
    ASSERT_EQ(::send(p.b, "GET / HTTP/1.1\r\n", 16, 0), 16);
    std::string datos = "x";
    const auto lejos = std::chrono::steady_clock::now() + 5s;
    EXPECT_EQ(tw::leer_trozo(p.a, datos, lejos, 4), tw::Leido::datos);
    EXPECT_EQ(datos, "xGET ") << "appended, and no more than asked";
    EXPECT_EQ(tw::leer_trozo(p.a, datos, lejos, 1000), tw::Leido::datos);
    EXPECT_EQ(datos, "xGET / HTTP/1.1\r\n");

    // Nothing more sent: one slice passes empty-handed, and a deadline already gone ends the read.
    EXPECT_EQ(tw::leer_trozo(p.a, datos, lejos, 1000), tw::Leido::espera);
    EXPECT_EQ(tw::leer_trozo(p.a, datos, std::chrono::steady_clock::now() - 1ms, 1000), tw::Leido::fin);

    ::close(p.b);
    p.b = -1;
    EXPECT_EQ(tw::leer_trozo(p.a, datos, lejos, 1000), tw::Leido::fin) << "the peer closed";
    EXPECT_EQ(datos, "xGET / HTTP/1.1\r\n");
}

TEST(PorDireccion, cuenta_por_direccion_y_en_total_y_olvida_la_que_queda_a_cero) {
    tw::PorDireccion c;
    EXPECT_EQ(c.total(), 0u);
    EXPECT_EQ(c.mayor(), 0u);
    c.sumar("10.0.0.2");
    c.sumar("10.0.0.2");
    c.sumar("10.0.0.3");
    EXPECT_EQ(c.de("10.0.0.2"), 2u);
    EXPECT_EQ(c.de("10.0.0.3"), 1u);
    EXPECT_EQ(c.de("10.0.0.4"), 0u);
    EXPECT_EQ(c.total(), 3u);
    EXPECT_EQ(c.mayor(), 2u);

    c.restar("10.0.0.2");
    c.restar("10.0.0.2");
    EXPECT_EQ(c.de("10.0.0.2"), 0u);
    EXPECT_EQ(c.mayor(), 1u);
    // An address that holds nothing gives nothing back: the total cannot wrap below zero.
    c.restar("10.0.0.2");
    c.restar("10.0.0.9");
    EXPECT_EQ(c.total(), 1u);
}

}  // namespace
