#include "replay/imagen_escena.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "biblioteca/imagenes.hpp"

namespace replay::escena {

namespace {

// The source pixels one target pixel takes along one axis, with their weights (summing to 1).
struct Pesos {
    std::vector<std::uint32_t> desde;   // first source index, per target index
    std::vector<std::uint32_t> cuantos;  // how many source indices, per target index
    std::vector<std::size_t> inicio;     // where its weights start in `w`
    std::vector<float> w;
};

// A triangle filter as wide as one target pixel in source pixels (so a strong reduction averages
// every source pixel instead of skipping most of them), and plain bilinear when enlarging.
Pesos pesos(std::uint32_t origen, std::uint32_t destino) {
    Pesos p;
    const double escala = double(origen) / destino;
    const double radio = std::max(1.0, escala);
    for (std::uint32_t i = 0; i < destino; ++i) {
        const double centro = (i + 0.5) * escala;
        const auto lo = static_cast<std::uint32_t>(std::max(0.0, std::floor(centro - radio)));
        const auto hi = static_cast<std::uint32_t>(std::min<double>(origen, std::ceil(centro + radio)));
        p.desde.push_back(lo);
        p.inicio.push_back(p.w.size());
        double suma = 0;
        for (std::uint32_t j = lo; j < hi; ++j) suma += std::max(0.0, 1.0 - std::abs((j + 0.5 - centro) / radio));
        std::uint32_t n = 0;
        for (std::uint32_t j = lo; j < hi; ++j) {
            const double v = std::max(0.0, 1.0 - std::abs((j + 0.5 - centro) / radio));
            p.w.push_back(static_cast<float>(suma > 0 ? v / suma : 1.0 / (hi - lo)));
            ++n;
        }
        p.cuantos.push_back(n);
    }
    return p;
}

// Scaled in premultiplied light, so the colour of transparent pixels does not bleed into their
// neighbours; back to straight RGBA for the premultiplying step every picture takes. One target
// row at a time: a picture of tens of millions of pixels needs no second copy of itself.
imagenes::Pixeles escalar(const imagenes::Pixeles& o, std::uint32_t ancho, std::uint32_t alto) {
    const Pesos px = pesos(o.ancho, ancho), py = pesos(o.alto, alto);
    imagenes::Pixeles r;
    r.ancho = ancho;
    r.alto = alto;
    r.alfa = o.alfa;
    r.rgba.resize(std::size_t(ancho) * alto * 4);
    std::vector<float> acumulada(std::size_t(ancho) * 4);
    for (std::uint32_t y = 0; y < alto; ++y) {
        std::fill(acumulada.begin(), acumulada.end(), 0.0f);
        for (std::uint32_t k = 0; k < py.cuantos[y]; ++k) {
            const std::uint32_t sy = py.desde[y] + k;
            const float wy = py.w[py.inicio[y] + k];
            const std::uint8_t* origen = o.rgba.data() + std::size_t(sy) * o.ancho * 4;
            for (std::uint32_t x = 0; x < ancho; ++x) {
                float c[4] = {0, 0, 0, 0};
                for (std::uint32_t j = 0; j < px.cuantos[x]; ++j) {
                    const std::uint8_t* s = origen + std::size_t(px.desde[x] + j) * 4;
                    const float w = px.w[px.inicio[x] + j] * s[3];
                    c[0] += w * s[0];
                    c[1] += w * s[1];
                    c[2] += w * s[2];
                    c[3] += w;
                }
                for (int i = 0; i < 4; ++i) acumulada[std::size_t(x) * 4 + i] += wy * c[i];
            }
        }
        std::uint8_t* destino = r.rgba.data() + std::size_t(y) * ancho * 4;
        for (std::uint32_t x = 0; x < ancho; ++x) {
            const float* a = &acumulada[std::size_t(x) * 4];
            const float alfa = std::clamp(a[3], 0.0f, 255.0f);
            for (int i = 0; i < 3; ++i)
                destino[x * 4 + i] = alfa > 0 ? static_cast<std::uint8_t>(std::lround(std::clamp(a[i] / a[3], 0.0f, 255.0f))) : 0;
            destino[x * 4 + 3] = static_cast<std::uint8_t>(std::lround(alfa));
        }
    }
    return r;
}

ImagenEscena premultiplicar(const imagenes::Pixeles& p) {
    ImagenEscena r;
    r.ancho = p.ancho;
    r.alto = p.alto;
    r.bgra.resize(p.rgba.size());
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        const unsigned a = p.rgba[i + 3];
        r.bgra[i] = static_cast<std::uint8_t>(p.rgba[i + 2] * a / 255);
        r.bgra[i + 1] = static_cast<std::uint8_t>(p.rgba[i + 1] * a / 255);
        r.bgra[i + 2] = static_cast<std::uint8_t>(p.rgba[i] * a / 255);
        r.bgra[i + 3] = static_cast<std::uint8_t>(a);
    }
    return r;
}

}  // namespace

std::optional<ImagenEscena> imagen_de_bytes(std::string_view bytes) {
    // The header is believed first: a small file may claim a picture too big to decode.
    const auto declarado = imagenes::tamano_declarado(bytes);
    if (!declarado || declarado->ancho > kLadoImagen || declarado->alto > kLadoImagen) return std::nullopt;
    auto p = imagenes::decodificar(bytes);
    if (!p || p->ancho == 0 || p->alto == 0) return std::nullopt;
    if (p->ancho > kLadoEscena || p->alto > kLadoEscena) {
        const double f = std::min(double(kLadoEscena) / p->ancho, double(kLadoEscena) / p->alto);
        const auto lado = [&](std::uint32_t v) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(v * f), 1L, long{kLadoEscena}));
        };
        *p = escalar(*p, lado(p->ancho), lado(p->alto));
    }
    return premultiplicar(*p);
}

namespace {

std::optional<std::string> leer_acotado(const std::filesystem::path& ruta) {
    std::error_code ec;
    const auto tam = std::filesystem::file_size(ruta, ec);
    if (ec || tam > kBytesImagen) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    // Read to the size taken only: the file may have grown since.
    std::string b(static_cast<std::size_t>(tam), '\0');
    f.read(b.data(), static_cast<std::streamsize>(b.size()));
    if (f.bad()) return std::nullopt;
    b.resize(static_cast<std::size_t>(f.gcount()));
    return b;
}

}  // namespace

std::optional<ImagenEscena> cargar_imagen(const std::filesystem::path& ruta) {
    const auto b = leer_acotado(ruta);
    if (!b) return std::nullopt;
    return imagen_de_bytes(*b);
}

std::optional<std::string> miniatura(const std::filesystem::path& ruta) {
    const auto b = leer_acotado(ruta);
    if (!b) return std::nullopt;
    // The same pictures the stream takes: a GIF or AVIF the web view could show is not one of them.
    const auto declarado = imagenes::tamano_declarado(*b);
    if (!declarado || declarado->ancho > kLadoImagen || declarado->alto > kLadoImagen) return std::nullopt;
    const auto reducida = imagenes::reducir_imagen_ajena(*b, kLadoMiniatura, kLadoMiniatura);
    if (!reducida) return std::nullopt;
    const auto tipo = imagenes::tipo_imagen(*reducida);
    if (!tipo) return std::nullopt;
    return imagenes::url_datos(*tipo, *reducida);
}

}  // namespace replay::escena
