#include "replay/vertical.hpp"

#include <algorithm>
#include <cmath>

#include "idioma/idioma.hpp"
#include "nucleo/variantes.hpp"
#include "plataforma/entorno.hpp"
#include "replay/eleccion_codificador.hpp"
#include "replay/superficies.hpp"

namespace replay::vertical {

namespace {

using Bytes = std::vector<std::uint8_t>;

void con_codigo(Bytes& r, std::span<const std::uint8_t> unidad) {
    r.insert(r.end(), {0, 0, 0, 1});
    r.insert(r.end(), unidad.begin(), unidad.end());
}

std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t i) { return std::uint32_t(b[i]) << 8 | b[i + 1]; }

nucleo::Fallo no_vertical() { return nucleo::fallo(idioma::traducir("Este clip no se puede pasar a vertical")); }
nucleo::Fallo no_se_pudo(const std::string& error) {
    return nucleo::fallo(idioma::traducir("No se pudo pasar a vertical ({error})", {{"error", idioma::motivo(error)}}));
}

// Bilinear with 8-bit weights, each source row blended across once into 16-bit sums (at most
// 255 × 256), then two such rows blended down: the same sums, in the same integers, as blending
// the four neighbours of each output at once, at a fraction of the work, since the picture grows
// and every source row serves about two output rows.
KESTRUN_VARIANTES void atravesar_luma(const std::uint8_t* fuente, const Tabla& t, std::uint16_t* o) {
    const std::size_t n = t.indice.size();
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t w = t.peso[x];
        o[x] = static_cast<std::uint16_t>(fuente[t.indice[x]] * (256 - w) + fuente[t.siguiente[x]] * w);
    }
}

KESTRUN_VARIANTES void atravesar_croma(const std::uint8_t* fuente, const Tabla& t, std::uint16_t* o) {
    const std::size_t n = t.indice.size();
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t w = t.peso[x], i = 2 * t.indice[x], j = 2 * t.siguiente[x];
        o[2 * x] = static_cast<std::uint16_t>(fuente[i] * (256 - w) + fuente[j] * w);
        o[2 * x + 1] = static_cast<std::uint16_t>(fuente[i + 1] * (256 - w) + fuente[j + 1] * w);
    }
}

class Filas {
public:
    // `esc` 1 for luma, 2 for interleaved chroma pairs.
    Filas(const Tabla& t, std::uint32_t esc) : t_(t), esc_(esc) {
        for (auto& f : h_) f.resize(t.indice.size() * esc);
    }

    const std::uint16_t* fila(const std::uint8_t* fuente, std::uint32_t r, std::uint32_t evitar) {
        for (int k = 0; k < 2; ++k)
            if (cual_[k] == r) return h_[k].data();
        const int k = cual_[0] == evitar ? 1 : 0;
        cual_[k] = r;
        std::uint16_t* o = h_[k].data();
        if (esc_ == 1) atravesar_luma(fuente, t_, o);
        else atravesar_croma(fuente, t_, o);
        return o;
    }

private:
    const Tabla& t_;
    std::uint32_t esc_;
    std::vector<std::uint16_t> h_[2];
    std::uint32_t cual_[2] = {~0u, ~0u};
};

KESTRUN_VARIANTES void abajo(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t wy, std::uint8_t* o, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x)
        o[x] = static_cast<std::uint8_t>((std::uint32_t(a[x]) * (256 - wy) + std::uint32_t(b[x]) * wy + 32'768) >> 16);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> cabecera_secuencia(mkv::CodecVideo codec, std::span<const std::uint8_t> p) {
    Bytes r;
    if (codec == mkv::CodecVideo::Av1) {
        if (p.size() < 4) return std::nullopt;
        return Bytes(p.begin() + 4, p.end());
    }
    if (codec == mkv::CodecVideo::H264) {
        if (p.size() < 6) return std::nullopt;
        std::size_t i = 6;
        auto unidades = [&](std::uint32_t n) {
            for (std::uint32_t k = 0; k < n; ++k) {
                if (i + 2 > p.size()) return false;
                const std::uint32_t largo = be16(p, i);
                i += 2;
                if (largo > p.size() - i) return false;
                con_codigo(r, p.subspan(i, largo));
                i += largo;
            }
            return true;
        };
        if (!unidades(p[5] & 0x1F)) return std::nullopt;
        if (i >= p.size()) return std::nullopt;
        const std::uint32_t pps = p[i++];
        if (!unidades(pps)) return std::nullopt;
        return r;
    }
    if (p.size() < 23) return std::nullopt;
    const std::uint32_t arrays = p[22];
    std::size_t i = 23;
    for (std::uint32_t a = 0; a < arrays; ++a) {
        if (i + 3 > p.size()) return std::nullopt;
        const std::uint32_t n = be16(p, i + 1);
        i += 3;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (i + 2 > p.size()) return std::nullopt;
            const std::uint32_t largo = be16(p, i);
            i += 2;
            if (largo > p.size() - i) return std::nullopt;
            con_codigo(r, p.subspan(i, largo));
            i += largo;
        }
    }
    return r;
}

