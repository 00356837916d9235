#include "platform/internal/TextRasteriser.h"

#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "platform/Log.h"
#include "platform/internal/PicturePreparation.h"

namespace platform::render {

namespace {

struct FontFile {
    std::string path;
    int index = 0;
    bool operator<(const FontFile& o) const { return path != o.path ? path < o.path : index < o.index; }
};

std::string lowerNoSpace(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

#ifdef __EMSCRIPTEN__
// A page has no fontconfig: it carries its fonts in /fonts, the same files the desktop's packages hold (Comic Neue
// and DejaVu Sans), and takes them by family and cut as fontconfig would here.
std::optional<FontFile> match(const std::string& family, const std::string& style, bool requireFamily) {
    const std::string name = lowerNoSpace(family), cut = lowerNoSpace(style);
    if (name == "comicneue") return FontFile{cut == "bold" ? "/fonts/ComicNeue-Bold.otf" : "/fonts/ComicNeue-Regular.otf", 0};
    if (name == "dejavusans" || !requireFamily) return FontFile{"/fonts/DejaVuSans.ttf", 0};
    return std::nullopt;
}
#else
bool fontconfigReady() {
    static bool ready = FcInit() == FcTrue;
    return ready;
}

// The best font fontconfig offers for a pattern; `exact` also reports whether its family is the one asked for.
std::optional<FontFile> match(const std::string& family, const std::string& style, bool requireFamily) {
    if (!fontconfigReady()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty()) FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;
    std::optional<FontFile> out;
    bool familyOk = !requireFamily;
    FcChar8* value = nullptr;
    for (int i = 0; !familyOk && FcPatternGetString(found, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        familyOk = lowerNoSpace(reinterpret_cast<const char*>(value)) == lowerNoSpace(family);
    FcChar8* file = nullptr;
    int index = 0;
    if (familyOk && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        out = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(found);
    return out;
}
#endif

// The game letters its clock and aim readouts in "Marker Felt", a felt-pen hand that free systems do not carry;
// Comic Neue (fonts-comic-neue, which scripts/setup installs, and the hand the game's pictures are lettered in)
// stands in for it.
const char* standInFor(const std::string& family) {
    return lowerNoSpace(family) == "markerfelt" ? "Comic Neue" : nullptr;
}

FontFile lookUp(const std::string& requested) {
    // A label names its font "Family" or "Family-Style": the clock asks for "Marker Felt", the readouts for
    // "Marker Felt-Wide", the hand's heavier cut, which the stand-in gives as its bold (as it does "Bold").
    std::string family = requested, style;
    if (size_t dash = requested.find('-'); dash != std::string::npos) {
        family = requested.substr(0, dash);
        style = requested.substr(dash + 1);
    }
    if (auto f = match(family, style, true)) return *f;
    if (const char* standIn = standInFor(family)) {
        const std::string cut = lowerNoSpace(style);
        const std::string standInStyle = cut == "bold" || cut == "wide" ? "Bold" : "Regular";
        if (auto f = match(standIn, standInStyle, true)) return *f;
    }
    // fontconfig's own substitutes know the metric twins of the common families (Helvetica, Arial, Times).
    if (auto f = match(family, style, false)) return *f;
    if (auto f = match("sans-serif", "", false)) return *f;
    return FontFile{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0};
}

const FontFile& fontFor(const std::string& family) {
    static std::map<std::string, FontFile> files;
    auto it = files.find(family);
    if (it == files.end()) it = files.emplace(family, lookUp(family)).first;
    return it->second;
}

// For characters the label's font lacks (the angle readout's "˚" among them in some hands).
const FontFile& fallbackFont() {
    static FontFile file = [] {
        if (auto f = match("DejaVu Sans", "Book", true)) return *f;
        return lookUp("sans-serif");
    }();
    return file;
}

// The open fonts close with the table, so that fonts still open when the program ends (a test program never
// shuts the platform down) are released rather than lost.
struct FontTable : std::map<std::pair<FontFile, int>, TTF_Font*> {
    FontTable() = default;
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;
    ~FontTable() {
        if (!TTF_WasInit()) return;
        for (auto& [key, font] : *this)
            if (font) TTF_CloseFont(font);
    }
};

FontTable& openFonts() {
    static FontTable fonts;
    return fonts;
}

TTF_Font* openFont(const FontFile& file, int pixelSize) {
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    auto key = std::make_pair(file, pixelSize);
    auto& fonts = openFonts();
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), pixelSize, file.index);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts[key] = font;
    return font;
}

// Decodes UTF-8; a malformed byte stands for itself as U+FFFD.
std::vector<std::pair<uint32_t, std::string>> codepoints(const std::string& s) {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.emplace_back(0xFFFD, "\xEF\xBF\xBD");
            ++i;
            continue;
        }
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.emplace_back(cp, s.substr(i, n));
        i += n;
    }
    return out;
}

// The glyphs grown by `radius` pixels on every side: each pixel takes the strongest coverage of the glyph pixels
// within `radius` of it, measured between the pixels' near edges rather than their centres (so that an outline of
// one pixel is a whole pixel wide), and fading over one pixel more so that its rim is as smooth as the glyphs' own
// edges. The result is larger by the radius on each side, inside the same transparent border.
SDL_Surface* grownGlyphs(const SDL_Surface* glyphs, int radius) {
    const int w = glyphs->w - 2 * kBorder, h = glyphs->h - 2 * kBorder;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w + 2 * radius + 2 * kBorder, h + 2 * radius + 2 * kBorder,
                                                      32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0x00FFFFFFu);
    struct Reach {
        int dx, dy;
        float weight;
    };
    std::vector<Reach> disc;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const float weight = std::clamp(radius + 1.f - std::hypot(float(dx), float(dy)), 0.f, 1.f);
            if (weight > 0) disc.push_back({dx, dy, weight});
        }
    auto coverage = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyphs->pixels) +
                                                            static_cast<size_t>(y + kBorder) * glyphs->pitch);
        return float(row[x + kBorder] >> 24);
    };
    for (int y = 0; y < h + 2 * radius; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                                static_cast<size_t>(y + kBorder) * out->pitch) +
                    kBorder;
        for (int x = 0; x < w + 2 * radius; ++x) {
            float a = 0;
            for (const Reach& r : disc) a = std::max(a, coverage(x - radius + r.dx, y - radius + r.dy) * r.weight);
            row[x] = (static_cast<uint32_t>(std::lround(a)) << 24) | 0x00FFFFFFu;
        }
    }
    return out;
}

}  // namespace

