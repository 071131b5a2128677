#include "shell/Logo.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/Widgets.h"

namespace brimlet {

std::string Logo::ProgressLine(float progress) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "Loading %.7g%%", static_cast<double>(progress * 100.0f));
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
