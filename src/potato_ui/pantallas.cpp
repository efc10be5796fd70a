/*
 * Draws the two screens, the game list and the lab run, as ImGui frames built anew each time. A
 * frame copies the shared state under its lock and then works on the copies, so the reader thread
 * waits for no drawing. Clicks change the screen's own members or send an order to the main
 * process, whose answer arrives as a later message. Translated and received texts are asked of the
 * font atlas before they are drawn. The helpers push and pop fonts and colours in pairs, while
 * `abrir_raiz` leaves a window open for its caller to end.
 */
#include "potato_ui/pantallas.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "pintar_cpu/escritura.hpp"
#include "nucleo/reloj.hpp"

namespace potato_ui {

namespace {

using pintar_cpu::Estilo;

// A text as it is drawn (right-to-left letters in display order), its characters added to the
// font atlas: a Japanese or Russian text would otherwise show the missing glyph until something
// else brought them.
std::string ver(pintar_cpu::Gui& gui, std::string_view logico) {
    std::string t = pintar_cpu::orden_visual(logico);
    // Asked for after the reordering, as that is the text the font must draw.
    gui.necesitar(t);
    return t;
}

// A screen text in the interface's language, as it is drawn.
std::string tr(pintar_cpu::Gui& gui, std::string_view es) { return ver(gui, idioma::traducir(es)); }

constexpr ImU32 rgb(std::uint32_t v) { return IM_COL32((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 255); }
constexpr ImU32 kPanel = rgb(0x0B0B0F);
constexpr ImU32 kTarjeta = rgb(0x131319);
constexpr ImU32 kPista = rgb(0x15151C);
constexpr ImU32 kAmarillo = rgb(0xFFD23F);
constexpr ImU32 kVerde = rgb(0x2EE6A0);
constexpr ImU32 kRojo = rgb(0xFF4D5E);
constexpr ImU32 kTenue = rgb(0x8A93B2);
constexpr ImU32 kNegro = rgb(0x000000);
constexpr ImU32 kFuerte = rgb(0xFFFFFF);
constexpr ImU32 kBorde = IM_COL32(255, 255, 255, 14);

ImU32 color_de(std::string_view hex) {
    const ColorRgb c = color_hex(hex);
    return IM_COL32(c.r, c.g, c.b, 255);
}

ImVec4 v4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

void texto(ImFont* f, ImU32 color, const std::string& t) {
    ImGui::PushFont(f);
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    // Unformatted, so a percent sign in a game's name is drawn as it is.
    ImGui::TextUnformatted(t.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// A button in a colour with strong black text.
bool boton_de_color(pintar_cpu::Gui& gui, const std::string& etiqueta, ImU32 fondo, ImVec2 tamano = {0, 0}) {
    ImGui::PushFont(gui.fuente(Estilo::boton));
    const ImVec4 f = v4(fondo);
    ImGui::PushStyleColor(ImGuiCol_Button, f);
    // Hovering brightens by 12 %, capped at 1: kVerde's green, 230 / 255 = 0.90, would reach 1.01.
    // Pressing darkens by 15 %.
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(std::min(1.0f, f.x * 1.12f), std::min(1.0f, f.y * 1.12f), std::min(1.0f, f.z * 1.12f), 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(f.x * 0.85f, f.y * 0.85f, f.z * 0.85f, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, kNegro);
    const bool r = ImGui::Button(etiqueta.c_str(), tamano);
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    return r;
}

bool boton(pintar_cpu::Gui& gui, const std::string& etiqueta) {
    ImGui::PushFont(gui.fuente(Estilo::boton));
    const bool r = ImGui::Button(etiqueta.c_str());
    ImGui::PopFont();
    return r;
}

// A text wrapped at `ancho` in the current font and colour. Right-to-left text is cut into lines
// in reading order, then each line is put in display order and set against the right edge.
void parrafo(pintar_cpu::Gui& gui, const std::string& logico, float ancho) {
    if (!pintar_cpu::de_derecha_a_izquierda(logico)) {
        // The wrap position counts from the window's left edge, so the cursor's place is added.
        // This path asks the atlas for nothing: the caller does.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ancho);
        ImGui::TextUnformatted(logico.c_str());
        ImGui::PopTextWrapPos();
        return;
    }
    // Takes both ends of the text, as a view need not end in a null character, and measures in the
    // font the caller has pushed.
    const auto medir = [](std::string_view l) { return ImGui::CalcTextSize(l.data(), l.data() + l.size()).x; };
    const float x = ImGui::GetCursorPosX();
    for (const std::string& l : pintar_cpu::lineas_visuales(logico, ancho, medir)) {
        gui.necesitar(l);
        ImGui::SetCursorPosX(x + std::max(0.0f, ancho - medir(l)));
        ImGui::TextUnformatted(l.c_str());
    }
}

std::string reemplazar(std::string t, std::string_view marca, std::string_view por) {
    // The search goes on after the inserted text, so a mark inside `por` is not replaced again.
    // `marca` must not be empty, as an empty mark is found everywhere and the loop would not end.
    for (std::size_t p = t.find(marca); p != std::string::npos; p = t.find(marca, p + por.size())) t.replace(p, marca.size(), por);
    return t;
}

constexpr ImGuiWindowFlags kRaiz = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                                    ImGuiWindowFlags_NoBackground;

// The whole window as the screen's one surface, filled with the panel colour.
void abrir_raiz(const char* id) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    // The two style values are read by `Begin` and popped right after it, so children and dialogs
    // keep the usual ones. The caller ends the window with `ImGui::End`.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(id, nullptr, kRaiz);
    ImGui::PopStyleVar(2);
    ImGui::GetWindowDrawList()->AddRectFilled(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), kPanel);
}

}  // namespace

void aplicar_aspecto() {
    // A base for the colours not set below. The style belongs to ImGui's current context, which
    // must exist by now.
    ImGui::StyleColorsDark();
    ImGuiStyle& s = ImGui::GetStyle();
    s.Colors[ImGuiCol_WindowBg] = v4(kTarjeta);
    s.Colors[ImGuiCol_PopupBg] = v4(kTarjeta);
    s.Colors[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    s.Colors[ImGuiCol_FrameBg] = v4(kPista);
    s.Colors[ImGuiCol_FrameBgHovered] = v4(rgb(0x1D1D26));
    s.Colors[ImGuiCol_FrameBgActive] = v4(rgb(0x24242F));
    s.Colors[ImGuiCol_Button] = v4(rgb(0x23232C));
    s.Colors[ImGuiCol_ButtonHovered] = v4(rgb(0x2E2E3A));
    s.Colors[ImGuiCol_ButtonActive] = v4(rgb(0x3A3A48));
    s.Colors[ImGuiCol_Header] = v4(rgb(0x23232C));
    s.Colors[ImGuiCol_HeaderHovered] = v4(rgb(0x2E2E3A));
    s.Colors[ImGuiCol_HeaderActive] = v4(rgb(0x3A3A48));
    s.Colors[ImGuiCol_Text] = v4(rgb(0xC8CAD6));
    s.Colors[ImGuiCol_TextDisabled] = v4(kTenue);
    s.Colors[ImGuiCol_Border] = ImVec4(1, 1, 1, 14.0f / 255.0f);
    s.Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.6f);
    s.Colors[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    s.ItemSpacing = ImVec2(8, 6);
    s.FramePadding = ImVec2(10, 5);
    s.FrameRounding = s.PopupRounding = s.WindowRounding = s.GrabRounding = 4;
    s.ScrollbarRounding = 4;
    s.PopupBorderSize = 1;
    s.WindowPadding = ImVec2(12, 12);
}

// ---- the game list --------------------------------------------------------------------------------

void Lista::dibujar(pintar_cpu::Gui& gui) {
    const auto ahora = nucleo::reloj::monotono();
    std::optional<std::vector<JuegoPotato>> juegos;
    std::vector<std::string> jugando;
    std::optional<std::string> version, error;
    bool cerrar = false;
    std::uint64_t listas = 0;
    {
        std::lock_guard g(compartido_.m);
        // Copied rather than referred to: the reader may replace the list at any moment once the
        // lock is free, and the pointers in `vistos` and `lanzar` need a list that lasts the
        // frame.
        juegos = compartido_.c.juegos;
        jugando = compartido_.c.jugando;
        version = compartido_.c.version_nueva;
        // Taken, not copied: an error left in place would start a new notice, and its 8 seconds
        // again, at each frame.
        error = std::exchange(compartido_.c.error, std::nullopt);
        cerrar = compartido_.c.cerrar;
        listas = compartido_.c.listas;
    }
    if (error) aviso_ = Aviso{*error, ahora, true};
    // Leaves before `abrir_raiz`, so no ImGui window stays open.
    if (cerrar) {
        gui.cerrar();
        return;
    }
    // The characters of a new list go into the font atlas once.
    if (juegos && listas != listas_vistas_) {
        // The results are dropped; what counts is the request to the atlas, since the cards below
        // draw the names without making one.
        for (const auto& j : *juegos) {
            ver(gui, j.nombre);
            ver(gui, mayusculas(j.tienda_nombre));
            ver(gui, j.tienda_nombre);
        }
        listas_vistas_ = listas;
    }

    // Counted over the whole list: the numbers in the store box ignore the search, unlike those in
    // the store headers.
    const std::vector<TiendaLista> tiendas = juegos ? tiendas_de(*juegos) : std::vector<TiendaLista>{};
    const std::string t = termino(busqueda_);
    const std::vector<const JuegoPotato*> vistos = juegos ? mostrados(*juegos, filtro_, t, ordenar_nombre_) : std::vector<const JuegoPotato*>{};
    // Set by Enter or by a card's button, and acted on once, after the list is drawn.
    const JuegoPotato* lanzar = nullptr;
    const int recibidos = juegos ? static_cast<int>(juegos->size()) : 0;

    abrir_raiz("##lista");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float ancho = vp->Size.x, alto = vp->Size.y;
    const ImGuiStyle& estilo = ImGui::GetStyle();

    // Top bar, row 1: the product and the mode, the way out at the right end.
    ImGui::SetCursorPos(ImVec2(10, 10));
    ImGui::BeginGroup();
    texto(gui.fuente(Estilo::cuerpo), kFuerte, "Vornelle Kestrun");
    ImGui::SameLine();
    {
        // The mode's smaller text sits on the same baseline as the product's.
        const float baja = gui.fuente(Estilo::cuerpo)->FontSize * ImGui::GetIO().FontGlobalScale -
                           gui.fuente(Estilo::modo)->FontSize * ImGui::GetIO().FontGlobalScale;
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + baja * 0.75f);
        texto(gui.fuente(Estilo::modo), kAmarillo, plus_ ? "POTATO MODE+" : "POTATO MODE");
    }
    ImGui::EndGroup();
    {
        const std::string salir = tr(gui, "Salir del POTATO MODE");
        ImGui::PushFont(gui.fuente(Estilo::boton));
        // Measured in the font `boton` draws with, so the button ends 10 from the right edge.
        const float w = ImGui::CalcTextSize(salir.c_str()).x + estilo.FramePadding.x * 2;
        ImGui::PopFont();
        ImGui::SameLine(ancho - 10 - w);
        ImGui::SetCursorPosY(10);
        if (boton(gui, salir)) dialogo_salir_ = true;
    }
    // Row 2: sort, store, search.
    ImGui::SetCursorPosX(10);
    const float fila2 = ImGui::GetCursorPosY();
    const float alto_busqueda = 30;
    // Centres the lower boxes against the search box: a font of 16 makes them 16 + 10 = 26 high,
    // so they start 2 lower.
    const float centrar = (alto_busqueda - (ImGui::GetFontSize() + estilo.FramePadding.y * 2)) * 0.5f;
    ImGui::SetCursorPos(ImVec2(10, fila2 + centrar));
    {
        const std::string reciente = tr(gui, "Jugado hace poco"), nombre = tr(gui, "Nombre");
        ImGui::SetNextItemWidth(170);
        if (ImGui::BeginCombo("##orden", (ordenar_nombre_ ? nombre : reciente).c_str())) {
            if (ImGui::Selectable(reciente.c_str(), !ordenar_nombre_)) ordenar_nombre_ = false;
            if (ImGui::Selectable(nombre.c_str(), ordenar_nombre_)) ordenar_nombre_ = true;
            ImGui::EndCombo();
        }
    }
    ImGui::SameLine();
    {
        const std::string todas = ver(gui, idioma::traducir("Todas las plataformas") + " (" + std::to_string(recibidos) + ")");
        std::string cerrado = todas;
        for (const auto& ti : tiendas)
            if (ti.tienda == filtro_) cerrado = ver(gui, ti.tienda_nombre);
        ImGui::SetNextItemWidth(220);
        if (ImGui::BeginCombo("##tienda", cerrado.c_str())) {
            if (ImGui::Selectable(todas.c_str(), filtro_.empty())) filtro_.clear();
            for (const auto& ti : tiendas) {
                const std::string e = ver(gui, ti.tienda_nombre + " (" + std::to_string(ti.juegos) + ")");
                // The key joins the identity, so two stores whose visible texts are equal stay
                // apart.
                ImGui::PushID(ti.tienda.c_str());
                if (ImGui::Selectable(e.c_str(), ti.tienda == filtro_)) filtro_ = ti.tienda;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    ImGui::SameLine();
    {
        ImGui::SetCursorPosY(fila2);
        ImGui::SetNextItemWidth(std::max(40.0f, ancho - 10 - ImGui::GetCursorPosX()));
        // Padding that brings the box to 30 for the current font: one of 16 gets 7 above and 7
        // below.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(estilo.FramePadding.x, (alto_busqueda - ImGui::GetFontSize()) * 0.5f));
        const std::string pista = tr(gui, "Buscar juego (Intro abre el primero)");
        // Enter leaves the box: the first game of the sorted list (before grouping) opens.
        if (ImGui::InputTextWithHint("##buscar", pista.c_str(), &busqueda_, ImGuiInputTextFlags_EnterReturnsTrue) && !vistos.empty())
            lanzar = vistos.front();
        ImGui::PopStyleVar();
        gui.necesitar(busqueda_);
    }
    const float arriba = fila2 + alto_busqueda + 10;

    // Bottom: the new-version notice, and the notice above it.
    float abajo = alto;
    // `abajo` climbs by one line and 16 for a notice shown, and the list takes what is left above
    // it. With lines of 16, both notices take 64.
    const float linea = ImGui::GetTextLineHeight();
    if (version) {
        abajo -= linea + 16;
        // The version goes in after the translation, which is looked up with the mark still in the
        // text.
        const std::string v =
            ver(gui, reemplazar(idioma::traducir("Hay una versión nueva ({v}): sal de POTATO MODE para actualizar"), "{v}", *version));
        ImGui::SetCursorPos(ImVec2(8, abajo + 8));
        texto(gui.fuente(Estilo::cuerpo), kAmarillo, v);
    }
    if (aviso_ && aviso_->caducado(ahora)) aviso_.reset();
    if (aviso_) {
        abajo -= linea + 16;
        ImGui::SetCursorPos(ImVec2(8, abajo + 8));
        texto(gui.fuente(Estilo::cuerpo), aviso_->error ? kRojo : kVerde, ver(gui, aviso_->texto));
        // The window needs a frame after the notice's life even if nothing else happens, or the
        // notice would stay on view.
        gui.repintar_en(aviso_->repintar_tras());
    }

    // The list.
    ImGui::SetCursorPos(ImVec2(10, arriba));
    // At least 1, because ImGui takes a child size of zero or less as relative to the space left.
    const ImVec2 zona(std::max(1.0f, ancho - 20), std::max(1.0f, abajo - 10 - arriba));
    ImGui::BeginChild("##juegos", zona, false);
    // No list yet is told apart from a list with nothing to show, received empty or emptied by the
    // filter and the search.
    if (!juegos) {
        texto(gui.fuente(Estilo::cuerpo), kTenue, tr(gui, "Buscando juegos…"));
    } else if (vistos.empty()) {
        texto(gui.fuente(Estilo::cuerpo), kTenue, tr(gui, "No hay juegos."));
    } else {
        // Asked inside the child, so a scrollbar's width is already taken off.
        const float disponible = ImGui::GetContentRegionAvail().x;
        const int cols = columnas(disponible);
        const float w = ancho_tarjeta(disponible, cols);
        // 42 in all: a row of 30, 5 above and below it, and a border of 1 on both sides.
        constexpr float kAltoTarjeta = 30 + 5 + 5 + 2;
        const std::string jugar = tr(gui, "Jugar"), en_juego = tr(gui, "Jugando");
        float y = 0;
        // Stores follow the order of the received list, games inside one the chosen sort. The
        // first card on screen can therefore differ from `vistos.front()`, the one Enter opens.
        for (const auto& ti : tiendas) {
            if (!filtro_.empty() && ti.tienda != filtro_) continue;
            std::vector<const JuegoPotato*> suyos;
            for (const auto* j : vistos)
                if (j->tienda == ti.tienda) suyos.push_back(j);
            if (suyos.empty()) continue;
            y += 8;
            ImGui::SetCursorPos(ImVec2(0, y));
            const std::string cabecera = ver(gui, mayusculas(ti.tienda_nombre) + "  " + std::to_string(suyos.size()));
            texto(gui.fuente(Estilo::cuenta), color_de(ti.color), cabecera);
            y += gui.fuente(Estilo::cuenta)->FontSize * ImGui::GetIO().FontGlobalScale + 2;
            for (std::size_t i = 0; i < suyos.size(); ++i) {
                const int c = static_cast<int>(i % static_cast<std::size_t>(cols));
                // A new row begins when the column returns to 0, except at the first card: with 3
                // columns the fourth card goes 42 + 6 = 48 lower.
                if (c == 0 && i > 0) y += kAltoTarjeta + estilo.ItemSpacing.y;
                const JuegoPotato& j = *suyos[i];
                ImGui::SetCursorPos(ImVec2(static_cast<float>(c) * (w + 6), y));
                const ImVec2 p = ImGui::GetCursorScreenPos();
                const ImVec2 q(p.x + w, p.y + kAltoTarjeta);
                ImDrawList* dl = ImGui::GetWindowDrawList();
                dl->AddRectFilled(p, q, kTarjeta, 4);
                dl->AddRect(p, q, kBorde, 4, 0, 1);
                const bool corre = std::find(jugando.begin(), jugando.end(), j.id) != jugando.end();
                const std::string& etiqueta = corre ? en_juego : jugar;
                ImGui::PushFont(gui.fuente(Estilo::boton));
                const float bw = std::max(74.0f, ImGui::CalcTextSize(etiqueta.c_str()).x + estilo.FramePadding.x * 2);
                ImGui::PopFont();
                const float bx = q.x - 1 - 6 - bw;
                const float by = p.y + 1 + 5 + (30 - 28) * 0.5f;
                ImGui::SetCursorScreenPos(ImVec2(bx, by));
                // Buttons share their label, so the game's id tells them apart for ImGui.
                ImGui::PushID(j.id.c_str());
                // A game already running gets a disabled button; `corre` does not change in
                // between, so begin and end pair up.
                if (corre) ImGui::BeginDisabled();
                if (boton_de_color(gui, etiqueta, kVerde, ImVec2(bw, 28)) && !corre) lanzar = &j;
                if (corre) ImGui::EndDisabled();
                ImGui::PopID();
                // The name in the space left of the button, cut with an ellipsis.
                const float x0 = p.x + 1 + 10, x1 = bx - estilo.ItemSpacing.x;
                const float ty = p.y + 1 + 5 + (30 - ImGui::GetTextLineHeight()) * 0.5f;
                // A card too narrow for a name shows just its button.
                if (x1 > x0) {
                    const std::string nombre = pintar_cpu::orden_visual(j.nombre);
                    ImGui::RenderTextEllipsis(dl, ImVec2(x0, ty), ImVec2(x1, ty + ImGui::GetTextLineHeight()), x1, x1, nombre.c_str(),
                                              nullptr, nullptr);
                }
            }
            y += kAltoTarjeta;
        }
        ImGui::SetCursorPos(ImVec2(0, y));
        // The rectangles and names are plain drawing that ImGui does not measure; this item at the
        // end makes the scrolling reach the foot of the last row.
        ImGui::Dummy(ImVec2(1, 1));
    }
    ImGui::EndChild();

    if (lanzar) {
        // `lanzar` points into this frame's copy of the list, still alive here. The notice
        // replaces an earlier one and is drawn from the next frame on.
        ordenes_.enviar(orden_lanzar(lanzar->id));
        aviso_ = Aviso{idioma::traducir("Abriendo") + " " + lanzar->nombre + "…", ahora, false};
    }

    // The exit dialog, over a dimmed window.
    if (dialogo_salir_ && !ImGui::IsPopupOpen("##salir")) ImGui::OpenPopup("##salir");
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + ancho * 0.5f, vp->Pos.y + alto * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // 404 wide with the padding of 12 at both sides; a height of 0 fits the content.
    ImGui::SetNextWindowSize(ImVec2(380 + estilo.WindowPadding.x * 2, 0));
    if (ImGui::BeginPopupModal("##salir", nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings)) {
        bool cerrar_dialogo = false;
        texto(gui.fuente(Estilo::dialogo), kFuerte, tr(gui, "Salir del POTATO MODE"));
        ImGui::Dummy(ImVec2(0, 6 - estilo.ItemSpacing.y));
        ImGui::PushStyleColor(ImGuiCol_Text, kTenue);
        const std::string explicacion =
            idioma::traducir(temporal_ ? "Kestrun vuelve a su interfaz normal, con imágenes, efectos y chat."
                                       : "Kestrun se reiniciará en su interfaz normal, con imágenes, efectos y chat.");
        // `parrafo` asks for the characters itself only for right-to-left text.
        gui.necesitar(explicacion);
        parrafo(gui, explicacion, 380);
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 10 - estilo.ItemSpacing.y));
        if (boton(gui, tr(gui, "Cancelar"))) cerrar_dialogo = true;
        ImGui::SameLine();
        if (boton_de_color(gui, temporal_ ? tr(gui, "Salir") : tr(gui, "Reiniciar"), kAmarillo)) {
            // The window does not close here: that waits for `cerrar`, which the reader sets when
            // the input ends.
            ordenes_.enviar(orden_salir());
            cerrar_dialogo = true;
        }
        // A click on the dimmed window around it, or Escape, closes it.
        if (ImGui::IsMouseClicked(0) && !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
            cerrar_dialogo = true;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) cerrar_dialogo = true;
        if (cerrar_dialogo) {
            // Both are needed: with the flag left set, the next frame would open the popup again.
            dialogo_salir_ = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::End();
}

// ---- the lab run --------------------------------------------------------------------------------

FaseBench fase_bench(const std::string& fase) {
    static constexpr std::pair<const char*, FaseBench> kFases[] = {
        {"cpu1", {"Procesador: 1 núcleo", "#ff9000"}},
        {"cpun", {"Procesador: todos los núcleos", "#ff3b3b"}},
        {"ram", {"RAM", "#3d9bff"}},
        {"gpu", {"Gráfica (en su propia ventana)", "#2ee6a0"}},
        {"fin", {"Terminando…", "#2ee6a0"}},
        {"lab_cpu", {"Procesador: pruebas con 1 y con todos los hilos", "#ff9000"}},
        {"lab_escala", {"Procesador: escalado por hilos", "#ff3b3b"}},
        {"lab_nucleos", {"Procesador: cada núcleo", "#ffd23f"}},
        {"lab_latencia", {"Procesador: latencia entre núcleos", "#ff5fb8"}},
        {"lab_ram", {"RAM: ancho de banda y latencias", "#3d9bff"}},
        {"lab_gpu", {"Gráfica: 1080p, 1440p y 4K (en su propia ventana)", "#2ee6a0"}},
        {"lab_gpu_calculo", {"Gráfica: memoria, cálculo y PCIe", "#1de9d0"}},
    };
    for (const auto& [clave, f] : kFases)
        if (fase == clave) return f;
    // Also the state before the first progress message, when the phase is still empty.
    return {"Preparando…", "#8a93b2"};
}

// 0.426 gives 43, and a value that is not finite gives 0. The result is not held to 100 here,
// while the bar's fill is clamped.
long porcentaje_bench(float avance) { return std::isfinite(avance) ? std::lround(static_cast<double>(avance) * 100.0) : 0; }

void Bench::dibujar(pintar_cpu::Gui& gui) {
    AvanceBench b;
    bool cerrar = false;
    {
        std::lock_guard g(compartido_.m);
        b = compartido_.c.bench;
        cerrar = compartido_.c.cerrar;
    }
    if (cerrar) {
        gui.cerrar();
        return;
    }
    const FaseBench f = fase_bench(b.fase);
    const ImU32 color = color_de(f.color);
    // "RAM" is the same word in every language.
    const std::string titulo = std::string_view(f.titulo) == "RAM" ? std::string("RAM") : tr(gui, f.titulo);
    const std::string nota = idioma::traducir(
        "Kestrun ha cerrado su ventana para que nada cambie el resultado: vuelve sola al terminar. No uses el PC mientras tanto.");
    gui.necesitar(nota);

    abrir_raiz("##bench");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetCursorPos(ImVec2(18, 18));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(vp->Size.x - 18);
    texto(gui.fuente(Estilo::cabecera), kFuerte, "Benchvyr");
    ImGui::SameLine();
    texto(gui.fuente(Estilo::cabecera), color, std::to_string(porcentaje_bench(b.avance)) + " %");
    ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
    texto(gui.fuente(Estilo::cuerpo), color, titulo);
    ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    {
        const float w = std::max(96.0f, vp->Size.x - 36);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + 8), kPista, 4);
        // Finiteness is checked before the clamp, which would let a NaN through. The fill is at
        // least 8 wide, room for its two rounded ends of 4: in a bar of 444, 0.5 fills 222 and 0
        // still shows 8.
        const float lleno = std::max(8.0f, w * std::clamp(std::isfinite(b.avance) ? b.avance : 0.0f, 0.0f, 1.0f));
        dl->AddRectFilled(p, ImVec2(p.x + lleno, p.y + 8), color, 4);
        // Takes up the bar's place in the layout, as the drawing alone moves no cursor.
        ImGui::Dummy(ImVec2(w, 8));
    }
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    ImGui::PushStyleColor(ImGuiCol_Text, kTenue);
    parrafo(gui, nota, vp->Size.x - 36);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    // Once pressed, the button stays disabled, so the order goes out once; the screen remains
    // until `cerrar`.
    if (cancelando_) {
        ImGui::BeginDisabled();
        boton(gui, tr(gui, "Cancelando…"));
        ImGui::EndDisabled();
    } else if (boton(gui, tr(gui, "Cancelar"))) {
        ordenes_.enviar(orden_bench_cancelar());
        cancelando_ = true;
    }
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    ImGui::End();
}

}  // namespace potato_ui
