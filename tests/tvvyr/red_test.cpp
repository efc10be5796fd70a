// The home-network address shown to phones and TVs: which adapters count and in what order, from
// a fake adapter list and, where the test can make network namespaces, from the kernel's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

#include <fmt/format.h>

#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "tvvyr/red.hpp"

namespace {

using plataforma::Adaptador;

std::uint32_t ip(const char* texto) {
    unsigned a, b, c, d;
    EXPECT_EQ(std::sscanf(texto, "%u.%u.%u.%u", &a, &b, &c, &d), 4) << texto;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// An adapter that is up, with every address given the prefix 24. A test that needs it down,
// loopback or with another prefix changes the field afterwards.
Adaptador adaptador(std::string nombre, bool puerta, std::vector<const char*> ips, std::string descripcion = "") {
    Adaptador a;
    a.nombre = std::move(nombre);
    a.descripcion = std::move(descripcion);
    a.activo = true;
    a.con_puerta = puerta;
    for (auto t : ips) a.direcciones.push_back({ip(t), 24});
    return a;
}

// Addresses as text, in the order ips_locales gives them, so a failed comparison prints something
// readable.
std::vector<std::string> orden() {
    std::vector<std::string> r;
    for (auto i : tvvyr::ips_locales()) r.push_back(tvvyr::texto_ipv4(i));
    return r;
}

// The fake list outlives the test that sets it unless TearDown takes it away. The namespace test
// sets none and expects the kernel's adapters, so a list left behind would answer in its place.
class Red : public ::testing::Test {
protected:
    void TearDown() override { plataforma::fijar_adaptadores(nullptr); }
    void fijar(std::vector<Adaptador> l) { plataforma::fijar_adaptadores(std::make_shared<plataforma::prueba::AdaptadoresFijos>(std::move(l))); }
};

}  // namespace

TEST_F(Red, orden_de_preferencia) {
    // It has a gateway and a private address, so being down is the only thing that can leave it
    // out.
    Adaptador caido = adaptador("eth9", true, {"192.168.9.9"});
    caido.activo = false;
    Adaptador bucle = adaptador("lo", false, {"127.0.0.1"});
    bucle.bucle = true;
    struct Caso {
        const char* nombre;
        std::vector<Adaptador> adaptadores;
        std::vector<std::string> esperado;
    } casos[] = {
        {"a host-only adapter without gateway goes after the Wi-Fi with one",
         {adaptador("vboxnet0", false, {"192.168.56.1"}), adaptador("wlp3s0", true, {"192.168.1.35"})},
         {"192.168.1.35", "192.168.56.1"}},
        {"two real adapters with gateways keep the system's order",
         {adaptador("enp4s0", true, {"192.168.1.20"}), adaptador("wlp3s0", true, {"10.0.0.5"})},
         {"192.168.1.20", "10.0.0.5"}},
        {"docker first in the system's order goes after the real one, before any without gateway",
         {adaptador("eth1", false, {"10.1.1.1"}), adaptador("docker0", true, {"172.17.0.1"}),
          adaptador("eth0", true, {"192.168.1.7"})},
         {"192.168.1.7", "172.17.0.1", "10.1.1.1"}},
        {"Linux's virtual names and the virtual words, in any case",
         {adaptador("veth12ab", true, {"10.2.0.1"}), adaptador("virbr0", true, {"10.3.0.1"}),
          adaptador("br-5f3a", true, {"10.4.0.1"}), adaptador("tun0", true, {"10.5.0.1"}),
          adaptador("wg0", true, {"10.6.0.1"}), adaptador("TailScale0", true, {"10.7.0.1"}),
          adaptador("eth2", true, {"10.8.0.1"}, "Hyper-V Virtual Ethernet Adapter"),
          adaptador("enp0s1", true, {"10.9.0.1"})},
         {"10.9.0.1", "10.2.0.1", "10.3.0.1", "10.4.0.1", "10.5.0.1", "10.6.0.1", "10.7.0.1", "10.8.0.1"}},
        {"only private addresses count",
         {adaptador("eth0", true, {"172.32.0.1", "169.254.3.4", "100.64.1.1", "8.8.8.8", "172.31.255.1"}),
          adaptador("eth1", true, {"192.168.0.1", "172.16.0.1", "192.169.0.1", "11.0.0.1"})},
         {"172.31.255.1", "192.168.0.1", "172.16.0.1"}},
        {"no private address at all", {adaptador("eth0", true, {"100.64.1.1", "169.254.3.4"})}, {}},
        {"down and loopback adapters are skipped, an address counts once",
         {caido, bucle, adaptador("eth0", true, {"192.168.1.2", "192.168.1.2"}), adaptador("eth1", true, {"192.168.1.2"})},
         {"192.168.1.2"}},
    };
    for (auto& c : casos) {
        fijar(c.adaptadores);
        EXPECT_EQ(orden(), c.esperado) << c.nombre;
    }
}

TEST_F(Red, candidatos_con_su_adaptador_y_prefijo) {
    Adaptador a = adaptador("wlp3s0", true, {"192.168.1.35"});
    // Different from the helper's 24, so the checks below show that the prefix comes from the
    // adapter.
    a.direcciones[0].prefijo = 22;
    // The byte 0xff never appears in UTF-8. Such a name is dropped, but the adapter and its
    // address still count.
    Adaptador roto = adaptador(std::string("e\xff", 2), false, {"10.0.0.1"});
    fijar({a, roto});
    auto c = tvvyr::adaptadores_red();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(c[0].con_puerta);
    EXPECT_FALSE(c[0].virtual_);
    EXPECT_EQ(c[0].adaptador, "wlp3s0");
    EXPECT_EQ(c[0].prefijo, 22);
    EXPECT_EQ(c[1].adaptador, std::nullopt);  // not valid text
    EXPECT_EQ(tvvyr::ip_local(), (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{ip("192.168.1.35"), 22}, {ip("10.0.0.1"), 24}}));
}

