#pragma once
// The immediate-mode toolkit (Dear ImGui) behind the painter: window input becomes its input, its
// draw lists become the painter's meshes (its straight-alpha colours premultiplied on the way), and
// its one font atlas is the painter's one texture, uploaded whole whenever it is built again. Text
// comes in the named styles of the screens, each a font size; the atlas holds only the characters
// asked for, and grows when a text brings new ones.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pintar_cpu/pintor.hpp"

struct ImFont;
struct ImGuiContext;

namespace pintar_cpu {

enum class Estilo : std::uint8_t { cuerpo, boton, titulo, pequeno, modo, dialogo, cabecera, cuenta };
// Their sizes in points: Body 15, Button 14.5, Heading 18, Small 12, and the sizes the screens
// write out (12.5, 16, 17; and 12 for the store headers).
float tamano_estilo(Estilo e);
inline constexpr std::size_t kEstilos = 8;

// A face to load: its bytes (kept alive by `dueno`, a mapped file or a buffer), and which face of
// a collection.
struct Cara {
    std::string nombre;  // registered once under it
    std::shared_ptr<const void> dueno;
    const unsigned char* datos = nullptr;
    std::size_t largo = 0;
    int indice = 0;
};

// What another thread may ask of the GUI: a repaint now. The window's loop hears it as a wake-up.
class Repintado {
public:
    void pedir();
    void al_pedir(std::function<void()> despertar);  // the window's wake-up, once it exists

private:
    std::mutex m_;
    std::function<void()> despertar_;
    bool pedido_ = false;
};

class Gui;

// A screen: one frame drawn with the toolkit's calls.
class Pantalla {
public:
    virtual ~Pantalla() = default;
    virtual void dibujar(Gui& gui) = 0;
};

class Gui final : public Interfaz {
public:
    // `principal`: the face for every script it has (none: the toolkit's own small font);
    // `respaldo`: the face that fills in what it lacks (Japanese and Chinese), at the lowest
    // priority. The characters of `textos` and the Latin ranges are in the first atlas.
    Gui(std::optional<Cara> principal, std::optional<Cara> respaldo, std::shared_ptr<Repintado> repintado);
    ~Gui() override;
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    void poner_pantalla(Pantalla* p) { pantalla_ = p; }
    Salida cuadro(const Entrada& e) override;

    // ---- what a screen uses while it draws ----
    ImFont* fuente(Estilo e) const;
    // The characters of a text the atlas must hold: a text bringing new ones rebuilds it before
    // the next frame, which follows at once.
    void necesitar(std::string_view texto);
    // Whether the atlas as last built draws this character in the body style (not as missing).
    bool tiene(char32_t c) const;
    // A further frame after this long, the earliest of those asked in a frame.
    void repintar_en(std::chrono::nanoseconds retraso);
    void cerrar() { cerrar_ = true; }
    // The text a copy put on the clipboard, kept in this process.
    const std::string& portapapeles() const { return portapapeles_; }

private:
    void construir_atlas(float ppp, Salida& s);
    void alimentar(const Entrada& e);

    ImGuiContext* contexto_ = nullptr;
    std::optional<Cara> principal_, respaldo_;
    std::shared_ptr<Repintado> repintado_;
    Pantalla* pantalla_ = nullptr;
    std::set<char32_t> caracteres_;
    bool atlas_sucio_ = true;
    float ppp_atlas_ = 0;
    ImFont* fuentes_[kEstilos] = {};
    std::optional<std::chrono::nanoseconds> repintar_;
    bool cerrar_ = false;
    int tras_entrada_ = 0;  // frames still owed to the last input, for the toolkit to settle
    double ultimo_tiempo_ = 0;
    std::vector<plataforma::EventoPixeles> cola_;  // input a later frame takes
    std::string portapapeles_;
};

}  // namespace pintar_cpu
