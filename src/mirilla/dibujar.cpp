// The crosshair's picture: a mask of shape and outline pixels around a centre pixel, coloured,
// shifted by the offset's fraction when it has one, and placed so the centre pixel lands on the
// middle of the monitor.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "mirilla/capas.hpp"
#include "mirilla/mirilla.hpp"

namespace mirilla {

namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Sums of 32-bit sizes are made in 64 bits and brought back here, so a huge size stays huge
// instead of wrapping round to a small one.
std::uint32_t saturar(std::uint64_t v) { return static_cast<std::uint32_t>(std::min(v, kMaxU32)); }

// A size for another monitor factor: 0 stays 0, otherwise rounded and at least `minimo`.
std::uint32_t escalar(std::uint32_t v, double f, std::uint32_t minimo) {
    if (v == 0) return 0;
    const double r = std::round(static_cast<double>(v) * f);
    // Compared while still a double, because converting a value out of range to an integer is
    // undefined.
    if (r >= static_cast<double>(kMaxU32)) return static_cast<std::uint32_t>(kMaxU32);
    return std::max(static_cast<std::uint32_t>(r), minimo);
}

// A line or dot size as drawn: at least 1, and past the square's side the side itself keeping
// the size's parity, so the figure stays centred as it would be.
std::uint32_t lado_trazo(std::uint32_t v, std::uint32_t n) { return v <= n ? std::max(v, 1u) : n + 1 - (v % 2); }

// Repeats the import's limits on the offsets, so that drawing does not depend on where the
// crosshair came from.
double limitar_desplazamiento(float v) {
    if (std::isnan(v)) return 0;
    return std::clamp(static_cast<double>(v), -100.0, 100.0);
}

// Saturates at the ends of the 32-bit range, since a plain cast of a larger double is undefined.
std::int32_t a_i32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// Paints shape pixels in coordinates whose origin is the centre pixel, with i to the right and j
// downwards. Points outside the square are dropped, so the figures below need no clipping of their
// own. With `h` 5 and `n` 11, (0, 0) is index 5 * 11 + 5 = 60, the middle of 121.
class Lienzo {
public:
    explicit Lienzo(Mascara& m) : m_(m), h_(static_cast<std::int64_t>(m.h)) {}
    void poner(std::int64_t i, std::int64_t j) {
        if (i < -h_ || i > h_ || j < -h_ || j > h_) return;
        m_.valores[static_cast<std::size_t>((h_ + j) * static_cast<std::int64_t>(m_.n) + h_ + i)] = 1;
    }

private:
    Mascara& m_;
    std::int64_t h_;
};

// Every empty pixel with a shape pixel within `r` columns and `r` rows becomes outline: a running
// count along each row, then along each column of the row pass's marks, whatever `r` is.
void contornear(Mascara& m, std::uint32_t r) {
    const std::size_t n = m.n;
    const std::int64_t radio = r;
    std::vector<std::uint32_t> suma(n + 1);
    std::vector<std::uint8_t> fila(n * n);
    for (std::size_t y = 0; y < n; ++y) {
        // `suma[x + 1]` counts the shape pixels in columns 0 to x, so a stretch holds one exactly
        // when the counts at its two ends differ. `suma[0]` is never written and stays 0 for every
        // row and column.
        for (std::size_t x = 0; x < n; ++x) suma[x + 1] = suma[x] + (m.valores[y * n + x] == 1);
        for (std::size_t x = 0; x < n; ++x) {
            const std::int64_t desde = std::max<std::int64_t>(0, static_cast<std::int64_t>(x) - radio);
            const std::int64_t hasta = std::min<std::int64_t>(static_cast<std::int64_t>(n) - 1, static_cast<std::int64_t>(x) + radio);
            fila[y * n + x] = suma[static_cast<std::size_t>(hasta) + 1] != suma[static_cast<std::size_t>(desde)];
        }
    }
    for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = 0; y < n; ++y) suma[y + 1] = suma[y] + fila[y * n + x];
        for (std::size_t y = 0; y < n; ++y) {
            const std::int64_t desde = std::max<std::int64_t>(0, static_cast<std::int64_t>(y) - radio);
            const std::int64_t hasta = std::min<std::int64_t>(static_cast<std::int64_t>(n) - 1, static_cast<std::int64_t>(y) + radio);
            auto& v = m.valores[y * n + x];
            // Only empty pixels change, so the outline never covers the shape. The test reads the
            // marks in `fila`, not the mask being written, so fresh outline pixels do not spread
            // further.
            if (v == 0 && suma[static_cast<std::size_t>(hasta) + 1] != suma[static_cast<std::size_t>(desde)]) v = 2;
        }
    }
}

