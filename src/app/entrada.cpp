#include "app/entrada.hpp"

#include <fmt/chrono.h>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "replay/clips_local.hpp"
#include "bench/gpu/calculo.hpp"
#include "bench/gpu/programa.hpp"
#include "bench/gpu/ventana.hpp"
#include "app/comandos_shell.hpp"
#include "app/configuracion_shell.hpp"
#include "puente/despachador.hpp"
#include "app/esquemas.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "app/aplicacion.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "idioma/idioma.hpp"
#include "contribuir/sobre.hpp"
#include "contribuir_config.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "potato_ui/interfaz.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/arranque.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "supabase/supabase.hpp"


namespace app {

namespace {

bool hay(const std::vector<std::string>& args, std::string_view s) {
    for (const auto& a : args)
        if (a == s) return true;
    return false;
}

// The anonymous machine identifier contributions carry: SHA-256 of the machine GUID.
std::optional<std::string> huella_equipo() {
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hklm, "SOFTWARE\\Microsoft\\Cryptography",
                                              plataforma::Vista::v64);
    if (!clave) return std::nullopt;
    auto guid = clave.texto("MachineGuid");
    if (!guid || guid->empty()) return std::nullopt;
    return nucleo::http::sha256(*guid);
}

}  // namespace

ModoProceso elegir_modo(const std::vector<std::string>& args) {
    if (hay(args, "--potato-ui")) return ModoProceso::interfaz_potato;
    if (hay(args, "--bench-gpu-calculo")) return ModoProceso::bench_gpu_calculo;
    if (hay(args, "--bench-gpu")) return ModoProceso::bench_gpu;
    if (args.size() >= 2 && args[1] == "--baja") return ModoProceso::baja;
    return ModoProceso::escritorio;
}

bool motivo_baja_valido(std::string_view motivo) {
    for (auto m : kMotivosBaja)
        if (m == motivo) return true;
    return false;
}

Json registro_baja(const std::vector<std::string>& args, const DatosBaja& d) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    const std::string version = kVersion;
    Json r = Json::object();
    r["format"] = "vornelle.contribution";
    r["v"] = 2;
    r["id"] = d.id;
    r["created_at"] = d.creado;
    r["installation"] = d.instalacion;
    r["machine"] = d.maquina ? Json(*d.maquina) : Json(nullptr);
    r["app"] = Json{{"version", version},
                    {"channel", version.find("beta") != std::string::npos ? "beta" : "stable"},
                    {"os", "windows"}};
    r["uninstall"] = Json{{"reason", arg(2)},
                          {"text", nucleo::utf8::primeros(nucleo::texto::recortar(arg(3)), 500)},
                          {"lang", nucleo::utf8::primeros(arg(4), 10)}};
    return r;
}

std::string instalacion_para_baja(const std::string& guardada) {
    if (guardada.size() == 32) return guardada;
    return nucleo::hex_aleatorio(16);
}

std::optional<std::string> servidor_contribuciones() {
    if (auto v = plataforma::entorno()->variable("KESTRUN_SERVIDOR_CONTRIBUCIONES")) return *v;
    std::string_view de_serie = kServidorContribuciones;
    if (de_serie.empty()) return std::nullopt;
    return std::string(de_serie);
}

nucleo::Resultado<void> enviar_baja_por_http(const Json& registro) {
    auto servidor = servidor_contribuciones();
    if (!servidor) return nucleo::fallo("servidor no disponible");
    nucleo::http::Peticion p;
    p.metodo = "POST";
    p.url = *servidor;
    p.cabeceras = {{"Content-Type", "application/json"}};
    p.cuerpo = nucleo::json::escribir(registro);
    p.tiempo_total = std::chrono::seconds(15);
    p.redirecciones = 0;
    auto r = nucleo::http::enviar(p);
    if (!r) return nucleo::fallo("red: " + r.mensaje());
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return nucleo::fallo_traducible("respuesta no válida: {detalle}", {{"detalle", j.mensaje()}});
    if (j->is_object() && j->contains("ok") && (*j)["ok"] == true) return nucleo::hecho();
    if (j->is_object() && j->contains("error") && (*j)["error"].is_string())
        return nucleo::fallo((*j)["error"].get<std::string>());
    return nucleo::fallo("respuesta no válida");
}

