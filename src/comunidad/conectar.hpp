/*
 * Declares two adapters that let the emulator board and the benchmark page use the community
 * functions through interfaces of their own. Both belong to the area "comunidad" and share
 * ownership of the sending state they are built with.
 */
#pragma once
// The community area's answers to the emulator community (the board's call and nickname) and to
// the benchmark page (the one community nickname).
#include "bench/lab/comunidad_comandos.hpp"
#include "emuvyr/partidas/comunidad.hpp"
#include "puente/conexiones.hpp"

namespace supabase {
struct Estado;
}

namespace fixvyr {

// Only poner_apodo uses envio_; the call and the error text go to free functions that don't take
// it.
class TablonDeFixvyr final : public emuvyr::comunidad::Tablon, public puente::DeArea {
public:
    explicit TablonDeFixvyr(std::shared_ptr<supabase::Estado> envio) : DeArea("comunidad"), envio_(std::move(envio)) {}
    emuvyr::comunidad::Llamada llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos) override;
    std::string mensaje_error(std::string_view cuerpo) override;
    nucleo::Resultado<std::string> poner_apodo(std::string_view apodo) override;

private:
    std::shared_ptr<supabase::Estado> envio_;
};

// Only registrar uses envio_. Cleaning, registering and saving are separate steps, and registrar
// does not save the nickname itself.
class ApodoDeLaComunidad final : public bench::comunidad::Apodo, public puente::DeArea {
public:
    explicit ApodoDeLaComunidad(std::shared_ptr<supabase::Estado> envio) : DeArea("comunidad"), envio_(std::move(envio)) {}
    std::string leer() override;
    std::string limpiar(std::string_view texto) override;
    nucleo::Resultado<bench::comunidad::Registro> registrar(std::string_view apodo) override;
    std::string guardar(std::string_view apodo) override;

private:
    std::shared_ptr<supabase::Estado> envio_;
};

}  // namespace fixvyr
