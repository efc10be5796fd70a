#include "app/aplicacion.hpp"

#include <chrono>
#include <future>
#include <thread>

#include "biblioteca/juegos/sueltos.hpp"
#include "app/esquemas.hpp"
#include "replay/clips_local.hpp"
#include "bench/adaptadores/adaptadores.hpp"
#include "bench/estado.hpp"
#include "bench/estres_hud.hpp"
#include "bench/estres.hpp"
#include "bench/estres_historial.hpp"
#include "bench/estres_sensores.hpp"
#include "bench/estres_fin.hpp"
#include "bench/estres_limites.hpp"
#include "bench/lab/estres_prueba.hpp"
#include "bench/lab/imagen.hpp"
#include "bench/lab/comunidad_comandos.hpp"
#include "bench/lab/pasar.hpp"
#include "bench/lab/resultados.hpp"
#include "graficos/estado.hpp"
#include "graficos/graficos_editar.hpp"
#include "graficos/sesion/perfiles_sesion.hpp"
#include "nube/graficos/graficos_compartidos.hpp"
#include "hw/actualizar.hpp"
#include "emuvyr/estado_area.hpp"
#include "hw/estado.hpp"
#include "replay/estado.hpp"
#include "hw/maquina.hpp"
#include "hw/sensores_instalar.hpp"
#include "hud/adaptadores/adaptadores.hpp"
#include "hud/conectar.hpp"
#include "aimvyr/conectar.hpp"
#include "hud/hall_directo.hpp"
#include "hud/superposicion_estres.hpp"
#include "mirilla/conectar.hpp"
#include "app/adaptadores.hpp"
#include "comunidad/comandos.hpp"
#include "comunidad/conectar.hpp"
#include "comunidad/fixvyr_tablero.hpp"
#include "comunidad/requisitos.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "nucleo/pasos.hpp"
#include "contribuir/conectar.hpp"
#include "contribuir/red.hpp"
#include "plataforma/red_medida.hpp"
#include "emuvyr/partidas/comunidad.hpp"
#include "emuvyr/partidas/registros.hpp"
#include "biblioteca/adaptadores/adaptadores.hpp"
#include "biblioteca/sesiones/adaptadores/adaptadores.hpp"
#include "configuracion/adaptadores/adaptadores.hpp"
#include "fichas/adaptadores/adaptadores.hpp"
#include "fps/adaptadores/adaptadores.hpp"
#include "graficos/adaptadores/adaptadores.hpp"
#include "hw/adaptadores/adaptadores.hpp"
#include "nube/adaptadores/adaptadores.hpp"
#include "replay/adaptadores/adaptadores.hpp"
#include "savevyr/adaptadores/adaptadores.hpp"
#include "savevyr/bd/adaptadores/adaptadores.hpp"
#include "savevyr/observar/adaptadores/adaptadores.hpp"
#include "supabase/adaptadores/adaptadores.hpp"
#include "tiendas/adaptadores/adaptadores.hpp"
#include "fichas/capacidades.hpp"
#include "fichas/estado.hpp"
#include "app/ventana_principal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "app/entrada.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/conectar.hpp"
#include "biblioteca/juegos/iconos.hpp"
#include "biblioteca/juegos/comandos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/conectar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "biblioteca/sesiones/prioridad.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "hw/conector.hpp"
#include "configuracion/configuracion.hpp"
#include "configuracion/nube/ajustes_nube.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include <charconv>
#include "plataforma/procesos.hpp"
#include "plataforma/teclas_globales.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/vigilancia.hpp"
#include "plataforma/ventana_activa.hpp"
#include "puente/despachador.hpp"
#include "fps/anfitrion.hpp"
#include "fps/bateria.hpp"
#include "plataforma/fotogramas.hpp"
#include "emuvyr/adaptadores/adaptadores.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr/partidas/conectar.hpp"
#include "fps/conectar.hpp"
#include "app/huella_fotogramas.hpp"
#include "replay/clips_carpeta.hpp"
#include "replay/conectar.hpp"
#include "replay/editor/conectar.hpp"
#include "replay/sonido_clip.hpp"
#include "replay/directo/capa_chat.hpp"
#include "replay/directo/chats.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "nube/nube.hpp"
#include "savevyr/conectar.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/savevyr.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/conectar.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/fechas.hpp"
#include "savevyr/bd/steam_reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/juego/conectar.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/podar.hpp"
#include "savevyr/revision.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/conectar.hpp"
#include "savevyr/observar/descubiertos.hpp"
#include "savevyr/observar/juegos.hpp"
#include "tiendas/conectar.hpp"
#include "tiendas/estado.hpp"
#include "fichas/imagenes.hpp"
#include "fichas/personajes_escaneo.hpp"
#include "app/esquemas.hpp"
#include "tiendas/steam.hpp"
#include "supabase/informe_fallo.hpp"
#include "supabase/informe/conectar.hpp"
#include "supabase/informe/semana.hpp"
#include "supabase/supabase.hpp"
#include "movil/pagina.hpp"
#include "movil/servidor.hpp"
#include "replay/captura_tv.hpp"
#include "tvvyr/cast/comandos.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/comandos.hpp"
#include "tvvyr/video/video.hpp"
#include "tvvyr/web/conectar.hpp"
#include "tvvyr/web/copia.hpp"
#include "tvvyr/web/servidor.hpp"
#include "supabase/uso.hpp"
#include "fps/red.hpp"
#include "plataforma/hijos.hpp"
#include "potato/conectar.hpp"
#include "shopvyr/conectar.hpp"
#include "shopvyr/conectar_busqueda.hpp"
#include "shopvyr/conectar_lootvyr.hpp"
#include "shopvyr/lootvyr_ficha.hpp"
#include "shopvyr/deseados.hpp"
#include "shopvyr/ficha.hpp"
#include "shopvyr/peticiones.hpp"

namespace app {

namespace {

using namespace std::chrono_literals;

// The capture program, its preload and its layer are installed beside the application; the copy
// in the data folder is fetched from there and runs only while its digest is the built one.
fps::Herramienta herramienta_fps() {
    fps::Herramienta h;
    h.origen.huella = kHuellaFotogramas;
    if (auto yo = plataforma::procesos()->ejecutable_actual()) {
        const auto carpeta = yo->parent_path();
        h.origen.direccion =
            "file://" + nucleo::http::codificar((carpeta / plataforma::nombre_herramienta_fotogramas()).string(), "/");
        h.capa.biblioteca = carpeta / "libvornelle-fotogramas-vk.so";
        h.precarga = carpeta / "libvornelle-fotogramas-gl.so";
    }
    return h;
}

}  // namespace

// The shell's services as the general commands use them.
class ShellDeAjustes final : public configuracion::Shell, public puente::DeArea {
public:
    explicit ShellDeAjustes(Aplicacion& app) : DeArea("app"), app_(app) {}
    void actualizar_menu_bandeja() override {
        app_.shell_->en_hilo_principal([a = &app_] { bandeja::refrescar_menu_bandeja(*a); });
    }
    void guardar_ventanas() override {
        app_.en_hilo_principal_y_esperar([a = &app_] {
            if (auto r = a->guardar_estados(); !r) nucleo::diag("ventana", "{}", r.mensaje());
        });
    }
    void terminar_aplicacion(int codigo) override { app_.terminar(codigo); }
    nucleo::Resultado<void> reiniciar() override { return app_.reiniciar(); }
    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const configuracion::Dialogo& d) override {
        DialogoArchivo dialogo{d.guardar, d.titulo, d.nombre, d.filtro, d.extensiones, false, {}};
        return app_.shell_->elegir_archivo(dialogo);
    }

private:
    // The commands that hold this object belong to the application's dispatcher, which the
    // application outlives.
    Aplicacion& app_;
};

// The chats' own window, made like every other with its remembered placement.
class VentanasDeLaAplicacion final : public chats::Ventanas, public puente::DeArea {
public:
    explicit VentanasDeLaAplicacion(Aplicacion& app) : DeArea("app"), app_(app) {}
    nucleo::Resultado<void> crear_ventana(const puente::ConfigVentana& c) override { return app_.crear_ventana(c); }

private:
    // The chats that hold this object belong to the application.
    Aplicacion& app_;
};

