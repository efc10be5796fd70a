// A stream server's address as the user or a platform gives it: any text is an RTMP address or
// nothing; an address has a host without blanks, its port and an application, and its own
// normalised text reads back as the same address.
// fuzz-enlaza: kestrun_replay_directo
#include "objetivo.hpp"
#include "replay/directo/sesion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const auto d = replay::directo::leer_direccion(texto);
    if (!d) return 0;
    FUZZ_EXIGIR(texto.starts_with("rtmp://") || texto.starts_with("rtmps://"));
    FUZZ_EXIGIR(!d->host.empty() && d->host.find(' ') == std::string::npos && d->host.find('\n') == std::string::npos);
    FUZZ_EXIGIR(!d->app.empty());
    const auto otra = replay::directo::leer_direccion(d->direccion);
    FUZZ_EXIGIR(otra.has_value());
    FUZZ_EXIGIR(otra->host == d->host && otra->puerto == d->puerto && otra->app == d->app && otra->tls == d->tls);
    FUZZ_EXIGIR(otra->direccion == d->direccion);
    return 0;
}