void baja(const std::vector<std::string>& args, const EnvioBaja& enviar, std::chrono::milliseconds limite) {
    const std::string motivo = args.size() > 2 ? args[2] : std::string();
    if (!motivo_baja_valido(motivo)) return;
    if (!nucleo::iniciar_sodium()) return;

    supabase::Ajustes ajustes;
    if (plataforma::entorno()->variable("APPDATA")) {
        if (auto ruta = nucleo::ruta_datos("contribuir.json")) ajustes = supabase::leer_ajustes(*ruta);
    }
    DatosBaja d;
    d.id = nucleo::nuevo_uuid();
    d.creado = fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(nucleo::reloj::Sistema::to_time_t(nucleo::reloj::ahora())));
    // The identifier is the fixes board's credential: what leaves the machine is its hash.
    d.instalacion = contribuir::instalacion_enviada(instalacion_para_baja(ajustes.instalacion));
    if (ajustes.activado) d.maquina = huella_equipo();
    Json registro = registro_baja(args, d);

    // A one-value channel; the sender may outlive this wait, so both ends share it.
    struct Canal {
        std::mutex m;
        std::condition_variable cv;
        std::optional<nucleo::Resultado<void>> valor;
    };
    auto canal = std::make_shared<Canal>();
    // The sender works in its caller's running state (its transfers are that state's to cancel).
    std::thread emisor([canal, registro = std::move(registro), enviar, contexto = nucleo::contexto_compartido()] {
        nucleo::Ambito ambito(contexto);
        nucleo::ejecutar_protegido("enviar_baja", [&] {
            auto r = enviar(registro);
            std::lock_guard<std::mutex> l(canal->m);
            canal->valor = std::move(r);
            canal->cv.notify_all();
        });
    });
    // The process ends soon after this returns; the sender is not waited for beyond the limit.
    emisor.detach();
    std::unique_lock<std::mutex> l(canal->m);
    if (!canal->cv.wait_for(l, limite, [&] { return canal->valor.has_value(); })) return;
    if (!*canal->valor) nucleo::diag("baja", "{}", canal->valor->mensaje());
}

bool comprobar_motor_web(Shell& shell) {
    if (shell.motor_web_presente()) return true;
    idioma::detectar_idioma();
    std::string texto = idioma::traducir(
        "Kestrun necesita Microsoft Edge WebView2 para mostrar su ventana y no lo encuentro en este PC. "
        "¿Abro la página de descarga de Microsoft? Si pulsas «No», intento abrir Kestrun igualmente.");
    if (!shell.preguntar(kProducto, texto)) return true;
    shell.abrir_direccion(kDescargaMotorWeb);
    return false;
}

std::optional<std::uint32_t> pid_padre(const std::vector<std::string>& args) {
    constexpr std::string_view kPrefijo = "--padre=";
    for (const auto& a : args) {
        if (a.rfind(kPrefijo, 0) != 0) continue;
        std::string_view v = std::string_view(a).substr(kPrefijo.size());
        if (!v.empty() && v[0] == '+') v.remove_prefix(1);
        if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) continue;
        std::uint64_t n = 0;
        bool cabe = true;
        for (char c : v) {
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
            if (n > 0xffffffffull) {
                cabe = false;
                break;
            }
        }
        if (cabe) return static_cast<std::uint32_t>(n);
    }
    return std::nullopt;
}