// The owners' readers of the data files a settings copy may bring, for the areas built here.
class LectoresDeDatos final : public configuracion::LectoresDatos, public puente::DeArea {
public:
    LectoresDeDatos() : DeArea("app") {}
    std::optional<bool> lee(std::string_view archivo, const Json& valor) override {
        if (archivo == savevyr::kArchivoAjustes) return savevyr::leer_ajustes_json(nucleo::json::escribir(valor)).ok();
        if (archivo == chats::kArchivo) return valor.is_object() && chats::de_archivo(valor).ok();
        if (archivo == biblioteca::kArchivoSueltos)
            return valor.is_object() && nucleo::json::a_registro<biblioteca::AjustesSueltos>(valor).ok();
        return std::nullopt;
    }
};

Aplicacion::Aplicacion(std::shared_ptr<Shell> shell, ContextoShell contexto, Opciones opciones)
    : nucleo_(opciones.contexto_nucleo ? opciones.contexto_nucleo : nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno())),
      shell_(std::move(shell)),
      contexto_(std::move(contexto)),
      opciones_(std::move(opciones)),
      despachador_(std::make_unique<puente::Despachador>()),
      emuvyr_(std::make_shared<emuvyr::Estado>()),
      // Before the save engine's context, which reads the stores' catalogues through it.
      tiendas_(std::make_shared<tiendas::Estado>()),
      biblioteca_(std::make_shared<biblioteca::Biblioteca>()),
      estado_biblioteca_(std::make_shared<biblioteca::Estado>()),
      horas_(std::make_shared<horas::Horas>()),
      vecinos_emuvyr_(std::make_shared<emuvyr::Vecinos>()),
      emulados_(std::make_shared<emuvyr::adaptadores::JuegosEmulados>(vecinos_emuvyr_, rutas_emulador_)),
      tablas_bd_(std::make_shared<savevyr::bd_vornelle::Tablas>()),
      savevyr_(std::make_shared<savevyr::Estado>(savevyr::Estado::Vecinos{
          std::make_shared<savevyr::bd_vornelle::ExclusionesDeLaBase>(tablas_bd_), emulados_})),
      contexto_bd_(std::make_shared<savevyr::bd::Contexto>(savevyr_, biblioteca_, rutas_emulador_, tablas_bd_, tiendas_)),
      grandes_(std::make_shared<savevyr::ListaGrandes>()),
      sesiones_(std::make_shared<sesiones::Estado>()),
      respaldos_(std::make_shared<savevyr::Respaldos>()),
      hilo_principal_(std::this_thread::get_id()) {
    // Everything started from here on works for this application (construir_aplicacion has set
    // it already around the members above).
    nucleo::Ambito ambito(nucleo_);
    esquemas_ = opciones_.esquemas ? opciones_.esquemas : std::make_shared<esquemas::Esquemas>(nucleo_);
    bench_ = std::make_shared<bench::Estado>();
    hw_ = std::make_shared<hw::Estado>();
    descubiertos_ = std::make_shared<savevyr::observar::RegistroDescubiertos>();
    // The emulator area's caches reach its scan and its save states from the first call on.
    vecinos_emuvyr_->estado = emuvyr_;
    estados_emuvyr_->emuvyr = emuvyr_;
    estado_grabador_ = std::make_shared<replay::Grabador>();
    fichas_ = std::make_shared<fichas::Estado>();
    bench_->lecturas = hw_->lecturas;  // the benchmarks read the sensors through this application's memory
    estado_nube_ = std::make_shared<nube::Estado>();
    configuracion_ = std::make_shared<configuracion::Estado>();
    supabase_ = std::make_shared<supabase::Estado>();
    movil_ = std::make_shared<movil::Estado>();
    tv_web_ = std::make_shared<tvvyr::web::Estado>();
    // The copies a TV was shown by runs that ended without stopping it.
    tvvyr::web::borrar_copias_viejas();
    // The TV's remote keys control the PC's video as the phone's do (the TV ignores the answer).
    tv_web_->medios = [m = movil_](std::optional<bool> adelante) -> nucleo::Resultado<void> {
        if (!adelante) return movil::pausar_medios();
        auto acciones = m->acciones ? m->acciones : movil::sin_acciones();
        return movil::control_medios(*acciones, *adelante);
    };
    tv_web_->capturar = [g = estado_grabador_](const tvvyr::web::Opciones& o, std::shared_ptr<tvvyr::web::Compartido> c) {
        auto a = tvvyr::web::argumentos_reales(*g);
        a.calidad = o.calidad;
        a.sonido = o.sonido;
        a.monitor = o.monitor;
        a.compartido = std::move(c);
        tvvyr::web::captura(std::move(a));
    };
    estado_nube_->supabase = supabase_;  // the cloud's fault reports are sent by this client

    estado_graficos_ = std::make_shared<graficos::Estado>();
    baterias_ = bateria::crear_estado();
    prueba_bench_ = std::make_shared<bench::adaptadores::PruebaEnCurso>(bench_);
    bandeja_.icono = opciones_.icono;
    bandeja_.tv = conexiones_.anotar("app", "tv", std::shared_ptr<bandeja::Tv>(std::make_shared<adaptadores::TvDeLaBandeja>(tv_web_)));
    conexiones_.anotar("savevyr/bd", "carpetas_emulador", contexto_bd_->emuladores());
    if (auto datos = nucleo::carpeta_datos()) horas_->ruta = *datos / horas::kArchivo;

    // Clips play from loopback HTTP; the page's policy names that origin. Without the server the
    // rest of the application still works.
    if (opciones_.servidor_clips) {
        if (auto s = replay::clips_local::Servidor::abrir(esquemas_->manejador("clips"))) {
            clips_ = std::move(*s);
            base_clips_ = clips_->base();
            auto& media = contexto_.configuracion.politica["media-src"];
            media += (media.empty() ? "" : " ") + clips_->origen();
        } else {
            nucleo::diag("kestrun", "{}", s.mensaje());
        }
    }

    // The save engine publishes its settings once before anything copies.
    savevyr_->aplicar_al_arrancar();
    // A restore the last run did not live to finish is undone (or finished) before any copy is
    // made, under the copies lock like any other save operation.
    nucleo::lanzar_bloqueante("savevyr_restauracion_interrumpida",
                              [e = savevyr_] { (void)savevyr::terminar_restauracion_interrumpida(*e); });

    conectar_areas();
    registrar_hilos();
    shell_->vincular(this);

    // Native events (nucleo::emitir) go to every application view.
    eventos_ = std::make_unique<nucleo::Suscripcion>([this](const std::string& nombre, const Json& carga) {
        // The shell outlives this object: a delivery still queued after cerrar does nothing.
        // (A weak hold: the closure sits in the shell's own queue.)
        shell_->en_hilo_principal([shell = std::weak_ptr<Shell>(shell_), viva = viva_, nombre, carga] {
            auto s = shell.lock();
            if (s && viva->load()) s->entregar_evento("", nombre, carga);
        });
    });
}

Aplicacion::~Aplicacion() {
    {
        nucleo::Ambito ambito(nucleo_);
        cerrar();
    }
    shell_->vincular(nullptr);
}

savevyr::JuegoAbierto& Aplicacion::juego_abierto() { return *juegos_en_marcha_; }

hw::Vecinos Aplicacion::vecinos_hw() const { return hw::Vecinos{hw_, maquina_hw_, sensores_hw_, pasadas_}; }

