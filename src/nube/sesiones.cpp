// The two account slots: a cached session per slot, rebuilt when the slot's account changes;
// renewed tokens written back while the account stays the same; one more run after a 401; the
// expired state tracked and told to the front end.
#include <array>
#include <memory>
#include <set>
#include <string>

#include "idioma/idioma.hpp"
#include "nube/estado.hpp"
#include "nube/nube.hpp"
#include "nucleo/eventos.hpp"

namespace nube {

struct Ranuras {
    struct Guardada {
        std::optional<proveedores::Sesion> sesion;
        std::uint64_t generacion = 0;  // the generation it was built for
    };
    struct Una {
        std::atomic<std::uint64_t> generacion{0};
        nucleo::Cerrojo<Guardada> cerrojo;
    };
    std::array<Una, 2> r;
    // The foreign names the slots' listings have told of: each once per run.
    nucleo::Cerrojo<std::set<std::string>> ajenos;
};

std::shared_ptr<Ranuras> nuevas_ranuras() { return std::make_shared<Ranuras>(); }

namespace {

Ranuras::Una& ranura(Estado& e, Ranura r) { return e.ranuras->r[r == Ranura::principal ? 0 : 1]; }

std::optional<Token>& campo_token(Local& l, Ranura r) { return r == Ranura::principal ? l.token : l.token_clips; }
bool& campo_caducada(Local& l, Ranura r) { return r == Ranura::principal ? l.caducada : l.caducada_clips; }

// The write-back of a renewed token: only while the slot still holds the account the session
// was built for. The generation is compared under the account state's lock, the same lock under
// which a link or a disconnect raises it.
void guardar_renovado(Estado& e, Ranuras::Una& una, Ranura r, std::uint64_t para, const Token& t) {
    auto b = bloquear_local(e);
    if (una.generacion.load() != para) return;
    campo_token(*b, r) = t;
    b.guardar();
}

}  // namespace

std::uint64_t generacion(Estado& e, Ranura r) { return ranura(e, r).generacion.load(); }

void nueva_generacion(Estado& e, BloqueoLocal&, Ranura r) { ranura(e, r).generacion.fetch_add(1); }

Ranura ranura_clips(const Local& l) { return l.token_clips ? Ranura::clips : Ranura::principal; }

Resultado<void> con_sesion_base(Estado& e, Ranura r, const std::function<Resultado<void>(proveedores::Sesion&)>& operacion) {
    auto& estado = ranura(e, r);
    const std::uint64_t g = estado.generacion.load();
    (void)proveedores::tomar_caducada();

    Resultado<void> salida = nucleo::hecho();
    {
        auto guardia = estado.cerrojo.bloquear();
        const std::uint64_t g2 = estado.generacion.load();
        bool lista = guardia->sesion && guardia->generacion == g2;
        if (!lista) {
            guardia->sesion.reset();
            auto copia = local(e);
            const auto& token = campo_token(copia, r);
            if (token) {
                proveedores::Sesion s;
                s.token = *token;
                s.ajenos_vistos = &e.ranuras->ajenos;
                // The session lives in the slot, inside `e`: both outlive every renewal it makes.
                s.al_renovar = [&e, &estado, r, g2](const proveedores::Sesion& renovada) {
                    guardar_renovado(e, estado, r, g2, renovada.token);
                };
                guardia->sesion = std::move(s);
                guardia->generacion = g2;
                lista = true;
            } else {
                salida = nucleo::fallo(idioma::traducir("No hay ninguna nube conectada"));
            }
        }
        if (lista) {
            auto& sesion = *guardia->sesion;
            (void)proveedores::tomar_no_autorizado();
            salida = operacion(sesion);
            if (!salida && proveedores::tomar_no_autorizado()) {
                // The provider refused the access token: renew it before the single second run.
                sesion.token.caduca = 0;
                salida = operacion(sesion);
            }
        }
    }

    const bool caducada = proveedores::tomar_caducada();
    if (caducada || salida) {
        bool antes = false;
        bool cambio = false;
        {
            auto b = bloquear_local(e);
            // A link or disconnect meanwhile: the outcome belongs to an account that is gone.
            if (estado.generacion.load() == g) {
                bool& bandera = campo_caducada(*b, r);
                antes = bandera;
                if (bandera != caducada) {
                    bandera = caducada;
                    b.guardar();
                    cambio = true;
                }
            }
        }
        if (cambio && caducada && !antes) {
            Json carga = Json::object();
            carga["caducada"] = true;
            carga["error"] = salida ? std::string() : salida.mensaje();
            nucleo::emitir("nube", carga);
        } else if (cambio && !caducada && antes) {
            nucleo::emitir("nube", Json{{"caducada", false}});
        }
    }
    return salida;
}

}  // namespace nube
