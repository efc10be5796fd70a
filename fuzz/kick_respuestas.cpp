// Kick's answers: any body of any status maps to a status with JSON (null when it is not JSON),
// a channel answer gives a key only when it is a non-empty trimmed text, a token answer gives
// a pair only with a non-empty access token, and a subscriptions listing gives one (id, event) per
// object of its `data`, in order, with the id only from a text or an integer and the event only
// from a text; the events then asked for are exactly the wanted ones the listing lacks.
// fuzz-enlaza: kestrun_replay_directo
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/directo/alertas_vivo.hpp"
#include "replay/directo/kick.hpp"

namespace {

void revisar_suscripciones(const Json& j) {
    namespace al = replay::alertas;
    const auto s = al::leer_suscripciones(j);
    const Json* datos = nullptr;
    if (j.is_object())
        if (const auto d = j.find("data"); d != j.end() && d->is_array()) datos = &*d;
    if (!datos) {
        FUZZ_EXIGIR(s.empty());
        return;
    }
    std::size_t k = 0;
    std::vector<std::string> actuales;
    for (const auto& e : *datos) {
        if (!e.is_object()) continue;
        FUZZ_EXIGIR(k < s.size());
        const auto& [id, evento] = s[k++];
        const auto i = e.find("id");
        if (i == e.end() || !(i->is_string() || i->is_number_integer())) FUZZ_EXIGIR(id.empty());
        else FUZZ_EXIGIR(id == (i->is_string() ? i->get<std::string>() : i->dump()));
        const auto ev = e.find("event");
        FUZZ_EXIGIR(evento == (ev != e.end() && ev->is_string() ? ev->get<std::string>() : std::string()));
        actuales.push_back(evento);
    }
    FUZZ_EXIGIR(k == s.size());
    const std::vector<std::string> queridos(std::begin(al::kEventosKick), std::end(al::kEventosKick));
    std::size_t q = 0;
    for (const auto& p : replay::kick::eventos_pendientes(queridos, actuales)) {
        const auto nombre = p.at("name").get<std::string>();
        FUZZ_EXIGIR(p.at("version") == 1);
        FUZZ_EXIGIR(std::find(actuales.begin(), actuales.end(), nombre) == actuales.end());
        while (q < queridos.size() && queridos[q] != nombre) {
            FUZZ_EXIGIR(std::find(actuales.begin(), actuales.end(), queridos[q]) != actuales.end());
            ++q;
        }
        FUZZ_EXIGIR(q++ < queridos.size());
    }
    for (; q < queridos.size(); ++q)
        FUZZ_EXIGIR(std::find(actuales.begin(), actuales.end(), queridos[q]) != actuales.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    nucleo::http::Respuesta r;
    r.estado = largo > 0 && datos[0] % 2 ? 200 : 401;
    r.cuerpo = std::string(bytes);
    const auto c = replay::kick::leer_respuesta(nucleo::Resultado<nucleo::http::Respuesta>(r));
    FUZZ_EXIGIR(c.ok() && c->cuerpo && c->estado == r.estado);
    const Json& j = *c->cuerpo;
    if (const auto canal = replay::kick::canal_de_respuesta(j)) {
        FUZZ_EXIGIR(!canal->clave.empty());
        FUZZ_EXIGIR(canal->clave == std::string(nucleo::texto::recortar(canal->clave)));
    }
    for (int estado : {200, 400}) {
        const auto t = replay::kick::tokens_de_respuesta(estado, j);
        if (t) FUZZ_EXIGIR(estado == 200 && !t->access.empty());
    }
    revisar_suscripciones(j);
    return 0;
}