void Aplicacion::conectar_areas() {
    puente::Despachador& d = *despachador_;
    puente::Conexiones& c = conexiones_;
    juegos_en_marcha_ = std::make_shared<sesiones::JuegosEnMarcha>(sesiones_);
    maquina_hw_ = hw::maquina_del_sistema();
    sensores_hw_ = sensores_instalar::servicio_sensores(hw_->lecturas);
    hilos_app_ = std::make_shared<adaptadores::HilosDeLaAplicacion>(hilos_);
    grabador_ = std::make_shared<adaptadores::GrabadorDeLaAplicacion>(estado_grabador_);
    // The Discord presence: its thread starts with the set-up's table, the watcher and the switch
    // wake it.
    presencia_ = std::make_shared<discord::Presencia>(
        discord::Vecinos{c.anotar("replay/directo", "interruptor_discord",
                                  std::shared_ptr<discord::Interruptor>(std::make_shared<configuracion::adaptadores::InterruptorDiscord>(configuracion_))),
                         c.anotar("replay/directo", "partidas_presencia",
                                  std::shared_ptr<discord::Partidas>(
                                      std::make_shared<sesiones::adaptadores::PartidasParaPresencia>(sesiones_, biblioteca_)))},
        discord::id_aplicacion());
    despertar_presencia_ = std::make_shared<adaptadores::PresenciaDeLaAplicacion>(presencia_);

    // Potato mode's answers exist before the areas that ask them; it is handed what it works with
    // once the library is connected.
    potato_ = std::make_shared<potato::Modo>(std::make_shared<potato::Estado>());
    capacidades_potato_ = std::make_shared<potato::Capacidades>(potato_);
    potato_app_ = std::make_shared<adaptadores::PotatoDeLaAplicacion>(potato_);

    // A game's writes are traced by the sensor service when it runs.
    savevyr::observar::VecinosAprendizaje va;
    va.contexto = contexto_bd_;
    va.vigilancia = plataforma::vigilancia();
    va.sensores = std::make_shared<hw::adaptadores::EscriturasDelServicio>();
    va.procesos = plataforma::procesos();
    va.potato = capacidades_potato_;
    va.juego = juegos_en_marcha_;
    va.raices = std::make_shared<savevyr::observar::RaicesVigiladas>();
    va.hilos = hilos_app_;
    aprendizaje_ = savevyr::observar::conectar_aprendizaje(c, std::move(va));

    // One set of the graphics area's neighbours, shared by its page and the values carried between PCs.
    const graficos_editar::Vecinos v_graficos{biblioteca_, std::make_shared<savevyr::bd::adaptadores::LugaresDeGuardados>(contexto_bd_),
                                              std::make_shared<hw::adaptadores::EquipoDelPerfil>(hw_),
                                              std::make_shared<biblioteca::adaptadores::JuegoEnMarcha>(biblioteca_, estado_biblioteca_),
                                              estado_graficos_};
    const auto grafica_equipo = std::make_shared<hw::adaptadores::GraficaDelPerfil>(hw_);
    const auto graficos_compartidos = nube::graficos::conectar(
        c, nube::graficos::Vecinos{biblioteca_, v_graficos.lugares, v_graficos.equipo, v_graficos.en_ejecucion, grafica_equipo,
                                   estado_graficos_});

    // One reader of the live sensors serves the HUD's readings and the frame-rate sampler, so the
    // processor counters' previous sample stays between their calls.
    tabla_captura_ = std::make_shared<fps::adaptadores::TablaDeLaCaptura>();
    en_vivo_ = std::make_shared<hw::adaptadores::LecturaEnVivo>(hw_->lecturas, tabla_captura_);
    juego_para_hud_ = std::make_shared<adaptadores::JuegoParaHud>(*this);
    hud_ = hud::conectar(d, c,
                         hud::Vecinos{configuracion_, std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_), en_vivo_,
                                      std::make_shared<adaptadores::PrincipalParaHud>(*this), baterias_,
                                      std::make_shared<replay::adaptadores::GrabadorParaHud>(estado_grabador_), juego_para_hud_});
    mirilla_ = mirilla::conectar(d, c, std::make_shared<adaptadores::JuegoParaMirilla>(*this),
                                 [ajustes = configuracion_] { configuracion::avisar_atajos(*ajustes); });
    despertar_superposiciones_ = std::make_shared<hud::adaptadores::DespertarSuperposiciones>(hud_->estado, mirilla_->estado);
    perfiles_juego_ = perfiles_sesion::conectar(
        d, c,
        perfiles_sesion::Vecinos{biblioteca_, v_graficos.lugares, v_graficos.equipo, v_graficos.en_ejecucion,
                                 std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_),
                                 std::make_shared<hud::adaptadores::HudDelPerfil>(hud_->estado),
                                 std::make_shared<hud::adaptadores::MirillaDelPerfil>(mirilla_->estado),
                                 std::make_shared<replay::adaptadores::ReplayDelJuego>(estado_grabador_), estado_graficos_});

    estado_aimvyr_ = std::make_shared<aimvyr::Estado>();
    partidas_aimvyr_ = std::make_shared<aimvyr::PartidasDelEstado>(estado_aimvyr_);
    configuracion::Vecinos v_conf;
    v_conf.estado = configuracion_;
    v_conf.supabase = supabase_;
    v_conf.biblioteca = biblioteca_;
    v_conf.horas = horas_;
    v_conf.personajes = fichas_->personajes;
    v_conf.shell = std::make_shared<ShellDeAjustes>(*this);
    v_conf.presencia = despertar_presencia_;
    v_conf.contribucion = pasadas_;
    v_conf.copias = std::make_shared<savevyr::CopiasActivas>(savevyr_, respaldos_);
    v_conf.estres = std::make_shared<adaptadores::EstresDeLaAplicacion>(bench_);
    v_conf.potato = capacidades_potato_;
    v_conf.descubiertos = std::make_shared<savevyr::observar::PendientesDescubiertos>(descubiertos_);
    v_conf.graficos = graficos_compartidos;
    v_conf.lectores = std::make_shared<LectoresDeDatos>();
    v_conf.aimvyr = partidas_aimvyr_;
    auto v_energia = std::make_shared<const configuracion::Vecinos>(v_conf);
    configuracion::conectar(d, c, std::move(v_conf));

    medicion_red_ = std::make_shared<MedicionParaContribuir>(vecinos_hw());
    contribuir_ = contribuir::conectar(
        d, c,
        contribuir::Vecinos{supabase_, std::make_shared<aimvyr::HallDeAjustes>(), std::make_shared<savevyr::bd::adaptadores::LugaresParaContribuir>(contexto_bd_),
                            std::make_shared<emuvyr::comunidad::RegistrosParaContribuir>(emuvyr_), horas_,
                            std::make_shared<biblioteca::MarcasParaContribuir>(estado_biblioteca_),
                            std::make_shared<aimvyr::PartidasParaContribuir>(estado_aimvyr_),
                            std::make_shared<bench::adaptadores::ResultadosParaContribuir>(),
                            std::make_shared<SesionesParaContribuir>(), std::make_shared<PerfilParaContribuir>(hw_),
                            std::make_shared<ActividadParaContribuir>(juegos_en_marcha_, prueba_bench_), medicion_red_,
                            contexto_.configuracion.version});
    supabase::conectar(d, c,
                       supabase::Vecinos{biblioteca_, pasadas_, supabase_,
                                         std::make_shared<contribuir::AimvyrCompartido>(supabase_)});
    aimvyr::conectar(d, c,
                     aimvyr::Vecinos{estado_aimvyr_, contribuir_, pasadas_,
                                     std::make_shared<aimvyr::LugaresDeSteam>(tiendas_)});

    auto v_save = std::make_shared<savevyr::Vecinos>();
    v_save->biblioteca = biblioteca_;
    v_save->estado = savevyr_;
    savevyr::conectar(d, c, std::move(v_save), savevyr::VecinosRevision{juegos_en_marcha_, prueba_bench_});
    auto v_fechas = std::make_shared<savevyr::bd::VecinosFechas>();
    v_fechas->biblioteca = biblioteca_;
    v_fechas->requisitos = std::make_shared<fichas::adaptadores::RequisitosGuardados>(fichas_);
    v_fechas->tiendas = tiendas_;
    vecinos_bd_ = savevyr::bd_vornelle::conectar(
        d, c, savevyr::bd_vornelle::Vecinos{tablas_bd_, juegos_en_marcha_, prueba_bench_, std::nullopt, supabase_}, std::move(v_fechas));
    auto v_juego = std::make_shared<savevyr::VecinosJuego>();
    v_juego->biblioteca = biblioteca_;
    v_juego->estado = savevyr_;
    v_juego->contexto = contexto_bd_;
    v_juego->en_marcha = std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_);
    v_juego->emuladores = emulados_;
    v_juego->poda = std::make_shared<savevyr::PodaDelMotor>(savevyr_);
    v_juego->respaldos = respaldos_;
    v_juego->hilos = hilos_app_;
    v_juego->exes = std::make_shared<sesiones::adaptadores::ExesDeSesiones>(sesiones_, horas_);
    v_juego->nube = std::make_shared<nube::adaptadores::CopiasEnLaNube>(estado_nube_, hilos_app_, savevyr_, respaldos_, v_juego);
    v_juego->fijadas_nube = std::make_shared<nube::adaptadores::FijadasEnLaNube>(estado_nube_, hilos_app_);
    v_juego->elegir = std::make_shared<adaptadores::DialogosDelShell>(*this);
    v_juego->contribuir = pasadas_;
    v_juego->trabajos = std::make_shared<savevyr::TrabajosBloqueantes>();
    v_juego->renombrar = std::make_shared<savevyr::RenombrarArchivos>();
    // The backup holds large copies back in this list; the save page asks the user about them.
    v_juego->grandes = grandes_;
    vecinos_juego_ = v_juego;
    savevyr::conectar_juego(d, c, v_juego);

    auto v_bib = std::make_shared<biblioteca::Vecinos>();
    v_bib->biblioteca = biblioteca_;
    v_bib->horas = horas_;
    v_bib->estado = estado_biblioteca_;
    v_bib->en_paquete = opciones_.tienda_ms;
    v_bib->supabase = supabase_;
    auto servidor = std::make_shared<adaptadores::ServidorConfigurado>(supabase_);
    auto dialogos = std::make_shared<adaptadores::DialogosDelShell>(*this);
    auto perfil_equipo = std::make_shared<hw::adaptadores::PerfilDelEquipo>(hw_);
    v_bib->tiendas = std::make_shared<biblioteca::EscanerTiendas>(tiendas_);
    v_bib->emulados = emulados_;
    v_bib->emulador = emulados_;
    v_bib->graficos = perfiles_juego_;
    v_bib->vigilar = capacidades_potato_;
    v_bib->servidor = servidor;
    v_bib->contribuir = pasadas_;
    v_bib->dialogos = dialogos;
    v_bib->requisitos = std::make_shared<fichas::adaptadores::TrabajoRequisitos>(
        fichas_, c.anotar("fichas", "buscar_portada",
                          std::shared_ptr<requisitos::Portadas>(std::make_shared<fichas::adaptadores::PortadasPorNombre>(fichas_))));
    v_bib->hilos = hilos_app_;
    v_bib->fichas = fichas_;
    v_bib->estado_tiendas = tiendas_;
    // Only the library's commands read the achievements: they live with its neighbours.
    v_bib->logros_steam = std::make_shared<savevyr::steam_reglas::CacheLogros>();
    v_bib->entorno = std::make_shared<fps::adaptadores::PrecargaDeFotogramas>(herramienta_fps().precarga);
    const std::shared_ptr<const biblioteca::Vecinos> juegos_potato = v_bib;
    biblioteca::conectar(d, c, std::move(v_bib));
    potato::conectar(d, c, potato_,
                     potato::Vecinos{std::make_shared<adaptadores::ShellParaPotato>(*this), hilos_app_, biblioteca_, horas_,
                                     juegos_potato, sesiones_, perfiles_juego_, configuracion_,
                                     std::shared_ptr<std::atomic<bool>>(bench_, &bench_->parar),
                                     std::shared_ptr<const std::atomic<bool>>(bench_, &bench_->prueba_en_curso),
                                     std::shared_ptr<const std::atomic<std::uint64_t>>(respaldos_, &respaldos_->al_cerrar)});
    vecinos_emuvyr_->dialogo = dialogos;
    vecinos_emuvyr_->procesos = std::make_shared<sesiones::adaptadores::ProcesosDeSesiones>(sesiones_);
    vecinos_emuvyr_->biblioteca = biblioteca_;
    vecinos_emuvyr_->horas = horas_;
    vecinos_emuvyr_->copia = std::make_shared<savevyr::adaptadores::CopiaDeSesion>(vecinos_juego_);
    vecinos_emuvyr_->hilos = hilos_app_;
    estados_emuvyr_->savevyr = savevyr_;
    estados_emuvyr_->biblioteca = biblioteca_;
    vecinos_emuvyr_->antes_de_lanzar = std::make_shared<emuvyr::partidas::RecuperarEstados>(estados_emuvyr_);
    vecinos_emuvyr_->carpetas = rutas_emulador_;
    emuvyr::conectar(d, c, vecinos_emuvyr_);
    emuvyr::partidas::conectar_estados(d, estados_emuvyr_);
    emuvyr::partidas::conectar(c, *rutas_emulador_, emulados_);
    requisitos::Vecinos v_req{perfil_equipo, nullptr, fichas_};
    if (opciones_.equipo) v_req.equipo = opciones_.equipo;
    v_req.comparacion = opciones_.comparacion ? opciones_.comparacion
                                              : std::make_shared<comunidad::Comparador>(v_req.equipo, fichas_);
    emuvyr::comunidad::Vecinos v_com;
    v_com.estado = emuvyr_;
    v_com.biblioteca = biblioteca_;
    v_com.tablon = c.anotar("emuvyr/partidas", "tablon",
                            std::shared_ptr<emuvyr::comunidad::Tablon>(std::make_shared<fixvyr::TablonDeFixvyr>(supabase_)));
    v_com.usuario = c.anotar("emuvyr/partidas", "usuario_comunidad",
                             std::shared_ptr<emuvyr::comunidad::Usuario>(std::make_shared<adaptadores::UsuarioComunidad>(hw_, supabase_)));
    v_com.puntuar = v_req.comparacion;
    emuvyr::comunidad::registrar(d, std::move(v_com));
    comunidad::registrar_lectores(d, {biblioteca_, tablas_bd_, v_req.equipo, v_req.comparacion});
    auto equipo_ficha = v_req.equipo;  // the store card's verdict and estimate, wired below
    social_ = std::make_shared<socialvyr::Estado>();
    social_->biblioteca = biblioteca_;
    socialvyr::registrar_comandos(d, social_);
    fixvyr::registrar_comandos(d, biblioteca_, supabase_, tienda_ms());
    social_->sondeo.plus_activo = [this] { return potato_ && potato_->estado().plus.load(); };
    social_->sondeo.ver = [this](const std::string& url, const std::string& titulo) { return ver_socialvyr(url, titulo); };
    // Tests and a second copy of the program on one machine move the TV server's ports.
    if (auto v = plataforma::entorno()->variable("KESTRUN_TVVYR_PUERTO")) {
        unsigned n = 0;
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        if (ec == std::errc{} && p == v->data() + v->size() && n > 0 && n + tvvyr::web::kPuertos - 1 <= 65535)
            tv_web_->primer_puerto = static_cast<std::uint16_t>(n);
    }
    // Likewise the phone server's, before the firewall rule below names them.
    if (auto v = plataforma::entorno()->variable("KESTRUN_REMOTEVYR_PUERTO")) {
        unsigned n = 0;
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        if (ec == std::errc{} && p == v->data() + v->size() && n > 0 && n + movil::kPuertos - 1 <= 65535)
            movil_->opciones.primer_puerto = static_cast<std::uint16_t>(n);
    }
    tvvyr::web::conectar(d, tv_web_);
    tvvyr::cast::registrar_comandos(d, tv_web_);
    // The tray's Chromecast entry follows the cast, whoever started or ended it.
    tvvyr::cast::al_cambiar([this] { shell_->en_hilo_principal([a = this] { bandeja::refrescar_menu_bandeja(*a); }); });
    tvvyr_ = std::make_shared<tvvyr::Estado>();
    tvvyr_->bandeja = std::make_shared<adaptadores::MenuDeLaBandeja>(*this);
    tvvyr_->version = contexto_.configuracion.version;
    {
        // TVs reach the TV server, phones the phone server and its gamepad channel (UDP, same ports).
        const auto tv = tv_web_->primer_puerto;
        const auto desde = movil_->opciones.primer_puerto;
        const auto hasta = static_cast<std::uint16_t>(desde + movil_->opciones.puertos - 1);
        tvvyr_->aberturas = {
            {tv, static_cast<std::uint16_t>(tv + tvvyr::web::kPuertos - 1), "tcp"},
            {desde, hasta, "tcp"},
            {desde, hasta, "udp"},
        };
    }
    movil_->aberturas = tvvyr_->aberturas;
    tvvyr::registrar_comandos(d, tvvyr_);
    tvvyr::conectar_video(d, tv_web_, shell_);
    requisitos::conectar(d, c, std::move(v_req));
    catalogo::Vecinos v_cat;
    v_cat.biblioteca = biblioteca_;
    v_cat.estado = estado_biblioteca_;
    v_cat.consentimiento = std::make_shared<supabase::adaptadores::ConsentimientoEnvio>(supabase_);
    v_cat.rutas = std::make_shared<adaptadores::MetricasCompartidas>();
    v_cat.prueba = prueba_bench_;
    v_cat.servidor = servidor;
    v_cat.emulados = std::make_shared<emuvyr::comunidad::Registros>(emuvyr_);
    v_cat.hilos = hilos_app_;
    v_cat.equipo = std::make_shared<hw::adaptadores::RefrescoDelEquipo>(vecinos_hw());
    v_cat.contribuciones = pasadas_;
    v_cat.tiendas = tiendas_;
    v_cat.version = contexto_.configuracion.version;
    catalogo_ = catalogo::conectar(c, std::move(v_cat));
    pasadas_->poner(contribuir_, biblioteca_, catalogo_);
    d.asincrono("test_enviar_ahora", [pasadas = pasadas_, biblioteca = biblioteca_](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto juegos = biblioteca->copia();
        if (!juegos) return nucleo::fallo("poisoned lock: another task failed inside");
        return Json(pasadas->enviar_ahora(*juegos).value_or("desactivado"));
    });

    personajes::Vecinos v_pj;
    v_pj.escaneo.almacen = fichas_->personajes;
    v_pj.escaneo.biblioteca = biblioteca_;
    v_pj.escaneo.procesos = std::make_shared<sesiones::adaptadores::ProcesosDeSesiones>(sesiones_);
    v_pj.escaneo.ventanas = plataforma::lista_ventanas();
    v_pj.contribucion = std::make_shared<adaptadores::ContribucionServidores>(servidor, supabase_);
    v_pj.hilos = hilos_app_;
    v_pj.version = contexto_.configuracion.version;
    personajes_ = personajes::conectar(d, c, std::move(v_pj));
    shopvyr_ = std::make_shared<shopvyr::Estado>(contexto_.configuracion.version);
    shopvyr::conectar(d, shopvyr_);
    shopvyr::conectar_busqueda(d, shopvyr_, biblioteca_);
    shopvyr::conectar_deseados(d, shopvyr_, biblioteca_);
    shopvyr::conectar_ficha(d, {shopvyr_, equipo_ficha, tablas_bd_, std::make_shared<shopvyr::MemoriasFicha>()});
    lootvyr_ = std::make_shared<lootvyr::EstadoFeed>();
    refresco_lootvyr_ = std::make_shared<lootvyr::Refresco>();
    refresco_lootvyr_->leer_feed = [] { return supabase::leer_datos_publico("gratis"); };
    refresco_lootvyr_->ficha = [f = fichas_, t = tiendas_](const lootvyr::Oferta& o, const std::filesystem::path& gratis) {
        lootvyr::Servicios s{*f, *t, {}};
        return lootvyr::paso_ficha(o, gratis, s);
    };
    // The low-resource mode's flags are not a capability yet: the feed's card work always runs.
    refresco_lootvyr_->potato = [] { return false; };
    refresco_lootvyr_->avisar = [](const std::string& titulo, const std::string& cuerpo) {
        (void)plataforma::notificaciones()->mostrar(titulo, cuerpo);
    };
    lootvyr::conectar(d, {lootvyr_, refresco_lootvyr_, biblioteca_, equipo_ficha, tablas_bd_});
    movil::registrar_comandos(d, movil_, tienda_ms());

    savevyr::observar::VecinosJuegos v_desc;
    v_desc.biblioteca = biblioteca_;
    v_desc.estado = estado_biblioteca_;
    v_desc.descubiertos = descubiertos_;
    v_desc.aprendizaje = aprendizaje_;
    v_desc.procesos = plataforma::procesos();
    v_desc.recientes = std::make_shared<sesiones::adaptadores::ProcesosDeSesiones>(sesiones_);
    v_desc.pantalla = std::make_shared<adaptadores::VentanaDelante>();
    v_desc.juego = juegos_en_marcha_;
    v_desc.principal = std::make_shared<adaptadores::PrincipalALaVista>(*this);
    v_desc.notificaciones = plataforma::notificaciones();
    v_desc.steam = std::make_shared<tiendas::adaptadores::SteamInstalado>();
    v_desc.tiendas = tiendas_;
    v_desc.carpeta_datos = nucleo::carpeta_datos();
    descubrir_ = savevyr::observar::conectar_descubrir(d, c, std::move(v_desc));
    iconos::registrar_comandos(d, biblioteca_);
    // The web views' store images, deal pictures and free-games images come from game data's caches.
    esquemas_->fijar_proveedor_imagenes([estado = fichas_](std::optional<std::filesystem::path> datos, esquemas::Peticion p,
                                                           esquemas::Responder responder) {
        auto a = imagenes::atender(*estado, p.ruta, p.consulta, datos);
        esquemas::RespuestaEsquema r;
        r.estado = a.estado;
        r.cabeceras = std::move(a.cabeceras);
        r.cuerpo = std::move(a.cuerpo);
        responder(std::move(r));
    });
    // Clips are served from the recordings folder of the settings in force at each request.
    // The audio of the last clip asked for is shared with the editor, which fills it when it
    // opens a clip, so the player's first requests open nothing again.
    auto sonido_clips = std::make_shared<replay::editor::UltimoClip>();
    esquemas_->fijar_proveedor_clips([sonido = sonido_clips](esquemas::Peticion p, esquemas::Responder responder) {
        responder(esquemas::responder_clip(p, replay::carpeta_de_clips(), kOrigenApp, *sonido));
    });
    replay::editor::conectar(d, sonido_clips);
    tiendas::conectar(d, c,
                      diskvyr::Vecinos{tiendas_->disco, biblioteca_,
                                       std::make_shared<biblioteca::OcultosDelListado>(estado_biblioteca_),
                                       juegos_en_marcha_, prueba_bench_});

    graficos_editar::conectar(d, c, v_graficos);
    conectar_actualizador();

    informe_ = informe::conectar(
        d, c,
        informe::Vecinos{hw_, biblioteca_, std::make_shared<graficos::adaptadores::AjustesParaInforme>(v_graficos.lugares),
                         pasadas_, hilos_app_, std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_)});
    vecindario_.informe = c.anotar("app", "informe", std::shared_ptr<comandos_shell::Informe>(
                                                         std::make_shared<adaptadores::InformeDelShell>()));
    vecindario_.contribuir =
        c.anotar("app", "contribuir", std::shared_ptr<biblioteca::Contribuir>(pasadas_));
    comandos_shell::registrar_comandos(d, *this);
    estres::registrar_comandos(d);
    bench::estres::registrar_comandos_limites(d, hw_->lecturas);
    bench_->apagado = std::make_shared<bench::estres::Apagado>(c.anotar(
        "bench", "accion_energia",
        std::shared_ptr<bench::estres::AccionEnergia>(std::make_shared<adaptadores::EnergiaDeAjustes>(v_energia))));
    bench::estres::registrar_comandos_apagado(d, bench_->apagado);
    bench_->superposicion = c.anotar("bench", "superposicion_estres", hud::superposicion_estres(hud_->estado));
    bench::estres::registrar_comandos_entorno(
        d, {bench_, c.anotar("bench", "juego_abierto",
                             std::shared_ptr<bench::estres::JuegoAbierto>(
                                 std::make_shared<adaptadores::JuegoParaBench>(juegos_en_marcha_)))});
    {
        auto dialogos = std::make_shared<adaptadores::DialogosDelShell>(*this);
        bench::estres::conectar_historial(d, c, {bench_, dialogos});
        bench::lab::conectar_imagen(d, c, dialogos);
        bench::estres::conectar_prueba(
            d, c,
            {bench_, hw_, std::make_shared<adaptadores::JuegoParaBench>(juegos_en_marcha_), bench::estres::motor_del_equipo(),
             contexto_.configuracion.version});
    }
    bench::estres_sensores::conectar_sensores(d, c, {bench_, hilos_app_});
    bench::lab::registrar_comandos(d);
    {
        bench::lab::Vecinos v_lab;
        v_lab.estado = bench_;
        v_lab.hw = hw_;
        v_lab.inventario = std::make_shared<hw::adaptadores::InventarioParaBench>(vecinos_hw());
        v_lab.juego = std::make_shared<adaptadores::JuegoParaBench>(juegos_en_marcha_);
        v_lab.potato = potato_app_;
        v_lab.permiso = std::make_shared<adaptadores::PermisoEnvioBench>(supabase_);
        v_lab.envio = pasadas_;
        v_lab.fases = bench::lab::fases_del_lab(bench_);
        v_lab.version = contexto_.configuracion.version;
        bench::lab::conectar(d, c, std::move(v_lab));
    }
    bench::comunidad::conectar_comunidad(
        d, c, {std::make_shared<aimvyr::HallDirecto>(), std::make_shared<fixvyr::ApodoDeLaComunidad>(supabase_)});
    hw::conectar(d, c, vecinos_hw());
    conector::registrar_comandos(d, hw_->conector);
    vigia_conector_ = std::make_shared<conector::Vigia>(
        hw_,
        c.anotar("hw", "actividad",
                 std::shared_ptr<conector::Actividad>(
                     std::make_shared<sesiones::adaptadores::ActividadDelConector>(juegos_en_marcha_, prueba_bench_))),
        gpu_extra::Origen{});
    {
        fps::Vecinos v{std::make_shared<replay::adaptadores::DirectoDelGrabador>(estado_grabador_), en_vivo_, en_vivo_, potato_app_, informe_, hilos_app_,
                       std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_)};
        capturas_fps_ = fps::conectar(d, c, std::move(v), herramienta_fps());
        tabla_captura_->fijar(capturas_fps_);
        red::Servicio servicio;
        servicio.host = "speed.cloudflare.com";  // a public service that offers both paths
        prueba_red_ = red::conectar(std::move(servicio),
                      red::Vecinos{hw_, c.anotar("fps", "red_juegos", std::shared_ptr<fps::JuegosAbiertos>(
                                                                             std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_))),
                                   c.anotar("fps", "red_prueba", std::shared_ptr<fps::PruebaEnCurso>(prueba_bench_)),
                                   c.anotar("fps", "red_directo", std::shared_ptr<fps::Directo>(std::make_shared<replay::adaptadores::DirectoDelGrabador>(estado_grabador_)))});
        red::registrar_comandos(d, prueba_red_);
        medicion_red_->poner_red(prueba_red_);
    }
    sensores_instalar::conectar(d, c, std::make_shared<adaptadores::SensoresDeLaAplicacion>(*this, maquina_hw_),
                                hw_->sensores_avanzados, hw_->lecturas);
    nube_ = nube::conectar(
        d, c, nube::Vecinos{estado_nube_, hilos_app_, savevyr_, std::make_shared<savevyr::adaptadores::PartidasParaLaNube>(vecinos_juego_),
                      configuracion_});
    configuracion::VecinosNube v_nube;
    v_nube.servicios.aplicar.horas = horas_.get();
    v_nube.servicios.aplicar.personajes = fichas_->personajes.get();
    v_nube.servicios.aplicar.aimvyr = partidas_aimvyr_.get();
    v_nube.servicios.aplicar.graficos = graficos_compartidos;
    v_nube.servicios.aplicar.lectores = std::make_shared<LectoresDeDatos>();
    v_nube.servicios.grafica = grafica_equipo;
    v_nube.servicios.nube = estado_nube_;
    v_nube.servicios.aplicar.estado = configuracion_;
    v_nube.servicios.aplicar.supabase = supabase_;
    v_nube.graficos = graficos_compartidos;
    sincronizacion_nube_ = configuracion::conectar_nube(d, c, std::move(v_nube));
    chats_ = chats::conectar(d, c, chats::Vecinos{shell_, std::make_shared<VentanasDeLaAplicacion>(*this), estado_grabador_});
    // What the set-up routine and the return from potato mode need of the chats.
    auto chats_app = std::make_shared<adaptadores::ChatsDeLaAplicacion>(chats_);
    vecindario_.pasos.chats = c.anotar("app", "chats_al_iniciar", std::shared_ptr<preparar::Chats>(chats_app));
    vecindario_.chats = c.anotar("app", "chats_al_volver", std::shared_ptr<ventana::ChatsAlVolver>(chats_app));
    vecindario_.potato = c.anotar("app", "potato", std::shared_ptr<ventana::Potato>(potato_app_));
    vecindario_.pasos.potato = c.anotar("app", "potato_al_iniciar", std::shared_ptr<preparar::Potato>(potato_app_));
    movil_->fuentes = std::make_shared<adaptadores::FuentesDelMovil>(biblioteca_, estado_grabador_, baterias_);
    movil_->acciones = std::make_shared<adaptadores::AccionesDelMovil>(adaptadores::AccionesDelMovil::Piezas{
        estado_grabador_, hud_, hw_->lecturas, sesiones_, juegos_potato, v_energia, shell_.get()});
    vecindario_.pasos.movil = c.anotar("app", "movil", std::shared_ptr<preparar::Movil>(std::make_shared<adaptadores::MovilDeLaAplicacion>(movil_)));
    vecindario_.pasos.tv = c.anotar("app", "silencio_tv", std::shared_ptr<preparar::SonidoTv>(grabador_));
    vecindario_.pasos.replay = c.anotar("app", "replay", std::shared_ptr<preparar::Replay>(grabador_));
    replay::conectar(d, c, replay::Vecinos{estado_grabador_, perfil_equipo,
                                          std::make_shared<hud::adaptadores::SeccionesParaGrabador>(hud_->estado), dialogos, std::make_shared<nube::adaptadores::ClipsEnLaNube>(estado_nube_),
                                          std::make_shared<replay::chat::CapaDelChat>(*estado_grabador_)});
    grabador_->usar_biblioteca(c.anotar(
        "replay", "biblioteca", std::shared_ptr<replay::BibliotecaGrabador>(std::make_shared<biblioteca::adaptadores::BibliotecaParaGrabador>(biblioteca_))));
    arrancadores_["discord"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [p = presencia_](std::stop_token parada) { p->correr(parada); });
    };
    arrancadores_["abrir_chats"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [ch = chats_](std::stop_token parada) {
            if (auto r = ch->abrir("", true, parada); !r) nucleo::diag("chats", "{}", r.mensaje());
        });
    };
    conectar_sesiones();
    ventana::registrar_comandos_ventana(d, *shell_, marcas_ventana_);
}

