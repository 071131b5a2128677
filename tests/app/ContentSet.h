// A small, complete and valid set of the game's content files, made in code so
// that a test can damage exactly one thing in it: five one-group pattern
// files, the three 101-row upgrade tables, a tuning record and the texts.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/GameDef.h"
#include "course/Patterns.h"
#include "engine/Resources.h"
#include "tests/common/GameFixture.h"

namespace contentset {

using Files = std::map<std::string, std::string>;  // resource path -> text

inline std::string UpgradeTable(bool gold, int rows = 101) {
    std::string text = gold ? "level,cost\n" : "level,amount,cost\n";
    for (int level = 0; level < rows; ++level) {
        text += std::to_string(level) + ",";
        if (!gold) text += std::to_string(1000 + 10 * level) + ",";
        text += std::to_string(level * 5) + "\n";
    }
    return text;
}

inline Files Valid() {
    Files files;
    for (int i = 1; i <= brimlet::GameDef::PATTERN_MAX; ++i) {
        files[brimlet::Patterns::FileName(i)] = gamefixture::OneGroup(0, 0);
    }
    files["Upgrade_Bal_Total"] = UpgradeTable(false);
    files["Upgrade_Bal_Recover"] = UpgradeTable(false);
    files["Upgrade_Bal_Gold_Gain"] = UpgradeTable(true);
    files["Settings"] = gamefixture::SettingsText(100.0f, 40.0f);
    files["Localization"] =
        "key\tKorean\tEnglish\n"
        "0005\t\xEC\xA2\x85\xEB\xA3\x8C?\tQuit?\n"
        "0018\t\xED\x8E\x98\xEC\x9D\xB4\xEC\xA7\x80?\tOpen the page?\n"
        "0019\thttps://example.com/brimlet\thttps://example.com/brimlet\n";
    files["Names"] = "kind,ko,en\nadj,\xEC\x9E\x91\xEC\x9D\x80,Tiny\nnoun,\xEC\x97\xAC\xEC\x9A\xB0,Fox\n";
    return files;
}

inline void Put(engine::Resources& resources, const Files& files) {
    for (const auto& [path, text] : files) resources.Put(path, text);
}

// Writes the files under `folder` as the game's content folder holds them.
inline void WriteTo(const std::filesystem::path& folder, const Files& files) {
    for (const auto& [path, text] : files) {
        const std::filesystem::path file = folder / (path + (path == "Settings" || path == "Localization" ? ".txt" : ".csv"));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
}

}  // namespace contentset
