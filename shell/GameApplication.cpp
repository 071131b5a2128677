/*
 * Sets up the application object and passes sign-in, leaderboard and text requests on to the parts
 * it holds. The first get() creates the object in the current scene and marks it persistent; later
 * calls return the same one. OnCreate fills in the texts, the services component and the profile
 * that the other methods use.
 */
#include "shell/GameApplication.h"

#include "core/GameDef.h"
#include "engine/Engine.h"
#include "engine/Localization.h"
#include "engine/SceneObject.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "shell/GPGSIds.h"
#include "shell/GooglePlay.h"

namespace brimlet {

GameApplication* GameApplication::get() {
    if (m_instance) return m_instance;
    engine::Engine* e = engine::Engine::Current();
    // Without a running engine there is nothing to create the object in, so callers must be ready
    // for null.
    if (!e) return nullptr;
    engine::SceneObject* o = e->GetScene().CreateObject("GameApplication");
    o->SetPersistent(true);
    m_instance = o->AddComponent<GameApplication>();
    return m_instance;
}

const char* GameApplication::LanguageFor(std::string_view systemLanguage) {
    // The prefix test covers codes such as "ko-KR"; the full name "Korean" matches neither prefix,
    // having a capital K and a small o.
    const bool korean = systemLanguage.substr(0, 2) == "ko" || systemLanguage.substr(0, 2) == "KO" ||
                        systemLanguage == "Korean";
    return korean ? "Korean" : "English";
}

void GameApplication::OnCreate() {
    engine::Engine& engine = GetEngine();
    // The texts live as a child of the application object, as long as it does.
    engine::SceneObject* textsObject = engine.GetScene().CreateObject("Localization", &Object());
    m_texts = textsObject->AddComponent<engine::LocalizationTable>();
    if (auto text = engine.GetResources().LoadText(kLocalizationFile)) {
        engine::TableProblem problem;  // start-up has checked the table
        m_texts->Load(*text, kLocalizationFile, problem);
    }
    textsObject->SetActive(true);
    m_texts->SetCurrentLanguage(LanguageFor(engine.SystemLanguage()));

    if (engine::SceneObject* gm = engine.GetScene().FindWithTag(kGameManagerTag)) {
        // With no tagged object the pointer stays null, and the sign-in and leaderboard calls
        // below do nothing.
        m_googlePlay = gm->GetComponent<GooglePlay>();
    }
    SoundManager::get();
    m_user = std::make_shared<User>(engine.GetStore());
}

void GameApplication::OnDestroy() {
    // Clearing the pointer lets the next get() build a new object instead of returning a destroyed
    // one.
    if (m_instance == this) m_instance = nullptr;
}

const std::string& GameApplication::Text(std::string_view key) const { return m_texts->Get(key); }

void GameApplication::Login() {
    if (m_googlePlay) m_googlePlay->Login();
}

void GameApplication::ShowLeaderboard() {
    if (m_googlePlay) m_googlePlay->Show(GPGSIds::leaderboard_brimlet, m_user->Score());
}

void GameApplication::ReportRun(int score) {
    if (m_googlePlay) m_googlePlay->Report(GPGSIds::leaderboard_brimlet, score);
}

void GameApplication::ResetSetting() { m_user->ResetSetting(); }

}  // namespace brimlet