void Aplicacion::conectar_actualizador() {
    actualizar::Servicios s;
    s.tienda = opciones_.tienda_ms;
    s.version_actual = contexto_.configuracion.version;
    s.shell = std::make_shared<adaptadores::ShellDelActualizador>(*this);
    s.biblioteca = biblioteca_;
    s.configuracion = configuracion_;
    actualizar::Vecinos v;
    v.juego = juegos_en_marcha_;
    v.emulador = std::make_shared<adaptadores::SesionesDeEmuladores>(emuvyr_);
    v.prueba = prueba_bench_;
    v.grabacion = grabador_;
    v.directo = grabador_;
    v.pantallas = suplentes_.tvvyr;
    v.movil = suplentes_.movil;
    v.copias = std::make_shared<adaptadores::CerrojoDeCopias>(savevyr_);
    v.potato = potato_app_;
    v.remotas = std::make_shared<adaptadores::RemotasConfiguradas>(supabase_);
    v.bd = std::make_shared<adaptadores::ComprobacionBd>(vecinos_bd_);
    v.novedades = std::make_shared<adaptadores::NovedadesCatalogo>(catalogo_);
    auto act = actualizar::conectar(*despachador_, conexiones_, std::move(s), std::move(v));

    // The background checks; never in the store build, and not in POTATO MODE+ (the set-up
    // routine does not ask then).
    vecindario_.pasos.actualizaciones = conexiones_.anotar(
        "app", "actualizaciones",
        std::shared_ptr<preparar::Actualizaciones>(std::make_shared<adaptadores::ComprobacionesDeVersiones>(
            act, hilos_, opciones_.buscar_actualizaciones && !opciones_.tienda_ms)));
}

