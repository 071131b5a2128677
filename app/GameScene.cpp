/*
 * Puts the game and splash scenes together and registers their builders with the engine.
 * RegisterScenes hands over the functions and the game scene's preload list; BuildGameScene then
 * creates the objects, attaches their components and passes plain pointers between them. Templates
 * for tiles, blocks, steps and score labels are built here and given to the components that use
 * them. A single Wire call at the end gives the game manager the pieces made along the way.
 */
#include "app/GameScene.h"

#include <memory>
#include <string>

#include "app/ScreensBuilder.h"
#include "art/Animations.h"
#include "art/Art.h"
#include "core/Balance.h"
#include "core/CameraController.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "core/SettingsFile.h"
#include "core/Starting.h"
#include "core/Touch.h"
#include "course/Patterns.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "scenery/Block.h"
#include "scenery/CombineMeshes.h"
#include "scenery/EffectManager.h"
#include "scenery/Floating.h"
#include "scenery/Score.h"
#include "scenery/StageManager.h"
#include "scenery/Step.h"
#include "screens/GameUI.h"
#include "screens/Lobby.h"
#include "screens/Result.h"
#include "shell/GameApplication.h"
#include "shell/GooglePlay.h"

namespace brimlet {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// A missing file skips the parser and a failed parse gives no value, so both end in the same
// defaults and the caller never gets a null pointer.
std::shared_ptr<const Settings> LoadSettings(const engine::Resources& resources) {
    engine::TableProblem problem;
    auto text = resources.LoadText(kSettingsFile);
    auto parsed = text ? ParseSettings(*text, kSettingsFile, problem) : std::nullopt;
    // Start-up has checked the file; these defaults only keep a test scene going.
    return std::make_shared<const Settings>(parsed.value_or(Settings{.DecreaseBalance = 20.0f, .DecreaseArray = 2.0f}));
}

SceneObject* BuildTileTemplate(engine::Scene& scene) {
    SceneObject* tile = scene.CreateTemplate("Tile");
    auto* renderer = tile->AddComponent<engine::MeshRenderer>();
    renderer->sharedMaterial = std::make_shared<engine::Material>(engine::Material{.name = "Tile"});
    tile->AddComponent<engine::Animator>()->SetController(animations::Tile());
    tile->AddComponent<Tile>();
    SceneObject* sign = scene.CreateObject("Sign", tile);
    sign->AddComponent<engine::SpriteRenderer>();
    // Dressing receives only the tile, so it runs once the renderer, animator and sign child are
    // in place.
    art::DressTile(*tile);
    return tile;
}

// Kinds are appended in order from 0 to kBlockKinds - 1, so a template's index in the list is its
// kind.
std::vector<const SceneObject*> BuildBlockTemplates(engine::Scene& scene) {
    std::vector<const SceneObject*> blocks;
    for (int kind = 0; kind < art::kBlockKinds; ++kind) {
        SceneObject* block = scene.CreateTemplate(art::BlockName(kind));
        block->AddComponent<Block>();
        art::BuildBlock(scene, *block, kind);
        // Every part of a block shares one material: drawn as one mesh.
        block->AddComponent<CombineMeshes>();
        blocks.push_back(block);
    }
    return blocks;
}

}  // namespace

