/*
 * Makes the application object on the first get() that finds a current engine, and forgets it when
 * it is destroyed, so a later get() can build another.
 */
#include "app/GameApplication.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "profile/SoundManager.h"
#include "profile/User.h"

namespace brimlet {

GameApplication* GameApplication::get() {
    if (m_instance) return m_instance;
    engine::Engine* e = engine::Engine::Current();
    // Nothing is remembered on this path, so a later call tries again.
    if (!e) return nullptr;
    engine::SceneObject* o = e->GetScene().CreateObject("GameApplication");
    o->SetPersistent(true);
    m_instance = o->AddComponent<GameApplication>();
    return m_instance;
}

void GameApplication::OnCreate() {
    SoundManager::get();
    m_user = std::make_shared<User>(GetEngine().GetStore());
}

void GameApplication::OnDestroy() {
    if (m_instance == this) m_instance = nullptr;
}

void GameApplication::ResetSetting() { m_user->ResetSetting(); }

}  // namespace brimlet