// The bodies of the threads whose areas exist; the set-up routine starts them by its table.
// The followed channels' player: one window of outside pages, made once and then sent to each
// new address; it has no bridge, no events and no custom schemes, and goes only where the
// filter lets it.
nucleo::Resultado<void> Aplicacion::ver_socialvyr(const std::string& url, const std::string& titulo) {
    constexpr const char* kEtiqueta = "socialvyr";
    auto r = consultar_en_hilo_principal<nucleo::Resultado<void>>([this, url, titulo]() -> nucleo::Resultado<void> {
        if (shell_->existe_ventana(kEtiqueta)) {
            (void)shell_->operar_ventana(kEtiqueta, "navigate", Json{{"url", url}});
            (void)shell_->operar_ventana(kEtiqueta, "set_title", Json{{"title", titulo}});
            for (const char* op : {"unminimize", "show", "set_focus"}) (void)shell_->operar_ventana(kEtiqueta, op, Json::object());
            return nucleo::hecho();
        }
        nucleo::anotar_paso("crear ventana: Socialvyr");
        ConfigVentana c;
        c.etiqueta = kEtiqueta;
        c.url_remota = url;
        c.titulo = titulo;
        c.ancho = 1280;
        c.alto = 760;
        c.ancho_minimo = 480;
        c.alto_minimo = 300;
        c.navegacion_permitida = [](const std::string& destino) { return socialvyr::permitir_navegacion(destino); };
        return crear_ventana(std::move(c));
    });
    if (!r) return nucleo::fallo("the player window could not be made: the window loop did not answer");
    return *r;
}

