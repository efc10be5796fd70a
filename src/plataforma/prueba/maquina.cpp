/*
 * Builds a disposable machine on disk and makes the platform layer answer from it. Both
 * constructors settle the root and then run montar, which creates the folders, fills the
 * EntornoFijo, redirects the process's variables and hands over the fakes; the destructor undoes
 * this. The helpers then work on the same shared environment, registry and process table, so a
 * test can change the machine at any point without installing it again.
 */
#include "plataforma/prueba/maquina.hpp"

#include <stdlib.h>

#include <stdexcept>

#include "nucleo/json.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/mando_virtual.hpp"
#include "plataforma/proyeccion.hpp"
#include "plataforma/rutas.hpp"

namespace plataforma::prueba {

namespace {

// Reports no bus and fails every plug-in, so a test without a bus of its own gets an error instead
// of a device on the host.
class SinBusMandos final : public BusMandos {
public:
    bool disponible() override { return false; }
    nucleo::Resultado<std::unique_ptr<MandoVirtual>> enchufar() override { return nucleo::fallo("/dev/uinput"); }
};

// Only ASCII letters change, whatever the locale: "Path" and "PATH" give one key, while the bytes
// of accented UTF-8 letters pass through as they are.
std::string mayusculas(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Makes missing parents too and accepts a folder that already exists; a failure throws, as no
// error code is passed.
fs::path crear(const fs::path& p) {
    fs::create_directories(p);
    return p;
}

// Copies every key and value of `desde` into `hacia`, below one full path.
void copiar_arbol(Registro& desde, Registro& hacia, const std::string& ruta) {
    // Creating the key before its values lets a key without values be copied as well. A throw part
    // way leaves in place what was already copied.
    if (hacia.crear(ruta) != error_registro::ninguno) throw std::invalid_argument("clave no válida: " + ruta);
    for (const auto& v : desde.valores(ruta))
        if (hacia.escribir(ruta, v) != error_registro::ninguno) throw std::invalid_argument("valor no válido en " + ruta);
    for (const auto& s : desde.subclaves(ruta)) copiar_arbol(desde, hacia, ruta + "\\" + s);
}

}  // namespace

// ---- EntornoFijo -----------------------------------------------------------------------------

void EntornoFijo::fijar_variable(std::string nombre, std::optional<std::string> valor) {
    std::lock_guard g(m_);
    // The key is worked out before the next line moves the name away. The name is kept as given
    // beside the value, while "Temp" and "TEMP" replace each other.
    auto k = mayusculas(nombre);
    if (valor) variables_[k] = {std::move(nombre), std::move(*valor)};
    else variables_.erase(k);
}

void EntornoFijo::fijar_carpeta(Carpeta c, std::optional<fs::path> ruta) {
    std::lock_guard g(m_);
    if (ruta) carpetas_[c] = std::move(*ruta);
    else carpetas_.erase(c);
}

void EntornoFijo::fijar_unidad(char letra, std::optional<fs::path> carpeta) {
    std::lock_guard g(m_);
    // Folded first, so 'c' and 'C' share one entry.
    char l = mayusculas(std::string(1, letra))[0];
    if (carpeta) unidades_[l] = std::move(*carpeta);
    else unidades_.erase(l);
}

void EntornoFijo::fijar_usuario(std::string usuario) {
    std::lock_guard g(m_);
    usuario_ = std::move(usuario);
}

void EntornoFijo::fijar_equipo(std::string equipo) {
    std::lock_guard g(m_);
    equipo_ = std::move(equipo);
}

std::optional<std::string> EntornoFijo::variable(std::string_view nombre) const {
    {
        std::lock_guard g(m_);
        auto it = variables_.find(mayusculas(nombre));
        // A variable fixed to an empty text is answered as empty, whereas an empty one of the
        // process counts as unset below. Removing a name from the map uncovers the process's value
        // rather than hiding it.
        if (it != variables_.end()) return it->second.second;
    }
    // The copy supplies the terminating null that a string_view does not promise. This lookup is
    // exact about case on Linux, unlike the one in the map.
    const char* v = ::getenv(std::string(nombre).c_str());
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::optional<fs::path> EntornoFijo::carpeta(Carpeta c) const {
    std::lock_guard g(m_);
    auto it = carpetas_.find(c);
    // Unlike a variable, a folder has no fallback to the host: one that is not fixed is simply
    // absent.
    if (it == carpetas_.end()) return std::nullopt;
    return it->second;
}

std::string EntornoFijo::usuario() const {
    std::lock_guard g(m_);
    return usuario_;
}

std::string EntornoFijo::equipo() const {
    std::lock_guard g(m_);
    return equipo_;
}

void EntornoFijo::fijar_sistema(std::string sistema) {
    std::lock_guard g(m_);
    sistema_ = std::move(sistema);
}

std::string EntornoFijo::sistema() const {
    std::lock_guard g(m_);
    return sistema_;
}

void EntornoFijo::fijar_id_maquina(std::optional<std::string> id) {
    std::lock_guard g(m_);
    id_maquina_ = std::move(id);
}

std::optional<std::string> EntornoFijo::id_maquina() const {
    std::lock_guard g(m_);
    return id_maquina_;
}

std::map<char, fs::path> EntornoFijo::unidades() const {
    std::lock_guard g(m_);
    return unidades_;
}

// ---- Maquina ---------------------------------------------------------------------------------

Maquina::Maquina() {
    // mkdtemp writes the chosen name over the six X's, hence the writable string. It creates a new
    // folder each time, so machines of parallel runs do not collide.
    std::string plantilla = (fs::temp_directory_path() / "kestrun-maquina-XXXXXX").string();
    if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
    raiz_ = plantilla;
    montar();
}

Maquina::Maquina(const fs::path& raiz_fija) : raiz_(raiz_fija) {
    // A machine left behind by a run that was killed is not this one's.
    fs::remove_all(raiz_);
    fs::create_directories(raiz_);
    montar();
}

void Maquina::montar() {
    // The drives come first: every folder below hangs from C, and agregar_unidad also enters each
    // drive in the table used to translate paths.
    auto c = agregar_unidad('C');
    agregar_unidad('D');
    auto usuarios = crear(c / "Users");
    auto casa = crear(usuarios / "jugador");
    auto roaming = crear(casa / "AppData" / "Roaming");
    auto local = crear(casa / "AppData" / "Local");
    auto programas = crear(c / "Program Files");
    auto datos_programas = crear(c / "ProgramData");

    struct Fija {
        Carpeta carpeta;
        const char* variable;  // Windows variable of the folder, if it has one
        fs::path ruta;
    };
    // One row fixes a folder and, if it has one, its variable. The crear calls run while the array
    // is filled, so the folders exist before the loop. Two folders appear twice because two names
    // share them: ProgramFiles with ProgramW6432, and ProgramData with ALLUSERSPROFILE.
    const Fija fijas[] = {
        {Carpeta::perfil, "USERPROFILE", casa},
        {Carpeta::appdata, "APPDATA", roaming},
        {Carpeta::localappdata, "LOCALAPPDATA", local},
        {Carpeta::temporal, "TEMP", crear(local / "Temp")},
        {Carpeta::publico, "PUBLIC", crear(usuarios / "Public")},
        {Carpeta::programdata, "ProgramData", datos_programas},
        {Carpeta::programfiles, "ProgramFiles", programas},
        {Carpeta::programfiles_x86, "ProgramFiles(x86)", crear(c / "Program Files (x86)")},
        {Carpeta::programw6432, "ProgramW6432", programas},
        {Carpeta::systemroot, "SystemRoot", crear(c / "Windows")},
        {Carpeta::allusersprofile, "ALLUSERSPROFILE", datos_programas},
        {Carpeta::documentos, nullptr, crear(casa / "Documents")},
        {Carpeta::juegos_guardados, nullptr, crear(casa / "Saved Games")},
        {Carpeta::videos, nullptr, crear(casa / "Videos")},
        {Carpeta::imagenes, nullptr, crear(casa / "Pictures")},
        {Carpeta::musica, nullptr, crear(casa / "Music")},
        {Carpeta::descargas, nullptr, crear(casa / "Downloads")},
        {Carpeta::escritorio, nullptr, crear(casa / "Desktop")},
    };
    for (const auto& f : fijas) {
        entorno_->fijar_carpeta(f.carpeta, f.ruta);
        if (f.variable) entorno_->fijar_variable(f.variable, f.ruta.string());
    }
    // These are variables only, with no Carpeta of their own. USERNAME and COMPUTERNAME repeat the
    // defaults of EntornoFijo; a later fijar_usuario or fijar_equipo does not change them.
    entorno_->fijar_variable("TMP", (local / "Temp").string());
    entorno_->fijar_variable("windir", (c / "Windows").string());
    entorno_->fijar_variable("USERNAME", "jugador");
    entorno_->fijar_variable("COMPUTERNAME", "EQUIPO-PRUEBA");

    // The process's own variables too, so code that reads them (or the host's environment
    // built inside the scope) never reaches the real home.
    const std::pair<const char*, fs::path> reales[] = {
        {"HOME", casa},
        {"USERPROFILE", casa},
        {"APPDATA", roaming},
        {"LOCALAPPDATA", local},
        {"TEMP", local / "Temp"},
        {"XDG_CONFIG_HOME", roaming},
        {"XDG_DATA_HOME", local},
        {"XDG_CACHE_HOME", crear(casa / ".cache")},
        {"XDG_STATE_HOME", crear(casa / ".local" / "state")},
        {"XDG_DOCUMENTS_DIR", casa / "Documents"},
        {"XDG_VIDEOS_DIR", casa / "Videos"},
        {"XDG_PICTURES_DIR", casa / "Pictures"},
        {"XDG_MUSIC_DIR", casa / "Music"},
        {"XDG_DOWNLOAD_DIR", casa / "Downloads"},
        {"XDG_DESKTOP_DIR", casa / "Desktop"},
    };
    for (const auto& [nombre, valor] : reales) {
        fijar_variable_real(nombre, valor);
        // The other names, such as APPDATA, are already in the map from the table above.
        if (std::string_view(nombre).starts_with("XDG_") || std::string_view(nombre) == "HOME")
            entorno_->fijar_variable(nombre, valor.string());
    }

    registro_ = *registro_en_memoria(Json::object());

    // The fakes are handed over once the folders and variables are in place. They are the objects
    // the members hold, so later changes through entorno() or procesos() need no new call.
    fijar_entorno(entorno_);
    fijar_registro(registro_);
    fijar_procesos(procesos_);
    fijar_acciones(acciones_);
    fijar_gestor_servicios(gestor_);
    fijar_elevacion(elevacion_);
    fijar_cortafuegos(cortafuegos_);
    // The host's projection over the machine's own /sys: no Wi-Fi unless a test makes its switch.
    fijar_proyeccion(proyeccion_linux(raiz_));
    // The test machine has no writable input device unless a test gives it a bus.
    fijar_bus_mandos(std::make_shared<SinBusMandos>());
}

Maquina::~Maquina() {
    // The fakes are withdrawn while the root still exists, before the folders they answer with are
    // removed.
    fijar_bus_mandos(nullptr);
    fijar_cortafuegos(nullptr);
    fijar_proyeccion(nullptr);
    fijar_elevacion(nullptr);
    fijar_gestor_servicios(nullptr);
    fijar_acciones(nullptr);
    fijar_procesos(nullptr);
    fijar_registro(nullptr);
    fijar_entorno(nullptr);
    // Walked backwards so that the oldest value wins if a name was redirected twice: going from a
    // to b to c saves a, then b, and the way back writes b, then a.
    for (auto it = variables_previas_.rbegin(); it != variables_previas_.rend(); ++it) {
        // A variable that was absent is removed rather than set empty, because getenv tells the
        // two apart.
        if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else ::unsetenv(it->first.c_str());
    }
    // With an error code the removal does not throw out of the destructor; a failure may leave the
    // folder behind.
    std::error_code ec;
    fs::remove_all(raiz_, ec);
}

void Maquina::fijar_variable_real(const char* nombre, const fs::path& valor) {
    const char* antes = ::getenv(nombre);
    // The old value is copied before setenv, which may invalidate the pointer from getenv. Nothing
    // is stored for a name that was absent.
    variables_previas_.emplace_back(nombre, antes ? std::optional<std::string>(antes) : std::nullopt);
    ::setenv(nombre, valor.c_str(), 1);
}

fs::path Maquina::unidad(char letra) const {
    // A local copy of the table, which keeps the iterator valid until the return.
    auto u = entorno_->unidades();
    auto it = u.find(mayusculas(std::string(1, letra))[0]);
    if (it == u.end()) throw std::invalid_argument(std::string("no hay unidad ") + letra);
    return it->second;
}

fs::path Maquina::agregar_unidad(char letra) {
    char l = mayusculas(std::string(1, letra))[0];
    // Letter 'e' gives the folder E under the root. Asking again for a drive keeps what its folder
    // holds.
    auto carpeta = crear(raiz_ / std::string(1, l));
    entorno_->fijar_unidad(l, carpeta);
    return carpeta;
}

fs::path Maquina::carpeta(Carpeta c) const {
    auto r = entorno_->carpeta(c);
    if (!r) throw std::invalid_argument("carpeta sin fijar");
    return *r;
}

fs::path Maquina::ruta(std::string_view texto_windows) const {
    // Drives and variables both come from this machine's own environment, so a path follows
    // whatever the test has fixed so far.
    auto r = ruta_local(texto_windows, entorno_->unidades(), [this](std::string_view n) { return entorno_->variable(n); });
    if (!r) throw std::invalid_argument(r.mensaje());
    return *r;
}

void Maquina::variable(std::string nombre, std::optional<std::string> valor) {
    entorno_->fijar_variable(std::move(nombre), std::move(valor));
}

void Maquina::registro_json(std::string_view texto) {
    // Parsed into a registry of its own first, so text that does not parse throws before registro_
    // is touched.
    auto r = registro_de_texto(texto);
    if (!r) throw std::invalid_argument("registro de prueba no válido: " + r.mensaje());
    for (auto raiz : {Raiz::hklm, Raiz::hkcu, Raiz::hkcr, Raiz::hku}) {
        auto nombre = nombre_raiz(raiz);
        // The root's own values are written here because copiar_arbol begins by creating the key
        // it is given; only the keys below the root go through it. Keys of registro_ that the text
        // does not name stay.
        for (const auto& v : (*r)->valores(nombre)) registro_->escribir(nombre, v);
        for (const auto& s : (*r)->subclaves(nombre)) copiar_arbol(**r, *registro_, nombre + "\\" + s);
    }
}

void Maquina::registro(std::string_view clave, std::string nombre, std::string texto) {
    registro(clave, Valor::sz(std::move(nombre), std::move(texto)));
}

void Maquina::registro(std::string_view clave, Valor valor) {
    // Creates the key and throws on an unknown root, which is why partes is used below without a
    // check. The parameter hides the method, hence this->.
    this->clave(clave);
    auto partes = partir_ruta(clave);
    // The view must be the one clave uses, so that the value lands in the key just created.
    if (registro_->escribir(ruta_en_vista(partes->first, partes->second, Vista::v64), valor) != error_registro::ninguno)
        throw std::invalid_argument("valor no válido en " + std::string(clave));
}

void Maquina::clave(std::string_view clave) {
    auto partes = partir_ruta(clave);
    if (!partes) throw std::invalid_argument("raíz desconocida: " + std::string(clave));
    if (registro_->crear(ruta_en_vista(partes->first, partes->second, Vista::v64)) != error_registro::ninguno)
        throw std::invalid_argument("clave no válida: " + std::string(clave));
}

Proceso Maquina::proceso(Pid pid, std::string nombre, std::string ruta_windows, std::optional<std::string> linea) {
    Proceso p;
    p.pid = pid;
    p.padre = 1;
    p.nombre = std::move(nombre);
    if (!ruta_windows.empty()) {
        auto local = ruta_local(ruta_windows, entorno_->unidades(), [this](std::string_view n) { return entorno_->variable(n); });
        // A path with no translation keeps its Windows text: with only C and D in the table,
        // Z:\x.exe stays as written instead of failing the test.
        p.ruta = local ? *local : fs::path(ruta_windows);
    }
    // The default line is built from the Windows path, not the translated one, or from the name
    // when there is no path. It reads p.nombre because nombre was moved from above. An empty line
    // given by the test is kept empty.
    p.linea = linea ? *linea : unir_linea({ruta_windows.empty() ? p.nombre : ruta_windows});
    procesos_->agregar(p);
    return p;
}

}  // namespace plataforma::prueba
