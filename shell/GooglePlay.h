// The game's side of the game-services client: configures and activates it
// at the game scene's first frame, signs the player in on demand, reports the
// best score and opens the leaderboard. A refused sign-in ends quietly.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"

namespace engine {
class GameServicesClient;
}

namespace brimlet {

class GooglePlay : public engine::ComponentOf<GooglePlay> {
public:
    static constexpr const char* kLoginFailed = "Google play login failed.";

    // Outcome of the last Login: the identity token, or kLoginFailed. Never
    // print or log it: on success it is a secret.
    const std::string& Message() const { return m_message; }
    bool Authenticated() const;

    std::optional<std::string> GetToken() const;
    void Login();
    void Logout();
    void Show(const std::string& board, int score);
    // A banked run's score, reported when the player is signed in already
    // (the leaderboard's sign-in stays with the ranking button); a score of 0
    // is never reported.
    void Report(const std::string& board, int score);

protected:
    void OnStart() override;

private:
    engine::GameServicesClient* Client() const;
    std::string m_message;
};

}  // namespace brimlet
