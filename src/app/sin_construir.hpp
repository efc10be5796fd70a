#pragma once
// The stand-ins of the areas that are not built yet: one object per missing area, answering each
// capability it will provide with the neutral answer ("nothing running", "nothing moved") or the
// not-built rejection. Every stand-in of the application is listed here and nowhere else; a test
// checks the list against the areas that exist.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actualizar.hpp"
#include "hud/atajos_globales.hpp"
#include "app/bandeja.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "configuracion/capacidades.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/capacidades.hpp"

namespace app::sin_construir {

// Benchmarks and stress runs (bench/): none ever runs, so none has to be stopped.
class Bench final : public savevyr::PruebaEnCurso,
                    public diskvyr::PruebaEnCurso,
                    public configuracion::Estres,
                    public puente::SinConstruir {
public:
    Bench() : SinConstruir("bench") {}
    bool prueba_en_curso() override { return false; }
    void parar_estres() override {}
};

// Emulators (emuvyr/): no emulator session is open, no file of a copy has moved, and no emulated
// game has community records.
class Emuvyr final : public actualizar::SesionEmulador,
                     public savevyr::ArchivosMovidos,
                     public catalogo::Emulados,
                     public puente::SinConstruir {
public:
    Emuvyr() : SinConstruir("emuvyr") {}
    bool sesion_emulador() override { return false; }
    std::optional<std::string> ruta_movida(const std::string&, const std::string&) override { return std::nullopt; }
    std::vector<Json> registros_emulados(const std::vector<biblioteca::Juego>&) override { return {}; }
};

// Hardware and sensors (hw/): there is no inventory to refresh.
class Hw final : public catalogo::Equipo, public puente::SinConstruir {
public:
    Hw() : SinConstruir("hw") {}
    void actualizar_hw() override {}
};

// Recording (replay/): nothing is being recorded.
class Replay final : public actualizar::Grabacion, public puente::SinConstruir {
public:
    Replay() : SinConstruir("replay") {}
    bool grabando() override { return false; }
};

// Streaming and voice (replay/directo/, whose chat windows are built): no stream is live and no
// Discord presence watches the settings.
class Directo final : public actualizar::Directo, public configuracion::Presencia, public puente::SinConstruir {
public:
    Directo() : SinConstruir("replay/directo") {}
    bool en_directo() override { return false; }
    void despertar_vigilante() override {}
};

// TV and casting (tvvyr/): nothing is sent to a screen.
class Tvvyr final : public actualizar::Pantallas, public puente::SinConstruir {
public:
    Tvvyr() : SinConstruir("tvvyr") {}
    bool mandando_cast() override { return false; }
    bool tv_con_clientes() override { return false; }
};

// The phone remote (movil/): no phone is used as a controller.
class Movil final : public actualizar::MandosMovil, public puente::SinConstruir {
public:
    Movil() : SinConstruir("movil") {}
    bool mandos_movil() override { return false; }
};

// Potato mode (potato/): never quiet, no interface of its own to tell about a new version, and
// entering it is refused as the dispatcher refuses commands of areas not built.
class Potato final : public actualizar::ModoPotato, public configuracion::EntrarPotato, public puente::SinConstruir {
public:
    Potato() : SinConstruir("potato") {}
    bool potato_quieto() override { return false; }
    void avisar_potato(const std::string&) override {}
    nucleo::Resultado<void> entrar_potato() override;
};

// Contributions (contribuir/): no contribution pass runs.
class Contribuir final : public supabase::Contribuciones,
                         public configuracion::Contribucion,
                         public catalogo::Contribuciones,
                         public puente::SinConstruir {
public:
    Contribuir() : SinConstruir("contribuir") {}
    void pasada_contribucion(std::vector<biblioteca::Juego>) override {}
    void contribuir_en_segundo_plano(std::vector<biblioteca::Juego>) override {}
    std::optional<std::string> enviar_contribuciones(const std::vector<biblioteca::Juego>&) override {
        return std::nullopt;
    }
};

// Game graphics settings (graficos/): nobody takes the pending entries of an imported backup;
// they wait in their file.
class Graficos final : public configuracion::Graficos, public puente::SinConstruir {
public:
    Graficos() : SinConstruir("graficos") {}
    void sincronizar_graficos() override {}
};

// Overlays (hud/): neither the HUD nor the crosshair is ever in use (so no battery shows there);
// a press does nothing.
class Hud final : public hud::atajos::Superpuesta, public bandeja::BateriaEnHud, public puente::SinConstruir {
public:
    Hud() : SinConstruir("hud") {}
    bool en_uso() override { return false; }
    void pulsado() override {}
    bool hud_muestra_bateria() override { return false; }
};

// Frame rate, batteries and network (fps/): no peripheral's battery is known.
class Fps final : public bandeja::Baterias, public puente::SinConstruir {
public:
    Fps() : SinConstruir("fps") {}
    std::vector<bandeja::Periferico> baterias() override { return {}; }
};

// One of each, shared by every area that needs it.
struct Suplentes {
    std::shared_ptr<Bench> bench = std::make_shared<Bench>();
    std::shared_ptr<Emuvyr> emuvyr = std::make_shared<Emuvyr>();
    std::shared_ptr<Replay> replay = std::make_shared<Replay>();
    std::shared_ptr<Directo> directo = std::make_shared<Directo>();
    std::shared_ptr<Tvvyr> tvvyr = std::make_shared<Tvvyr>();
    std::shared_ptr<Movil> movil = std::make_shared<Movil>();
    std::shared_ptr<Potato> potato = std::make_shared<Potato>();
    std::shared_ptr<Contribuir> contribuir = std::make_shared<Contribuir>();
    std::shared_ptr<Hud> hud = std::make_shared<Hud>();
    std::shared_ptr<Graficos> graficos = std::make_shared<Graficos>();
    std::shared_ptr<Hw> hw = std::make_shared<Hw>();
    std::shared_ptr<Fps> fps = std::make_shared<Fps>();
};

}  // namespace app::sin_construir