std::vector<std::uint8_t> a_codigos_inicio(std::span<const std::uint8_t> m) {
    Bytes r;
    r.reserve(m.size() + 16);
    std::size_t i = 0;
    while (m.size() - i >= 4) {
        const std::uint64_t largo = std::uint64_t(m[i]) << 24 | std::uint64_t(m[i + 1]) << 16 | std::uint64_t(m[i + 2]) << 8 | m[i + 3];
        i += 4;
        if (largo > m.size() - i) break;
        con_codigo(r, m.subspan(i, static_cast<std::size_t>(largo)));
        i += static_cast<std::size_t>(largo);
    }
    return r;
}

Recorte ventana_recorte(std::uint32_t ancho, std::uint32_t alto, double vertical) {
    Recorte r;
    if (alto < 4) {
        r.ancho = 2;
    } else {
        const std::uint64_t nueve = (std::uint64_t(alto) * 9 / 16) & ~std::uint64_t(1);
        const std::uint64_t par = ancho & ~std::uint32_t(1);
        r.ancho = static_cast<std::uint32_t>(std::min(nueve, par));
        if (r.ancho < 3) r.ancho = 2;
    }
    const double hueco = ancho > r.ancho ? double(ancho - r.ancho) : 0.0;
    const double v = std::isnan(vertical) ? 0.0 : std::clamp(vertical, 0.0, 1.0);
    const double x = std::clamp(hueco * v, 0.0, 4'294'967'295.0);
    r.x = static_cast<std::uint32_t>(x) & ~std::uint32_t(1);
    return r;
}

std::uint32_t fps_de(std::span<const almacen::Muestra> muestras) {
    if (muestras.size() < 2) return 60;
    const auto [menor, mayor] = std::minmax_element(muestras.begin(), muestras.end(),
                                                    [](const auto& a, const auto& b) { return a.tiempo < b.tiempo; });
    if (mayor->tiempo <= menor->tiempo) return 60;
    const auto r = static_cast<std::int64_t>(muestras.size() - 1) * 10'000'000 / (mayor->tiempo - menor->tiempo);
    return r < 46 ? 30 : 60;
}

Tabla tabla_escala(std::uint32_t s, std::uint32_t n) {
    Tabla t;
    t.indice.resize(n);
    t.siguiente.resize(n);
    t.peso.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t g = n < 2 ? 0 : (std::uint64_t(s) * 256 - 256) * i / (n - 1);
        t.indice[i] = static_cast<std::uint32_t>(g / 256);
        t.siguiente[i] = std::min<std::uint32_t>(t.indice[i] + 1, s - 1);
        t.peso[i] = static_cast<std::uint16_t>(g % 256);
    }
    return t;
}

Escalador crear_escalador(const Recorte& r, std::uint32_t alto) {
    Escalador e;
    e.recorte = r;
    e.alto = alto;
    e.columnas = tabla_escala(r.ancho, kAncho);
    e.filas = tabla_escala(alto, kAlto);
    e.pares = tabla_escala(r.ancho / 2, kAncho / 2);
    e.filas_croma = tabla_escala(alto / 2, kAlto / 2);
    return e;
}

