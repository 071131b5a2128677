/*
 * Forwards sign-in, score and leaderboard calls to the engine's game-services client, looked up
 * afresh on each call; with no client they do nothing or answer as signed out.
 */
#include "shell/GooglePlay.h"

#include "engine/Engine.h"
#include "engine/GameServices.h"

namespace brimlet {

engine::GameServicesClient* GooglePlay::Client() const { return GetEngine().GetGameServices(); }

void GooglePlay::OnStart() {
    engine::GameServicesClient* client = Client();
    if (!client) return;
    client->Initialize(engine::GameServicesClient::Configuration{.requestIdToken = true});
    client->Activate();
}

bool GooglePlay::Authenticated() const { return Client() && Client()->IsAuthenticated(); }

std::optional<std::string> GooglePlay::GetToken() const {
    if (!Authenticated()) return std::nullopt;
    return Client()->GetIdToken();
}

void GooglePlay::Login() {
    // Returning here leaves m_message as the last Login set it.
    if (Authenticated() || !Client()) return;
    // If the client accepts but does not count as authenticated, the message is empty rather than
    // kLoginFailed.
    Client()->Authenticate([this](bool ok) { m_message = ok ? GetToken().value_or("") : kLoginFailed; });
}

void GooglePlay::Logout() {
    if (Authenticated()) Client()->SignOut();
}

void GooglePlay::Report(const std::string& board, int score) {
    if (score > 0 && Authenticated()) Client()->ReportScore(score, board, [](bool) {});
}

void GooglePlay::Show(const std::string& board, int score) {
    engine::GameServicesClient* client = Client();
    if (!client) return;
    client->Activate();
    // Board and score are captured by copy, since the answer may come after Show has returned.
    client->Authenticate([client, board, score](bool ok) {
        if (!ok) return;
        // A score of 0 or less skips only the report; the board still opens.
        if (score > 0) client->ReportScore(score, board, [](bool) {});
        client->ShowLeaderboard(board);
    });
}

}  // namespace brimlet
