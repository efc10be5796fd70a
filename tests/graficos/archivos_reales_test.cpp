// One settings file of each engine as games leave them, whole (tests/fixtures/graficos_reales):
// the page offers every setting the file holds that its writer can give back, each in its group
// and of its kind, and leaves out only what the engine keeps for itself, other subjects (sound,
// controls, language) and what does not apply to this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/rutas.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/estado.hpp"
#include "graficos/primitivas.hpp"
#include "idioma/idioma.hpp"
#include "plataforma/registro.hpp"

namespace prueba_archivos_reales {

namespace fs = std::filesystem;

// Fixes the two answers that would otherwise come from the computer running the tests, so the
// expected lists hold on any of them. The same object goes to opciones_editables and to
// aplicar_cambios, which keeps reading and writing under equal conditions.
class EquipoSinGpu : public graficos::Equipo {
public:
    // nullopt means that no model is known, so no entry can depend on the card of the computer
    // where the tests run.
    std::optional<std::string> modelo_gpu() override { return std::nullopt; }
    std::uint64_t monitores() override { return 2; }
};

// "key|group|kind" of every entry, in the page's order.
using Lista = std::vector<std::string>;

// One row of the table. kCasos fills it by position, so the order of the three fields is part of
// every row: engine, file, expected entries.
struct Caso {
    // Copied as written into AjustesGraficos::motor, and also used as the label of each failure,
    // so a change in the spelling changes what is being asked for.
    const char* motor;
    // Must not be null: ajustes reads its first character to tell a file case from the registry
    // one.
    const char* archivo;  // under the fixtures folder; empty for the registry
    // Order and repetition count, because the whole vector is compared: two entries swapped fail
    // the same as one missing.
    Lista esperada;
};

// Read each entry from its right end, since a key may hold bars itself: in
// "/graphics/advanced|ContactShadows|Avanzados|si_no" the kind is si_no, the group is Avanzados
// and the rest is the key. A key that starts with @ stands for several stored ones. Group names
// are in Spanish, which goes with the language SetUp chooses.
const Caso kCasos[] = {
    {"Unreal Engine",
     "GameUserSettings.ini",
     {
         "@calidad|Calidad|lista",
         "@resolucion|Pantalla|lista",
         "FullscreenMode|Pantalla|lista",
         "FrameRateLimit|Pantalla|lista",
         "bUseVSync|Pantalla|si_no",
         "sg.ResolutionQuality|Pantalla|numero",
         "sg.ViewDistanceQuality|Calidad|lista",
         "sg.AntiAliasingQuality|Calidad|lista",
         "sg.ShadowQuality|Calidad|lista",
         "sg.GlobalIlluminationQuality|Calidad|lista",
         "sg.ReflectionQuality|Calidad|lista",
         "sg.PostProcessQuality|Calidad|lista",
         "sg.TextureQuality|Calidad|lista",
         "sg.EffectsQuality|Calidad|lista",
         "sg.FoliageQuality|Calidad|lista",
         "sg.ShadingQuality|Calidad|lista",
         "bUseDynamicResolution|Pantalla|si_no",
         "bUseHDRDisplayOutput|Pantalla|si_no",
         "HDRDisplayOutputNits|Pantalla|numero",
         "FieldOfView|Otros|numero",
         "Brightness|Otros|numero",
         "bMotionBlur|Otros|si_no",
         "bFilmGrain|Otros|si_no",
         "bChromaticAberration|Otros|si_no",
         "UpscaleType|Otros|lista",
     }},
    {"Unreal Engine 3",
     "WillowEngine.ini",
     {
         "@resolucion|Pantalla|lista",
         "@pantalla|Pantalla|lista",
         "UseVsync|Pantalla|si_no",
         "DetailMode|Calidad|lista",
         "MaxAnisotropy|Calidad|lista",
         "ScreenPercentage|Pantalla|numero",
         "StaticDecals|Calidad|si_no",
         "DynamicDecals|Calidad|si_no",
         "UnbatchedDecals|Calidad|si_no",
         "DecalCullDistanceScale|Calidad|numero",
         "DynamicLights|Calidad|si_no",
         "DynamicShadows|Calidad|si_no",
         "LightEnvironmentShadows|Calidad|si_no",
         "CompositeDynamicLights|Calidad|si_no",
         "SHSecondaryLighting|Calidad|si_no",
         "DirectionalLightmaps|Calidad|si_no",
         "MotionBlur|Calidad|si_no",
         "MotionBlurPause|Calidad|si_no",
         "DepthOfField|Calidad|si_no",
         "AmbientOcclusion|Calidad|si_no",
         "Bloom|Calidad|si_no",
         "bAllowLightShafts|Calidad|si_no",
         "Distortion|Calidad|si_no",
         "FilteredDistortion|Calidad|si_no",
         "DropParticleDistortion|Calidad|si_no",
         "bAllowDownsampledTranslucency|Calidad|si_no",
         "SpeedTreeLeaves|Calidad|si_no",
         "SpeedTreeFronds|Calidad|si_no",
         "OnlyStreamInTextures|Calidad|si_no",
         "LensFlares|Calidad|si_no",
         "FogVolumes|Calidad|si_no",
         "FloatingPointRenderTargets|Calidad|si_no",
         "OneFrameThreadLag|Calidad|si_no",
         "UpscaleScreenPercentage|Calidad|si_no",
         "AllowD3D11|Calidad|si_no",
         "SkeletalMeshLODBias|Calidad|numero",
         "ParticleLODBias|Calidad|numero",
         "ShadowFilterQualityBias|Calidad|numero",
         "MaxMultiSamples|Calidad|numero",
         "bAllowTemporalAA|Calidad|si_no",
         "MinShadowResolution|Calidad|numero",
         "MaxShadowResolution|Calidad|numero",
         "SceneCaptureStreamingMultiplier|Calidad|numero",
         "FoliageDrawRadiusMultiplier|Calidad|numero",
     }},
    {"Unity",
     "",
     {
         "@resolucion|Pantalla|lista",
         "Screenmanager Fullscreen mode_h3630240806|Pantalla|lista",
         "UnityGraphicsQuality_h1669003810|Calidad|lista",
         "VSyncCount_h1391823489|Pantalla|si_no",
         "Screenmanager Resolution Use Native_h1405027254|Pantalla|numero",
         "Screenmanager Resolution Window Width_h2524650974|Pantalla|numero",
         "Screenmanager Resolution Window Height_h72026981|Pantalla|numero",
         "UnitySelectMonitor_h17969598|Otros|numero",
         "ShadowQuality_h2389426373|Otros|numero",
         "AntiAliasing_h3472910223|Otros|numero",
         "FieldOfView_h2712375440|Otros|numero",
     }},
    {"Source",
     "cs2_video.txt",
     {
         "@resolucion|Pantalla|lista",
         "@pantalla|Pantalla|lista",
         "setting.mat_vsync|Pantalla|si_no",
         "@calidad|Calidad|lista",
         "setting.videocfg_shadow_quality|Calidad|lista",
         "setting.videocfg_dynamic_shadows|Calidad|lista",
         "setting.videocfg_texture_detail|Calidad|lista",
         "setting.r_texturefilteringquality|Calidad|lista",
         "setting.shaderquality|Calidad|lista",
         "setting.videocfg_particle_detail|Calidad|lista",
         "setting.videocfg_ao_detail|Calidad|lista",
         "setting.msaa_samples|Calidad|lista",
         "setting.videocfg_hdr_detail|Calidad|lista",
         "setting.videocfg_fsr_detail|Calidad|lista",
         "setting.r_low_latency|Calidad|lista",
         "setting.cpu_level|Otros|numero",
         "setting.gpu_mem_level|Otros|numero",
         "setting.gpu_level|Otros|numero",
         "setting.refreshrate_numerator|Otros|numero",
         "setting.refreshrate_denominator|Otros|numero",
         "setting.coop_fullscreen|Otros|numero",
         "setting.fullscreen_min_on_focus_loss|Otros|numero",
         "setting.high_dpi|Otros|numero",
         "setting.r_csgo_cmaa_enable|Otros|numero",
         "setting.monitor_index|Otros|numero",
         "setting.aspectratiomode|Otros|numero",
     }},
    {"RAGE (Rockstar)",
     "settings.xml",
     {
         "@resolucion|Pantalla|lista",
         "Windowed|Pantalla|lista",
         "VSync|Pantalla|lista",
         "@calidad|Calidad|lista",
         "ShadowQuality|Calidad|lista",
         "ReflectionQuality|Calidad|lista",
         "TextureQuality|Calidad|lista",
         "ParticleQuality|Calidad|lista",
         "WaterQuality|Calidad|lista",
         "GrassQuality|Calidad|lista",
         "ShaderQuality|Calidad|lista",
         "PostFX|Calidad|lista",
         "Tessellation|Calidad|lista",
         "SSAO|Calidad|lista",
         "AnisotropicFiltering|Calidad|lista",
         "CityDensity|Calidad|numero",
         "PedVarietyMultiplier|Calidad|numero",
         "VehicleVarietyMultiplier|Calidad|numero",
         "MotionBlurStrength|Calidad|numero",
         "LodScale|Calidad|numero",
         "PedLodBias|Calidad|numero",
         "VehicleLodBias|Calidad|numero",
         "ReflectionMSAA|Calidad|numero",
         "MSAA|Calidad|numero",
         "MSAAFragments|Calidad|numero",
         "MSAAQuality|Calidad|numero",
         "SamplingMode|Calidad|numero",
         "Shadow_SoftShadows|Calidad|numero",
         "UltraShadows_Enabled|Otros|si_no",
         "Shadow_ParticleShadows|Otros|si_no",
         "Shadow_Distance|Calidad|numero",
         "Shadow_LongShadows|Otros|si_no",
         "Shadow_SplitZStart|Calidad|numero",
         "Shadow_SplitZEnd|Calidad|numero",
         "Shadow_aircraftExpWeight|Calidad|numero",
         "Shadow_DisableScreenSizeCheck|Otros|si_no",
         "Reflection_MipBlur|Otros|si_no",
         "FXAA_Enabled|Otros|si_no",
         "TXAA_Enabled|Otros|si_no",
         "Lighting_FogVolumes|Otros|si_no",
         "Shader_SSA|Otros|si_no",
         "DX_Version|Calidad|numero",
         "DoF|Otros|si_no",
         "HdStreamingInFlight|Otros|si_no",
         "MaxLodScale|Calidad|numero",
         "AdapterIndex|Pantalla|numero",
         "OutputIndex|Pantalla|numero",
         "RefreshRate|Pantalla|numero",
         "Stereo|Pantalla|numero",
         "Convergence|Pantalla|numero",
         "Separation|Pantalla|numero",
         "PauseOnFocusLoss|Pantalla|numero",
         "AspectRatio|Pantalla|numero",
     }},
    {"REDengine",
     "UserSettings.json",
     {
         "/graphics/advanced|ContactShadows|Avanzados|si_no",
         "/graphics/advanced|FacialTangentUpdates|Avanzados|si_no",
         "/graphics/advanced|CascadedShadowsRange|Avanzados|lista",
         "/graphics/advanced|CascadedShadowsResolution|Avanzados|lista",
         "/graphics/advanced|DistantShadowsResolution|Avanzados|lista",
         "/graphics/advanced|VolumetricFogResolution|Avanzados|lista",
         "/graphics/advanced|VolumetricCloudsQuality|Avanzados|lista",
         "/graphics/advanced|MaxDynamicDecals|Avanzados|lista",
         "/graphics/advanced|ScreenSpaceReflectionsQuality|Avanzados|lista",
         "/graphics/advanced|SubsurfaceScatteringQuality|Avanzados|lista",
         "/graphics/advanced|AmbientOcclusionQuality|Avanzados|lista",
         "/graphics/advanced|ColorPrecision|Avanzados|lista",
         "/graphics/advanced|MirrorQuality|Avanzados|lista",
         "/graphics/advanced|LODPreset|Avanzados|lista",
         "/graphics/advanced|CrowdDensity|Avanzados|lista",
         "/graphics/basic|DepthOfField|Básicos|si_no",
         "/graphics/basic|LensFlares|Básicos|si_no",
         "/graphics/basic|ChromaticAberration|Básicos|si_no",
         "/graphics/basic|FilmGrain|Básicos|si_no",
         "/graphics/basic|MotionBlur|Básicos|lista",
         "/graphics/basic|FieldOfView|Básicos|numero",
         "/graphics/dynamicresolution|DynamicResolutionScaling|Resolución dinámica|si_no",
         "/graphics/dynamicresolution|DRS_TargetFPS|Resolución dinámica|numero",
         "/graphics/dynamicresolution|DRS_MinimalResolutionPercentage|Resolución dinámica|numero",
         "/graphics/presets|QuickPresets|Escalado y calidad|lista",
         "/graphics/presets|TextureQuality|Calidad|lista",
         "/graphics/presets|ResolutionScaling|Escalado y calidad|lista",
         "/graphics/presets|FSR2|Escalado y calidad|lista",
         "/graphics/presets|FSR2_Sharpness|Escalado y calidad|numero",
         "/graphics/presets|DLSS|Escalado y calidad|lista",
         "/graphics/presets|DLSS_NewSharpness|Escalado y calidad|numero",
         "/graphics/presets|XESS|Escalado y calidad|lista",
         "/graphics/presets|DLSSFrameGen|Escalado y calidad|si_no",
         "/graphics/presets|FrameGeneration|Escalado y calidad|lista",
         "/graphics/raytracing|RayTracing|Ray tracing|si_no",
         "/graphics/raytracing|RayTracedReflections|Ray tracing|si_no",
         "/graphics/raytracing|RayTracedSunShadows|Ray tracing|si_no",
         "/graphics/raytracing|RayTracedLocalShadows|Ray tracing|si_no",
         "/graphics/raytracing|RayTracedLighting|Ray tracing|lista",
         "/graphics/raytracing|RayTracedPathTracing|Ray tracing|si_no",
         "/video/display|OutputMonitor|Pantalla|lista",
         "/video/display|Resolution|Pantalla|lista",
         "/video/display|WindowMode|Pantalla|lista",
         "/video/display|VSync|Pantalla|lista",
         "/video/display|MaximumFPS_OnOff|Pantalla|si_no",
         "/video/display|MaximumFPS_Value|Pantalla|numero",
         "/video/display|HDRModes|Pantalla|lista",
         "/video/display|Gamma|Pantalla|numero",
     }},
    {"Dunia (Far Cry)",
     "GamerProfile.xml",
     {
         "@resolucion|Pantalla|lista",
         "@pantalla|Pantalla|lista",
         "@vsync|Pantalla|si_no",
         "@limite|Pantalla|lista",
         "@escala|Pantalla|numero",
         "@fsr|Pantalla|lista",
         "RenderProfile|Quality|Calidad|lista",
         "quality|EnvironmentQuality|Calidad|lista",
         "quality|GeometryQuality|Calidad|lista",
         "quality|PostFxQuality|Calidad|lista",
         "quality|ShadowQuality|Calidad|lista",
         "quality|TerrainQuality|Calidad|lista",
         "quality|TextureQuality|Calidad|lista",
         "quality|VegetationQuality|Calidad|lista",
         "quality|WaterQuality|Calidad|lista",
         "quality|VolumetricFogQuality|Calidad|lista",
         "RenderProfile|MotionBlur|Otros|si_no",
         "RenderProfile|HDTexturesEnabled|Otros|si_no",
         "RenderProfile|DxrReflections|Otros|si_no",
         "RenderProfile|DxrShadows|Otros|si_no",
         "RenderProfile|FOV|Otros|numero",
         "RenderProfile|AntiAliasing|Otros|numero",
         "RenderProfile|DepthOfField|Otros|numero",
         "RenderProfile|Brightness|Otros|numero",
         "quality|Anisotropic|Calidad|numero",
     }},
    {"REDengine 3",
     "user.settings",
     {
         "@resolucion|Pantalla|lista",
         "Viewport|FullScreenMode|Pantalla|lista",
         "Viewport|VSync|Pantalla|si_no",
         "Engine|LimitFPS|Pantalla|lista",
         "PostProcess|SSAOEnabled|Calidad|lista",
         "Rendering|HairWorksLevel|Calidad|lista",
         "Rendering|MaxTextureAnizotropy|Calidad|lista",
         "Rendering/RT|EnableRT|Calidad|si_no",
         "Rendering/RT|RTAOEnabled|Calidad|si_no",
         "Rendering|SSREnabled|Calidad|si_no",
         "PostProcess|AllowAntialias|Calidad|si_no",
         "PostProcess|AllowMotionBlur|Calidad|si_no",
         "PostProcess|AllowBloom|Calidad|si_no",
         "PostProcess|AllowDOF|Calidad|si_no",
         "PostProcess|AllowLightShafts|Calidad|si_no",
         "PostProcess|AllowVignette|Calidad|si_no",
         "PostProcess|AllowChromaticAberration|Calidad|si_no",
         "Rendering|AllowClothSimulationOnGpu|Calidad|si_no",
         "Rendering|TextureMipBias|Calidad|numero",
         "Rendering|HairWorksAALevel|Calidad|numero",
         "Rendering|UberSampling|Calidad|si_no",
         "Rendering|DecalsChance|Calidad|numero",
         "Rendering|DecalsSpawnDistanceCap|Calidad|numero",
         "Rendering|TextureStreamingCharacterDistanceLimit|Calidad|numero",
         "Rendering|TextureStreamingHeadsDistanceLimit|Calidad|numero",
         "Rendering|TextureMemoryBudget|Calidad|numero",
         "Rendering|CascadeShadowmapSize|Calidad|numero",
         "Rendering|MaxCascadeCount|Calidad|numero",
         "Rendering|CascadeShadowDistanceScale0|Calidad|numero",
         "Rendering|GrassDensity|Calidad|numero",
         "Rendering|FoliageDistanceScale|Calidad|numero",
         "Rendering|MaxTerrainTextureResolution|Calidad|numero",
         "PostProcess|AllowCutsceneDOF|Calidad|si_no",
         "PostProcess|Sharpen|Calidad|numero",
         "Viewport|Gamma|Pantalla|numero",
     }},
};

// A Unity game's key as the engine leaves it: its own screen values, the player's settings and
// its session records, each name with the hash Unity adds.
constexpr const char* kClaveUnity = "HKCU\\Software\\Estudio Alce\\Bosque Hondo";
// Fills the key that the Unity row reads. Of these 14 values the row expects 11 entries: the width
// and height of the resolution become the single @resolucion, and the window position and the
// session count are not offered.
void registro_unity(prueba::Maquina& m) {
    // The names, hash included, must match the keys in the Unity row letter by letter, because the
    // expected entries carry the full name. The numbers are 32 bits wide, as a DWORD is.
    const std::pair<const char*, std::uint32_t> valores[] = {
        {"Screenmanager Resolution Width_h182942802", 2560},
        {"Screenmanager Resolution Height_h2627697771", 1440},
        {"Screenmanager Fullscreen mode_h3630240806", 1},
        {"Screenmanager Resolution Use Native_h1405027254", 0},
        {"Screenmanager Resolution Window Width_h2524650974", 1280},
        {"Screenmanager Resolution Window Height_h72026981", 720},
        {"Screenmanager Window Position X_h4088080503", 320},
        {"UnityGraphicsQuality_h1669003810", 3},
        {"UnitySelectMonitor_h17969598", 0},
        {"unity.player_session_count_h922449978", 14},
        {"VSyncCount_h1391823489", 1},
        {"ShadowQuality_h2389426373", 2},
        {"AntiAliasing_h3472910223", 4},
        {"FieldOfView_h2712375440", 75},
    };
    // Written under the same constant that ajustes gives as the origin when a row names no file;
    // with two different keys the Unity case would find none of these values.
    for (const auto& [n, v] : valores) m.registro(kClaveUnity, plataforma::Valor::dword(n, v));
}

// Writes a list in the syntax of the table, one quoted entry and a comma per line, so that the
// output of a failed comparison can be set against the row or pasted into it. An empty list gives
// an empty text.
std::string texto(const Lista& l) {
    std::string t;
    for (const auto& x : l) t += "    \"" + x + "\",\n";
    return t;
}

// GoogleTest builds a new object of this class for each test, so the changes saved by one test
// never reach the other. Inside a test, the engines share the same machine and the same state.
class ArchivosReales : public ::testing::Test {
protected:
    // Runs before each test body, once the members below are built, so the machine already exists
    // when its registry is filled.
    void SetUp() override {
        // Has to come before the settings are read, because the expected groups are Spanish texts
        // such as "Básicos" and "Resolución dinámica".
        idioma::poner_idioma("es");
        // Done for every test, although only the Unity row uses it; the rows with a file point
        // their origin at a path instead.
        registro_unity(m.maquina);
    }