struct Color {
    double a = 0, r = 0, g = 0, b = 0;
};

// Colour channels are already multiplied by the opacity: 0xFF0000 at 0.5 gives a 0.5, r 0.5, g 0,
// b 0. That lets the blend further down be a plain weighted sum.
Color premultiplicado(std::uint32_t rgb, double alfa) {
    return {alfa, alfa * ((rgb >> 16) & 0xFF) / 255.0, alfa * ((rgb >> 8) & 0xFF) / 255.0, alfa * (rgb & 0xFF) / 255.0};
}

std::uint32_t canal(double v) { return static_cast<std::uint32_t>(std::round(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

Imagen renderizar(const Mirilla& m, const plataforma::Rectangulo& monitor, double f) {
    double dx = limitar_desplazamiento(m.dx);
    double dy = limitar_desplazamiento(m.dy);
    std::uint32_t g = m.grosor, l = m.largo, s = m.separacion, r = m.radio, p = m.punto_tam, c = m.contorno;
    // Sizes are scaled before anything is measured, so the square fits the scaled figure. At 1.5 a
    // thickness of 1 becomes 2; at 0.25 it stays 1 instead of vanishing. The gap may shrink to 0,
    // while a radius that is not 0 keeps at least 2.
    if (f != 1.0) {
        g = escalar(g, f, 1);
        l = escalar(l, f, 1);
        p = escalar(p, f, 1);
        c = escalar(c, f, 1);
        s = escalar(s, f, 0);
        r = escalar(r, f, 2);
        dx *= f;
        dy *= f;
    }
    const bool es_punto = m.forma == "punto";
    const bool es_circulo = m.forma == "circulo";
    // How far the figure reaches from the centre. Any `forma` other than the dot and the circle is
    // measured as a cross.
    const std::uint32_t extension = es_punto     ? p
                                    : es_circulo ? saturar(std::uint64_t{r} + g)
                                                 : saturar(std::uint64_t{s} + l + g);

    Imagen img;
    Mascara& k = img.mascara;
    // Room for figure, dot and outline plus two spare pixels, with the half side capped at 200 so
    // the square is never over 401 pixels wide. Thickness 2, length 6, gap 3, dot 2 and outline 1
    // give 11 + 1 + 2 = 14, a side of 29.
    k.h = static_cast<std::uint32_t>(std::min<std::uint64_t>(200, std::uint64_t{std::max(extension, p)} + c + 2));
    k.n = 2 * k.h + 1;
    k.valores.assign(std::size_t{k.n} * k.n, 0);
    Lienzo lienzo(k);
    const std::int64_t h = k.h;

    const std::uint32_t t = lado_trazo(g, k.n);
    // A line covers -a to b across its width. Thickness 3 gives a 1, b 1, q 0; thickness 4 gives a
    // 1, b 2, q 1, its middle half a pixel right of and below the centre pixel. `q` moves the
    // right and lower arms by that pixel, so the gap is the same on both sides.
    const std::int64_t a = (static_cast<std::int64_t>(t) - 1) / 2;
    const std::int64_t b = static_cast<std::int64_t>(t) - 1 - a;
    const std::int64_t q = b - a;

    if (m.forma == "cruz" || m.forma == "t") {
        const std::int64_t inicio = s;
        // Cut at the edge of the square, so an enormous length does not loop over pixels that
        // would be dropped anyway.
        const std::int64_t fin = std::min<std::int64_t>(h + 1, static_cast<std::int64_t>(std::uint64_t{s} + l));
        for (std::int64_t d = inicio; d < fin; ++d)
            for (std::int64_t j = -a; j <= b; ++j) {
                lienzo.poner(q + d, j);
                lienzo.poner(-d, j);
                lienzo.poner(j, q + d);
                // The upper arm, as rows grow downwards; the "t" goes without it.
                if (m.forma == "cruz") lienzo.poner(j, -d);
            }
    }
    if (es_circulo) {
        const double centro = static_cast<double>(q) / 2.0;
        for (std::int64_t j = -h; j <= h; ++j)
            for (std::int64_t i = -h; i <= h; ++i) {
                const double di = static_cast<double>(i) - centro, dj = static_cast<double>(j) - centro;
                // The ring is the pixels whose distance from the middle is within half the
                // thickness of the radius: radius 10 and thickness 2 take distances from 9 to 11.
                if (std::abs(std::sqrt(di * di + dj * dj) - r) <= t / 2.0) lienzo.poner(i, j);
            }
    }
    if (m.punto || es_punto) {
        std::uint32_t lado = lado_trazo(p, k.n);
        // Beside a figure the dot takes the parity of the lines, or it would sit half a pixel off:
        // a dot of 3 with lines of 2 is drawn as 4. The dot on its own keeps its size.
        if (!es_punto && lado % 2 != t % 2) ++lado;
        const std::int64_t desde = -((static_cast<std::int64_t>(lado) - 1) / 2);
        const std::int64_t hasta = static_cast<std::int64_t>(lado) - 1 + desde;
        for (std::int64_t j = desde; j <= hasta; ++j)
            for (std::int64_t i = desde; i <= hasta; ++i) lienzo.poner(i, j);
    }
    // Runs once all figures are painted, so it surrounds their union and draws no border where dot
    // and lines meet. A reach of `k.n` already covers the whole square.
    if (c > 0) contornear(k, std::min(c, k.n));

    const double alfa = std::min<std::uint32_t>(m.opacidad, 100) / 100.0;
    const Color forma = premultiplicado(color_rgb(m.color), alfa);
    const Color borde = premultiplicado(color_rgb(m.color_contorno), alfa);

    const double x2 = std::round(dx * 10) / 10, y2 = std::round(dy * 10) / 10;
    // Floor, not truncation, keeps the fraction from 0 to below 1 for negative offsets too: -2.3
    // becomes -3 and 0.7. With the rounding to tenths, a fraction that is not zero is about 0.1 or
    // more, well over the threshold.
    const double ix = std::floor(x2), iy = std::floor(y2);
    const double fx = x2 - ix, fy = y2 - iy;
    const bool fraccion = fx > 0.001 || fy > 0.001;
    // A shifted picture spills into one more column and row.
    img.lado = fraccion ? k.n + 1 : k.n;
    img.pixeles.assign(std::size_t{img.lado} * img.lado, 0);
    const auto empaquetar = [](const Color& v) { return canal(v.a) << 24 | canal(v.r) << 16 | canal(v.g) << 8 | canal(v.b); };
    if (!fraccion) {
        // Three colours in all: one look-up a pixel.
        const std::uint32_t tabla[3] = {0, empaquetar(forma), empaquetar(borde)};
        for (std::size_t i = 0; i < k.valores.size(); ++i) img.pixeles[i] = tabla[k.valores[i]];
    } else {
        // Each picture pixel mixes four mask pixels of three colours: its 81 possible values are
        // worked out once, and each pixel is one look-up.
        const double pesos[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        const Color colores[3] = {Color{}, forma, borde};
        std::uint32_t mezclas[81];
        for (int i = 0; i < 81; ++i) {
            Color v;
            // `i` is read as four base 3 digits, lowest first, in the order of `pesos`. 5 gives 2,
            // 1, 0, 0: outline at the pixel itself, shape at its left. The index built for each
            // picture pixel below must keep this order.
            for (int p = 0, resto = i; p < 4; ++p, resto /= 3) {
                const Color& c = colores[resto % 3];
                v.a += c.a * pesos[p];
                v.r += c.r * pesos[p];
                v.g += c.g * pesos[p];
                v.b += c.b * pesos[p];
            }
            mezclas[i] = empaquetar(v);
        }
        const auto valor = [&](std::int64_t x, std::int64_t y) -> int {
            // Neighbours beyond the mask count as empty, which the first and the added last row
            // and column depend on.
            if (x < 0 || y < 0 || x >= k.n || y >= k.n) return 0;
            return k.en(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        };
        for (std::int64_t y = 0; y < img.lado; ++y)
            for (std::int64_t x = 0; x < img.lado; ++x)
                img.pixeles[static_cast<std::size_t>(y * img.lado + x)] =
                    mezclas[valor(x, y) + 3 * valor(x - 1, y) + 9 * valor(x, y - 1) + 27 * valor(x - 1, y - 1)];
    }

    // Truncating halves: the centre lands on the right or lower of two middle pixels.
    const std::int64_t x = std::int64_t{monitor.x} + monitor.ancho / 2 + a_i32(ix) - h;
    // Places row `h` of the picture on the monitor's middle row: with a height of 1080 at y 0, `h`
    // 14 and no offset, the top is 540 - 14 = 526.
    const std::int64_t y = std::int64_t{monitor.y} + monitor.alto / 2 + a_i32(iy) - h;
    img.x = a_i32(static_cast<double>(x));
    img.y = a_i32(static_cast<double>(y));
    return img;
}

void dibujar(plataforma::VentanaCapa& ventana, const Mirilla& m, const plataforma::Rectangulo& monitor) {
    // The drawing is worked out whole before the window is touched, at the factor of the monitor
    // it goes to.
    const Imagen img = renderizar(m, monitor, escala_monitor(monitor));
    const auto lado = static_cast<std::int32_t>(img.lado);
    pintar_capa(ventana, img.x, img.y, lado, lado, img.pixeles);
}

}  // namespace mirilla