void Aplicacion::despertar_superposiciones() {
    // Of what the overlays show, only a preview depends on the main window being seen.
    if (hud_->estado->prueba.bloquear()->has_value() || mirilla_->estado->prueba.bloquear()->has_value())
        despertar_superposiciones_->despertar_superposiciones();
}

void Aplicacion::registrar_hilos() {
    auto& a = arrancadores_;
    // The overlays' threads keep their shortcuts registered; the first of them to start also
    // starts the thread that hears the presses.
    atajos_ = hud::atajos::conectar(conexiones_, plataforma::teclas_globales(),
                               hud::atajos::Vecinos{{hud_->superpuesta, std::make_shared<hud::adaptadores::SuperpuestaMirilla>(mirilla_->estado)},
                                                    configuracion_});
    for (int indice : {0, 1}) {
        a[indice == 0 ? "hud" : "mirilla"] = [this, indice](const hilos::Fila& f) {
            std::call_once(escucha_atajos_, [this] {
                hilos_.arrancar("atajos", [g = atajos_](std::stop_token parada) { g->escuchar(parada); });
            });
            if (indice == 0) {
                // The HUD's overlay, and beside it the keeper of its shortcut, which it wakes.
                hilos_.arrancar("hud_atajo", [g = atajos_](std::stop_token parada) { g->vigilar(0, parada); });
                return hilos_.arrancar(f.clave, [h = hud_, g = atajos_](std::stop_token parada) {
                    hud::hilo(std::move(parada), h, [g] { g->uso_cambiado(); });
                });
            }
            // The crosshair's overlay draws in the overlay windows the HUD's state keeps.
            hilos_.arrancar("mirilla_atajo", [g = atajos_](std::stop_token parada) { g->vigilar(1, parada); });
            return hilos_.arrancar(f.clave, [m = mirilla_, h = hud_, g = atajos_](std::stop_token parada) {
                mirilla::hilo(std::move(parada), m, std::shared_ptr<mirilla::Capas>(h->estado, &h->estado->capas),
                              [g] { g->uso_cambiado(); });
            });
        };
    }
    a["temperatura"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [h = hud_](std::stop_token parada) { hud::vigilar_temperatura(parada, h); });
    };
    a["medir_red"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [v = contribuir_](std::stop_token parada) {
            (void)contribuir::hilo_medir_red(std::move(parada), *v,
                                             [] { return plataforma::conexion_medida() == plataforma::Medida::si; });
        });
    };
    a["catalogo"] = [this](const hilos::Fila&) {
        catalogo_->programar(false);
        return true;
    };
    a["socialvyr"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_periodico(f.clave, f.primero.value_or(0ms), f.luego,
                                         [s = social_] { socialvyr::pasada_periodica(s); });
    };
    a["lootvyr"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_periodico(f.clave, f.primero.value_or(0ms), f.luego,
                                         [e = lootvyr_, r = refresco_lootvyr_] { (void)lootvyr::actualizar_lista(*e, *r); });
    };
    a["fallos"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_periodico(f.clave, f.primero.value_or(0ms), f.luego, [s = supabase_] { supabase::enviar_fallos(*s); });
    };
    a["ajustes_remotos"] = [this](const hilos::Fila&) {
        supabase::cargar_ajustes_remotos(*supabase_);
        hilos_.adoptar(supabase::arrancar_ajustes_remotos(supabase_));
        return true;
    };
    a["uso"] = [this](const hilos::Fila&) {
        hilos_.adoptar(uso::arrancar(supabase_));
        return true;
    };
    a["temporales"] = [this](const hilos::Fila& f) {
        auto datos = nucleo::carpeta_datos();
        if (!datos) return false;
        return hilos_.arrancar(f.clave, [carpeta = *datos, estado = savevyr_](std::stop_token) {
            if (auto n = preparar::borrar_temporales(carpeta))
                nucleo::diag("datos", "{} temporales de guardados a medias borrados", n);
            // Copies cut short by a crash or a kill are removed; finished ones never are.
            std::lock_guard g(estado->candado_copias());
            savevyr::copias::limpiar_restos(savevyr::carpeta_copias(*estado));
        });
    };
    a["memoria_escondida"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [this, espera = f.primero.value_or(8s)](std::stop_token parada) {
            if (!nucleo::reloj::esperar(parada, espera)) return;
            // The window's work happens on the event loop; a window shown meanwhile is left alone.
            shell_->en_hilo_principal([this] {
                Shell& shell = *shell_;
                if (!shell.existe_ventana(ventana::kPrincipal)) return;
                auto visible = shell.operar_ventana(ventana::kPrincipal, "is_visible", Json::object());
                if (!visible || !visible->is_boolean() || visible->get<bool>()) return;
                ventana::reposar(shell, marcas_ventana_);
                ventana::avisar_vista(*this);
            });
        });
    };
    a["bd_publica"] = [this](const hilos::Fila& f) {
        // POTATO MODE+ is settled by the time this step runs, and never changes afterwards.
        return hilos_.arrancar(f.clave, [v = vecinos_bd_, plus = potato_->estado().plus.load()](std::stop_token parada) {
            savevyr::bd_vornelle::hilo_bd(parada, plus, *v);
        });
    };
    a["vigilante"] = [this](const hilos::Fila&) { return arrancar_vigilante(); };
    // A potato start fills the list; a restart that resumed a session looks at it again later.
    a["potato_biblioteca"] = [this](const hilos::Fila&) { return potato_->arrancar_biblioteca(); };
    a["comprobar_plus_hasta_cerrar"] = [this](const hilos::Fila&) { return potato_->arrancar_revisar_plus(); };
    a["cerrar_temporal"] = [this](const hilos::Fila&) { return potato_->arrancar_revisar_temporal(); };
    a["resumen semanal"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_en_compas(f.clave, f.primero.value_or(120s),
                                         [j = std::make_shared<sesiones::adaptadores::IdsEnMarcha>(sesiones_), luego = f.luego] {
                                             informe::pasada_semanal(*j);
                                             return luego;
                                         });
    };
    a["conector"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_en_compas(f.clave, 0ms, [v = vigia_conector_] { return std::optional(v->paso()); });
    };
    a["copias_periodicas"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [v = vecinos_juego_](std::stop_token parada) { savevyr::hilo_periodico(*v, parada); });
    };
    a["emuvyr_estados"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [e = estados_emuvyr_](std::stop_token parada) {
            emuvyr::partidas::estados_automaticos(e, parada);
        });
    };
    a["revisar_copias"] = [this](const hilos::Fila& f) {
        savevyr::VecinosRevision vr{juegos_en_marcha_, prueba_bench_};
        return hilos_.arrancar(f.clave, [e = savevyr_, vr](std::stop_token parada) { savevyr::hilo_revision(*e, vr, parada); });
    };
    a["descubrir"] = [this](const hilos::Fila& f) { return arrancar_descubrir(f); };
    a["configuracion"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar(f.clave, [s = sincronizacion_nube_](std::stop_token parada) { s->hilo(parada); });
    };
    a["personajes"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_en_compas(f.clave, personajes::kPeriodoRondas, [e = personajes_] {
            (void)e->ronda();
            return std::optional<std::chrono::milliseconds>(personajes::kPeriodoRondas);
        });
    };
    a["ruido_de_fondo"] = [this](const hilos::Fila& f) {
        return hilos_.arrancar_en_compas(f.clave, f.primero.value_or(30s), [a = aprendizaje_, luego = f.luego] {
            a->pasada_fondo();
            return luego;
        });
    };
    auto fuentes = bandeja::conectar(conexiones_, bandeja::Fuentes{std::make_shared<adaptadores::BateriasDeLaBandeja>(baterias_), juegos_en_marcha_, juego_para_hud_});
    a["bateria-bandeja"] = [this, fuentes](const hilos::Fila&) { return bandeja::arrancar_tooltip(*this, fuentes); };
}

