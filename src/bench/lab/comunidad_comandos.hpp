#pragma once
// The community commands of the benchmark page: the hall of fame and the one community nickname.
// The nickname's rules, its board and its settings file belong to the community area, which the
// contribution pass builds on; this area reaches them only through the capability below.
#include <memory>
#include <string>
#include <string_view>

#include "bench/lab/hall.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace bench::comunidad {

// A nickname as stored, and whether the board was out of reach so that it waits to be sent.
struct Registro {
    std::string apodo;
    bool pendiente = false;
};
void to_json(Json& j, const Registro& r);

class Apodo {
public:
    virtual ~Apodo() = default;
    // The stored nickname; the empty text when none is stored or the settings cannot be read.
    virtual std::string leer() = 0;
    // The nickname rules: what is left of a text once cleaned (possibly empty).
    virtual std::string limpiar(std::string_view texto) = 0;
    // Registers it with the board: the board's form, the cleaned one when the board is out of
    // reach (kept to send later), or the refusal's sentence.
    virtual nucleo::Resultado<Registro> registrar(std::string_view apodo) = 0;
    // Stores it as the community nickname (cleaned again) and answers what was stored.
    virtual std::string guardar(std::string_view apodo) = 0;
};

// `bench_apodo_cambiar`: clean, register unless empty, store; a refusal stores nothing.
nucleo::Resultado<Registro> cambiar_apodo(Apodo& apodo, std::string_view texto);

struct VecinosComunidad {
    std::shared_ptr<CopiaDelHall> hall;
    std::shared_ptr<Apodo> apodo;
};

// `bench_comunidad`, `bench_apodo` and `bench_apodo_cambiar`.
void conectar_comunidad(puente::Despachador& d, puente::Conexiones& c, VecinosComunidad v);

}  // namespace bench::comunidad