void esperar_reinicio(const std::vector<std::string>& args) {
    if (auto pid = pid_padre(args)) {
        plataforma::procesos()->esperar(*pid, std::chrono::milliseconds(20'000));
        nucleo::reloj::dormir(std::chrono::milliseconds(200));
    } else {
        nucleo::reloj::dormir(std::chrono::milliseconds(1'500));
    }
}

int arrancar_escritorio(std::shared_ptr<Shell> shell, const std::vector<std::string>& args,
                        std::shared_ptr<bandeja::Icono> icono) {
    // This thread runs the shell's loop: work handed to the main loop from here runs in place,
    // and a network call made here is refused. Unmarked on the way out, for a caller that goes on.
    struct HiloInterfaz {
        HiloInterfaz() { nucleo::marcar_hilo_interfaz(); }
        ~HiloInterfaz() { nucleo::desmarcar_hilo_interfaz(); }
    } hilo_interfaz;
    // The application once built, for the claim below (both on the event-loop thread); none
    // before it is built and after it has gone.
    auto construida = std::make_shared<Aplicacion*>(nullptr);
    // Another instance of this data folder comes to the front instead.
    if (!shell->reclamar_instancia([s = shell.get(), construida] {
            // In potato mode that is its interface, not the web window.
            if (*construida) {
                ventana::mostrar_principal(**construida);
                return;
            }
            if (!s->existe_ventana("main")) return;
            (void)s->operar_ventana("main", "unminimize", Json::object());
            (void)s->operar_ventana("main", "show", Json::object());
            (void)s->operar_ventana("main", "set_focus", Json::object());
        }))
        return 0;

    Aplicacion::Opciones opciones;
    // The store-build flag: a packaged installation, as the platform reports it.
    opciones.tienda_ms = plataforma::arranque()->empaquetada();
    opciones.icono = std::move(icono);
    // The event loop's thread works for this application for as long as it lives: what the
    // window system calls back runs with its runtime, events and data folder.
    opciones.contexto_nucleo = nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno());
    nucleo::Ambito ambito(opciones.contexto_nucleo);
    // The custom schemes come before any view exists.
    opciones.esquemas = std::make_shared<esquemas::Esquemas>(opciones.contexto_nucleo);
    for (const char* esquema : esquemas::kEsquemas) shell->registrar_esquema(esquema, opciones.esquemas->manejador(esquema));
    auto aplicacion = construir_aplicacion(shell, std::move(opciones));
    if (!aplicacion) {
        std::fprintf(stderr, "[kestrun] %s\n", aplicacion.mensaje().c_str());
        return 101;
    }
    *construida = aplicacion->get();
    struct Olvidar {
        std::shared_ptr<Aplicacion*> a;
        ~Olvidar() { *a = nullptr; }
    } olvidar{construida};

    // Window "main", the tray and every long-lived activity.
    if (auto r = preparar::preparar_aplicacion(**aplicacion, args); !r) {
        std::fprintf(stderr, "no se pudo arrancar Vornelle Kestrun: %s\n", r.mensaje().c_str());
        return 1;
    }
    int codigo = shell->ejecutar();
    // The windows still exist when the loop ends: the one shutdown order remembers their
    // placements, and the shell goes last.
    (*aplicacion)->cerrar();
    return codigo;
}

Modos modos_de_serie() {
    Modos m;
    m.interfaz_potato = potato_ui::arrancar;
    m.bench_gpu_calculo = bench_gpu::calculo::ejecutar;
    m.bench_gpu_ventana = bench_gpu::ejecutar;
    m.enviar_baja = enviar_baja_por_http;
    m.escritorio = arrancar_escritorio;
    return m;
}

int principal(const std::vector<std::string>& args, const Modos& m) {
    switch (elegir_modo(args)) {
        case ModoProceso::interfaz_potato:
            return m.interfaz_potato(args);
        // The GPU children: a parent that has gone makes the next line end the child with code 1.
        case ModoProceso::bench_gpu_calculo:
            return bench_gpu::correr_calculo(m.bench_gpu_calculo, args);
        case ModoProceso::bench_gpu:
            return bench_gpu::correr_ventana(m.bench_gpu_ventana, args);
        case ModoProceso::baja:
            baja(args, m.enviar_baja, m.limite_baja);
            return 0;
        case ModoProceso::escritorio:
            break;
    }
    if (!m.crear_shell) {
        std::fprintf(stderr, "no se pudo arrancar Vornelle Kestrun\n");
        return 1;
    }
    auto shell = m.crear_shell();
    if (!comprobar_motor_web(*shell)) return 0;
    if (hay(args, "--reinicio")) esperar_reinicio(args);
    return m.escritorio(std::move(shell), args, m.crear_icono ? m.crear_icono() : nullptr);
}

}  // namespace app
