// The outside pages' proxy reads request heads from the web engine: any bytes are refused or
// become one place to reach, and a head passed on to a server is one well-formed head that asks
// for that place only.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/app/proxy_externo.cpp
#include <string>

#include "app/proxy_externo.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    using namespace app;
    auto l = proxy_externo::leer_peticion(fuzz::texto(datos, largo));
    if (!l.peticion) {
        FUZZ_EXIGIR(l.estado == 400);
        return 0;
    }
    const auto& p = *l.peticion;
    FUZZ_EXIGIR(!p.host.empty() && p.puerto != 0);
    for (char c : p.host) FUZZ_EXIGIR(c != '/' && c != '@' && c != '[' && c != ']' && c > ' ' && c != 0x7F);
    if (p.tunel) {
        FUZZ_EXIGIR(p.cabeza.empty());
        return 0;
    }
    const std::string& s = p.cabeza;
    const auto fin = s.find("\r\n\r\n");
    FUZZ_EXIGIR(fin != std::string::npos && fin + 4 == s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        FUZZ_EXIGIR(s[i] != '\0');
        if (s[i] == '\n') FUZZ_EXIGIR(i > 0 && s[i - 1] == '\r');
        else if (s[i] == '\r') FUZZ_EXIGIR(i + 1 < s.size() && s[i + 1] == '\n');
    }
    // Origin form, and the place it names is the one checked.
    const auto espacio = s.find(' ');
    FUZZ_EXIGIR(espacio != std::string::npos && s.compare(espacio, 2, " /") == 0);
    const std::string host = p.host.find(':') != std::string::npos ? "[" + p.host + "]" : p.host;
    FUZZ_EXIGIR(s.find("\r\nHost: " + host) != std::string::npos);
    std::size_t hosts = 0;
    for (auto i = s.find("\r\nHost:"); i != std::string::npos; i = s.find("\r\nHost:", i + 1)) ++hosts;
    FUZZ_EXIGIR(hosts == 1);
    return 0;
}
