#pragma once
// The stand-ins of the areas that are not built yet: one object per missing area, answering each
// capability it will provide with the neutral answer ("nothing running", "nothing moved") or the
// not-built rejection. Every stand-in of the application is listed here and nowhere else; a test
// checks the list against the areas that exist.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aimvyr/conectar.hpp"
#include "app/actualizar.hpp"
#include "hud/atajos_globales.hpp"
#include "app/bandeja.hpp"
#include "app/preparar.hpp"
#include "app/ventana_principal.hpp"
#include "bench/lab/pasar.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "configuracion/capacidades.hpp"
#include "contribuir/compartir.hpp"
#include "fichas/capacidades.hpp"
#include "fps/capacidades.hpp"
#include "supabase/informe/capacidades.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "hw/actualizar.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"
#include "replay/capacidades.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/fechas.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/juego/capacidades.hpp"
#include "savevyr/observar/aprender.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/capacidades.hpp"

namespace app::sin_construir {

// TV and casting (tvvyr/), the parts still to come: no cast is sent and no TV viewer is counted for
// the updater, and the tray has no cast entry (were one chosen, it is refused as the dispatcher
// refuses commands of areas not built). The tray's TV entry is the TV area's own.
class Tvvyr final : public actualizar::Pantallas,
                    public bandeja::Tv,
                    public puente::SinConstruir {
public:
    Tvvyr() : SinConstruir("tvvyr") {}
    bool mandando_cast() override { return false; }
    bool tv_con_clientes() override { return false; }
    std::optional<std::string> texto_tv() override { return std::nullopt; }
    std::optional<std::string> texto_cast() override { return std::nullopt; }
    nucleo::Resultado<void> alternar_tv() override;
    nucleo::Resultado<void> alternar_cast() override;
    void avisar(const std::string&) override {}
};

// The phone remote's gamepads (movil/): no phone is used as a controller.
class Movil final : public actualizar::MandosMovil, public puente::SinConstruir {
public:
    Movil() : SinConstruir("movil") {}
    bool mandos_movil() override { return false; }
};

// Contributions (contribuir/): no contribution pass runs.
class Contribuir final : public supabase::Contribuciones,
                         public hw::Contribuciones,
                         public configuracion::Contribucion,
                         public catalogo::Contribuciones,
                         public sesiones::Contribuir,
                         public savevyr::ContribuirJuego,
                         public biblioteca::Contribuir,
                         public informe::Contribucion,
                         public bench::lab::EnvioContribuciones,
                         public aimvyr::PasadaAimvyr,
                         public puente::SinConstruir {
public:
    Contribuir() : SinConstruir("contribuir") {}
    // No sender: a valid lab result waits in benchlab.json for the sender to come.
    void enviar_en_hilo() override {}
    void contribuir(biblioteca::Lista, bool) override {}
    void contribuir_juego(const biblioteca::Juego&) override {}
    void contribuir_primer_perfil() override {}
    void contribuir() override {}
    void pasada_contribucion(std::vector<biblioteca::Juego>) override {}
    void contribuir_en_segundo_plano(std::vector<biblioteca::Juego>) override {}
    std::optional<std::string> enviar_contribuciones(const std::vector<biblioteca::Juego>&) override {
        return std::nullopt;
    }
    std::optional<std::string> enviar_contribuciones() override { return std::nullopt; }
    // No sender: a run with a ticket waits in aimvyr.json, unmarked, for the pass to come.
    void pasada_aimvyr() override {}
};

// One of each, shared by every area that needs it.
struct Suplentes {
    std::shared_ptr<Tvvyr> tvvyr = std::make_shared<Tvvyr>();
    std::shared_ptr<Movil> movil = std::make_shared<Movil>();
    std::shared_ptr<Contribuir> contribuir = std::make_shared<Contribuir>();
};

}  // namespace app::sin_construir
