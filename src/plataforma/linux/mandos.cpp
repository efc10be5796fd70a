/*
 * Reads gamepads straight from Linux's evdev nodes and describes the connected ones from sysfs.
 * estados opens the nodes afresh on each call, asks the kernel which keys and axes are active at
 * that moment and folds them into XInput's button mask. conectados goes through joysticks_evdev,
 * which uses tiene_bit_evdev to pick devices by their text key masks. The two select devices by
 * different tests, so their lists need not line up. The shared instance is set up with the SDL
 * reader, while the evdev one comes from mandos_linux; fijar_mandos puts another in place.
 */
#include "plataforma/mandos.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <system_error>

#include "nucleo/descriptor.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBytesTeclas = KEY_MAX / 8 + 1;
constexpr std::size_t kBytesEjes = ABS_MAX / 8 + 1;

// Bit n sits in byte n / 8, lowest bit first: BTN_GAMEPAD, 304, is bit 0 of byte 38. A code past
// the array reads as not set.
template <std::size_t N>
bool bit(const std::array<unsigned char, N>& b, unsigned n) {
    return n / 8 < N && (b[n / 8] >> (n % 8)) & 1;
}

// A trigger's travel as XInput's 0 to 255, whatever range the driver reports.
std::uint8_t gatillo(int fd, unsigned eje) {
    input_absinfo info{};
    if (::ioctl(fd, EVIOCGABS(eje), &info) < 0 || info.maximum <= info.minimum) return 0;
    const long v = std::clamp<long>(info.value, info.minimum, info.maximum);
    // On a range of 0 to 1023 a reading of 512 gives 512 * 255 / 1023 = 127. The check above also
    // keeps the divisor from being zero.
    return static_cast<std::uint8_t>((v - info.minimum) * 255 / (info.maximum - info.minimum));
}

