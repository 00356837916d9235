#include "net/Message.h"

#include "platform/Decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <type_traits>
#include <vector>

namespace net {
namespace {

// A reason quotes no more than this many characters of what came in, so that a hostile frame cannot fill a log
// line or the screen that shows it.
constexpr std::size_t kQuotedChars = 40;

// The bytes between quotes, printable as they are: anything but printable ASCII (and the quote and the backslash
// themselves) is written as \xHH, and a long text is cut with "...".
std::string quoted(std::string_view text) {
    std::string out = "'";
    std::size_t shown = 0;
    for (unsigned char c : text) {
        char piece[8];
        if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
            piece[0] = static_cast<char>(c);
            piece[1] = '\0';
        } else {
            std::snprintf(piece, sizeof piece, "\\x%02x", c);
        }
        const std::size_t length = std::char_traits<char>::length(piece);
        if (shown + length > kQuotedChars) {
            out += "...";
            break;
        }
        out += piece;
        shown += length;
    }
    out += "'";
    return out;
}

bool refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// ---- Reading one value ----
// Each reader takes the key for its reason, so that the player (and whoever reads the log) learns which field
// was wrong and what it should have been.

// A whole number as the game writes it: decimal digits, no sign, no leading zero, no larger than `max`.
bool readWhole(std::string_view key, std::string_view value, std::uint64_t max, std::uint64_t& out,
               std::string& why) {
    const auto wrong = [&] {
        return refuse(why, std::string(key) + " " + quoted(value) + " is not a whole number from 0 to " +
                               std::to_string(max));
    };
    if (value.empty() || (value.size() > 1 && value[0] == '0')) return wrong();
    std::uint64_t n = 0;
    for (char c : value) {
        if (!isDigit(c)) return wrong();
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (max - digit) / 10) return wrong();
        n = n * 10 + digit;
    }
    out = n;
    return true;
}

template <typename T>
bool readWhole(std::string_view key, std::string_view value, T& out, std::string& why) {
    std::uint64_t n = 0;
    if (!readWhole(key, value, static_cast<std::uint64_t>(std::numeric_limits<T>::max()), n, why)) return false;
    out = static_cast<T>(n);
    return true;
}

// "0" or "1": a player id, the first to shoot, a flag.
bool readBit(std::string_view key, std::string_view value, int& out, std::string& why) {
    if (value != "0" && value != "1") return refuse(why, std::string(key) + " " + quoted(value) + " is not 0 or 1");
    out = value[0] - '0';
    return true;
}

// A decimal number (as C, JavaScript and the game write one: "-12", "3.5", "1e-7", "2.5E+2"), finite and from
// `low` to `high`. The syntax is checked before the conversion, which would take "inf", "nan" and hex floats too.
bool readNumber(std::string_view key, std::string_view value, float low, float high, float& out,
                std::string& why) {
    const auto wrong = [&] {
        char range[64];
        std::snprintf(range, sizeof range, " is not a number from %g to %g", static_cast<double>(low),
                      static_cast<double>(high));
        return refuse(why, std::string(key) + " " + quoted(value) + range);
    };
    std::size_t i = 0;
    const bool negative = i < value.size() && value[i] == '-';
    if (negative) ++i;
    // Where the first digit that is not zero stands, as a power of ten, to tell an underflow from an overflow.
    long magnitude = 0;
    bool nonZero = false;
    const std::size_t wholeStart = i;
    while (i < value.size() && isDigit(value[i])) {
        if (nonZero) {
            ++magnitude;
        } else if (value[i] != '0') {
            nonZero = true;
            magnitude = 1;
        }
        ++i;
    }
    if (i == wholeStart) return wrong();
    if (i < value.size() && value[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < value.size() && isDigit(value[i])) {
            if (!nonZero) {
                if (value[i] != '0') {
                    nonZero = true;
                } else {
                    --magnitude;
                }
            }
            ++i;
        }
        if (i == fractionStart) return wrong();
    }
    if (i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < value.size() && (value[i] == '+' || value[i] == '-')) negativeExponent = value[i++] == '-';
        const std::size_t exponentStart = i;
        long exponent = 0;
        while (i < value.size() && isDigit(value[i])) {
            // Past a few thousand the exact exponent no longer matters: the number is 0 or far out of range.
            if (exponent < 100000) exponent = exponent * 10 + (value[i] - '0');
            ++i;
        }
        if (i == exponentStart) return wrong();
        magnitude += negativeExponent ? -exponent : exponent;
    }
    if (i != value.size()) return wrong();

    float number = 0;
    const std::errc error = platform::readDecimal(value, number);
    if (error == std::errc::result_out_of_range && nonZero && magnitude <= 0) {
        // Smaller than the smallest float: it is nearest to zero, of its sign.
        number = negative ? -0.0f : 0.0f;
    } else if (error != std::errc()) {
        return wrong();
    }
    if (!std::isfinite(number) || number < low || number > high) return wrong();
    out = number;
    return true;
}