namespace {

// While no game runs the watcher's pass is a check on the beat. A pass that finds games hands the
// watching to a thread of its own, which waits for their processes to end (so an end is heard at
// once) and hands back to the beat when none is left. Only one of the two runs the watcher at a time.
bool vigilar_desde_el_compas(hilos::Conjunto& hilos, std::shared_ptr<sesiones::Vigilante> v,
                             std::chrono::milliseconds primero, bool iniciar) {
    return hilos.arrancar_en_compas("vigilante", primero, [&hilos, v, iniciar]() mutable -> std::optional<std::chrono::milliseconds> {
        if (std::exchange(iniciar, false)) v->iniciar();
        v->pasada();
        if (!v->con_juegos()) return sesiones::kEntrePasadas;
        const bool aparte = hilos.arrancar("vigilante", [&hilos, v](std::stop_token parada) {
            while (v->esperar(parada)) {
                v->pasada();
                if (!v->con_juegos()) {
                    (void)vigilar_desde_el_compas(hilos, v, sesiones::kEntrePasadas, false);
                    return;
                }
            }
        });
        // Without a thread of its own the watcher stays on the beat: games' ends are then heard at
        // the next pass instead of at once.
        if (!aparte) return sesiones::kEntrePasadas;
        return std::nullopt;
    });
}

}  // namespace

