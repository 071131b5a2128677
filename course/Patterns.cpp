#include "course/Patterns.h"

#include <array>
#include <cstdio>

#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/TextTable.h"

namespace brimlet {

namespace {
constexpr std::array<std::string_view, 7> kColumns{"id", "array", "type", "effect", "world", "score", "percent"};
constexpr int32_t kRepeatDistance = 30;  // tiles between copies of the last group
}  // namespace

std::string Patterns::FileName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "Stage/Pattern_%02d", static_cast<int>(number));
    return name;
}

std::optional<std::vector<Pattern>> Patterns::LoadPatterns(std::string_view text) {
    engine::TableProblem problem;
    auto table = engine::ParseIntegerTable(text, "", kColumns, problem);
    if (!table) return std::nullopt;
    std::vector<Pattern> list;
    list.reserve(table->rows.size());
    for (const auto& row : table->rows) {
        const auto& f = row.fields;
        list.push_back(Pattern{f[0], f[1], static_cast<TILE>(f[2]), static_cast<EFFECT>(f[3]), f[4], f[5], f[6]});
    }
    return list;
}

Patterns::Patterns(const engine::Resources& resources, engine::Random& random, std::string_view fileName)
    : m_random(&random) {
    if (auto text = resources.LoadText(fileName)) {
        if (auto list = LoadPatterns(*text)) m_list.assign(list->begin(), list->end());
    }
    m_group.reserve(m_list.size() + 1);
}

Patterns::Patterns(std::vector<Pattern> list, engine::Random& random) : m_list(list.begin(), list.end()), m_random(&random) {
    m_group.reserve(m_list.size() + 1);
}

void Patterns::Init() {
    m_index = 0;
    m_total = 0;
}

const Pattern& Patterns::GetPattern(int32_t tileIndex) {
    if (m_index >= static_cast<int32_t>(m_list.size())) CreatePattern();
    const Pattern& head = m_list[static_cast<std::size_t>(m_index)];
    if (tileIndex + 1 >= head.array) {
        const int32_t groupArray = head.array;
        m_group.clear();
        m_total = 0;
        while (m_index < static_cast<int32_t>(m_list.size()) &&
               m_list[static_cast<std::size_t>(m_index)].array == groupArray) {
            const Pattern& p = m_list[static_cast<std::size_t>(m_index)];
            m_group.push_back(&p);
            m_total += p.percent;
            ++m_index;
        }
    }
    // Weights add up in 64 bits: checked content keeps a group's total within
    // 32 bits, and a group past that draws from the first 2^31 - 1 of it
    // rather than from a sum that has wrapped.
    const int32_t r = m_random->Range(0, static_cast<int32_t>(std::min<int64_t>(m_total, INT32_MAX)));
    int64_t sum = 0;
    for (const Pattern* p : m_group) {
        sum += p->percent;
        if (sum > r) return *p;
    }
    // Only reachable with a group of zero total weight, which content checks
    // rule out; the last pattern keeps the course going.
    return *m_group.back();
}

void Patterns::CreatePattern() {
    if (m_group.empty()) return;
    const int32_t last = m_group.back()->id;
    // Copy the group first: appending may not move patterns (deque), but the
    // group's pointers must stay those of the current group.
    const std::size_t count = m_group.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Pattern& p = *m_group[k];
        m_list.push_back(Pattern{last + 1 + static_cast<int32_t>(k), p.array + kRepeatDistance, p.type, p.effect,
                                 p.world, p.score, p.percent});
    }
}

}  // namespace brimlet
