#include "plataforma/camaras.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::Resultado;

std::optional<std::string> leer_atributo(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return std::nullopt;
    std::string t = s.str();
    // sysfs ends every attribute with one line feed; it is not part of the value.
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

std::optional<unsigned> numero_de(std::string_view nombre) {
    constexpr std::string_view prefijo = "video";
    if (nombre.substr(0, prefijo.size()) != prefijo || nombre.size() == prefijo.size()) return std::nullopt;
    unsigned n = 0;
    auto resto = nombre.substr(prefijo.size());
    auto [fin, ec] = std::from_chars(resto.data(), resto.data() + resto.size(), n);
    if (ec != std::errc{} || fin != resto.data() + resto.size()) return std::nullopt;
    return n;
}

FalloCamara fallo_de(int e) {
    FalloCamara f;
    f.texto = std::strerror(e);
    switch (e) {
    case EBUSY: f.causa = CausaCamara::Ocupada; break;
    case EACCES:
    case EPERM: f.causa = CausaCamara::Denegada; break;
    case ENODEV:
    case ENOENT:
    case ENXIO:
    case EIO: f.causa = CausaCamara::Desconectada; break;
    default: f.causa = CausaCamara::Otra;
    }
    return f;
}

int control(int fd, unsigned long peticion, void* arg) {
    int r;
    do r = ::ioctl(fd, peticion, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// A capture node read through memory-mapped buffers.
class DispositivoV4l2 final : public DispositivoCamara {
public:
    DispositivoV4l2(int fd, int aviso) : fd_(fd), aviso_(aviso) {}
    ~DispositivoV4l2() override {
        if (en_marcha_) {
            v4l2_buf_type t = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            control(fd_, VIDIOC_STREAMOFF, &t);
        }
        for (const auto& [p, n] : mapas_) ::munmap(p, n);
        ::close(fd_);
        ::close(aviso_);
    }

    std::vector<FormatoCamara> formatos() override {
        return enumerar_formatos_v4l2([this](unsigned long peticion, void* arg) { return control(fd_, peticion, arg); });
    }

    std::variant<FormatoCamara, FalloCamara> empezar(const FormatoCamara& pedido) override {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = pedido.ancho;
        f.fmt.pix.height = pedido.alto;
        f.fmt.pix.pixelformat = pedido.codigo;
        f.fmt.pix.field = V4L2_FIELD_ANY;
        if (control(fd_, VIDIOC_S_FMT, &f) < 0) return fallo_de(errno);
        if (pedido.fps_num > 0 && pedido.fps_den > 0) {
            v4l2_streamparm p{};
            p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            p.parm.capture.timeperframe.numerator = pedido.fps_den;
            p.parm.capture.timeperframe.denominator = pedido.fps_num;
            control(fd_, VIDIOC_S_PARM, &p);  // a device that keeps its own rate still captures
        }
        v4l2_requestbuffers rb{};
        rb.count = 4;
        rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        rb.memory = V4L2_MEMORY_MMAP;
        if (control(fd_, VIDIOC_REQBUFS, &rb) < 0) return fallo_de(errno);
        for (std::uint32_t i = 0; i < rb.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (control(fd_, VIDIOC_QUERYBUF, &b) < 0) return fallo_de(errno);
            void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED) return fallo_de(errno);
            mapas_.emplace_back(p, b.length);
            if (control(fd_, VIDIOC_QBUF, &b) < 0) return fallo_de(errno);
        }
        v4l2_buf_type t = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (control(fd_, VIDIOC_STREAMON, &t) < 0) return fallo_de(errno);
        en_marcha_ = true;
        formato_ = {f.fmt.pix.pixelformat, f.fmt.pix.width, f.fmt.pix.height, pedido.fps_num, pedido.fps_den};
        paso_ = f.fmt.pix.bytesperline;
        return formato_;
    }

    LecturaCamara leer() override {
        LecturaCamara r;
        if (pendiente_) {
            control(fd_, VIDIOC_QBUF, &*pendiente_);
            pendiente_.reset();
        }
        pollfd p[2] = {{fd_, POLLIN, 0}, {aviso_, POLLIN, 0}};
        const int n = ::poll(p, 2, 500);
        if (n < 0 && errno != EINTR) {
            r.tipo = LecturaCamara::Tipo::Fallo;
            r.fallo = fallo_de(errno);
            return r;
        }
        if (p[1].revents) {
            r.tipo = LecturaCamara::Tipo::Fallo;
            r.fallo = {CausaCamara::Otra, "cerrada"};
            return r;
        }
        if (n <= 0) return r;
        if (p[0].revents & (POLLERR | POLLHUP)) {
            r.tipo = LecturaCamara::Tipo::Fallo;
            r.fallo = fallo_de(ENODEV);
            return r;
        }
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (control(fd_, VIDIOC_DQBUF, &b) < 0) {
            if (errno == EAGAIN) return r;
            r.tipo = LecturaCamara::Tipo::Fallo;
            r.fallo = fallo_de(errno);
            return r;
        }
        pendiente_ = b;
        if (b.index >= mapas_.size()) return r;
        r.tipo = LecturaCamara::Tipo::Cuadro;
        r.cuadro.datos = static_cast<const std::uint8_t*>(mapas_[b.index].first);
        r.cuadro.bytes = std::min<std::size_t>(b.bytesused, mapas_[b.index].second);
        r.cuadro.codigo = formato_.codigo;
        r.cuadro.ancho = formato_.ancho;
        r.cuadro.alto = formato_.alto;
        r.cuadro.paso = paso_;
        return r;
    }

    void cerrar() override {
        const std::uint64_t uno = 1;
        [[maybe_unused]] auto n = ::write(aviso_, &uno, sizeof uno);
    }

private:
    int fd_, aviso_;
    bool en_marcha_ = false;
    FormatoCamara formato_;
    std::uint32_t paso_ = 0;
    std::vector<std::pair<void*, std::size_t>> mapas_;
    std::optional<v4l2_buffer> pendiente_;
};

class CamarasV4l2 final : public Camaras {
public:
    explicit CamarasV4l2(fs::path raiz) : raiz_(std::move(raiz)) {}

    Resultado<std::vector<DispositivoVideo>> listar() override {
        const fs::path clase = raiz_ / "sys/class/video4linux";
        std::error_code ec;
        if (!fs::exists(clase, ec)) {
            if (ec) return fallo(fmt::format("No puedo leer «{}»: {}", clase.string(), ec.message()));
            return std::vector<DispositivoVideo>{};  // no video driver loaded: no cameras
        }
        std::vector<std::pair<unsigned, fs::path>> nodos;
        fs::directory_iterator it(clase, ec), fin;
        if (ec) return fallo(fmt::format("No puedo leer «{}»: {}", clase.string(), ec.message()));
        for (; it != fin; it.increment(ec)) {
            if (ec) return fallo(fmt::format("No puedo leer «{}»: {}", clase.string(), ec.message()));
            auto nombre = it->path().filename().string();
            if (auto n = numero_de(nombre)) nodos.emplace_back(*n, it->path());
        }
        std::sort(nodos.begin(), nodos.end());
        std::vector<DispositivoVideo> lista;
        for (const auto& [n, ruta] : nodos) {
            // A device exposes its capture node first (index 0); further nodes carry metadata.
            if (auto indice = leer_atributo(ruta / "index"); indice && *indice != "0") continue;
            DispositivoVideo d;
            d.enlace = "/dev/" + ruta.filename().string();
            d.nombre = leer_atributo(ruta / "name");
            lista.push_back(std::move(d));
        }
        return lista;
    }

    std::variant<std::unique_ptr<DispositivoCamara>, FalloCamara> abrir(const std::string& enlace) override {
        const int fd = ::open(enlace.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return fallo_de(errno);
        v4l2_capability cap{};
        const std::uint32_t c = control(fd, VIDIOC_QUERYCAP, &cap) == 0
                                    ? (cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities)
                                    : 0;
        if (!(c & V4L2_CAP_VIDEO_CAPTURE) || !(c & V4L2_CAP_STREAMING)) {
            ::close(fd);
            return FalloCamara{CausaCamara::Otra, "no es un dispositivo de captura"};
        }
        const int aviso = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (aviso < 0) {
            const int e = errno;
            ::close(fd);
            return fallo_de(e);
        }
        return std::make_unique<DispositivoV4l2>(fd, aviso);
    }

private:
    fs::path raiz_;
};

constinit Instancia<Camaras> instancia_camaras([] { return camaras_v4l2(); });

}  // namespace

std::vector<FormatoCamara> enumerar_formatos_v4l2(const std::function<int(unsigned long, void*)>& pedir) {
    // A device that never says "no more" would keep a loop going: each list is capped.
    constexpr std::uint32_t kMaxFormatos = 64, kMaxTamanos = 64, kMaxIntervalos = 32;
    std::vector<FormatoCamara> r;
    for (std::uint32_t i = 0; i < kMaxFormatos; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (pedir(VIDIOC_ENUM_FMT, &d) < 0) break;
        for (std::uint32_t j = 0; j < kMaxTamanos; ++j) {
            v4l2_frmsizeenum t{};
            t.index = j;
            t.pixel_format = d.pixelformat;
            if (pedir(VIDIOC_ENUM_FRAMESIZES, &t) < 0) break;
            const bool discreto = t.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            // A range: its largest size stands for it.
            const std::uint32_t w = discreto ? t.discrete.width : t.stepwise.max_width;
            const std::uint32_t h = discreto ? t.discrete.height : t.stepwise.max_height;
            bool con_ritmo = false;
            for (std::uint32_t k = 0; k < kMaxIntervalos; ++k) {
                v4l2_frmivalenum v{};
                v.index = k;
                v.pixel_format = d.pixelformat;
                v.width = w;
                v.height = h;
                if (pedir(VIDIOC_ENUM_FRAMEINTERVALS, &v) < 0) break;
                // An interval of n/d seconds is d/n frames per second; a range by its fastest.
                const bool ivl_discreto = v.type == V4L2_FRMIVAL_TYPE_DISCRETE;
                const auto& f = ivl_discreto ? v.discrete : v.stepwise.min;
                r.push_back({d.pixelformat, w, h, f.denominator, f.numerator});
                con_ritmo = true;
                if (!ivl_discreto) break;
            }
            if (!con_ritmo) r.push_back({d.pixelformat, w, h, 0, 0});
            if (!discreto) break;
        }
    }
    return r;
}

std::shared_ptr<Camaras> camaras_v4l2(fs::path raiz) { return std::make_shared<CamarasV4l2>(std::move(raiz)); }

std::shared_ptr<Camaras> camaras() { return instancia_camaras.obtener(); }

void fijar_camaras(std::shared_ptr<Camaras> c) { instancia_camaras.fijar(std::move(c)); }

}  // namespace plataforma
