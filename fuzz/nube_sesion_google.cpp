// Drive's answer to opening a resumable upload, its headers: the input, cut at NUL bytes, is names
// and values in turn. The session is exactly the non-empty "location" value, never another
// header's; without one the answer is a sentence.
// fuzz-enlaza: kestrun_nube
#include <map>
#include <string>

#include "nube/proveedores.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::map<std::string, std::string> cabeceras;
    std::string_view resto = fuzz::texto(datos, largo);
    while (!resto.empty()) {
        const auto a = resto.find('\0');
        const std::string nombre(resto.substr(0, a));
        resto = a == std::string_view::npos ? std::string_view() : resto.substr(a + 1);
        const auto b = resto.find('\0');
        cabeceras.try_emplace(nombre, std::string(resto.substr(0, b)));
        resto = b == std::string_view::npos ? std::string_view() : resto.substr(b + 1);
    }
    const auto sesion = nube::proveedores::leer_sesion_google(cabeceras);
    const auto it = cabeceras.find("location");
    if (it != cabeceras.end() && !it->second.empty()) {
        FUZZ_EXIGIR(sesion && *sesion == it->second);
    } else {
        FUZZ_EXIGIR(!sesion && !sesion.mensaje().empty());
    }
    return 0;
}