// One of a few words.
template <std::size_t N>
bool readWord(std::string_view key, std::string_view value, const std::array<std::string_view, N>& words,
              std::string& out, std::string& why) {
    for (std::string_view word : words) {
        if (value == word) {
            out = std::string(value);
            return true;
        }
    }
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) list += i + 1 == N ? " or " : ", ";
        list += words[i];
    }
    return refuse(why, std::string(key) + " " + quoted(value) + " is not " + list);
}

// A text of 1 to `longest` characters, each of which `allowed` takes.
bool readText(std::string_view key, std::string_view value, std::size_t longest, bool (*allowed)(char),
              const char* what, std::string& out, std::string& why) {
    bool ok = !value.empty() && value.size() <= longest;
    for (char c : value) ok = ok && allowed(c);
    if (!ok) return refuse(why, std::string(key) + " " + quoted(value) + " is not " + what);
    out = std::string(value);
    return true;
}

bool versionChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '-';
}
bool reasonChar(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

bool readToken(std::string_view key, std::string_view value, std::string& out, std::string& why) {
    bool ok = value.size() == 32;
    for (char c : value) ok = ok && isLowerHex(c);
    if (!ok) return refuse(why, std::string(key) + " " + quoted(value) + " is not 32 lowercase hex digits");
    out = std::string(value);
    return true;
}

bool readDigestValue(std::string_view key, std::string_view value, std::uint64_t& out, std::string& why) {
    bool ok = value.size() == 16;
    for (char c : value) ok = ok && isLowerHex(c);
    if (!ok) return refuse(why, std::string(key) + " " + quoted(value) + " is not 16 lowercase hex digits");
    std::uint64_t n = 0;
    for (char c : value) n = n * 16 + static_cast<std::uint64_t>(isDigit(c) ? c - '0' : c - 'a' + 10);
    out = n;
    return true;
}

constexpr float kMaxPower = 300.0f;
// The figure keeps a drag's power half again (a crossbow 412.5): a release carries what it keeps.
constexpr float kMaxReleasePower = 450.0f;
// A drag's direction reversed lies between a quarter and one and a quarter turns (pi/2 to 5pi/2, up to 7.86).
constexpr float kMaxAngle = 8.0f;
constexpr std::array<std::string_view, 2> kRoles = {"host", "guest"};
constexpr std::array<std::string_view, 1> kModes = {"two"};
constexpr std::array<std::string_view, 2> kBows = {"bow", "crossbow"};
constexpr std::array<std::string_view, 5> kColors = {"red", "blue", "black", "brown", "green"};

// ---- The frame's fields ----

// The values of a frame's fields, in the order of its type's keys (the order the game writes them in).
using Values = std::array<std::string_view, 6>;

template <typename T>
struct Schema;

template <>
struct Schema<Hello> {
    static constexpr std::string_view type = "hello";
    static constexpr std::array<std::string_view, 6> keys = {"proto", "version", "role", "token", "resume",
                                                             "received"};
    static bool read(const Values& v, Hello& m, std::string& why) {
        int resume = 0;
        if (!readWhole(keys[0], v[0], m.protocol, why) ||
            !readText(keys[1], v[1], 32, versionChar, "a version of 1 to 32 letters, digits, '.', '+' or '-'",
                      m.version, why) ||
            !readWord(keys[2], v[2], kRoles, m.role, why) || !readToken(keys[3], v[3], m.token, why) ||
            !readBit(keys[4], v[4], resume, why) || !readWhole(keys[5], v[5], m.received, why))
            return false;
        m.resume = resume == 1;
        return true;
    }
};
template <>
struct Schema<Setup> {
    static constexpr std::string_view type = "setup";
    static constexpr std::array<std::string_view, 4> keys = {"seq", "seed", "mode", "first"};
    static bool read(const Values& v, Setup& m, std::string& why) {
        return readWhole(keys[0], v[0], m.seq, why) && readWhole(keys[1], v[1], m.seed, why) &&
               readWord(keys[2], v[2], kModes, m.mode, why) && readBit(keys[3], v[3], m.first, why);
    }
};
template <>
struct Schema<Aim> {
    static constexpr std::string_view type = "aim";
    static constexpr std::array<std::string_view, 3> keys = {"player", "power", "angle"};
    static bool read(const Values& v, Aim& m, std::string& why) {
        return readBit(keys[0], v[0], m.player, why) && readNumber(keys[1], v[1], 0, kMaxPower, m.power, why) &&
               readNumber(keys[2], v[2], -kMaxAngle, kMaxAngle, m.angle, why);
    }
};
template <>
struct Schema<Release> {
    static constexpr std::string_view type = "release";
    static constexpr std::array<std::string_view, 5> keys = {"seq", "shot", "player", "power", "angle"};
    static bool read(const Values& v, Release& m, std::string& why) {
        return readWhole(keys[0], v[0], m.seq, why) && readWhole(keys[1], v[1], m.shot, why) &&
               readBit(keys[2], v[2], m.player, why) && readNumber(keys[3], v[3], 0, kMaxReleasePower, m.power, why) &&
               readNumber(keys[4], v[4], -kMaxAngle, kMaxAngle, m.angle, why);
    }
};
template <>
struct Schema<OptionsChange> {
    static constexpr std::string_view type = "options";
    static constexpr std::array<std::string_view, 4> keys = {"seq", "player", "bow", "color"};
    static bool read(const Values& v, OptionsChange& m, std::string& why) {
        return readWhole(keys[0], v[0], m.seq, why) && readBit(keys[1], v[1], m.player, why) &&
               readWord(keys[2], v[2], kBows, m.bow, why) && readWord(keys[3], v[3], kColors, m.color, why);
    }
};
template <>
struct Schema<Digest> {
    static constexpr std::string_view type = "digest";
    static constexpr std::array<std::string_view, 3> keys = {"seq", "shot", "value"};
    static bool read(const Values& v, Digest& m, std::string& why) {
        return readWhole(keys[0], v[0], m.seq, why) && readWhole(keys[1], v[1], m.shot, why) &&
               readDigestValue(keys[2], v[2], m.value, why);
    }
};
template <>
struct Schema<Leave> {
    static constexpr std::string_view type = "leave";
    static constexpr std::array<std::string_view, 2> keys = {"seq", "reason"};
    static bool read(const Values& v, Leave& m, std::string& why) {
        return readWhole(keys[0], v[0], m.seq, why) &&
               readText(keys[1], v[1], 32, reasonChar, "a word of 1 to 32 lowercase letters and '-'", m.reason,
                        why);
    }
};
template <>
struct Schema<Ping> {
    static constexpr std::string_view type = "ping";
    static constexpr std::array<std::string_view, 1> keys = {"n"};
    static bool read(const Values& v, Ping& m, std::string& why) { return readWhole(keys[0], v[0], m.n, why); }
};
template <>
struct Schema<Pong> {
    static constexpr std::string_view type = "pong";
    static constexpr std::array<std::string_view, 1> keys = {"n"};
    static bool read(const Values& v, Pong& m, std::string& why) { return readWhole(keys[0], v[0], m.n, why); }
};

// The fields after the type word, each found among the type's keys once; nullopt with the reason for an unknown
// key, a key twice, a field without '=' or a key missing.
template <typename T>
std::optional<Message> decodeAs(const std::vector<std::string_view>& fields, std::string& why) {
    constexpr auto& keys = Schema<T>::keys;
    Values values{};
    std::array<bool, keys.size()> seen{};
    for (std::string_view field : fields) {
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) {
            refuse(why, "field " + quoted(field) + " has no '='");
            return std::nullopt;
        }
        const std::string_view key = field.substr(0, equals);
        std::size_t k = 0;
        while (k < keys.size() && keys[k] != key) ++k;
        if (k == keys.size()) {
            refuse(why, "unknown key " + quoted(key) + " in " + std::string(Schema<T>::type));
            return std::nullopt;
        }
        if (seen[k]) {
            refuse(why, "key " + quoted(key) + " twice in " + std::string(Schema<T>::type));
            return std::nullopt;
        }
        seen[k] = true;
        values[k] = field.substr(equals + 1);
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!seen[k]) {
            refuse(why, std::string(Schema<T>::type) + " without " + std::string(keys[k]));
            return std::nullopt;
        }
    }
    T message;
    if (!Schema<T>::read(values, message, why)) return std::nullopt;
    return Message(std::move(message));
}