void BuildGameScene(engine::Scene& scene) {
    engine::Engine& engine = scene.GetEngine();

    // The run core.
    SceneObject* gmObject = scene.CreateObject("GameManager");
    // Tagged before any component is added, so the tag is already there when their creation code
    // runs.
    gmObject->SetTag(kGameManagerTag);
    // The gauge first: its tables are loaded before the lobby's first showing,
    // which the game manager's creation brings about.
    gmObject->AddComponent<Balance>();
    gmObject->AddComponent<GooglePlay>();
    // The manager exists from here on but gets its collaborators only from Wire at the end, so its
    // creation code cannot count on them.
    auto* manager = gmObject->AddComponent<GameManager>();

    SceneObject* playerObject = scene.CreateObject("Player");
    playerObject->SetTag(kPlayerTag);
    // The animator goes on before Player, so it is already on the object when Player is created.
    playerObject->AddComponent<engine::Animator>()->SetController(animations::Character());
    auto* player = playerObject->AddComponent<Player>();
    art::BuildCharacter(scene, *playerObject);

    SceneObject* startingObject = scene.CreateObject("Starting");
    auto* starting = startingObject->AddComponent<Starting>();
    art::BuildStarting(scene, *startingObject);
    SceneObject* cameraObject = scene.CreateObject("Camera");
    auto* camera = cameraObject->AddComponent<CameraController>();
    camera->SetPlayer(player);
    // Looking down the course from behind and above the character.
    art::DressCamera(*cameraObject);

    // Scenery and effects.
    SceneObject* stageObject = scene.CreateObject("Stage");
    stageObject->AddComponent<engine::Animator>()->SetController(animations::Stage());
    auto* stage = stageObject->AddComponent<StageManager>();
    stage->SetPlayer(player);
    // The templates are finished, parts included, before the stage receives the list.
    stage->SetBlocks(BuildBlockTemplates(scene));
    art::BuildLight(scene, *stageObject);

    auto* tileManager = scene.CreateObject("Course")->AddComponent<TileManager>();
    tileManager->SetTemplate(BuildTileTemplate(scene));
    tileManager->SetSprites(art::SignSprites());
    tileManager->SetTextures(art::SurfaceTextures());
    // The course the player picked in the Courses panel, or a random one.
    tileManager->SetCourseSource([] {
        // The choice is looked up on each call, not captured once, so a later pick takes effect.
        // get() may create the application object here; it gives null when there is neither an
        // instance nor a current engine, and the course is then random.
        const GameApplication* app = GameApplication::get();
        return app ? app->GetUser().Course() : User::kRandomCourse;
    });

    SceneObject* stepTemplate = scene.CreateTemplate("Step");
    stepTemplate->AddComponent<Step>();
    art::BuildStep(scene, *stepTemplate);
    auto* effects = scene.CreateObject("Effects")->AddComponent<EffectManager>();
    effects->SetTemplate(stepTemplate);

    SceneObject* scoreTemplate = scene.CreateTemplate("ScoreLabel");
    art::DressScoreLabel(*scoreTemplate->AddComponent<engine::TextMesh>());
    scoreTemplate->AddComponent<engine::Animator>()->SetController(animations::ScoreLabel());
    scoreTemplate->AddComponent<Score>();
    auto* floating = scene.CreateObject("Floating")->AddComponent<Floating>();
    floating->SetTemplate(scoreTemplate);

    // The screens.
    const BuiltScreens screens = BuildScreens(scene, player, effects);

    // Comes last because each pointer handed over must already exist, the screens included, which
    // themselves need the player and the effects.
    manager->Wire(GameManager::Wiring{
        .stageManager = stage,
        .tileManager = tileManager,
        .effectManager = effects,
        .player = player,
        .floating = floating,
        .starting = starting,
        .camera = camera,
        .settings = LoadSettings(engine.GetResources()),
        .gameUI = screens.gameUI,
        .menuObjs = screens.menuObjs,
    });
}

void BuildSplashScene(engine::Scene& scene) { BuildSplashCanvas(scene); }

void RegisterScenes(engine::Engine& engine) {
    // Everything the game scene reads while it is made, for the splash to load first.
    std::vector<std::string> preload;
    // Pattern numbers start at 1 and include PATTERN_MAX: a maximum of 3 would list patterns 1, 2
    // and 3.
    for (int i = 1; i <= GameDef::PATTERN_MAX; ++i) preload.push_back(Patterns::FileName(i) + ".csv");
    for (const char* table : {Balance::kTotalFile, Balance::kRecoveryFile, Balance::kGoldFile}) {
        preload.push_back(std::string(table) + ".csv");
    }
    // The constant carries no extension: LoadSettings passes the bare name, while this list needs
    // the full file name.
    preload.push_back(std::string(kSettingsFile) + ".txt");
    preload.push_back(std::string(kLocalizationFile) + ".txt");
    // Runs from SD_BG_GAME up to, but not including, MAX_SOUNDNUM, casting each integer back to a
    // sound. The values between must therefore be consecutive and each have a clip path; a sound
    // added inside the range is listed without a change here.
    for (int k = static_cast<int>(SOUND::SD_BG_GAME); k < static_cast<int>(SOUND::MAX_SOUNDNUM); ++k) {
        preload.push_back(std::string(SoundManager::ClipPath(static_cast<SOUND>(k))) + ".wav");
    }
    // The list is moved away, so it must not be used after this call.
    engine.RegisterScene(kGameScene, BuildGameScene, std::move(preload));
    engine.RegisterScene(kSplashScene, BuildSplashScene);
}

}  // namespace brimlet
