// A page request's path as the web view hands it to the built-in front end: percent escapes decode
// to at most as many bytes, a fully escaped path decodes back to itself, and every answer is one
// of the table's files, whole, with a policy exactly when it is a page.
// fuzz-enlaza: kestrun_nucleo
// fuzz-compila: src/app/recursos.cpp
#include <map>
#include <string>

#include "app/recursos.hpp"
#include "objetivo.hpp"

namespace {

const std::map<std::string, std::string>& archivos() {
    static const std::map<std::string, std::string> a{
        {"/index.html", "<!doctype html><html><head><script>1</script></head><body>inicio</body></html>"},
        {"/juegos.html", "<html><head></head><body>juegos</body></html>"},
        {"/ayuda/index.html", "<html><head><style>p{}</style></head><body>ayuda</body></html>"},
        {"/assets/main-AbCd1234.js", "console.log(1)"},
        {"/assets/estilo.css", "body{}"},
        {"/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"/con espacio.txt", "espacio"},
        {"/%41.txt", "por ciento"},
    };
    return a;
}

const app::Recursos& recursos() {
    static const auto tabla = [] {
        std::vector<app::ArchivoFuente> v;
        for (const auto& [ruta, bytes] : archivos()) v.push_back({ruta, bytes});
        return app::construir_tabla(std::move(v), 0);
    }();
    static const app::Recursos r(tabla->tabla());
    return r;
}

std::string escapado(std::string_view t) {
    static constexpr char kHex[] = "0123456789aBcDeF";
    std::string r;
    for (char c : t) {
        const auto b = static_cast<unsigned char>(c);
        r += '%';
        r += kHex[b >> 4];
        r += kHex[b & 15];
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const std::string decodificado = app::decodificar_porcentajes(texto);
    FUZZ_EXIGIR(decodificado.size() <= texto.size());
    if (texto.find('%') == std::string_view::npos) FUZZ_EXIGIR(decodificado == texto);
    FUZZ_EXIGIR(app::decodificar_porcentajes(escapado(texto)) == texto);

    const app::PoliticaSeguridad politica{{"default-src", "'self'"}, {"script-src", "'self'"}};
    const auto r = app::servir(recursos(), politica, texto);
    // The one page answers whatever is asked, so every answer is a file of the table.
    FUZZ_EXIGIR(r.estado == 200);
    const auto it = archivos().find(r.nombre);
    FUZZ_EXIGIR(it != archivos().end());
    FUZZ_EXIGIR(r.cuerpo == it->second);
    FUZZ_EXIGIR(r.politica.has_value() == r.nombre.ends_with(".html"));
    if (r.politica) FUZZ_EXIGIR(r.politica->find("script-src 'self' 'sha256-") != std::string::npos);
    // A path that names a file exactly gets that file.
    std::string_view p = texto;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    std::string pedido = app::decodificar_porcentajes(p);
    if (!pedido.starts_with('/')) pedido.insert(0, "/");
    if (archivos().count(pedido)) FUZZ_EXIGIR(r.nombre == pedido);
    return 0;
}