bool Aplicacion::arrancar_vigilante() { return vigilar_desde_el_compas(hilos_, vigilante_, 0ms, true); }

void Aplicacion::conectar_sesiones() {
    sesiones::Vecinos v;
    v.biblioteca = biblioteca_;
    v.horas = horas_;
    v.estado = sesiones_;
    v.procesos = plataforma::procesos();
    v.carpeta_datos = nucleo::carpeta_datos();
    v.prioridad_propia = std::make_shared<adaptadores::PrioridadDelProceso>();
    v.potato = capacidades_potato_;
    v.hilos = hilos_app_;
    v.cpu = std::make_shared<sesiones::CpuGuardada>(nucleo::carpeta_datos());
    sesiones::VecinosReacciones r;
    r.ajustes = std::make_shared<configuracion::adaptadores::AjustesGenerales>(configuracion_);
    r.chats = std::make_shared<adaptadores::ChatsDeLaAplicacion>(chats_);
    r.ventana = std::make_shared<adaptadores::VentanaDeLaAplicacion>(*this);
    r.presencia = despertar_presencia_;
    r.superposiciones = despertar_superposiciones_;
    r.graficos = perfiles_juego_;
    r.potato = capacidades_potato_;
    r.prueba = prueba_bench_;
    r.aprendizaje = std::make_shared<savevyr::observar::adaptadores::AprendizajeDeGuardados>(aprendizaje_);
    r.copia = std::make_shared<savevyr::adaptadores::CopiaDeSesion>(vecinos_juego_);
    r.fps = std::make_shared<fps::adaptadores::MedidaDeFotogramas>(capturas_fps_);
    r.grabador = grabador_;
    r.whea = std::make_shared<hw::adaptadores::ErroresTrasPartida>();
    r.contribuir = pasadas_;
    vigilante_ = sesiones::conectar(*despachador_, conexiones_, std::move(v), std::move(r), estado_biblioteca_);
}

bool Aplicacion::arrancar_descubrir(const hilos::Fila& f) {
    return hilos_.arrancar_en_compas(f.clave, f.primero.value_or(5s), [d = descubrir_, luego = f.luego] {
        d->pasada();
        return luego;
    });
}

bool Aplicacion::en_hilo_principal_y_esperar(std::function<void()> f) {
    if (std::this_thread::get_id() == hilo_principal_) {
        f();
        return true;
    }
    // The closure owns `f` and the promise; the caller keeps only the future. A closure that runs
    // after the caller gave up finds both still its own, and after cerrar it runs nothing: what
    // `f` touches of this object may be going away.
    auto hecho = std::make_shared<std::promise<void>>();
    auto listo = hecho->get_future();
    shell_->en_hilo_principal([f = std::move(f), hecho, viva = viva_] {
        if (!viva->load()) return;  // the promise is dropped unset: a waiter still there hears "not done"
        f();
        hecho->set_value();
    });
    // A loop that no longer runs must not hold the caller for ever.
    if (listo.wait_for(opciones_.espera_hilo_principal) != std::future_status::ready) {
        nucleo::diag("kestrun", "el hilo de la ventana no contestó a tiempo");
        return false;
    }
    try {
        listo.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

void Aplicacion::terminar(int codigo) {
    shell_->en_hilo_principal([this, codigo] {
        if (auto r = guardar_estados(); !r) nucleo::diag("ventana", "{}", r.mensaje());
        shell_->salir(codigo);
    });
}

nucleo::Resultado<void> Aplicacion::reiniciar() {
    auto procesos = plataforma::procesos();
    auto programa = procesos->ejecutable_actual();
    if (!programa) return nucleo::fallo(idioma::traducir("No se pudo reiniciar Kestrun: no encuentro su programa"));
    plataforma::Orden orden;
    orden.programa = *programa;
    orden.argumentos = std::vector<std::string>{"--reinicio", "--padre=" + std::to_string(procesos->actual())};
    orden.separado = true;
    if (auto r = procesos->iniciar(orden); !r)
        return nucleo::fallo(idioma::traducir("No se pudo reiniciar Kestrun: {error}", {{"error", idioma::motivo(r.error())}}));
    terminar(0);
    return nucleo::hecho();
}

void Aplicacion::pantalla_perdida() {
    nucleo::Ambito ambito(nucleo_);
    nucleo::diag("kestrun", "se ha perdido la pantalla: el programa se cierra");
    grabador_->terminar_grabaciones();
    (void)plataforma::notificaciones()->mostrar(
        "Vornelle Kestrun", idioma::traducir("Se ha perdido la conexión con la pantalla y Vornelle Kestrun se ha cerrado."));
}

void Aplicacion::cerrar() {
    if (cerrada_.exchange(true)) return;
    // Whatever thread closes, it closes this application's runtime and network, not another's.
    nucleo::Ambito ambito(nucleo_);
    // 1. New calls from the pages are refused from here on; calls in flight still answer.
    despachador_->cerrar();
    // A running stress test is stopped and its result kept (at most 5 s), before the parts it
    // reads from go; a pending power-off is cancelled.
    bench::estres::parar_al_salir(*bench_);
    // 2. A transfer stalled on a server must not hold the exit; later ones fail at once.
    nucleo::http::cancelar_todo();
    // 3. The threads and the runtime end and are joined. The runtime is never reopened: a task
    // launched from now on is refused. The recorder goes first: its capture stops and its
    // control thread answers the exit within 5 s.
    grabador_->parar();
    // No phone is served once the exit has begun; its connections end within a bound.
    movil::parar_servidor(*movil_);
    // Nor a TV: a cast stops first, then the server with its connections.
    tvvyr::cast::al_cambiar(nullptr);
    tvvyr::parar_servidor(*tv_web_);
    tvvyr::web::parar(*tv_web_);
    // No capture tool outlives the application.
    fps::parar_al_salir(*capturas_fps_, *informe_);
    // The potato interface goes before the threads that read it are joined.
    potato_->cerrar();
    hilos_.cerrar();
    chats_->cerrar();
    aprendizaje_->cerrar();
    if (!nucleo::detener_tareas()) nucleo::diag("kestrun", "quedan tareas en marcha al cerrar");
    // 4. What must be kept is saved: the windows' placements, while the windows still exist (only
    // the event-loop thread may ask the shell for them).
    if (std::this_thread::get_id() == hilo_principal_) {
        if (auto r = guardar_estados(); !r) nucleo::diag("ventana", "{}", r.mensaje());
    }
    viva_->store(false);
    eventos_.reset();
    informe_fallo::olvidar_estado();
    clips_.reset();
    // 5. The windows and the shell go when this object is destroyed.
}

nucleo::Resultado<std::unique_ptr<Aplicacion>> construir_aplicacion(std::shared_ptr<Shell> shell,
                                                                    Aplicacion::Opciones opciones) {
    // The context is generated on a thread of its own with a large stack, as the window system's
    // start expects; a fault there ends the start.
    // The application's running state exists before any of its parts, so they are built for it.
    if (!opciones.contexto_nucleo) opciones.contexto_nucleo = nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno());
    nucleo::Ambito ambito(opciones.contexto_nucleo);
    // A write to a child that has gone (the potato interface) must fail, not end this process.
    plataforma::ignorar_tuberias_rotas();
    std::optional<ContextoShell> contexto;
    bool fallo_contexto = false;
    try {
        std::thread hilo([&] {
            nucleo::Ambito ambito(opciones.contexto_nucleo);
            try {
                contexto = generar_contexto(tabla_embebida());
            } catch (...) {
                fallo_contexto = true;
            }
        });
        hilo.join();
    } catch (const std::system_error&) {
        return nucleo::fallo("unable to create thread with 8MiB stack");
    }
    if (fallo_contexto || !contexto) return nucleo::fallo("el contexto generado falló durante su creación");
    return std::make_unique<Aplicacion>(std::move(shell), std::move(*contexto), std::move(opciones));
}

}  // namespace app