namespace {

// True only when the command ends with status 0; its output is discarded.
bool orden_ip(const std::string& argumentos) {
    return std::system(("ip " + argumentos + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// The kernel's answer, in a network namespace the test makes: an adapter without gateway
// (a veth) listed first, then a veth whose route leads to a gateway; loopback and the public address left out.
TEST_F(Red, adaptadores_del_sistema_en_un_espacio_de_red) {
    // The process id keeps two runs at the same time from using the same namespace names.
    const std::string ns = fmt::format("ktv2r{}", ::getpid()), otro = fmt::format("ktv2p{}", ::getpid());
    // Making the first namespace is also the probe: if it fails, the test is skipped with nothing
    // to remove.
    if (::geteuid() != 0 || !orden_ip("netns add " + ns)) GTEST_SKIP() << "no network namespaces here";
    // A failed ASSERT returns from the test at once, and this destructor still deletes both
    // namespaces. If the second was never made, its deletion fails and the result is ignored.
    struct Limpiar {
        std::string a, b;
        ~Limpiar() {
            orden_ip("netns del " + a);
            orden_ip("netns del " + b);
        }
    } limpiar{ns, otro};
    ASSERT_TRUE(orden_ip("netns add " + otro));
    // Both ends are created directly inside the namespaces. This pair comes before casa0, so
    // coming second in the result shows that the gateway decides.
    ASSERT_TRUE(orden_ip(fmt::format("link add aparte0 netns {} type veth peer name aparte1 netns {}", ns, otro)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} addr add 10.44.0.1/16 dev aparte0", ns)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} link set aparte0 up", ns)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} link set aparte1 up", otro)));
    ASSERT_TRUE(orden_ip(fmt::format("link add casa0 netns {} type veth peer name par0 netns {}", ns, otro)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} addr add 192.168.88.10/24 dev casa0", ns)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} addr add 100.64.88.10/24 dev casa0", ns)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} link set casa0 up", ns)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} link set par0 up", otro)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} link set lo up", ns)));
    ASSERT_TRUE(orden_ip(fmt::format("-n {} route add default via 192.168.88.1 dev casa0", ns)));

    // setns moves only the calling thread, so the query runs in a thread of its own and the rest
    // of the tests stay in the original network.
    auto dentro = std::async(std::launch::async, [&] {
        int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        bool entra = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) ::close(fd);
        // The future carries the exception to get(), which throws it again in the test's thread
        // and fails the test.
        if (!entra) throw std::runtime_error("setns");
        return tvvyr::adaptadores_red();
    });
    auto c = dentro.get();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(tvvyr::texto_ipv4(c[0].ip), "192.168.88.10");
    EXPECT_TRUE(c[0].con_puerta);
    EXPECT_EQ(c[0].prefijo, 24);
    EXPECT_EQ(c[0].adaptador, "casa0");
    EXPECT_EQ(tvvyr::texto_ipv4(c[1].ip), "10.44.0.1");
    EXPECT_FALSE(c[1].con_puerta);
    EXPECT_EQ(c[1].prefijo, 16);
}
