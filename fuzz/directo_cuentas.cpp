// The stream accounts' files (replayvyr_kick.json and replayvyr_twitch.json): any bytes give the
// saved account or an empty one, never more than the file holds; the token pair comes only from a
// text this user's key sealed, and a pair sealed and saved reads back as the same account.
// The input, cut at a NUL byte: Kick's file, then Twitch's.
// fuzz-enlaza: kestrun_replay_directo
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/proteccion.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/twitch.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("directo_cuentas", {"datos"});
    static const bool protegido = [&] {
        plataforma::fijar_proteccion(plataforma::proteccion_con_clave(raiz / "clave"));
        return true;
    }();
    (void)protegido;
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz / "datos"));
    const auto entrada = fuzz::texto(datos, largo);
    const auto corte = entrada.find('\0');
    const auto kick_texto = entrada.substr(0, corte);
    const auto twitch_texto = corte == std::string_view::npos ? std::string_view() : entrada.substr(corte + 1);
    fuzz::poner(raiz / "datos" / "replayvyr_kick.json", kick_texto);
    fuzz::poner(raiz / "datos" / "replayvyr_twitch.json", twitch_texto);

    const auto k = replay::kick::leer_cuenta();
    FUZZ_EXIGIR(k.usuario.size() + k.tokens.size() <= kick_texto.size());
    (void)replay::kick::leer_tokens(k.tokens);
    const auto t = replay::twitch::leer_cuenta();
    FUZZ_EXIGIR(t.usuario.size() + t.id.size() + t.tokens.size() <= twitch_texto.size());
    (void)replay::twitch::leer_tokens(t.tokens);

    // What the sign-in writes reads back as it was.
    replay::kick::Guardado g{k.usuario, {}};
    // Kick's tokens are plain ASCII; the input's first bytes stand for one, as letters.
    std::string acceso;
    for (unsigned char c : kick_texto.substr(0, 40)) acceso += static_cast<char>('a' + c % 26);
    const replay::kick::Tokens par{acceso, "renovar"};
    if (replay::kick::proteger_tokens(g, par) && replay::kick::guardar_cuenta(g)) {
        FUZZ_EXIGIR(replay::kick::leer_cuenta() == g);
        FUZZ_EXIGIR(replay::kick::leer_tokens(g.tokens) == par);
    }
    return 0;
}
