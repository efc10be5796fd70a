// Paths that arrive in a scheme request: a decoded path confined to a folder names an existing
// file inside it, never one a link leads out to; a Steam cover request answers only with a cover
// of the Steam folder's own cache, never with what a link there leads to.
// fuzz-enlaza: kestrun_replay kestrun_tiendas
// fuzz-compila: src/app/esquemas.cpp
#include <string>

#include "app/esquemas.hpp"
#include "carpeta.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

namespace {

// raiz/dentro holds a file, a folder and links out; raiz/fuera holds what must never be served.
// Steam's cover cache is raiz/steam/appcache/librarycache, with the same kinds of links.
struct Escenario {
    fs::path dentro, fuera, steam;
};

const Escenario& escenario() {
    static const Escenario e = [] {
        const auto& raiz = fuzz::carpeta("esquemas_rutas", {"dentro/sub", "fuera", "steam/appcache/librarycache/10/x"});
        Escenario r{fs::canonical(raiz / "dentro"), fs::canonical(raiz / "fuera"), fs::canonical(raiz / "steam")};
        fuzz::poner(r.dentro / "a.png", "DENTRO");
        fuzz::poner(r.dentro / "sub" / "b.png", "DENTRO");
        fuzz::poner(r.fuera / "secreto", "FUERA");
        fuzz::poner(r.fuera / "library_hero.jpg", "FUERA");
        std::error_code ec;
        fs::create_symlink(r.fuera / "secreto", r.dentro / "enlace", ec);
        fs::create_directory_symlink(r.fuera, r.dentro / "sub" / "salida", ec);
        const fs::path cache = r.steam / "appcache" / "librarycache";
        fuzz::poner(cache / "10" / "library_600x900.jpg", "\x89PNG portada");
        fuzz::poner(cache / "10" / "x" / "library_hero.jpg", "heroe");
        fs::create_directory_symlink(r.fuera, cache / "20", ec);
        fs::create_symlink(r.fuera / "library_hero.jpg", cache / "10" / "library_hero.jpg", ec);
        return r;
    }();
    return e;
}

bool dentro_de(const fs::path& p, const fs::path& carpeta) {
    const std::string a = p.string(), c = carpeta.string() + "/";
    return a.rfind(c, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto& e = escenario();
    const std::string texto(fuzz::texto(datos, largo));

    // The input as a path below the folder, and as it came.
    for (const std::string& ruta : {e.dentro.string() + "/" + texto, texto}) {
        if (auto r = app::esquemas::confinar(ruta, {e.dentro})) {
            FUZZ_EXIGIR(dentro_de(*r, e.dentro));
            FUZZ_EXIGIR(fs::is_regular_file(*r));
            FUZZ_EXIGIR(fs::canonical(*r) == *r);
        }
    }

    puente::Peticion p;
    p.webview = "main";
    p.ruta = texto;
    const auto r = app::esquemas::responder_steamcache(p, e.steam);
    if (r.estado == 200) {
        FUZZ_EXIGIR(r.cuerpo != "FUERA");
        FUZZ_EXIGIR(r.cuerpo == "\x89PNG portada" || r.cuerpo == "heroe");
    }
    return 0;
}
