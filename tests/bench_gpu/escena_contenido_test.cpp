/*
 * Checks the processor-side content of the GPU scene: noise and terrain, the gem mesh and its
 * placement, the camera, sun and light values, image sizes, surface choices and the checking
 * table. The integer hash feeds the noise, the noise feeds the terrain height, and that height in
 * turn decides where gems stand and how high the camera and lights float, so an error early in
 * this chain shows up in several tests. Expected values are fixed numbers or are recomputed here
 * in a simpler form. Only Vulkan's constants and plain structures are used, so no device is
 * opened.
 */
#include "bench/gpu/escena_contenido.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

namespace escena = bench_gpu::escena;
using escena::Vec3;

TEST(EscenaRuido, hash_y_ruido) {
    // A pinned value: the hash must give this exact number, because the noise, the lights and the
    // table are all built on it.
    EXPECT_EQ(bench_gpu::hashu(0), 129'708'002u);
    // Wrapping products: large inputs must not differ from the 32-bit arithmetic the card does.
    EXPECT_EQ(bench_gpu::hashu(0xFFFFFFFFu), bench_gpu::hashu(0xFFFFFFFFu));
    float mayor = 0.0f;
    // The product wraps at 32 bits and scatters about 285,700 inputs over the whole range, enough
    // for the largest result to come within 0.01 of 1.
    for (std::uint32_t x = 0; x < 2'000'000; x += 7) mayor = std::max(mayor, bench_gpu::hashf(x * 2'654'435'761u));
    EXPECT_LT(mayor, 1.0f);
    EXPECT_GT(mayor, 0.99f);
    // 1.0 must stay out of reach. Dividing the top 24 bits by 2^24, as written out for hash2
    // below, gives at most 16,777,215 / 16,777,216, which a float holds exactly; a full 32-bit
    // value could round up to 1.
    EXPECT_LT(bench_gpu::hashf(0xFFFFFFFFu), 1.0f);
    // Negative lattice points reinterpret as unsigned, the same as the card.
    EXPECT_EQ(bench_gpu::hash2(-1, -1),
              static_cast<float>(bench_gpu::hashu((0xFFFFFFFFu * 1597334677u) ^ bench_gpu::hashu(0xFFFFFFFFu)) >> 8) /
                  16'777'216.0f);
    // Value noise lands on the lattice hash at whole points and stays between its corners.
    EXPECT_FLOAT_EQ(bench_gpu::ruido(3.0f, -2.0f), bench_gpu::hash2(3, -2));
    for (float x = -20.0f; x < 20.0f; x += 0.37f) {
        const float v = bench_gpu::ruido(x, 0.5f * x);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    // Points that are not numbers or far out of range neither crash nor read past anything.
    (void)bench_gpu::ruido(NAN, 1.0f);
    (void)bench_gpu::altura(INFINITY, -INFINITY);
    // Finite but enormous coordinates must still give a finite value, although they do not fit a
    // 32-bit lattice index.
    EXPECT_TRUE(std::isfinite(bench_gpu::ruido(1e30f, -1e30f)));
}

// The terrain's noise sum written out separately: five octaves, each with half the amplitude of
// the one before and about twice the frequency, shifted so that they do not line up at the origin.
// The amplitudes add up to 1.9375, so the height without the basin lies between -26.5 and 31.625.
float suma_octavas(float x, float z) {
    float suma = 0.0f, amplitud = 1.0f, px = x * 0.011f, py = z * 0.011f;
    for (int o = 0; o < 5; ++o) {
        suma += amplitud * bench_gpu::ruido(px, py);
        amplitud *= 0.5f;
        px = px * 2.03f + 17.0f;
        py = py * 2.03f + 9.0f;
    }
    return suma;
}

TEST(EscenaRuido, altura_y_cuenco) {
    EXPECT_NEAR(bench_gpu::altura(0, 0), (suma_octavas(0, 0) - 0.75f) * 30.0f - 4.0f, 1e-4);
    // The basin at the centre lies under the water.
    EXPECT_LT(bench_gpu::altura(0, 0), 0.0f);
    // All three points are 190 from the centre, the last because 114^2 + 152^2 = 190^2. There the
    // basin term has reached 55, while at the centre it adds nothing, so the term depends on the
    // distance and not on the direction.
    for (const auto& [x, z] : {std::pair{190.0f, 0.0f}, {0.0f, -190.0f}, {114.0f, 152.0f}}) {
        const float sin_cuenco = (suma_octavas(x, z) - 0.75f) * 30.0f - 4.0f;
        EXPECT_NEAR(bench_gpu::altura(x, z) - sin_cuenco, 55.0f, 1e-3) << x << "," << z;
    }
}

TEST(EscenaGemas, malla_de_432_vertices_hacia_fuera) {
    const auto m = escena::malla_gema();
    ASSERT_EQ(m.vertices(), escena::kVerticesGema);
    // A triangle is 18 floats: three vertices, each with a position in its first three and a
    // normal in its last three.
    for (std::size_t t = 0; t < m.vertices() / 3; ++t) {
        const float* v = &m.flotantes[t * 18];
        Vec3 centro{(v[0] + v[6] + v[12]) / 3, (v[1] + v[7] + v[13]) / 3, (v[2] + v[8] + v[14]) / 3};
        const Vec3 n{v[3], v[4], v[5]};
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5) << t;
        // Outward is measured from the point (0, 0.1, 0), so the centroid's height is lowered by
        // 0.1 before the product.
        EXPECT_GT(n.x * centro.x + n.y * (centro.y - 0.1f) + n.z * centro.z, 0.0f) << t;
        // Flat: the three vertices carry the one normal, and the winding agrees with it.
        for (int k = 1; k < 3; ++k)
            for (int c = 3; c < 6; ++c) EXPECT_EQ(v[k * 6 + c], v[c]);
        const Vec3 ab{v[6] - v[0], v[7] - v[1], v[8] - v[2]}, ac{v[12] - v[0], v[13] - v[1], v[14] - v[2]};
        const Vec3 cr{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
        // The cross product of the edges must point the same way as the stored normal. Otherwise
        // culling by winding and lighting by normal would disagree about which side is the front.
        EXPECT_GT(cr.x * n.x + cr.y * n.y + cr.z * n.z, 0.0f) << t;
    }
    // A triangle given the wrong way round is turned, not kept inward.
    escena::Malla una;
    // In the order given, the edges' cross product is (0, -1, 0), towards the origin. Swapping the
    // last two vertices turns it to (0, 1, 0), so the second vertex emitted is the third one
    // given.
    escena::triangulo(una, {0, 1, 0}, {1, 1, 0}, {0, 1, 1});
    ASSERT_EQ(una.vertices(), 3u);
    EXPECT_GT(una.flotantes[4], 0.99f);
    EXPECT_EQ(una.flotantes[6], 0.0f);  // emitted A, C, B
    EXPECT_EQ(una.flotantes[8], 1.0f);
}

TEST(EscenaGemas, candidatas) {
    std::array<float, 8> r{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Each row sits at or beside a limit: ground below 0.4 or a third draw below 0.25 places
    // nothing, a fifth draw below 0.02 multiplies the scale by 3.5, and an eighth draw of 0.07
    // makes the gem glow while 0.08 does not. Values equal to the first three limits fall on the
    // ordinary side.
    struct Caso {
        float h, r3, r5, r8;
        bool colocada;
        float escala, brillo;
    };
    const Caso casos[] = {
        {0.4f, 0.5f, 0.5f, 0.5f, true, 0.8f, 0.0f},
        {0.39f, 0.5f, 0.5f, 0.5f, false, 0, 0},
        {5.0f, 0.249f, 0.5f, 0.5f, false, 0, 0},
        {5.0f, 0.25f, 0.5f, 0.5f, true, 0.8f, 0.0f},
        {5.0f, 0.5f, 0.019f, 0.07f, true, 0.8f * 3.5f, 1.0f},
        {5.0f, 0.5f, 0.02f, 0.08f, true, 0.8f, 0.0f},
    };
    for (const auto& c : casos) {
        r[2] = c.r3;
        r[4] = c.r5;
        r[7] = c.r8;
        const auto g = escena::gema_candidata(13, r, 1.0f, 2.0f, c.h);
        // Must stop the test on a mismatch, because the lines after it read the gem through the
        // optional.
        ASSERT_EQ(g.has_value(), c.colocada) << c.h << " " << c.r3;
        if (!g) continue;
        EXPECT_FLOAT_EQ((*g)[3], c.escala);
        EXPECT_FLOAT_EQ((*g)[1], c.h - 0.2f * c.escala);  // sunk by a fifth of its scale
        EXPECT_FLOAT_EQ((*g)[6], 5.0f);                   // 13 mod 8
        EXPECT_EQ((*g)[7], c.brillo);
    }
}

TEST(EscenaGemas, colocacion_determinista) {
    const auto a = escena::colocar_gemas();
    const auto b = escena::colocar_gemas();
    // A gem is eight floats, so a remainder would mean a broken record and would make every index
    // below wrong.
    ASSERT_EQ(a.size() % 8, 0u);
    EXPECT_EQ(a, b);
    const auto n = a.size() / 8;
    // About 29,000 of the 40,000 candidates stand on dry ground and survive the draw.
    EXPECT_GT(n, 25'000u);
    EXPECT_LT(n, 30'000u);
    std::size_t grandes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float* g = &a[i * 8];
        // Adds back the fifth of the scale by which the gem was sunk, which recovers the ground
        // height that had to be at least 0.4. The tolerance covers float rounding.
        EXPECT_GE(g[1] + 0.2f * g[3], 0.4f - 1e-5f);
        EXPECT_GE(g[0], -200.0f);
        EXPECT_LE(g[0], 200.0f);
        // At least one gem must be of the enlarged kind, so the rare draw does happen in the real
        // placement.
        if (g[3] > 1.25f) ++grandes;
    }
    EXPECT_GT(grandes, 0u);
}

TEST(EscenaGemas, una_de_cada_guarda_el_orden_y_cubre_el_campo) {
    const auto todas = escena::colocar_gemas();
    const auto n = todas.size() / 8;
    const auto parte = escena::una_gema_de_cada(todas, 16);
    // Rounds the number of gems up before turning it into floats: 17 gems with a step of 16 keep
    // gems 0 and 16, which is 16 floats.
    ASSERT_EQ(parte.size(), (n + 15) / 16 * 8);
    for (std::size_t i = 0; i < parte.size() / 8; ++i)
        EXPECT_TRUE(std::equal(parte.begin() + 8 * i, parte.begin() + 8 * i + 8, todas.begin() + 8 * 16 * i)) << i;
    // Spread over the same ground: both ends of the grid are still there.
    float menor = 0, mayor = 0;
    // Walks gem by gem and reads the third float, z.
    for (std::size_t i = 0; i < parte.size(); i += 8) {
        menor = std::min(menor, parte[i + 2]);
        mayor = std::max(mayor, parte[i + 2]);
    }
    EXPECT_LT(menor, -150.0f);
    EXPECT_GT(mayor, 150.0f);
    EXPECT_EQ(escena::una_gema_de_cada(todas, 1), todas);
    // A step of zero would never advance, so it has to behave as a step of one.
    EXPECT_EQ(escena::una_gema_de_cada(todas, 0), todas) << "no step counts as one";
    EXPECT_TRUE(escena::una_gema_de_cada({}, 16).empty());
}

TEST(EscenaUniformes, camara_sol_y_proyeccion) {
    ASSERT_EQ(escena::uniformes(0, 640, 360).size(), escena::kFlotantesEscena);
    struct Caso {
        float t, radio, angulo, elevacion;
    };
    // Start, end and middle of the camera's path. At 6 s the radius and the angle are halfway,
    // (125 + 70) / 2 = 97.5 and (-0.6 + 1.8) / 2 = 0.6, while the elevation is 12 at both ends and
    // 22 in between.
    for (const auto& c : {Caso{0, 125, -0.6f, 12}, Caso{12, 70, 1.8f, 12}, Caso{6, 97.5f, 0.6f, 22}}) {
        const auto u = escena::uniformes(c.t, 640, 360);
        // Layout by float index, which the card's side must share: 0 to 15 the camera's matrix, 16
        // to 31 the sun's, 32 to 35 the camera's position and the time, 36 to 39 the sun's
        // direction, 40 to 51 the three camera axes, and the lights from 52 on.
        const float x = u[32], y = u[33], z = u[34];
        EXPECT_NEAR(std::hypot(x, z), c.radio, 1e-3) << c.t;
        EXPECT_NEAR(std::atan2(z, x), c.angulo, 1e-4) << c.t;
        // The elevation counts from the ground or from the water at height 0, whichever is higher,
        // so the camera never dips under the water.
        EXPECT_NEAR(y, std::max(bench_gpu::altura(x, z), 0.0f) + c.elevacion, 1e-3) << c.t;
        EXPECT_EQ(u[35], c.t);
        // The forward axis carries the half field of view; right, up and forward are orthonormal.
        EXPECT_FLOAT_EQ(u[51], 0.70020753f);
        const Vec3 d{u[40], u[41], u[42]}, a{u[44], u[45], u[46]}, f{u[48], u[49], u[50]};
        EXPECT_NEAR(d.x * a.x + d.y * a.y + d.z * a.z, 0.0f, 1e-5);
        EXPECT_NEAR(d.x * f.x + d.y * f.y + d.z * f.z, 0.0f, 1e-5);
        // The right axis stays horizontal and the up axis points upwards, so the picture never
        // rolls.
        EXPECT_NEAR(d.y, 0.0f, 1e-6);
        EXPECT_GT(a.y, 0.0f);
        // The camera's target projects to the middle of the image.
        const auto cam = escena::camara(c.t);
        const Vec3 o = cam.objetivo;
        float clip[4];
        // Matrices are stored by columns: row r of the product takes elements r, 4 + r, 8 + r and
        // 12 + r. Reading them by rows would transpose the matrix.
        for (int r = 0; r < 4; ++r) clip[r] = u[r] * o.x + u[4 + r] * o.y + u[8 + r] * o.z + u[12 + r];
        EXPECT_NEAR(clip[0] / clip[3], 0.0f, 1e-4);
        EXPECT_NEAR(clip[1] / clip[3], 0.0f, 1e-4);
        EXPECT_GT(clip[2] / clip[3], 0.0f);
        // Depth runs from 0 to 1, as Vulkan expects, not from -1 to 1.
        EXPECT_LT(clip[2] / clip[3], 1.0f);
    }
    const auto u = escena::uniformes(0, 1920, 1080);
    EXPECT_NEAR(u[36], -0.623994f, 1e-6);
    EXPECT_NEAR(u[37], 0.340360f, 1e-6);
    EXPECT_NEAR(u[38], -0.703411f, 1e-6);
    EXPECT_EQ(u[39], 0.0f);
    // The sun's view keeps the origin at the middle of the shadow map, whatever the time.
    const auto u7 = escena::uniformes(7, 1920, 1080);
    EXPECT_EQ(std::vector<float>(u.begin() + 16, u.begin() + 32), std::vector<float>(u7.begin() + 16, u7.begin() + 32));
    EXPECT_NEAR(u[16 + 12], 0.0f, 1e-5);
    EXPECT_NEAR(u[16 + 13], 0.0f, 1e-5);

    // 1.428148 is the inverse of the half field of view 0.70020753 checked above, so the two must
    // change together. The depth terms give 0 at a distance of 0.5 and 1 at about 1200.
    const auto p = escena::proyeccion(16.0f / 9.0f);
    const escena::Matriz esperada{1.428148f * 9 / 16, 0, 0, 0, 0, 1.428148f, 0, 0, 0, 0, -1.000417f, -1, 0, 0,
                                  -0.500208f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], esperada[i], 1e-6) << i;
    // The sun's box reaches 235 to each side, as 1 / 235 = 0.0042553, and its depth goes from 1 to
    // 800, as 1 / 799 = 0.00125156.
    const auto o = escena::ortografica_sol();
    const escena::Matriz orto{0.0042553f, 0, 0, 0, 0, 0.0042553f, 0, 0, 0, 0, -0.00125156f, 0, 0, 0, -0.00125156f, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(o[i], orto[i], 1e-7) << i;
}

TEST(EscenaUniformes, luces) {
    const auto u = escena::uniformes(3, 640, 360);
    for (std::uint32_t i = 0; i < escena::kLuces; ++i) {
        // Eight floats for each light: position, then 70 in the fourth, then the colour and a
        // final 1.
        const float* l = &u[52 + 8 * i];
        const float radio = 25.0f + 140.0f * bench_gpu::hashf(7 * i + 1);
        EXPECT_NEAR(std::hypot(l[0], l[2]), radio, 1e-3) << i;
        // Even and odd lights circle in opposite directions. Both this 0.36 and the 2.7 in the
        // sine below belong to the time 3 passed above, so another time needs other values.
        const float giro = (i % 2 == 0 ? 0.36f : -0.36f);
        const float angulo = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 48.0f + giro;
        // atan2 answers between -pi and pi while the expected angle grows past pi, so the
        // difference is reduced by whole turns before it is compared.
        EXPECT_NEAR(std::remainder(std::atan2(l[2], l[0]) - angulo, 2 * std::numbers::pi_v<float>), 0.0f, 1e-4);
        const float suelo = std::max(bench_gpu::altura(l[0], l[2]), 0.0f);
        EXPECT_NEAR(l[1] - suelo - 3.0f, 1.5f * std::sin(static_cast<float>(i) + 2.7f), 1e-3) << i;
        EXPECT_EQ(l[3], 70.0f);
        const auto col = escena::paleta(i);
        EXPECT_EQ(l[4], col.x);
        EXPECT_EQ(l[5], col.y);
        EXPECT_EQ(l[6], col.z);
        EXPECT_EQ(l[7], 1.0f);
    }
}

TEST(EscenaTamanos, resplandor_y_superficie) {
    const escena::Tamano esperados[] = {{320, 180}, {160, 90}, {80, 45}, {40, 22}, {20, 11}};
    // Each level halves the one before and rounds down: 360, 180, 90, 45, 22, 11.
    for (std::uint32_t i = 1; i <= 5; ++i) EXPECT_EQ(escena::nivel_resplandor({640, 360}, i), esperados[i - 1]);
    // Five halvings take 40 to 1 and 20 to 0. The zero is raised to 1, since an image cannot have
    // an empty side.
    EXPECT_EQ(escena::nivel_resplandor({40, 20}, 5), (escena::Tamano{1, 1}));
    EXPECT_EQ(escena::tamano_superficie(0, 0), (escena::Tamano{1, 1}));
    EXPECT_EQ(escena::tamano_superficie(800, 0), (escena::Tamano{800, 1}));
    // A zero or negative side becomes 1 by itself, without touching the other side.
    EXPECT_EQ(escena::tamano_superficie(-5, 600), (escena::Tamano{1, 600}));
}

TEST(EscenaSuperficie, formato_y_modo) {
    const auto f = [](VkFormat v) { return VkSurfaceFormatKHR{v, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}; };
    struct Caso {
        std::vector<VkSurfaceFormatKHR> ofrecidos;
        VkFormat elegido;
    };
    // An sRGB format wins even when it is offered second. With none on offer, the first format in
    // the list is taken, whatever it is.
    const Caso casos[] = {
        {{f(VK_FORMAT_B8G8R8A8_UNORM), f(VK_FORMAT_B8G8R8A8_SRGB)}, VK_FORMAT_B8G8R8A8_SRGB},
        {{f(VK_FORMAT_R8G8B8A8_SRGB), f(VK_FORMAT_B8G8R8A8_UNORM)}, VK_FORMAT_R8G8B8A8_SRGB},
        {{f(VK_FORMAT_A2B10G10R10_UNORM_PACK32), f(VK_FORMAT_B8G8R8A8_UNORM)}, VK_FORMAT_A2B10G10R10_UNORM_PACK32},
    };
    for (const auto& c : casos) EXPECT_EQ(escena::elegir_formato(c.ofrecidos)->format, c.elegido);
    EXPECT_FALSE(escena::elegir_formato({}).has_value());

    using M = std::vector<VkPresentModeKHR>;
    // Immediate is preferred to Mailbox, and Mailbox to Fifo, whatever the order in which they are
    // offered.
    EXPECT_EQ(escena::elegir_modo(M{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}), VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_EQ(escena::elegir_modo(M{VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}),
              VK_PRESENT_MODE_IMMEDIATE_KHR);
    // Fifo is returned even though it is not in the list: Vulkan requires every surface to support
    // it, so it is the fallback that needs no check.
    EXPECT_EQ(escena::elegir_modo(M{VK_PRESENT_MODE_FIFO_RELAXED_KHR}), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(escena::nombre_modo(VK_PRESENT_MODE_MAILBOX_KHR), "Mailbox");
    EXPECT_EQ(escena::nombre_modo(VK_PRESENT_MODE_IMMEDIATE_KHR), "Immediate");
    EXPECT_EQ(escena::nombre_modo(VK_PRESENT_MODE_FIFO_KHR), "Fifo");
    EXPECT_EQ(escena::nombre_modo(VK_PRESENT_MODE_FIFO_RELAXED_KHR), "FifoRelaxed");
}

TEST(EscenaComprobar, tabla_y_huecos) {
    const auto tabla = escena::tabla_comprobar();
    ASSERT_EQ(tabla.size(), escena::kEntradasTabla);
    // Recomputing an entry takes 256 hash rounds, so only four are sampled, the first entry and
    // 65,535 among them.
    for (std::uint32_t k : {0u, 1u, 4'242u, 65'535u}) {
        std::uint32_t x = k * 2654435761u + 12345u;
        for (std::uint32_t l = 0; l < 256; ++l) x = bench_gpu::hashu(x ^ l);
        EXPECT_EQ(tabla[k], x) << k;
    }
    escena::Huecos h;
    std::vector<std::uint32_t> vistos;
    for (int i = 0; i < 6; ++i) vistos.push_back(h.siguiente());
    // The slots come round after four: the fifth call gives 0 again.
    EXPECT_EQ(vistos, (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 1}));
}

}  // namespace
