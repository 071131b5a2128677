#include "app/Animations.h"

#include "core/Player.h"

namespace brimlet::animations {

using engine::AnimatorController;
using engine::AnimatorState;

std::shared_ptr<const AnimatorController> Character() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Character";
    c->defaultState = "Idle_Start";
    for (const char* idle : {"Idle_Start", "Idle_Left", "Idle_Right"}) {
        c->states.push_back(AnimatorState{.name = idle, .length = 1.6f, .loop = true});
    }
    // Every hop clip lasts exactly as long as the hop it shows.
    c->states.push_back(AnimatorState{.name = "Jump_LL_Start", .length = Player::HopDuration(1)});
    c->states.push_back(AnimatorState{.name = "Jump_RR_Start", .length = Player::HopDuration(1)});
    for (const char* lanes : {"LL", "RR", "LR", "RL"}) {
        for (int rows = 1; rows <= 3; ++rows) {
            c->states.push_back(AnimatorState{.name = std::string("Jump_") + lanes + "0" + std::to_string(rows),
                                              .length = Player::HopDuration(rows)});
        }
    }
    c->states.push_back(AnimatorState{.name = "Dead_L", .length = 0.9f});
    c->states.push_back(AnimatorState{.name = "Dead_R", .length = 0.9f});
    return c;
}

std::shared_ptr<const AnimatorController> Tile() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Tile";
    // Switched on without a state: stand as laid (glass stays glass, hidden stays hidden).
    c->defaultState = "Tile_Idle";
    c->states = {
        AnimatorState{.name = "Tile_Idle", .length = 1.0f, .loop = true},
        AnimatorState{.name = "Tile_Fade", .length = 0.4f},    // a hidden tile shows a faint outline
        AnimatorState{.name = "Tile_FadeIn", .length = 0.25f},  // a hidden tile comes into view
        AnimatorState{.name = "Tile_FadeOut",
                      .length = kGlassHold,
                      .events = {{kGlassHold, "Disappear"}}},  // glass gives way at the end
        AnimatorState{.name = "Tile_DirectIn", .length = 0.3f},   // back to its laid look
        AnimatorState{.name = "Tile_DirectOut", .length = 0.5f},  // sinks and fades at the end of a run
    };
    return c;
}

std::shared_ptr<const AnimatorController> Stage() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Stage";
    c->defaultState = "Day";
    c->parameters = {"isSun"};
    c->states = {AnimatorState{.name = "Day", .length = 5.0f, .loop = true},
                 AnimatorState{.name = "Sun", .length = 5.0f, .loop = true}};
    c->transitions = {{.from = "Day", .to = "Sun", .parameter = "isSun", .value = true},
                      {.from = "Sun", .to = "Day", .parameter = "isSun", .value = false}};
    return c;
}

std::shared_ptr<const AnimatorController> ScoreLabel() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "ScoreLabel";
    c->defaultState = "Score_Float";
    c->states = {AnimatorState{.name = "Score_Float", .length = 0.8f, .events = {{0.8f, "Finish"}}}};
    return c;
}

}  // namespace brimlet::animations
