// The chat views' address checks: a service page never goes to a file, to the application's own
// schemes or to this machine, whatever the spelling of the scheme or what stands before the host;
// a link handed to the browser is one argument of http(s) with a host.
// fuzz-enlaza: kestrun_replay_directo
#include <cctype>
#include <string>

#include "objetivo.hpp"
#include "replay/directo/chats.hpp"

namespace {

// The input with its ASCII letters' case flipped where its bytes say so.
std::string con_mayusculas(std::string_view s, std::string_view bits) {
    std::string r(s);
    for (std::size_t i = 0; i < r.size() && i < bits.size(); ++i)
        if (bits[i] & 1) r[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[i])));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view texto = fuzz::texto(datos, largo);
    (void)chats::navegacion_permitida(texto);

    if (chats::enlace_permitido(texto)) {
        for (char c : texto) FUZZ_EXIGIR(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
        std::string l(texto);
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FUZZ_EXIGIR(l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0);
    }

    // The rest of an address after a scheme that is never allowed, in any case.
    for (const char* esquema : {"file", "ipc", "asset", "kestrun"}) {
        const std::string e = con_mayusculas(esquema, texto);
        FUZZ_EXIGIR(!chats::navegacion_permitida(e + ":" + std::string(texto)));
        FUZZ_EXIGIR(!chats::navegacion_permitida(e + "://" + std::string(texto)));
    }

    // Whatever user part stands before this machine's name, and whatever follows after a port
    // or a path, the address stays refused.
    std::string usuario;
    for (char c : texto)
        if (c != '/' && c != '?' && c != '#' && c != '\\' && c != '@') usuario += c;
    for (const char* host : {"localhost", "LocalHost.", "127.0.0.1", "127.8.9.10", "[::1]", "[::ffff:127.0.0.1]", "0.0.0.0", "a.localhost"}) {
        for (const char* esquema : {"http", "https", "ws"}) {
            FUZZ_EXIGIR(!chats::navegacion_permitida(std::string(esquema) + "://" + usuario + "@" + host + "/x"));
            FUZZ_EXIGIR(!chats::navegacion_permitida(std::string(esquema) + "://" + host + ":8080/" + std::string(texto)));
        }
    }
    return 0;
}
