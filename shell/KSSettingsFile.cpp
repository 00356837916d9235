// settings.ini: its text, read strictly (the file is the user's, and anything can be in it), and written whole.

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "platform/ConfigFile.h"
#include "platform/Decimal.h"
#include "platform/Log.h"
#include "shell/KSSettings.h"

namespace {

const char* const kSection = "[settings]";
const char* const kPlayerKey[2] = {"player1", "player2"};
// The relay's address is a host and a port, or a URL: short, printable, without spaces.
constexpr size_t kLongestRelay = 255;

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool isKeyName(const std::string& key) {
    if (key.empty() || key.size() > 40) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A section header of a later version's, "[name]", is allowed; its keys are not this version's.
bool isSectionHeader(const std::string& line) {
    return line.size() >= 3 && line.front() == '[' && line.back() == ']' && isKeyName(line.substr(1, line.size() - 2));
}

// Plain decimals only, "0.75" or "1": no sign, exponent, hexadecimal, "nan" or "inf", which from_chars would take.
bool parseVolume(const std::string& text, float& out) {
    if (text.empty() || text.size() > 24) return false;
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return false;
    }
    if (digits == 0 || points > 1) return false;
    float v = 0;
    if (platform::readDecimal(text, v, true) != std::errc() || !std::isfinite(v)) return false;
    if (v < 0.0f || v > 1.0f) return false;
    out = v;
    return true;
}

std::string volumeText(float v) {
    if (!std::isfinite(v) || v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    // The shortest decimal that reads back as the same float, without an exponent.
    const std::string text = platform::shortestDecimal(v, true);
    return text.empty() ? "1" : text;
}

bool isRelay(const std::string& text) {
    if (text.size() > kLongestRelay) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

bool KSSettings::isBowName(const std::string& name) { return name == "bow" || name == "crossbow"; }

bool KSSettings::isColorName(const std::string& name) {
    return name == "red" || name == "blue" || name == "black" || name == "brown" || name == "green";
}

std::string KSSettings::filePath() { return platform::configFilePath("settings.ini"); }

std::string KSSettings::format(const KSSettings& s) {
    std::string text = "# Kestrin's settings, kept as the game last changed them.\n";
    text += kSection;
    text += "\n";
    text += "volume = " + volumeText(s.sfxVolume) + "\n";
    text += std::string("sound = ") + (s.soundOn ? "on" : "off") + "\n";
    for (int id = 0; id < 2; ++id) {
        // A value the game would not read back is written as its default.
        const KSSettings defaults;
        const std::string player = kPlayerKey[id];
        text += player + ".bow = " + (isBowName(s.bow[id]) ? s.bow[id] : defaults.bow[id]) + "\n";
        text += player + ".color = " + (isColorName(s.color[id]) ? s.color[id] : defaults.color[id]) + "\n";
    }
    text += std::string("computer = ") + computerLevelName(s.computer) + "\n";
    text += "relay =" + (isRelay(s.relay) && !s.relay.empty() ? " " + s.relay : std::string()) + "\n";
    return text;
}

namespace {

// The text's settings; `whole` says the text is no settings file at all, so that nothing of it was kept.
KSSettings parseText(const std::string& text, std::vector<std::string>& problems, bool& whole) {
    whole = false;
    KSSettings s;
    const KSSettings defaults;
    std::set<std::string> seen;
    bool inSettings = false, sawSection = false;
    std::istringstream lines(text);
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line == kSection) {
            inSettings = sawSection = true;
            continue;
        }
        if (isSectionHeader(line)) {
            inSettings = false;
            continue;
        }
        const size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? "" : trimmed(line.substr(0, eq));
        if (eq == std::string::npos || !isKeyName(key)) {
            // Not a file of settings: binary noise, another program's file, a file cut short by hand.
            problems.assign(1, "line " + std::to_string(number) + " is not 'name = value'");
            whole = true;
            return defaults;
        }
        // Names of another section, or unknown to this version, are a later version's.
        if (!inSettings) continue;
        const std::string value = trimmed(line.substr(eq + 1));
        auto wrong = [&](const std::string& what) { problems.push_back(key + " " + platform::quotedValue(value) + " " + what); };
        const bool known = key == "volume" || key == "sound" || key == "computer" || key == "relay" ||
                           key == "player1.bow" || key == "player1.color" || key == "player2.bow" ||
                           key == "player2.color";
        if (!known) continue;
        if (!seen.insert(key).second) {
            // Which of the two was meant cannot be told.
            problems.push_back(key + " is given twice");
            if (key == "volume") s.sfxVolume = defaults.sfxVolume;
            else if (key == "sound") s.soundOn = defaults.soundOn;
            else if (key == "computer") s.computer = defaults.computer;
            else if (key == "relay") s.relay = defaults.relay;
            for (int id = 0; id < 2; ++id) {
                if (key == std::string(kPlayerKey[id]) + ".bow") s.bow[id] = defaults.bow[id];
                if (key == std::string(kPlayerKey[id]) + ".color") s.color[id] = defaults.color[id];
            }
            continue;
        }
        if (key == "volume") {
            if (!parseVolume(value, s.sfxVolume)) wrong("is not a number from 0 to 1");
        } else if (key == "sound") {
            if (value == "on" || value == "off") s.soundOn = value == "on";
            else wrong("is neither on nor off");
        } else if (key == "computer") {
            if (auto level = computerLevelNamed(value)) s.computer = *level;
            else wrong("is no level (classic, easy, hard or master)");
        } else if (key == "relay") {
            if (isRelay(value)) s.relay = value;
            else wrong("is no address");
        } else {
            const int id = key.compare(0, 7, "player1") == 0 ? 0 : 1;
            if (key.ends_with(".bow")) {
                if (KSSettings::isBowName(value)) s.bow[id] = value;
                else wrong("is neither bow nor crossbow");
            } else {
                if (KSSettings::isColorName(value)) s.color[id] = value;
                else wrong("is no colour (red, blue, black, brown or green)");
            }
        }
    }
    // Without its section the file is not one the game wrote: nothing of it is kept.
    if (!sawSection) {
        problems.assign(1, "no [settings] section");
        whole = true;
        return defaults;
    }
    return s;
}

}  // namespace

KSSettings KSSettings::parse(const std::string& text, std::vector<std::string>& problems) {
    bool whole = false;
    return parseText(text, problems, whole);
}

KSSettings KSSettings::readFrom(const std::string& path, bool* clean) {
    if (clean) *clean = false;
    const platform::ConfigText file = platform::readConfigFile(path, kFileLimit);
    if (file.status == platform::ConfigText::Status::Missing) return {};
    const std::string name = platform::quotedFileName(path);
    if (file.status == platform::ConfigText::Status::Refused) {
        platform::log("settings: %@ %@; the game starts from the default settings", name, file.reason);
        return {};
    }
    std::vector<std::string> problems;
    bool whole = false;
    KSSettings s = parseText(file.text, problems, whole);
    if (problems.empty()) {
        if (clean) *clean = true;
        return s;
    }
    std::string what = problems.front();
    if (problems.size() > 1) what += " (and " + std::to_string(problems.size() - 1) + " more)";
    // One line for the whole file, however much is wrong in it.
    if (whole)
        platform::log("settings: %@: %@; the game starts from the default settings", name, what);
    else
        platform::log("settings: %@: %@; %@", name, what,
                      std::string(problems.size() > 1 ? "those keep their defaults" : "it keeps its default"));
    return s;
}

bool KSSettings::writeTo(const std::string& path, const KSSettings& settings, std::string& why) {
    return platform::writeConfigFile(path, format(settings), why);
}
