/*
 * Writes the score into the text, places the label and shows it; the Finish message hides the
 * object, leaving it ready to be shown again.
 */
#include "scenery/Score.h"

#include <charconv>

#include "engine/Render.h"
#include "engine/SceneObject.h"

namespace brimlet {

void Score::OnCreate() { m_textMesh = Object().GetComponent<engine::TextMesh>(); }

void Score::SetScoreText(int32_t score) {
    // The plus takes one char and an int32_t at most 11, so the conversion cannot run out of room.
    char buf[16] = {'+'};
    auto [end, ec] = std::to_chars(buf + 1, buf + sizeof buf, score);
    (void)ec;
    if (m_textMesh) m_textMesh->SetText(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void Score::Show(int32_t score) {
    SetScoreText(score);
    Object().SetActive(true);
}

void Score::Show(int32_t score, engine::Vector3 position) {
    SetScoreText(score);
    GetTransform().SetPosition(position);
    Object().SetActive(true);
}

void Score::Finish() { Object().SetActive(false); }

bool Score::OnMessage(std::string_view name) {
    if (name != "Finish") return false;
    Finish();
    return true;
}

}  // namespace brimlet
