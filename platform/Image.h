#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Geometry.h"

struct SDL_Surface;

namespace platform {

class ImageView;

// A picture from the resource folder, shared by path while anything holds it; the @2x or @3x file is taken when
// the display scale asks for it and exists. Its size in points is its pixel size divided by its scale, fixed by
// the file chosen at load and read from the file's header: the pixels are decoded only when something draws
// them (pixelsForScale), so a headless game, or a screen not shown yet, decodes nothing. The renderer may draw it
// from a sharper or smaller sibling file when the window's scale changes later, without the size changing.
class Image {
public:
    // Null (and one log line naming the path) when the picture cannot be found. A picture whose file is there
    // but does not decode is reported once, naming the file and the reason, and stands in as a placeholder of
    // the size the game expects for it (setExpectedSizes), so that what it frames keeps its size.
    static std::shared_ptr<Image> named(const std::string& path);
    // The size in points each picture of the game is meant to have, by path; others fall back to 32 x 32.
    static void setExpectedSizes(const std::vector<ResourceFile>& files);
    // Whether this is a placeholder for a picture that did not decode.
    bool isPlaceholder() const { return placeholder_; }

    // The scale whose pictures are preferred (1, 2 or 3); changing it empties the cache. A picture nothing holds
    // any more leaves the cache by itself.
    static void setPreferredScale(int scale);
    static void clearCache();
    // Every live picture chooses its files again when next drawn: files of another scale arrived (a page fetches
    // the sharper pictures when its tab grows).
    static void forgetChosenFiles();

    ~Image();
    Size size() const { return size_; }
    int scale() const { return scale_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    const std::string& path() const { return path_; }

    // The pixels to draw on an output of `scale` pixels per point (1, 2 or 3): the sharpest file of this picture
    // not above that scale, else the nearest sharper one, else the file it was loaded from. A file is decoded on
    // first use and kept with the picture until releasePixels().
    struct Pixels {
        SDL_Surface* surface = nullptr;  // bordered as the renderer needs (platform/internal/PicturePreparation.h)
        int width = 0;   // pixels, without the renderer's border
        int height = 0;
        int scale = 1;   // the file's own scale
    };
    Pixels pixelsForScale(int scale) const;
    // Which file pixelsForScale(scale) draws from, without decoding it.
    int fileScaleFor(int scale) const;
    // Lets go of the decoded pixels of files that can be decoded again (not those of a picture made in memory):
    // a renderer that has made its texture from them keeps the picture once, in the texture.
    void releasePixels() const;
    // Decodes, for an output of `scale`, up to `most` of the pictures named since that have not been decoded yet,
    // oldest first, passing over those whose pixels would take more than `largestBytes` (a backdrop is decoded
    // when it is first drawn) and those that only views off screen show. A window calls it between frames, so that a sprite shown for the first time in
    // the middle of a flight (a frame of the bow's draw) is already decoded. Returns how many it decoded.
    static int decodeAhead(int scale, int most, size_t largestBytes);
    // A picture the game holds for later but that the screen shown cannot need next (the bow frames of a figure
    // whose turn it is not, or of any figure while an arrow flies) is held back: decodeAhead passes over it and
    // keeps it listed, to decode once it is let go.
    void setHeldBack(bool held) const { heldBack_ = held; }
    bool isHeldBack() const { return heldBack_; }
    // Whether any file of the picture is decoded now, for tests.
    bool hasPixels() const;
    // Whether every image view that shows the picture is out of the window's tree or hidden in it: the
    // picture belongs to a screen not shown (the menu behind a match, a closed overlay). False for a picture no
    // view shows, which the game holds to show next.
    bool onlyOnScreensNotShown() const;

    // A picture made in memory (tests and benchmarks): it takes over a surface already prepared for the
    // renderer, or none for a picture that only has a size.
    Image(std::string path, SDL_Surface* surface, int pixelWidth, int pixelHeight, int scale);

private:
    static std::shared_ptr<Image> placeholder(const std::string& path);

    // One file of the picture ("name.png", "name@2x.png", "name@3x.png"), by its scale.
    struct Variant {
        SDL_Surface* surface = nullptr;
        int width = 0;
        int height = 0;
        bool tried = false;
        bool decodable = false;  // decoded from its file, so its pixels may be let go and decoded again
    };
    bool loadVariant(int fileScale) const;

    std::string path_;
    // The full path of the scale-1 file name, from which the sibling files are found; empty for a picture made
    // in memory, which has only its own pixels.
    std::string file_;
    mutable std::array<Variant, 4> variants_{};
    mutable std::array<int, 4> chosen_{};  // by output scale: the file scale drawn there, 0 until asked
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    int scale_ = 1;
    Size size_;
    // The image views that show this picture now; they hold it, so they let go of their place before it goes.
    friend class ImageView;
    mutable std::vector<const ImageView*> views_;
    mutable bool heldBack_ = false;
    mutable bool placeholder_ = false;  // set when a file turns out not to decode, even late
};

}  // namespace platform