std::string fontFileForFamily(const std::string& family) { return fontFor(family).path; }

SDL_Surface* rasteriseText(const std::string& utf8, const std::string& family, int pixelSize, int outlinePixels) {
    if (utf8.empty() || pixelSize <= 0) return nullptr;
    TTF_Font* primary = openFont(fontFor(family), pixelSize);
    if (!primary) primary = openFont(fallbackFont(), pixelSize);
    if (!primary) {
        // Without a font the clock and the readouts vanish; that is said once, and the game goes on.
        static bool said = false;
        if (!said) log("no usable font was found (looked for %@ and %@): text is not drawn", fontFor(family).path,
                       fallbackFont().path);
        said = true;
        return nullptr;
    }
    TTF_Font* fallback = openFont(fallbackFont(), pixelSize);

    // Runs of characters drawn with one font: the label's own where it has the glyph, else the fallback.
    struct Run {
        TTF_Font* font;
        std::string text;
    };
    std::vector<Run> runs;
    for (const auto& [cp, bytes] : codepoints(utf8)) {
        TTF_Font* f = primary;
        if (fallback && fallback != primary && cp > 0x7F && !TTF_GlyphIsProvided32(primary, cp) &&
            TTF_GlyphIsProvided32(fallback, cp))
            f = fallback;
        if (runs.empty() || runs.back().font != f) runs.push_back({f, ""});
        runs.back().text += bytes;
    }

    const SDL_Color white{255, 255, 255, 255};
    int ascent = 0, descent = 0;
    for (const Run& r : runs) {
        ascent = std::max(ascent, TTF_FontAscent(r.font));
        descent = std::max(descent, -TTF_FontDescent(r.font));
    }
    std::vector<std::pair<SDL_Surface*, int>> pieces;  // surface, top offset
    int width = 0, height = std::max(1, ascent + descent);
    for (const Run& r : runs) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(r.font, r.text.c_str(), white);
        if (!s) continue;
        int top = ascent - TTF_FontAscent(r.font);
        pieces.emplace_back(s, top);
        width += s->w;
        height = std::max(height, top + s->h);
    }
    if (pieces.empty() || width == 0) {
        for (auto& p : pieces) SDL_FreeSurface(p.first);
        return nullptr;
    }

    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, width + 2 * kBorder, height + 2 * kBorder, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) {
        for (auto& p : pieces) SDL_FreeSurface(p.first);
        return nullptr;
    }
    SDL_FillRect(out, nullptr, 0x00FFFFFFu);
    int x = kBorder;
    for (auto& [piece, top] : pieces) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(piece, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(piece);
        if (!argb) continue;
        // Coverage goes into alpha over white everywhere, so tinting by the vertex colour gives the text colour
        // and nothing darker bleeds in at the glyph edges.
        for (int y = 0; y < argb->h; ++y) {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                    static_cast<size_t>(y) * argb->pitch);
            uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                                        static_cast<size_t>(y + top + kBorder) * out->pitch) +
                            x;
            for (int i = 0; i < argb->w; ++i) dst[i] = (src[i] & 0xFF000000u) | 0x00FFFFFFu;
        }
        x += argb->w;
        SDL_FreeSurface(argb);
    }
    if (outlinePixels > 0) {
        SDL_Surface* outline = grownGlyphs(out, outlinePixels);
        SDL_FreeSurface(out);
        return outline;
    }
    return out;
}

void shutdownText() {
    for (auto& [key, font] : openFonts())
        if (font) TTF_CloseFont(font);
    openFonts().clear();
    if (TTF_WasInit()) TTF_Quit();
}

}  // namespace platform::render