// ---- Writing ----

std::string written(float number) {
    // The shortest text that reads back as the same float, whatever the locale.
    return platform::shortestDecimal(number);
}

std::string written(std::uint64_t number) { return std::to_string(number); }

std::string hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

class Frame {
public:
    explicit Frame(std::string_view type) : text_(type) {}
    Frame& field(std::string_view key, std::string_view value) {
        text_ += ' ';
        text_ += key;
        text_ += '=';
        text_ += value;
        return *this;
    }
    Frame& field(std::string_view key, std::uint64_t value) { return field(key, written(value)); }
    Frame& field(std::string_view key, std::uint32_t value) { return field(key, written(std::uint64_t{value})); }
    Frame& field(std::string_view key, int value) {
        // Every int a message holds is a count or an id that is never negative; one that is goes as it is, and
        // the other side refuses it.
        return field(key, std::to_string(value));
    }
    Frame& field(std::string_view key, float value) { return field(key, written(value)); }
    std::string text() { return std::move(text_); }

private:
    std::string text_;
};

std::string encodeOne(const Hello& m) {
    using S = Schema<Hello>;
    return Frame(S::type)
        .field(S::keys[0], m.protocol)
        .field(S::keys[1], m.version)
        .field(S::keys[2], m.role)
        .field(S::keys[3], m.token)
        .field(S::keys[4], m.resume ? "1" : "0")
        .field(S::keys[5], m.received)
        .text();
}
std::string encodeOne(const Setup& m) {
    using S = Schema<Setup>;
    return Frame(S::type)
        .field(S::keys[0], m.seq)
        .field(S::keys[1], m.seed)
        .field(S::keys[2], m.mode)
        .field(S::keys[3], m.first)
        .text();
}
std::string encodeOne(const Aim& m) {
    using S = Schema<Aim>;
    return Frame(S::type).field(S::keys[0], m.player).field(S::keys[1], m.power).field(S::keys[2], m.angle).text();
}
std::string encodeOne(const Release& m) {
    using S = Schema<Release>;
    return Frame(S::type)
        .field(S::keys[0], m.seq)
        .field(S::keys[1], m.shot)
        .field(S::keys[2], m.player)
        .field(S::keys[3], m.power)
        .field(S::keys[4], m.angle)
        .text();
}
std::string encodeOne(const OptionsChange& m) {
    using S = Schema<OptionsChange>;
    return Frame(S::type)
        .field(S::keys[0], m.seq)
        .field(S::keys[1], m.player)
        .field(S::keys[2], m.bow)
        .field(S::keys[3], m.color)
        .text();
}
std::string encodeOne(const Digest& m) {
    using S = Schema<Digest>;
    return Frame(S::type).field(S::keys[0], m.seq).field(S::keys[1], m.shot).field(S::keys[2], hex16(m.value)).text();
}
std::string encodeOne(const Leave& m) {
    using S = Schema<Leave>;
    return Frame(S::type).field(S::keys[0], m.seq).field(S::keys[1], m.reason).text();
}
std::string encodeOne(const Ping& m) { return Frame(Schema<Ping>::type).field(Schema<Ping>::keys[0], m.n).text(); }
std::string encodeOne(const Pong& m) { return Frame(Schema<Pong>::type).field(Schema<Pong>::keys[0], m.n).text(); }