class MandosLinux final : public Mandos {
public:
    explicit MandosLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    std::vector<EstadoMando> estados() override {
        std::vector<fs::path> nodos;
        std::error_code ec;
        // With the error code passed in, a missing or unreadable folder ends the loop and gives an
        // empty list instead of throwing.
        for (fs::directory_iterator it(raiz_ / "dev/input", ec), fin; !ec && it != fin; it.increment(ec))
            if (it->path().filename().string().rfind("event", 0) == 0) nodos.push_back(it->path());
        // event2 before event10.
        std::sort(nodos.begin(), nodos.end(), [](const fs::path& a, const fs::path& b) {
            // The leading zero lets a bare "event" or a suffix without digits count as 0, where
            // stoul would otherwise throw.
            auto n = [](const fs::path& p) { return std::stoul("0" + p.filename().string().substr(5)); };
            return n(a) < n(b);
        });
        std::vector<EstadoMando> r;
        for (const auto& n : nodos) {
            // XInput has four user slots, so the lowest-numbered pads win.
            if (r.size() == 4) break;
            nucleo::Descriptor fd(::open(n.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            if (!fd.valido()) continue;
            std::array<unsigned char, kBytesTeclas> tiene{}, pulsadas{};
            // Zeroed because the axis query's result is ignored: if it fails, no axis counts as
            // present and the triggers fall back to their keys.
            std::array<unsigned char, kBytesEjes> ejes{};
            if (::ioctl(fd.get(), EVIOCGBIT(EV_KEY, sizeof tiene), tiene.data()) < 0 || !bit(tiene, BTN_GAMEPAD)) continue;
            if (::ioctl(fd.get(), EVIOCGKEY(sizeof pulsadas), pulsadas.data()) < 0) continue;
            (void)::ioctl(fd.get(), EVIOCGBIT(EV_ABS, sizeof ejes), ejes.data());
            EstadoMando e;
            const std::pair<unsigned, std::uint16_t> botones[] = {
                {BTN_DPAD_UP, 0x0001}, {BTN_DPAD_DOWN, 0x0002}, {BTN_DPAD_LEFT, 0x0004}, {BTN_DPAD_RIGHT, 0x0008},
                {BTN_START, 0x0010},   {BTN_SELECT, 0x0020},    {BTN_THUMBL, 0x0040},    {BTN_THUMBR, 0x0080},
                {BTN_TL, 0x0100},      {BTN_TR, 0x0200},        {BTN_SOUTH, 0x1000},     {BTN_EAST, 0x2000},
                {BTN_X, 0x4000},       {BTN_Y, 0x8000},
            };
            for (auto [codigo, mascara] : botones)
                if (bit(pulsadas, codigo)) e.botones |= mascara;
            // Most pads report the cross as a hat.
            auto hat = [&](unsigned eje) {
                input_absinfo info{};
                // A missing hat or a failed query counts as centred. The result is merged into the
                // mask, so pads that report the cross as keys work too.
                if (!bit(ejes, eje) || ::ioctl(fd.get(), EVIOCGABS(eje), &info) < 0) return 0;
                return info.value < 0 ? -1 : info.value > 0 ? 1 : 0;
            };
            if (int y = hat(ABS_HAT0Y)) e.botones |= y < 0 ? 0x0001 : 0x0002;
            if (int x = hat(ABS_HAT0X)) e.botones |= x < 0 ? 0x0004 : 0x0008;
            if (bit(ejes, ABS_Z)) e.gatillo_izquierdo = gatillo(fd.get(), ABS_Z);
            if (bit(ejes, ABS_RZ)) e.gatillo_derecho = gatillo(fd.get(), ABS_RZ);
            // Triggers that are plain keys have no travel, so a press counts as fully pulled. When
            // the axis exists, its value stands.
            if (bit(pulsadas, BTN_TL2) && !bit(ejes, ABS_Z)) e.gatillo_izquierdo = 255;
            if (bit(pulsadas, BTN_TR2) && !bit(ejes, ABS_RZ)) e.gatillo_derecho = 255;
            r.push_back(e);
        }
        return r;
    }

    std::vector<MandoConectado> conectados() override {
        std::vector<MandoConectado> r;
        for (auto& j : joysticks_evdev(raiz_)) r.push_back({{}, std::move(j)});
        return r;
    }

private:
    fs::path raiz_;
};

constinit Instancia<Mandos> instancia_mandos([] { return mandos_sdl(); });

}  // namespace

std::shared_ptr<Mandos> mandos_linux(fs::path raiz) { return std::make_shared<MandosLinux>(std::move(raiz)); }

// The default for a source that cannot describe its pads.
std::vector<MandoConectado> Mandos::conectados() { return {}; }

std::shared_ptr<Mandos> mandos() { return instancia_mandos.obtener(); }

void fijar_mandos(std::shared_ptr<Mandos> m) { instancia_mandos.fijar(std::move(m)); }

namespace {

int digito_hex_evdev(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

}  // namespace

// Tests a bit in sysfs's text mask, whose words are in hexadecimal with the highest first. In
// "7cdb000000000000 0 0 0 0", bit 304 is bit 48 of word 4, counted from the right, and is set.
// Bits beyond the words given read as false, as does a malformed word that should hold the bit.
bool tiene_bit_evdev(std::string_view mascara, unsigned bit) {
    std::vector<std::string_view> palabras;
    std::size_t i = 0;
    while (i < mascara.size()) {
        while (i < mascara.size() && (mascara[i] == ' ' || mascara[i] == '\n')) ++i;
        const std::size_t desde = i;
        while (i < mascara.size() && mascara[i] != ' ' && mascara[i] != '\n') ++i;
        if (i > desde) palabras.push_back(mascara.substr(desde, i - desde));
    }
    // Words are the kernel's longs: 64 bits each here, the last word holding bits 0..63.
    const std::size_t palabra = bit / 64;
    if (palabra >= palabras.size()) return false;
    auto p = palabras[palabras.size() - 1 - palabra];
    // Sixteen hexadecimal digits fill the 64 bits; a longer word would lose its top in the shifts.
    if (p.empty() || p.size() > 16) return false;
    std::uint64_t v = 0;
    for (char c : p) {
        const int d = digito_hex_evdev(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return (v >> (bit % 64)) & 1u;
}

// Returns the bit's position among the set bits, or nothing if it is clear. In "7cdb000000000000 0
// 0 0 0", bit 307 has 304 and 305 set below it and gives 2, while 306 is clear. Unlike
// tiene_bit_evdev, a malformed word anywhere makes the whole mask fail.
std::optional<unsigned> puesto_bit_evdev(std::string_view mascara, unsigned bit) {
    std::vector<std::uint64_t> palabras;  // least significant first
    std::size_t i = mascara.size();
    while (i > 0) {
        while (i > 0 && (mascara[i - 1] == ' ' || mascara[i - 1] == '\n')) --i;
        const std::size_t hasta = i;
        while (i > 0 && mascara[i - 1] != ' ' && mascara[i - 1] != '\n') --i;
        // Only separators were left, so there is no further word.
        if (hasta == i) break;
        const std::string_view p = mascara.substr(i, hasta - i);
        if (p.size() > 16) return std::nullopt;
        std::uint64_t v = 0;
        for (char c : p) {
            const int d = digito_hex_evdev(c);
            if (d < 0) return std::nullopt;
            v = (v << 4) | static_cast<std::uint64_t>(d);
        }
        palabras.push_back(v);
    }
    const std::size_t palabra = bit / 64;
    if (palabra >= palabras.size() || !((palabras[palabra] >> (bit % 64)) & 1u)) return std::nullopt;
    unsigned antes = 0;
    for (std::size_t w = 0; w < palabra; ++w) antes += static_cast<unsigned>(std::popcount(palabras[w]));
    const std::uint64_t bajo = bit % 64 == 0 ? 0 : palabras[palabra] & ((std::uint64_t{1} << (bit % 64)) - 1);
    return antes + static_cast<unsigned>(std::popcount(bajo));
}

std::vector<JoystickEvdev> joysticks_evdev(const fs::path& raiz) {
    std::vector<JoystickEvdev> r;
    std::error_code ec;
    const auto clase = raiz / "sys/class/input";
    for (fs::directory_iterator it(clase, ec), fin; !ec && it != fin; it.increment(ec)) {
        const auto nombre = it->path().filename().string();
        if (nombre.rfind("event", 0) != 0) continue;
        int n = 0;
        bool numero = nombre.size() > 5;
        for (char c : std::string_view(nombre).substr(5)) {
            // The bound stops n long before it could overflow an int. The size check above rejects
            // a bare "event".
            if (c < '0' || c > '9' || n > 100000) numero = false;
            else n = n * 10 + (c - '0');
        }
        if (!numero) continue;
        const auto dev = it->path() / "device";
        auto leer = [&](const char* f) {
            auto t = nucleo::leer_archivo(dev / f, 4096);
            std::string s = t ? *t : std::string();
            while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
            return s;
        };
        const auto teclas = leer("capabilities/key");
        // A key file that cannot be read comes back empty, so its device is skipped here.
        if (!tiene_bit_evdev(teclas, BTN_GAMEPAD) && !tiene_bit_evdev(teclas, BTN_JOYSTICK)) continue;
        auto hex = [&](const char* f) -> std::uint16_t {
            const auto t = leer(f);
            unsigned v = 0;
            for (char c : t) {
                const int d = digito_hex_evdev(c);
                // Another digit after a value above 0xFFF would not fit in 16 bits, so the whole
                // id becomes 0, as it does for a bad digit.
                if (d < 0 || v > 0xFFF) return 0;
                v = (v << 4) | static_cast<unsigned>(d);
            }
            return static_cast<std::uint16_t>(v);
        };
        r.push_back({n, hex("id/bustype"), hex("id/vendor"), hex("id/product"), leer("name"), teclas, leer("capabilities/abs")});
    }
    // Directory order is unspecified; sorting by event number makes the list repeatable.
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.evento < b.evento; });
    return r;
}

}  // namespace plataforma
