// A localisation table: texts by key in several languages, one of which is
// current. Read from a tab-separated text resource:
//
//     key<TAB>Korean<TAB>English
//     0005<TAB>정말 종료하시겠습니까?<TAB>Do you really want to quit?
//
// The first line names the languages. "\n" in a text stands for a line break.
// A key without a text in the current language falls back to the first
// language that has one, then to the key itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/TextTable.h"

namespace engine {

class LocalizationTable : public ComponentOf<LocalizationTable> {
public:
    // Parses the table; on a malformed line returns false and says where.
    bool Load(std::string_view text, std::string_view file, TableProblem& error);

    bool SetCurrentLanguage(std::string_view language);
    const std::string& CurrentLanguage() const { return m_current; }
    const std::vector<std::string>& Languages() const { return m_languages; }
    // The current language's text for `key`.
    const std::string& Get(std::string_view key) const;
    bool Has(std::string_view key) const { return m_texts.find(key) != m_texts.end(); }
    std::size_t Size() const { return m_texts.size(); }

private:
    std::vector<std::string> m_languages;
    std::map<std::string, std::vector<std::string>, std::less<>> m_texts;
    std::string m_current;
    std::size_t m_index = 0;
    mutable std::string m_missing;
};

}  // namespace engine
