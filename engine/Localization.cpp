/*
 * Turns a tab-separated resource into rows of unescaped texts, one per language column, and
 * answers lookups from them. Load reads the header row first because its column count is what each
 * later row is checked against, and it ends by choosing the current language, whose column index
 * Get then uses. A lookup that finds no text hands back the key through one shared buffer, so that
 * reference reads differently after the next such lookup.
 */
#include "engine/Localization.h"

namespace engine {

namespace {
// Keeps empty fields: a, tab, tab, b gives "a", "" and "b", so a missing translation still holds
// its column. The views point into the line's text and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by n is turned; one at the end, or before another letter, is
        // copied as it stands.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}
}  // namespace

bool LocalizationTable::Load(std::string_view text, std::string_view file, TableProblem& error) {
    m_languages.clear();
    m_texts.clear();
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        // Steps past the line break; for a last line without one this is size + 1, which ends the
        // loop.
        pos = nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto fields = SplitTabs(line);
        if (m_languages.empty()) {
            if (fields.size() < 2 || fields[0] != "key") {
                error = {std::string(file), lineNo, "", "the first line must be: key<TAB>language<TAB>..."};
                return false;
            }
            for (std::size_t i = 1; i < fields.size(); ++i) m_languages.emplace_back(fields[i]);
            continue;
        }
        if (fields.size() != m_languages.size() + 1) {
            error = {std::string(file), lineNo, std::string(fields[0]),
                     "expected " + std::to_string(m_languages.size()) + " texts, found " +
                         std::to_string(fields.size() - 1)};
            return false;
        }
        if (m_texts.count(fields[0])) {
            error = {std::string(file), lineNo, std::string(fields[0]), "the key is given twice"};
            return false;
        }
        std::vector<std::string> texts;
        for (std::size_t i = 1; i < fields.size(); ++i) texts.push_back(Unescape(fields[i]));
        m_texts.emplace(std::string(fields[0]), std::move(texts));
    }
    if (m_languages.empty()) {
        error = {std::string(file), 0, "", "the table is empty"};
        return false;
    }
    // Keeps the language chosen before a reload if the new table still has it, and refreshes
    // m_index, since its column may have moved; otherwise takes the first.
    if (m_current.empty() || !SetCurrentLanguage(m_current)) SetCurrentLanguage(m_languages.front());
    return true;
}

bool LocalizationTable::SetCurrentLanguage(std::string_view language) {
    for (std::size_t i = 0; i < m_languages.size(); ++i) {
        if (m_languages[i] == language) {
            m_index = i;
            m_current = m_languages[i];
            return true;
        }
    }
    return false;
}

const std::string& LocalizationTable::Get(std::string_view key) const {
    auto it = m_texts.find(key);
    if (it == m_texts.end()) {
        m_missing.assign(key.data(), key.size());
        return m_missing;
    }
    const auto& texts = it->second;
    if (m_index < texts.size() && !texts[m_index].empty()) return texts[m_index];
    for (const auto& t : texts) {
        if (!t.empty()) return t;
    }
    m_missing.assign(key.data(), key.size());
    return m_missing;
}

}  // namespace engine
