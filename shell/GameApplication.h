// The application object: one per process, made on first use inside the game
// scene and kept across scene loads. It owns the player profile and the texts
// in the player's language, makes sure the sound manager exists before
// anything plays, and holds the game-services component.
#pragma once

#include <memory>
#include <string_view>

#include "engine/Component.h"

namespace engine {
class LocalizationTable;
}

namespace brimlet {

class GooglePlay;
class User;

inline constexpr const char* kLocalizationFile = "Localization";

class GameApplication : public engine::ComponentOf<GameApplication> {
public:
    static GameApplication* get();

    User& GetUser() const { return *m_user; }
    GooglePlay* GetGooglePlay() const { return m_googlePlay; }
    engine::LocalizationTable& Texts() const { return *m_texts; }
    // The current language's text for a key ("0005", ...).
    const std::string& Text(std::string_view key) const;

    void Login();
    void ShowLeaderboard();
    // A banked run's score for the leaderboard: one row per run.
    void ReportRun(int score);
    void ResetSetting();

    // "Korean" for any Korean system language, "English" for every other.
    static const char* LanguageFor(std::string_view systemLanguage);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static inline GameApplication* m_instance = nullptr;
    std::shared_ptr<User> m_user;
    GooglePlay* m_googlePlay = nullptr;
    engine::LocalizationTable* m_texts = nullptr;
};

}  // namespace brimlet
