// Which addresses outside content may reach, written every way the address can be written.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "nucleo/direcciones.hpp"

namespace {

namespace direcciones = nucleo::direcciones;

TEST(Direcciones, tabla_de_internas_y_publicas) {
    struct Caso {
        const char* texto;
        bool interna;
    };
    const Caso casos[] = {
        // IPv4 blocks and their edges
        {"0.0.0.0", true}, {"0.255.255.255", true}, {"1.0.0.0", false},
        {"10.0.0.1", true}, {"9.255.255.255", false}, {"11.0.0.0", false},
        {"100.64.0.0", true}, {"100.127.255.255", true}, {"100.63.255.255", false}, {"100.128.0.0", false},
        {"127.0.0.1", true}, {"127.255.255.254", true}, {"128.0.0.1", false},
        {"169.254.169.254", true}, {"169.253.0.1", false}, {"169.255.0.1", false},
        {"172.16.0.1", true}, {"172.31.255.255", true}, {"172.15.255.255", false}, {"172.32.0.0", false},
        {"192.168.0.1", true}, {"192.167.255.255", false}, {"192.169.0.0", false},
        {"224.0.0.1", true}, {"239.255.255.250", true}, {"240.0.0.1", true}, {"255.255.255.255", true},
        {"223.255.255.255", false}, {"8.8.8.8", false}, {"1.1.1.1", false}, {"93.184.216.34", false},
        // IPv6 blocks
        {"::", true}, {"::1", true}, {"[::1]", true}, {"fc00::1", true}, {"fdff:ffff::1", true},
        {"fe80::1", true}, {"febf::1", true}, {"ff02::1", true}, {"ff0e::1", true},
        {"2001:4860:4860::8888", false}, {"2606:4700::1111", false}, {"fec0::1", false}, {"fbff::1", false},
        // IPv6 forms carrying an IPv4 address: internal exactly when the IPv4 one is
        {"::ffff:127.0.0.1", true}, {"::ffff:7f00:1", true}, {"::ffff:10.1.2.3", true},
        {"::ffff:100.64.0.1", true}, {"::ffff:8.8.8.8", false},
        {"::127.0.0.1", true}, {"::192.168.1.1", true}, {"::8.8.8.8", false},
        {"::ffff:0:127.0.0.1", true}, {"::ffff:0:8.8.8.8", false},
        {"64:ff9b::127.0.0.1", true}, {"64:ff9b::7f00:1", true}, {"64:ff9b::a9fe:a9fe", true},
        {"64:ff9b::8.8.8.8", false}, {"64:ff9b:1::8.8.8.8", true}, {"64:ff9b:1:ffff::1", true},
        {"2002:7f00:1::1", true}, {"2002:c0a8:101::1", true}, {"2002:808:808::1", false},
    };
    for (const auto& c : casos) {
        // The result is empty when the text does not parse. That is asserted first, so the
        // comparison below never reads a missing answer.
        auto r = direcciones::interna_texto(c.texto);
        ASSERT_TRUE(r) << c.texto;
        EXPECT_EQ(*r, c.interna) << c.texto;
    }
}

TEST(Direcciones, un_texto_que_no_es_una_direccion_numerica_no_se_clasifica) {
    for (const char* t : {"", "[]", "localhost", "ejemplo.com", "127.1", "2130706433", "0x7f000001", "1.2.3.4.5",
                          "::1%lo", "[::1", "256.0.0.1", " 127.0.0.1"})
        EXPECT_FALSE(direcciones::interna_texto(t)) << t;
}

// What cannot be judged counts as internal: another address family or an odd number of bytes is
// refused rather than let through.
TEST(Direcciones, direcciones_de_socket_y_bytes_de_otro_largo) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
    EXPECT_TRUE(direcciones::interna(reinterpret_cast<const sockaddr*>(&v4)));
    inet_pton(AF_INET, "8.8.4.4", &v4.sin_addr);
    EXPECT_FALSE(direcciones::interna(reinterpret_cast<const sockaddr*>(&v4)));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    // An IPv4 address mapped into IPv6 has to be unwrapped from the socket address too, not only
    // from text.
    inet_pton(AF_INET6, "::ffff:192.168.0.10", &v6.sin6_addr);
    EXPECT_TRUE(direcciones::interna(reinterpret_cast<const sockaddr*>(&v6)));
    sockaddr otra{};
    otra.sa_family = AF_UNIX;
    EXPECT_TRUE(direcciones::interna(&otra)) << "a family that is no network address is never reached";
    const unsigned char cinco[5] = {8, 8, 8, 8, 8};
    EXPECT_TRUE(direcciones::interna(std::span<const unsigned char>(cinco, 5)));
}

}  // namespace
