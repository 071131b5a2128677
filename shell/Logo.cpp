#include "shell/Logo.h"

#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Widgets.h"

namespace brimlet {

std::string Logo::ProgressLine(float progress) {
    // A float holds about seven digits: a share worked out in floats (0.9 of
    // three quarters is 0.67499995f) is rounded to what it means, so the
    // line reads 67.5%, not 67.49999%.
    const double percent = std::round(static_cast<double>(progress) * 1e6) / 1e4;
    char buf[48];
    std::snprintf(buf, sizeof buf, "Loading %.7g%%", percent);
    return buf;
}

engine::Routine Logo::Run() {
    m_load = GetEngine().LoadSceneAsync(kGameScene, s_holdUntil);
    while (!m_load->IsDone()) {
        if (m_loading) m_loading->SetText(ProgressLine(m_load->Progress()));
        co_await engine::NextFrame{};
    }
}

}  // namespace brimlet
