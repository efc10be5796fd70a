#include "plataforma/pila.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include <fmt/core.h>

#include "plataforma/linux/lanzamiento.hpp"

namespace plataforma {

namespace {

constexpr std::size_t kMarcosDonde = 4;

std::string desenredar(const char* nombre) {
    if (!nombre || !*nombre) return "<unknown>";
    int estado = 0;
    std::unique_ptr<char, decltype(&std::free)> limpio(abi::__cxa_demangle(nombre, nullptr, nullptr, &estado),
                                                        &std::free);
    return estado == 0 && limpio ? std::string(limpio.get()) : std::string(nombre);
}

// Each frame is a return address: it points after its call, which may already be the next function.
void* dentro_de_la_llamada(void* marco) { return static_cast<char*>(marco) - 1; }

std::string simbolo(void* direccion) {
    Dl_info info{};
    if (::dladdr(direccion, &info) && info.dli_sname) return desenredar(info.dli_sname);
    return "<unknown>";
}

std::string texto_traza(void* const* marcos, int n) {
    std::string texto;
    for (int i = 0; i < n; ++i) {
        if (!texto.empty()) texto += '\n';
        texto += fmt::format("{:>4}: {:#x} - {}", i, reinterpret_cast<std::uintptr_t>(marcos[i]),
                             simbolo(dentro_de_la_llamada(marcos[i])));
    }
    return texto;
}

// The runtime's helpers that only build and throw the exception say nothing of where it happened.
bool es_del_lanzador(std::string_view nombre) {
    for (std::string_view p : {"std::__throw_", "__cxa_", "__gnu_cxx::__throw_", "std::__glibcxx_assert"})
        if (nombre.substr(0, p.size()) == p) return true;
    return false;
}

std::string marco_legible(void* marco) {
    Dl_info info{};
    if (::dladdr(dentro_de_la_llamada(marco), &info)) {
        if (info.dli_sname) return nombre_corto(desenredar(info.dli_sname));
        if (info.dli_fname && info.dli_fbase) {
            std::string_view ruta = info.dli_fname;
            auto barra = ruta.rfind('/');
            auto nombre = barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
            return fmt::format("{}+0x{:x}", nombre.empty() ? "?" : nombre,
                               reinterpret_cast<std::uintptr_t>(marco) - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
        }
    }
    return fmt::format("0x{:x}", reinterpret_cast<std::uintptr_t>(marco));
}

}  // namespace

std::string traza_actual() {
    void* marcos[128];
    int n = ::backtrace(marcos, 128);
    // Frame 0 is this function: it tells nothing about the fault.
    return n > 1 ? texto_traza(marcos + 1, n - 1) : std::string();
}

std::optional<Lanzamiento> lanzamiento_actual() {
    auto e = std::current_exception();
    if (!e) return std::nullopt;
    // The runtime's exception pointer is the address of the thrown object, the same address the
    // throw was given.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* objeto = nullptr;
    std::memcpy(&objeto, static_cast<const void*>(&e), sizeof objeto);
    using namespace lanzamientos;
    const Recientes& r = recientes();
    for (unsigned k = 1; k <= kRecordados; ++k) {
        const Lanzado& l = r.lanzados[(r.proximo - k) % kRecordados];
        if (l.objeto != objeto || l.n <= 1) continue;
        // Frame 0 is the throw hook itself.
        Lanzamiento lugar;
        lugar.traza = texto_traza(l.marcos + 1, l.n - 1);
        std::size_t puestos = 0;
        for (int i = 1; i < l.n && puestos < kMarcosDonde; ++i) {
            auto m = marco_legible(l.marcos[i]);
            if (puestos == 0 && es_del_lanzador(m)) continue;
            if (puestos++ > 0) lugar.donde += " < ";
            lugar.donde += m;
        }
        return lugar;
    }
    return std::nullopt;
}

std::string nombre_corto(std::string_view s) {
    // A part the compiler split off a function is still that function.
    if (auto clon = s.find(" [clone "); clon != std::string_view::npos) s = s.substr(0, clon);
    // Template arguments collapse to "<…>"; the signs of "operator<", "operator<<", "operator->"
    // are a name, not brackets.
    std::string t;
    int profundidad = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (profundidad == 0 && s.substr(i, 8) == "operator") {
            t += "operator";
            i += 8;
            if (s.substr(i, 2) == "()") {
                t += "()";
                i += 2;
            }
            while (i < s.size() && s[i] != '\0' && std::strchr("<>=-", s[i])) t += s[i++];
            continue;
        }
        char c = s[i++];
        if (c == '<') {
            if (profundidad++ == 0) t += "<…>";
        } else if (c == '>' && profundidad > 0) {
            --profundidad;
        } else if (profundidad == 0) {
            t += c;
        }
    }
    // Parameter lists go, with the qualifiers after them; "(anonymous namespace)" stays.
    std::string r;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t propio = 0;  // a bracket that belongs to the name
        if (t.compare(i, 21, "(anonymous namespace)") == 0) propio = 21;
        else if (t.compare(i, 2, "()") == 0 && r.size() >= 8 && r.compare(r.size() - 8, 8, "operator") == 0) propio = 2;
        if (t[i] != '(' || propio > 0) {
            if (propio == 0) propio = 1;
            r += t.substr(i, propio);
            i += propio;
            continue;
        }
        std::size_t j = i;
        int nivel = 0;
        for (; j < t.size(); ++j) {
            if (t[j] == '(') ++nivel;
            else if (t[j] == ')' && --nivel == 0) break;
        }
        if (j == t.size()) {  // never closed: left as it is
            r += t.substr(i);
            break;
        }
        i = j + 1;
        for (bool otro = true; otro;) {
            otro = false;
            for (std::string_view q : {" const", " volatile", " noexcept", " &&", " &"}) {
                if (t.compare(i, q.size(), q) == 0) {
                    i += q.size();
                    otro = true;
                    break;
                }
            }
        }
    }
    return r;
}

std::optional<Modulo> modulo_en(std::uintptr_t direccion) {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(direccion), &info) || !info.dli_fbase) return std::nullopt;
    return Modulo{info.dli_fname ? info.dli_fname : "", reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
}

bool es_hilo_principal() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace plataforma
