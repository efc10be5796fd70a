#include "app/shell_sin_ventana.hpp"

#include <memory>

#include "nucleo/json.hpp"

namespace app {

namespace {

// Running instances by key, as the real shell finds the first instance of a data folder.
std::mutex instancias_m;
std::map<std::string, ShellSinVentana*> instancias;

bool bandera(const Json& a, std::initializer_list<const char*> claves) {
    for (const char* c : claves)
        if (a.is_object() && a.contains(c) && a[c].is_boolean()) return a[c].get<bool>();
    return false;
}

}  // namespace

ShellSinVentana::ShellSinVentana(std::string instancia) : instancia_(std::move(instancia)) {}

ShellSinVentana::~ShellSinVentana() {
    std::lock_guard<std::mutex> l(instancias_m);
    auto it = instancias.find(instancia_);
    if (it != instancias.end() && it->second == this) instancias.erase(it);
}

bool ShellSinVentana::preguntar(const std::string& titulo, const std::string& texto) {
    preguntas.emplace_back(titulo, texto);
    return respuesta_pregunta;
}

void ShellSinVentana::abrir_direccion(const std::string& url) { direcciones.push_back(url); }

bool ShellSinVentana::reclamar_instancia(std::function<void()> al_repetir) {
    std::lock_guard<std::mutex> l(instancias_m);
    auto it = instancias.find(instancia_);
    if (it != instancias.end() && it->second != this) {
        ShellSinVentana* primera = it->second;
        primera->en_hilo_principal([primera] {
            if (primera->al_repetir_) primera->al_repetir_();
        });
        return false;
    }
    instancias[instancia_] = this;
    al_repetir_ = std::move(al_repetir);
    reclamada_ = true;
    return true;
}

nucleo::Resultado<void> ShellSinVentana::crear_ventana(const ConfigVentana& c) {
    if (fallar_creacion) return nucleo::fallo("no se pudo crear la ventana");
    if (ventanas_.count(c.etiqueta)) return nucleo::fallo(fmt::format("a window with label `{}` already exists", c.etiqueta));
    Ventana v;
    v.config = c;
    v.visible = c.visible;
    v.maximizada = c.maximizada;
    v.x = c.x.value_or(0);
    v.y = c.y.value_or(0);
    ventanas_.emplace(c.etiqueta, std::move(v));
    return nucleo::hecho();
}

bool ShellSinVentana::existe_ventana(std::string_view etiqueta) { return ventanas_.find(etiqueta) != ventanas_.end(); }

std::vector<std::string> ShellSinVentana::ventanas() {
    std::vector<std::string> r;
    for (const auto& [k, v] : ventanas_) r.push_back(k);
    return r;
}

nucleo::Resultado<Json> ShellSinVentana::operar_ventana(std::string_view etiqueta, std::string_view op,
                                                        const Json& a) {
    auto it = ventanas_.find(etiqueta);
    if (it == ventanas_.end()) return nucleo::fallo(fmt::format("window not found: {}", etiqueta));
    Ventana& v = it->second;
    if (op == "close") {
        ventanas_.erase(it);
        return Json(nullptr);
    }
    if (op == "minimize") v.minimizada = true;
    else if (op == "unminimize") v.minimizada = false;
    else if (op == "show") v.visible = true;
    else if (op == "hide") v.visible = false;
    else if (op == "set_focus") v.enfocada = true;
    else if (op == "toggle_maximize" || op == "internal_toggle_maximize") v.maximizada = !v.maximizada;
    else if (op == "set_fullscreen") v.pantalla_completa = bandera(a, {"value", "activa"});
    else if (op == "start_dragging" || op == "start_resize_dragging") {}
    else if (op == "is_maximized") return Json(v.maximizada);
    else if (op == "is_minimized") return Json(v.minimizada);
    else if (op == "is_fullscreen") return Json(v.pantalla_completa);
    else if (op == "is_visible") return Json(v.visible);
    else if (op == "is_focused") return Json(v.enfocada);
    else if (op == "title") return Json(v.config.titulo);
    else if (op == "inner_size") return Json{{"width", v.config.ancho}, {"height", v.config.alto}};
    else return nucleo::fallo(texto_no_encontrado(fmt::format("plugin:window|{}", op)));
    return Json(nullptr);
}

std::optional<EstadoVentana> ShellSinVentana::estado_ventana(std::string_view etiqueta) {
    auto it = ventanas_.find(etiqueta);
    if (it == ventanas_.end()) return std::nullopt;
    const auto& v = it->second;
    return EstadoVentana{v.config.ancho, v.config.alto, v.x, v.y, v.maximizada};
}

void ShellSinVentana::evaluar(std::string_view etiqueta, const std::string& script) {
    auto it = ventanas_.find(etiqueta);
    if (it != ventanas_.end()) it->second.guiones.push_back(script);
}

void ShellSinVentana::entregar_evento(std::string_view etiqueta, const std::string& nombre, const Json& carga) {
    for (auto& [k, v] : ventanas_) {
        if (v.config.url_remota) continue;  // third-party pages hear nothing
        if (!etiqueta.empty() && k != etiqueta) continue;
        v.eventos.emplace_back(nombre, carga);
    }
}

void ShellSinVentana::en_hilo_principal(std::function<void()> f) {
    {
        std::lock_guard<std::mutex> l(m_);
        cola_.push_back(std::move(f));
    }
    cv_.notify_all();
}

bool ShellSinVentana::procesar_pendientes() {
    bool algo = false;
    for (;;) {
        std::function<void()> f;
        {
            std::lock_guard<std::mutex> l(m_);
            if (cola_.empty()) return algo;
            f = std::move(cola_.front());
            cola_.pop_front();
        }
        f();
        algo = true;
    }
}

int ShellSinVentana::ejecutar() {
    for (;;) {
        std::function<void()> f;
        {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [&] { return salida_.has_value() || !cola_.empty(); });
            if (cola_.empty()) return *salida_;
            f = std::move(cola_.front());
            cola_.pop_front();
        }
        f();
    }
}