    // The game's settings as the search would find them: the fixture copied where a game keeps it.
    graficos::AjustesGraficos ajustes(const Caso& c) {
        // Every call puts the untouched fixture back in place, so a test that saves changes must
        // call this once per engine and keep the result; a second call would undo what was saved.
        graficos::AjustesGraficos a;
        a.motor = c.motor;
        // Starting value for the registry case. Rows with a file replace it at the end, once the
        // copy is in place.
        a.origen = kClaveUnity;
        // An empty name has the terminating zero as its first character, so the registry case
        // leaves here with nothing to copy.
        if (!*c.archivo) return a;
        const fs::path fuente = fs::path(apoyo::carpeta_fixtures()) / "graficos_reales" / c.archivo;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function returns one. If the fixture is missing, the path is reported here and copy_file
        // then throws, which fails the test.
        EXPECT_TRUE(fs::exists(fuente)) << fuente;
        // The copy lives under the root of the test machine, so saving changes never alters the
        // fixture itself.
        const fs::path destino = m.maquina.raiz() / "juego" / c.archivo;
        // From the second file on, the folder already exists; create_directories does not take
        // that as an error.
        fs::create_directories(destino.parent_path());
        // Without overwrite_existing, copy_file would throw when the destination is already there,
        // as it is on a repeated call for the same engine.
        fs::copy_file(fuente, destino, fs::copy_options::overwrite_existing);
        a.origen = destino.string();
        return a;
    }

