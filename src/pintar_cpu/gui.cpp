/*
 * Turns each call to `cuadro` into one Dear ImGui frame: it rebuilds the font atlas if needed,
 * feeds in queued events, lets the screen draw, and converts the draw lists into meshes for the
 * painter. Characters reported through `necesitar` collect in a set and mark the atlas dirty; the
 * rebuild waits for the start of the next frame, because the toolkit locks its atlas while a frame
 * is open. Events that cannot be taken yet stay in a queue for that next frame too. Layout is in
 * points, while fonts are built in pixels and scaled back. `Repintado` stands apart and guards its
 * state with a mutex, since other threads call it.
 */
#include "pintar_cpu/gui.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "nucleo/utf8.hpp"

namespace pintar_cpu {

namespace {

using plataforma::CursorVentana;
using plataforma::EventoPixeles;
using plataforma::TeclaVentana;

// The upload and the toolkit's texture id both carry this number, so a mesh drawn with the atlas
// finds it in the painter's store.
constexpr std::uint64_t kAtlas = 1;

// What every screen writes besides the texts it is given: Latin with its accents, the general
// punctuation ("…", "–", quotes) and the symbols the texts carry ("·" is Latin-1, "⚡").
constexpr std::pair<char32_t, char32_t> kIniciales[] = {{0x20, 0x7E}, {0xA0, 0x17F}, {0x2010, 0x2027}, {0x26A1, 0x26A1}};

// Red is in the low byte and alpha in the top one; channels stay in 0..255. For 0x800000FF, alpha
// is 128 and red becomes 255 · 128 / 255 = 128.
Color premultiplicado(ImU32 c) {
    const float a = static_cast<float>(c >> 24);
    return {static_cast<float>(c & 0xFF) * a / 255.0f, static_cast<float>((c >> 8) & 0xFF) * a / 255.0f,
            static_cast<float>((c >> 16) & 0xFF) * a / 255.0f, a};
}

CursorVentana cursor_de(ImGuiMouseCursor c) {
    switch (c) {
        case ImGuiMouseCursor_None: return CursorVentana::oculto;
        case ImGuiMouseCursor_TextInput: return CursorVentana::texto;
        case ImGuiMouseCursor_Hand: return CursorVentana::mano;
        case ImGuiMouseCursor_ResizeAll: return CursorVentana::mover;
        case ImGuiMouseCursor_ResizeNS: return CursorVentana::ns;
        case ImGuiMouseCursor_ResizeEW: return CursorVentana::ew;
        case ImGuiMouseCursor_ResizeNESW: return CursorVentana::nesw;
        case ImGuiMouseCursor_ResizeNWSE: return CursorVentana::nwse;
        case ImGuiMouseCursor_NotAllowed: return CursorVentana::prohibido;
        default: return CursorVentana::flecha;
    }
}

// Each button or key event brings its own modifier state, so a shortcut is judged by what was held
// at that event.
void modificadores(ImGuiIO& io, const EventoPixeles& e) {
    io.KeyCtrl = e.ctrl;
    io.KeyShift = e.mayus;
    io.KeyAlt = e.alt;
    io.KeySuper = e.super;
}

}  // namespace

float tamano_estilo(Estilo e) {
    switch (e) {
        case Estilo::cuerpo: return 15.0f;
        case Estilo::boton: return 14.5f;
        case Estilo::titulo: return 18.0f;
        case Estilo::pequeno: return 12.0f;
        case Estilo::modo: return 12.5f;
        case Estilo::dialogo: return 16.0f;
        case Estilo::cabecera: return 17.0f;
        case Estilo::cuenta: return 12.0f;
    }
    // Reached only by a value that is none of the enumerators; it gets the body size.
    return 15.0f;
}

// Before a wake-up exists the request is kept in a flag, so several early requests become one.
void Repintado::pedir() {
    std::function<void()> d;
    {
        std::lock_guard g(m_);
        if (!despertar_) {
            pedido_ = true;
            return;
        }
        d = despertar_;
    }
    // Called on a copy and after the lock is released, so a wake-up that calls back into this
    // object does not deadlock.
    d();
}

void Repintado::al_pedir(std::function<void()> despertar) {
    bool pedido = false;
    {
        std::lock_guard g(m_);
        despertar_ = std::move(despertar);
        // Reading and clearing in one step delivers an early request once.
        pedido = std::exchange(pedido_, false);
    }
    // This must stay outside the block above: `pedir` takes the same mutex, which is not
    // recursive. If the new wake-up is empty, `pedir` simply records the request again.
    if (pedido) pedir();
}

Gui::Gui(std::optional<Cara> principal, std::optional<Cara> respaldo, std::shared_ptr<Repintado> repintado)
    : principal_(std::move(principal)), respaldo_(std::move(respaldo)), repintado_(std::move(repintado)) {
    contexto_ = ImGui::CreateContext();
    // Creating a context does not replace one that is already current, so the new one is selected
    // before its settings are written.
    ImGui::SetCurrentContext(contexto_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the window is written to disk
    io.LogFilename = nullptr;
    // The vertex offset flag lets one draw list pass the reach of 16-bit indices; `cuadro` adds
    // that offset to each index.
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_RendererHasVtxOffset;
    io.ConfigInputTextCursorBlink = false;  // a blink would be a frame every half second
    io.ClipboardUserData = this;
    io.SetClipboardTextFn = [](void* yo, const char* texto) { static_cast<Gui*>(yo)->portapapeles_ = texto ? texto : ""; };
    // The pointer handed out belongs to the string and holds until the next copy changes it.
    io.GetClipboardTextFn = [](void* yo) { return static_cast<Gui*>(yo)->portapapeles_.c_str(); };
    const std::pair<int, TeclaVentana> mapa[] = {
        {ImGuiKey_Tab, TeclaVentana::tab},         {ImGuiKey_LeftArrow, TeclaVentana::izquierda},
        {ImGuiKey_RightArrow, TeclaVentana::derecha}, {ImGuiKey_UpArrow, TeclaVentana::arriba},
        {ImGuiKey_DownArrow, TeclaVentana::abajo}, {ImGuiKey_PageUp, TeclaVentana::re_pag},
        {ImGuiKey_PageDown, TeclaVentana::av_pag}, {ImGuiKey_Home, TeclaVentana::inicio},
        {ImGuiKey_End, TeclaVentana::fin},         {ImGuiKey_Insert, TeclaVentana::insertar},
        {ImGuiKey_Delete, TeclaVentana::suprimir}, {ImGuiKey_Backspace, TeclaVentana::retroceso},
        {ImGuiKey_Space, TeclaVentana::espacio},   {ImGuiKey_Enter, TeclaVentana::intro},
        {ImGuiKey_Escape, TeclaVentana::escape},   {ImGuiKey_KeyPadEnter, TeclaVentana::intro},
        {ImGuiKey_A, TeclaVentana::a},             {ImGuiKey_C, TeclaVentana::c},
        {ImGuiKey_V, TeclaVentana::v},             {ImGuiKey_X, TeclaVentana::x},
        {ImGuiKey_Y, TeclaVentana::y},             {ImGuiKey_Z, TeclaVentana::z},
    };
    // `KeyMap` gives the position in `KeysDown` for each toolkit key, and `cuadro` writes that
    // array by `TeclaVentana` value. Both Enter keys share `intro`, so the toolkit sees them go
    // down together.
    for (const auto& [imgui, nuestra] : mapa) io.KeyMap[imgui] = static_cast<int>(nuestra);
    // Both ends of a range are included: 0x20 to 0x7E adds 95 characters. No atlas is built here,
    // as the scale is known only when the first frame arrives.
    for (const auto& [desde, hasta] : kIniciales)
        for (char32_t c = desde; c <= hasta; ++c) caracteres_.insert(c);
}

// The atlas refers to the faces' bytes without owning them; the members that keep those bytes are
// destroyed after this body, so they outlast the context.
Gui::~Gui() { ImGui::DestroyContext(contexto_); }

// Null until the first atlas is built. Each rebuild makes new fonts, so a pointer must not be kept
// from one frame to the next.
ImFont* Gui::fuente(Estilo e) const { return fuentes_[static_cast<std::size_t>(e)]; }

void Gui::necesitar(std::string_view texto) {
    std::size_t i = 0;
    while (i < texto.size()) {
        const char32_t c = nucleo::utf8::siguiente(texto, i);
        // The toolkit's characters are 16-bit; the rest shows as its missing glyph.
        if (c > 0xFFFF || c < 0x20) continue;
        // Only a character not yet in the set costs a rebuild; repeating a text every frame costs
        // a lookup per character.
        if (caracteres_.insert(c).second) atlas_sucio_ = true;
    }
}

bool Gui::tiene(char32_t c) const {
    const ImFont* f = fuente(Estilo::cuerpo);
    // The range check comes before the cast, which would otherwise turn U+1F600 into U+F600 and
    // answer for another character.
    return f && c <= 0xFFFF && f->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

void Gui::repintar_en(std::chrono::nanoseconds retraso) {
    // Requests of 500 ms and 100 ms in one frame leave 100 ms.
    repintar_ = repintar_ ? std::min(*repintar_, retraso) : retraso;
}

void Gui::construir_atlas(float ppp, Salida& s) {
    ImGuiIO& io = ImGui::GetIO();
    // This frees the old fonts, so every entry of `fuentes_` is dangling until the loops below
    // replace it.
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder b;
    for (char32_t c : caracteres_) b.AddChar(static_cast<ImWchar>(c));
    // The atlas keeps a pointer to these ranges, not a copy, so they must live until `Build` has
    // run.
    ImVector<ImWchar> rangos;
    b.BuildRanges(&rangos);
    for (std::size_t i = 0; i < kEstilos; ++i) {
        const float px = tamano_estilo(static_cast<Estilo>(i)) * ppp;
        ImFontConfig cfg;
        // Sampled texel by texel: oversampling would only widen the atlas.
        cfg.OversampleH = cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        // The bytes belong to the `Cara`; without this the atlas would try to free them itself.
        cfg.FontDataOwnedByAtlas = false;
        ImFont* f = nullptr;
        if (principal_) {
            f = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(principal_->datos), static_cast<int>(principal_->largo), px,
                                               &cfg, rangos.Data);
        } else {
            cfg.SizePixels = px;
            f = io.Fonts->AddFontDefault(&cfg);
        }
        if (respaldo_) {
            // Merged last: it supplies only the characters the faces before it lack.
            ImFontConfig r = cfg;
            r.MergeMode = true;
            r.FontNo = respaldo_->indice;
            io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(respaldo_->datos), static_cast<int>(respaldo_->largo), px, &r,
                                           rangos.Data);
        }
        fuentes_[i] = f;
    }
    if (!io.Fonts->Build()) {
        // A face the toolkit cannot read: its own font, so the window still shows.
        io.Fonts->Clear();
        for (std::size_t i = 0; i < kEstilos; ++i) {
            ImFontConfig cfg;
            cfg.SizePixels = tamano_estilo(static_cast<Estilo>(i)) * ppp;
            fuentes_[i] = io.Fonts->AddFontDefault(&cfg);
        }
        io.Fonts->Build();
    }
    unsigned char* pixeles = nullptr;
    int ancho = 0, alto = 0;
    // The pixels belong to the atlas and are gone after `ClearTexData`, so they are converted and
    // copied before it.
    io.Fonts->GetTexDataAsRGBA32(&pixeles, &ancho, &alto);
    ActualizacionTextura t;
    t.id = kAtlas;
    t.datos.ancho = ancho;
    t.datos.alto = alto;
    t.datos.texeles.resize(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto));
    for (std::size_t i = 0; i < t.datos.texeles.size(); ++i) {
        const unsigned a = pixeles[i * 4 + 3];
        // Adding 127 rounds to the nearest level: 255 at alpha 128 gives (32640 + 127) / 255 =
        // 128. The painter blends premultiplied colours, so texels must be premultiplied as well.
        const auto pre = [&](unsigned c) { return (c * a + 127) / 255; };
        t.datos.texeles[i] = pre(pixeles[i * 4]) | pre(pixeles[i * 4 + 1]) << 8 | pre(pixeles[i * 4 + 2]) << 16 | a << 24;
    }
    s.texturas.push_back(std::move(t));
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(kAtlas)));
    // Frees the pixel copies alone; the glyph metrics and texture coordinates stay for layout.
    io.Fonts->ClearTexData();
    // Made at pixel size, drawn in points.
    io.FontGlobalScale = 1.0f / ppp;
    io.FontDefault = fuentes_[static_cast<std::size_t>(Estilo::cuerpo)];
    ppp_atlas_ = ppp;
}