namespace {

// The planes as the decoder gives them, without first copying them into one buffer.
void escalar_planos(const Escalador& e, const std::uint8_t* y, const std::uint8_t* uv, const Disposicion& d,
                    std::span<std::uint8_t> destino) {
    const std::size_t x0 = e.recorte.x;
    Filas luma(e.columnas, 1);
    for (std::uint32_t fy = 0; fy < kAlto; ++fy) {
        const std::uint32_t r0 = e.filas.indice[fy], r1 = e.filas.siguiente[fy];
        const std::uint16_t* a = luma.fila(y + std::size_t(r0) * d.paso + x0, r0, r1);
        const std::uint16_t* b = luma.fila(y + std::size_t(r1) * d.paso + x0, r1, r0);
        abajo(a, b, e.filas.peso[fy], destino.data() + std::size_t(fy) * kAncho, kAncho);
    }
    const std::size_t xc = x0 & ~std::size_t(1);
    std::uint8_t* salida_uv = destino.data() + std::size_t(kAncho) * kAlto;
    Filas croma(e.pares, 2);
    for (std::uint32_t fy = 0; fy < kAlto / 2; ++fy) {
        const std::uint32_t r0 = e.filas_croma.indice[fy], r1 = e.filas_croma.siguiente[fy];
        const std::uint16_t* a = croma.fila(uv + std::size_t(r0) * d.paso + xc, r0, r1);
        const std::uint16_t* b = croma.fila(uv + std::size_t(r1) * d.paso + xc, r1, r0);
        abajo(a, b, e.filas_croma.peso[fy], salida_uv + std::size_t(fy) * kAncho, kAncho);
    }
}

}  // namespace

void escalar(const Escalador& e, std::span<const std::uint8_t> cuadro, const Disposicion& d, std::span<std::uint8_t> destino) {
    escalar_planos(e, cuadro.data(), cuadro.data() + std::size_t(d.filas) * d.paso, d, destino);
}

namespace {

// Every frame the decoder can give now: those inside the cut, cropped and scaled, to the encoder.
struct Paso {
    editor::Decodificador& decodificador;
    const Entrada& entrada;
    Recorte recorte;
    std::optional<Escalador> escalador;
    Bytes salida = Bytes(kBytesCuadro, 0);
    editor::CodificadorAbierto& codificador;
    almacen::AlmacenCompartido& tienda;
    std::int64_t duracion = 0;
};

nucleo::Resultado<void> recortar(Paso& p) {
    for (;;) {
        auto s = editor::recibir_imagen(p.decodificador);
        if (!s) return s.error();
        if (s->tipo == editor::Salida::NecesitaEntrada) return nucleo::hecho();
        if (s->tipo == editor::Salida::CambioDeFormato) {
            if (auto r = editor::elegir_salida_nv12(p.decodificador); !r) return r;
            continue;
        }
        auto& im = *s->imagen;
        const std::int64_t t = im.tiempo;
        if (t < p.entrada.inicio || t >= p.entrada.fin) continue;
        Disposicion d{im.ancho, im.alto, std::min(im.ancho, p.entrada.ancho), std::min(im.alto, p.entrada.alto)};
        if (p.recorte.ancho < 2 || d.alto < 2 || p.recorte.x + p.recorte.ancho > d.ancho) continue;
        if (d.paso < d.ancho || d.filas < d.alto) continue;
        if (im.y.size() < std::size_t(d.filas) * d.paso || im.uv.size() < std::size_t(d.alto) * d.paso / 2) continue;
        if (!p.escalador || p.escalador->alto != d.alto) p.escalador = crear_escalador(p.recorte, d.alto);
        escalar_planos(*p.escalador, im.y.data(), im.uv.data(), d, p.salida);
        codificador::CuadroNv12 c;
        c.tiempo = t;
        c.duracion = p.duracion;
        c.y = p.salida.data();
        c.paso_y = kAncho;
        c.uv = p.salida.data() + std::size_t(kAncho) * kAlto;
        c.paso_uv = kAncho;
        if (auto r = editor::procesar_muestra(p.codificador.estado, c, p.tienda, *p.codificador.celda); !r)
            return no_se_pudo(r.mensaje());
    }
}

codificador::Codec codec_de(mkv::CodecVideo c) { return static_cast<codificador::Codec>(c); }

}  // namespace

