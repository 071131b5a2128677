// The application object: one per process, made on first use inside the game
// scene and kept across scene loads. It owns the player profile and makes
// sure the sound manager exists before anything plays.
#pragma once

#include <memory>

#include "engine/Component.h"

namespace brimlet {

class User;

class GameApplication : public engine::ComponentOf<GameApplication> {
public:
    static GameApplication* get();

    User& GetUser() const { return *m_user; }
    void ResetSetting();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static inline GameApplication* m_instance = nullptr;
    std::shared_ptr<User> m_user;
};

}  // namespace brimlet