void Gui::alimentar(const Entrada& e) {
    ImGuiIO& io = ImGui::GetIO();
    // The size goes in as it comes, whereas `cuadro` divides event positions by `ppp` to bring
    // them to the same units.
    io.DisplaySize = ImVec2(e.ancho, e.alto);
    io.DisplayFramebufferScale = ImVec2(e.ppp, e.ppp);
}

Salida Gui::cuadro(const Entrada& e) {
    // The toolkit's current context is global, and another `Gui` may have changed it since the
    // last frame.
    ImGui::SetCurrentContext(contexto_);
    Salida s;
    if (atlas_sucio_ || e.ppp != ppp_atlas_) {
        construir_atlas(e.ppp, s);
        // Cleared before events and drawing, so a new character met later in this frame marks the
        // atlas again and is not lost.
        atlas_sucio_ = false;
    }
    ImGuiIO& io = ImGui::GetIO();
    alimentar(e);
    const double ahora = e.tiempo;
    // The toolkit needs a positive step: a clock that stands still or goes back gives 0.0001 s.
    io.DeltaTime = static_cast<float>(std::max(1e-4, ahora - ultimo_tiempo_));
    ultimo_tiempo_ = ahora;

    // Input goes in one event at a time: a button or key that goes down and up before a frame
    // would never be seen down, so what would change a button twice waits for the next frame.
    for (auto& ev : e.eventos) cola_.push_back(ev);
    bool cambiado[32] = {};
    bool boton_cambiado[5] = {};
    std::size_t usados = 0;
    for (; usados < cola_.size(); ++usados) {
        const EventoPixeles& ev = cola_[usados];
        switch (ev.tipo) {
            case EventoPixeles::Tipo::puntero:
                io.MousePos = ImVec2(ev.x / e.ppp, ev.y / e.ppp);
                break;
            case EventoPixeles::Tipo::fuera:
                // The toolkit's own value for no pointer at all, so nothing stays hovered.
                io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
                break;
            case EventoPixeles::Tipo::boton: {
                if (ev.boton < 0 || ev.boton >= 5) break;
                // Leaves without counting this event, so it and all behind it stay queued in
                // order. A press and release arriving together are seen as down in this frame and
                // up in the next.
                if (boton_cambiado[ev.boton]) goto basta;
                boton_cambiado[ev.boton] = true;
                // A click carries its own position, so it lands where it happened even if no
                // pointer event came before it.
                io.MousePos = ImVec2(ev.x / e.ppp, ev.y / e.ppp);
                io.MouseDown[ev.boton] = ev.pulsado;
                modificadores(io, ev);
                break;
            }
            case EventoPixeles::Tipo::rueda:
                // Wheel steps add up within a frame; the toolkit sets them back to zero when the
                // frame ends.
                io.MouseWheel += ev.y;
                io.MouseWheelH += ev.x;
                break;
            case EventoPixeles::Tipo::tecla: {
                const auto i = static_cast<std::size_t>(ev.tecla);
                // Taken before the filter below, so a key without a slot still updates the
                // modifiers.
                modificadores(io, ev);
                if (ev.tecla == TeclaVentana::otra || i >= 32) break;
                if (cambiado[i]) goto basta;
                cambiado[i] = true;
                io.KeysDown[i] = ev.pulsado;
                break;
            }
            case EventoPixeles::Tipo::texto:
                necesitar(ev.texto);
                io.AddInputCharactersUTF8(ev.texto.c_str());
                break;
            case EventoPixeles::Tipo::foco:
                io.AddFocusEvent(ev.pulsado);
                break;
            default:
                break;
        }
    }
basta:
    const bool hubo_entrada = usados > 0;
    cola_.erase(cola_.begin(), cola_.begin() + static_cast<std::ptrdiff_t>(usados));

    // Cleared before drawing, so the delay returned holds what was asked during this frame.
    repintar_.reset();
    ImGui::NewFrame();
    if (pantalla_) pantalla_->dibujar(*this);
    ImGui::Render();

    const ImDrawData* dd = ImGui::GetDrawData();
    for (int l = 0; dd && l < dd->CmdListsCount; ++l) {
        const ImDrawList* lista = dd->CmdLists[l];
        for (const ImDrawCmd& cmd : lista->CmdBuffer) {
            // A callback command carries no triangles, and fewer than three indices make none.
            if (cmd.UserCallback || cmd.ElemCount < 3) continue;
            Malla m;
            m.recorte = {cmd.ClipRect.x - dd->DisplayPos.x, cmd.ClipRect.y - dd->DisplayPos.y, cmd.ClipRect.z - dd->DisplayPos.x,
                         cmd.ClipRect.w - dd->DisplayPos.y};
            // Undoes the cast made when the atlas id was set.
            m.textura = static_cast<std::uint64_t>(reinterpret_cast<std::intptr_t>(cmd.TextureId));
            // Only the vertices this command uses, its indices made relative to them.
            std::uint32_t menor = UINT32_MAX, mayor = 0;
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                // With a vertex offset of 65536, indices 5, 6, 7 mean vertices 65541 to 65543;
                // `menor` is then 65541 and the mesh gets indices 0, 1, 2.
                const std::uint32_t v = lista->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] + cmd.VtxOffset;
                menor = std::min(menor, v);
                mayor = std::max(mayor, v);
            }
            // `mayor` bounds every vertex read below, so this one check covers the whole copy.
            if (mayor >= static_cast<std::uint32_t>(lista->VtxBuffer.Size)) continue;
            m.vertices.reserve(mayor - menor + 1);
            for (std::uint32_t v = menor; v <= mayor; ++v) {
                const ImDrawVert& dv = lista->VtxBuffer[static_cast<int>(v)];
                m.vertices.push_back({dv.pos.x - dd->DisplayPos.x, dv.pos.y - dd->DisplayPos.y, dv.uv.x, dv.uv.y, premultiplicado(dv.col)});
            }
            m.indices.reserve(cmd.ElemCount);
            for (unsigned i = 0; i < cmd.ElemCount; ++i)
                m.indices.push_back(lista->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] + cmd.VtxOffset - menor);
            s.mallas.push_back(std::move(m));
        }
    }
    s.cursor = cursor_de(ImGui::GetMouseCursor());
    s.cerrar = cerrar_;
    // The toolkit lays some things out one frame after the input that brought them (a pop-up's
    // size, a hovered item): two more frames follow input, then nothing until something comes.
    if (hubo_entrada) tras_entrada_ = 2;
    else if (tras_entrada_ > 0) --tras_entrada_;
    s.repintar = repintar_;
    // Zero asks for a frame at once and overrides a longer delay from the screen. After input the
    // counter goes 2, 1, 0, so two frames follow; then, with an empty queue and a current atlas,
    // only the screen's own request remains, if there is one.
    if (tras_entrada_ > 0 || !cola_.empty() || atlas_sucio_) s.repintar = std::chrono::nanoseconds(0);
    return s;
}

}  // namespace pintar_cpu
