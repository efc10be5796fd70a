// Who may talk to the local servers, and how their heads are read.
#include <gtest/gtest.h>

#include "tvvyr/web/red_local.hpp"

namespace w = tvvyr::web;

TEST(RedLocal, direcciones) {
    struct Caso {
        const char* direccion;
        bool local;
    } casos[] = {
        {"192.168.1.20", true},  {"10.1.2.3", true},       {"172.31.0.1", true},    {"172.16.0.1", true},
        {"169.254.10.10", true}, {"127.0.0.1", true},      {"127.5.6.7", true},     {"172.32.0.1", false},
        {"172.15.255.255", false}, {"100.64.0.5", false},  {"8.8.8.8", false},      {"192.169.0.1", false},
        {"::1", true},           {"::ffff:192.168.1.20", true}, {"::ffff:8.8.8.8", false},
        {"fe80::1", false},      {"fe80::1%eth0", false},  {"fd00::1", false},      {"2001:db8::1", false},
        {"::", false},           {"::2", false},           {"mipc.local", false},   {"", false},
        {"192.168.1", false},    {"192.168.1.20 ", false},
    };
    for (const auto& c : casos) EXPECT_EQ(w::es_red_local(c.direccion), c.local) << c.direccion;
}

TEST(RedLocal, cabeceras) {
    std::string cabeza =
        "GET /x-vornelle: 1 HTTP/1.1\r\nHost: 192.168.1.2\r\nsin dos puntos\r\nx-vornelle:  a.b.c.d  \r\n"
        "X-VORNELLE: segunda\r\n\r\n";
    EXPECT_EQ(w::cabecera(cabeza, "X-Vornelle"), "a.b.c.d");
    EXPECT_EQ(w::cabecera(cabeza, "host"), "192.168.1.2");
    EXPECT_EQ(w::cabecera(cabeza, "sin dos puntos"), std::nullopt);
    EXPECT_EQ(w::cabecera(cabeza, "GET /x-vornelle"), std::nullopt);  // the request line is no header
    EXPECT_EQ(w::cabecera("GET / HTTP/1.1", "host"), std::nullopt);
    EXPECT_EQ(w::cabecera("GET / HTTP/1.1\r\n  Vacia :\r\n", "vacia"), "");
}

TEST(RedLocal, host_y_puerto) {
    struct Caso {
        std::optional<std::string> host;
        bool vale;
    } casos[] = {
        {"192.168.1.10", true},      {"192.168.1.10:8765", true}, {"127.0.0.1:8770", true},
        {"[fe80::1]:8770", true},    {"[::1]", true},             {" 10.0.0.2:80 ", true},
        {"8.8.8.8", true},  // any address: the peer filter is separate
        {"mypc.local:8765", false},  {"localhost:8770", false},   {"evil.example", false},
        {"192.168.1.10:99999", false}, {"192.168.1.10:", false},  {"[fe80::1]x", false},
        {"[fe80::1]:", false},       {"[fe80::1", false},         {"[mipc]:80", false},
        {"", false},                 {std::nullopt, false},       {"192.168.1.10:80:80", false},
    };
    for (const auto& c : casos) EXPECT_EQ(w::host_sin_puerto(c.host), c.vale) << c.host.value_or("(ninguno)");

    for (const char* s : {"0", "80", "00080", "65535"}) EXPECT_TRUE(w::es_puerto(s)) << s;
    for (const char* s : {"65536", "", "+80", "-1", "8a", "000080", " 80"}) EXPECT_FALSE(w::es_puerto(s)) << s;
}