    // Supplies both places a game's settings can come from here: the registry that SetUp fills and
    // the root folder that receives the copied files.
    apoyo::MaquinaGraficos m;
    EquipoSinGpu equipo;
    // Passed to each save and not reset between engines, so the second test goes through the whole
    // table with a single state.
    graficos::Estado estado;
};

// Compares key, group, kind and order only. Values, labels and choices are not looked at here; the
// next test exercises the values.
TEST_F(ArchivosReales, cada_motor_ofrece_todo_lo_que_su_archivo_guarda) {
    for (const auto& c : kCasos) {
        // The loop runs the same checks for every engine, so without this label a failure would
        // not say which row it belongs to.
        SCOPED_TRACE(c.motor);
        Lista dada;
        for (const auto& e : graficos_editar::opciones_editables(ajustes(c), equipo)) dada.push_back(e.clave + "|" + e.grupo + "|" + e.tipo);
        // EXPECT lets the remaining engines be checked after one fails, so a single run shows
        // every row that differs. The message carries the list actually obtained, in the form of
        // the table.
        EXPECT_EQ(dada, c.esperada) << texto(dada);
    }
}

// Each setting the page shows is saved into the file and read back as changed: a switch
// flipped, a number moved a step within its bounds, a list set to another of its choices. The
// entries that stand for several keys at once go one by one, the others all together.
std::optional<std::string> otro_valor(const graficos_editar::AjusteEditable& e) {
    // Anything other than "1" counts as off and turns into "1", so the result always differs from
    // the current value.
    if (e.tipo == "si_no") return e.valor == "1" ? "0" : "1";
    if (e.tipo == "numero") {
        // stod throws if the text does not begin with a number, so a numero entry must come with a
        // numeric value. An entry without a step of its own moves by 1.
        const double v = std::stod(e.valor), paso = e.paso.value_or(1);
        // Goes up, unless that would pass the maximum. With value 100, step 5 and maximum 100, 105
        // is too high and the result is 95; with 75, step 1 and no maximum it is 76. The maximum
        // is read only after checking that there is one. formatear_numero gives the text that is
        // later compared with the value read back.
        return graficos_editar::formatear_numero(e.max && v + paso > *e.max ? v - paso : v + paso);
    }
    // A list that holds no value of its own (RAGE's overall quality) is a choice to put in, not a
    // setting read back; one whose choices the file does not name is shown, not changed.
    if (e.valor.empty()) return std::nullopt;
    // Takes the first choice that differs: with value "3" and choices "0", "1", "2", "3" the
    // result is "0". Empty choices are passed over, since the test needs a value it can read back.
    for (const auto& [valor, etiqueta] : e.opciones)
        if (valor != e.valor && !valor.empty()) return valor;
    // Reached when the list has no choices, or none besides the current value; the caller then
    // leaves the entry alone.
    return std::nullopt;
}

TEST_F(ArchivosReales, cada_ajuste_mostrado_se_guarda_y_se_vuelve_a_leer) {
    // One folder for the whole test, inside the machine's root, handed to every save.
    const fs::path copias = m.maquina.raiz() / "copias";
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.motor);
        // Kept for the whole turn of the loop: the saves and the later readings must share one
        // origin, and asking for it again would restore the original file.
        const auto a = ajustes(c);
        // A lambda without a result, as ASSERT needs. A failed ASSERT leaves only this lambda, not
        // the test, so the loop goes on with the next entry or engine.
        auto guardar_y_leer = [&](const graficos_editar::Cambios& cambios) {
            auto r = graficos_editar::aplicar_cambios(estado, a, cambios, copias, equipo);
            // Must stop here on failure, because the next line reaches into the result, which
            // holds something to look at only when the save went well.
            ASSERT_TRUE(r.ok()) << r.mensaje();
            // A save can succeed and still bring back a list that is not empty, so success alone
            // is not enough. Being an EXPECT, it lets the reading below go ahead and show which
            // keys kept their old value.
            EXPECT_TRUE(r->empty()) << "every key shown is one the file takes";
            // Reads everything again from the origin, so the check rests on what was stored and
            // not on what the save reported.
            const auto despues = graficos_editar::opciones_editables(a, equipo);
            for (const auto& cambio : cambios) {
                // Searches by key because a save says nothing about position; the order of the
                // page is the concern of the other test.
                const auto it = std::find_if(despues.begin(), despues.end(), [&](const auto& x) { return x.clave == cambio.first; });
                // ASSERT, because the next line dereferences the iterator, and doing that with
                // end() is undefined behaviour.
                ASSERT_NE(it, despues.end()) << cambio.first;
                // A comparison of texts, not of numbers: "1" and "1.0" would count as different,
                // so the value has to come back in the same form it was sent.
                EXPECT_EQ(it->valor, cambio.second) << cambio.first;
            }
        };
        // Gathers the changes to plain keys, one value per key, for a single save once the loop is
        // over.
        graficos_editar::Cambios juntos;
        // The list is read before any change, so the new values start from the original ones even
        // after an @ entry has been saved along the way. Saving @calidad may already leave a plain
        // key at its new value; the check still holds, as it looks at the final value only.
        for (const auto& e : graficos_editar::opciones_editables(a, equipo)) {
            const auto nuevo = otro_valor(e);
            if (!nuevo) continue;
            // An @ entry can cover keys that are also listed on their own, as @calidad does beside
            // the separate quality settings, so one save holding both could ask for two values of
            // the same key. Each is therefore saved and checked before the next one.
            if (e.clave.starts_with('@')) guardar_y_leer({{e.clave, *nuevo}});
            else juntos[e.clave] = *nuevo;
        }
        // Comes after the loop so that the plain keys are written last and no @ entry can
        // overwrite them before they are checked. It also tests many changes going into the same
        // file in one save.
        guardar_y_leer(juntos);
    }
}

}  // namespace prueba_archivos_reales