// The type words with their decoders, in the variant's order.
template <std::size_t... I>
std::optional<Message> decodeType(std::string_view type, const std::vector<std::string_view>& fields,
                                  std::string& why, std::index_sequence<I...>) {
    std::optional<Message> result;
    bool known = false;
    (((!known && type == Schema<std::variant_alternative_t<I, Message>>::type)
          ? (known = true, result = decodeAs<std::variant_alternative_t<I, Message>>(fields, why), 0)
          : 0),
     ...);
    if (!known) refuse(why, "unknown type " + quoted(type));
    return result;
}

}  // namespace

std::string_view typeName(const Message& message) {
    return std::visit([](const auto& m) { return Schema<std::decay_t<decltype(m)>>::type; }, message);
}

std::string encode(const Message& message) {
    return std::visit([](const auto& m) { return encodeOne(m); }, message);
}

std::optional<Message> decode(std::string_view frame, std::string& why) {
    // The size first: nothing of a frame too large is looked at.
    if (frame.size() > kMaxMessageBytes) {
        refuse(why, "frame of " + std::to_string(frame.size()) + " bytes is larger than " +
                        std::to_string(kMaxMessageBytes));
        return std::nullopt;
    }
    if (frame.empty()) {
        refuse(why, "empty frame");
        return std::nullopt;
    }
    // Single spaces between the words, none before or after: a frame has one way to be written.
    if (frame.front() == ' ' || frame.back() == ' ' || frame.find("  ") != std::string_view::npos) {
        refuse(why, "stray space in the frame");
        return std::nullopt;
    }
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t space = frame.find(' ', start);
        words.push_back(frame.substr(start, space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    const std::string_view type = words.front();
    words.erase(words.begin());
    return decodeType(type, words, why, std::make_index_sequence<std::variant_size_v<Message>>{});
}

}  // namespace net