nucleo::Resultado<Recodificado> pasar_a_vertical(const Entrada& e, FabricaDecodificador fabrica) {
    if (e.ancho == 0 || e.alto == 0 || e.ancho > kLadoMaximo || e.alto > kLadoMaximo) return no_vertical();
    std::int64_t fin_real = 0;
    for (const auto& m : e.muestras) fin_real = std::max(fin_real, m.tiempo + m.duracion);
    if (std::min(e.fin, fin_real) - e.inicio > kLimite)
        return nucleo::fallo(idioma::traducir("En vertical, como mucho {n} minutos: corta un trozo más corto", {{"n", "10"}}));
    const auto cabecera = cabecera_secuencia(e.codec, e.privado);
    if (!cabecera) return no_vertical();
    const Recorte recorte = ventana_recorte(e.ancho, e.alto, e.vertical);
    const std::uint32_t fps = fps_de(e.muestras);

    codificador::Descripcion desc;
    desc.codec = codec_de(e.codec);
    desc.ancho = e.ancho;
    desc.alto = e.alto;
    std::unique_ptr<editor::Decodificador> dec;
    if (auto d = fabrica(desc); d && editor::elegir_salida_nv12(**d)) dec = std::move(*d);
    if (!dec)
        return nucleo::fallo(plataforma::entorno()->sistema() == "windows"
                                 ? idioma::traducir("Windows no puede descomprimir este clip: falta la extensión de vídeo HEVC o AV1 de Microsoft Store")
                                 : idioma::traducir("Este equipo no puede descomprimir este clip: falta el decodificador de HEVC o AV1 (el de AV1 es libdav1d)."));

    codificador::AjustesCodificador a;
    a.codec = codificador::Codec::H264;
    a.ancho = kAncho;
    a.alto = kAlto;
    a.fps = fps;
    a.bitrate = 12'000'000;
    a.qp = 0;
    auto enc = editor::abrir_codificador(a);
    if (!enc) {
        a.dispositivo = {codificador::Dispositivo::Tipo::Cpu, 0};
        enc = editor::abrir_codificador(a);
    }
    if (!enc) return no_se_pudo(enc.mensaje());
    auto alm = almacen::crear(std::nullopt, almacen::kVentanaSinFin);
    if (!alm) {
        editor::cerrar_codificador(enc->estado);
        return no_se_pudo(alm.mensaje());
    }
    auto tienda = almacen::compartir(std::move(*alm));
    Paso paso{*dec, e, recorte, std::nullopt, Bytes(kBytesCuadro, 0), *enc, *tienda, 10'000'000 / fps};
    auto hecho = [&]() -> nucleo::Resultado<void> {
        Bytes entrada;
        for (const auto& m : e.muestras) {
            auto datos = almacen::leer_trozo(m);
            if (!datos) return datos.error();
            entrada.clear();
            if (e.codec == mkv::CodecVideo::Av1) entrada.insert(entrada.end(), {0x12, 0x00});
            if (m.clave) entrada.insert(entrada.end(), cabecera->begin(), cabecera->end());
            // A clip's samples are in container form; the recorder's own store keeps start codes.
            if (e.codec == mkv::CodecVideo::Av1 || m.empaquetada == 0) {
                entrada.insert(entrada.end(), datos->begin(), datos->end());
            } else {
                const auto sc = a_codigos_inicio(*datos);
                entrada.insert(entrada.end(), sc.begin(), sc.end());
            }
            if (auto r = editor::decodificar(*dec, entrada, m.tiempo); !r) return no_se_pudo(r.mensaje());
            if (auto r = recortar(paso); !r) return r;
        }
        if (auto r = editor::fin_de_decodificacion(*dec); !r) return no_se_pudo(r.mensaje());
        if (auto r = recortar(paso); !r) return r;
        if (auto r = editor::vaciar_codificador(enc->estado, *tienda, *enc->celda); !r) return no_se_pudo(r.mensaje());
        return nucleo::hecho();
    }();
    editor::cerrar_codificador(enc->estado);
    if (!hecho) return hecho.error();
    Recodificado r;
    {
        auto c = enc->celda->bloquear();
        if (c.envenenado() || !c->descripcion) return no_vertical();
        r.descripcion = *c->descripcion;
    }
    {
        auto g = tienda->cerrojo.bloquear();
        if (g.envenenado()) return nucleo::fallo("vertical");
        r.muestras = almacen::sacar_muestras(*g);
    }
    r.tienda = tienda;
    return r;
}

}  // namespace replay::vertical