void ShellSinVentana::salir(int codigo) {
    {
        std::lock_guard<std::mutex> l(m_);
        salida_ = codigo;
    }
    cv_.notify_all();
}

std::optional<ShellSinVentana::Ventana> ShellSinVentana::ventana(std::string_view etiqueta) {
    auto it = ventanas_.find(etiqueta);
    if (it == ventanas_.end()) return std::nullopt;
    return it->second;
}

std::optional<Respuesta> ShellSinVentana::llamar(Aplicacion& app, const std::string& webview,
                                                  const std::string& mensaje, const std::string& manejador,
                                                  std::chrono::milliseconds limite) {
    auto it = ventanas_.find(webview);
    if (it == ventanas_.end()) return std::nullopt;
    // A third-party view has no bridge at all: the page cannot post anything.
    if (it->second.config.url_remota) return std::nullopt;
    OrigenMensaje origen{webview, webview, std::string(kOrigenApp) + "/" + it->second.config.pagina};

    struct Buzon {
        std::mutex m;
        std::vector<Respuesta> respuestas;
    };
    auto buzon = std::make_shared<Buzon>();
    Contestar contestar = [this, buzon](Respuesta r) {
        {
            std::lock_guard<std::mutex> l(buzon->m);
            buzon->respuestas.push_back(std::move(r));
        }
        en_hilo_principal([] {});  // wakes the wait below
    };
    if (manejador == "kestrun_ventana")
        app.atender_ventana(origen, mensaje, contestar);
    else
        app.atender(origen, mensaje, contestar);

    auto fin = std::chrono::steady_clock::now() + limite;
    for (;;) {
        procesar_pendientes();
        {
            std::lock_guard<std::mutex> l(buzon->m);
            if (!buzon->respuestas.empty()) return buzon->respuestas.front();
        }
        std::unique_lock<std::mutex> l(m_);
        if (!cv_.wait_until(l, fin, [&] { return !cola_.empty(); })) return std::nullopt;
    }
}

}  // namespace app
