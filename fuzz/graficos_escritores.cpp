// The engine writers over arbitrary file text and change sets. The input is the file's bytes,
// then keys and values, split at NUL bytes. Values are cleaned the way the apply step admits them
// (no control character, no quote or markup character), and then no writer may add or remove a
// line, and what the JSON writer leaves must read again as JSON.
// fuzz-enlaza: kestrun_graficos
#include <algorithm>
#include <string>

#include "graficos/aplicar.hpp"
#include "graficos/escritores.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

namespace {

std::size_t saltos_escritos(std::string_view t) { return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view todo = fuzz::texto(datos, largo);
    const auto c = todo.find('\0');
    const std::string_view bytes = todo.substr(0, c);
    todo = c == std::string_view::npos ? std::string_view() : todo.substr(c + 1);
    graficos_editar::Cambios cambios;
    while (!todo.empty() && cambios.size() < 16) {
        const auto a = todo.find('\0');
        const std::string clave = nucleo::utf8::con_sustitucion(todo.substr(0, a));
        todo = a == std::string_view::npos ? std::string_view() : todo.substr(a + 1);
        const auto b = todo.find('\0');
        std::string valor = nucleo::utf8::con_sustitucion(todo.substr(0, b));
        todo = b == std::string_view::npos ? std::string_view() : todo.substr(b + 1);
        std::erase_if(valor, [](char ch) {
            const auto u = static_cast<unsigned char>(ch);
            return u < 0x20 || u == 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '&';
        });
        cambios[clave] = valor;
    }

    const auto t = graficos_editar::decodificar(bytes);
    const auto probar = [&](auto&& escribir) {
        std::string editado = t.texto;
        escribir(editado);
        FUZZ_EXIGIR(saltos_escritos(editado) == saltos_escritos(t.texto));
        FUZZ_EXIGIR(nucleo::utf8::es_valido(editado));
        auto vuelta = t;
        vuelta.texto = editado;
        FUZZ_EXIGIR(graficos_editar::decodificar(graficos_editar::codificar(vuelta)).utf16 == t.utf16);
    };
    probar([&](std::string& x) { graficos_editar::escribir_unreal(x, cambios); });
    probar([&](std::string& x) { graficos_editar::escribir_unreal3(x, cambios); });
    probar([&](std::string& x) { graficos_editar::escribir_redengine3(x, cambios); });
    probar([&](std::string& x) { graficos_editar::escribir_source(x, cambios); });
    probar([&](std::string& x) { graficos_editar::escribir_rage(x, cambios, false); });
    probar([&](std::string& x) { graficos_editar::escribir_rage(x, cambios, true); });
    probar([&](std::string& x) { graficos_editar::escribir_dunia(x, cambios); });

    std::string json = t.texto;
    if (graficos_editar::escribir_redengine(json, cambios).ok()) {
        FUZZ_EXIGIR(nucleo::json::analizar(json).ok());
        // Written once more, the layout is a fixed point.
        std::string otra = json;
        FUZZ_EXIGIR(graficos_editar::escribir_redengine(otra, {}).ok());
        FUZZ_EXIGIR(otra == json);
    } else {
        FUZZ_EXIGIR(json == t.texto);
    }
    return 0;
}
