// Pictures that are not what they say: each is refused, said once, and drawn as a placeholder of the size the game
// expects, without being decoded past its bounds; and the pictures the game ships decode as they always have.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/internal/PictureDecoder.h"
#include "tests/support/CraftedPictures.h"
#include "tests/support/WorldTest.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PictureDecoderTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kestrin-pictures-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home_screen");
        Bundle::setResourceDirectory(dir_.string());
        Image::setExpectedSizes({{"home_screen/title.png", {196, 74}}});
    }
    void TearDown() override {
        fs::remove_all(dir_);
        WorldTest::TearDown();
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // Names the picture afresh, checks that it stands in as a placeholder of `size` said once by `file`'s name
    // with a reason that mentions `reason`, and draws it.
    void expectPlaceholder(const std::string& name, const std::string& onDisk, Size size, const std::string& reason) {
        Image::clearCache();
        log.clear();
        auto image = Image::named(name);
        ASSERT_NE(image, nullptr);
        // The size is fixed before anything is drawn: what the picture frames never takes the file's word for it.
        EXPECT_EQ(image->size(), size);
        const Image::Pixels pixels = image->pixelsForScale(1);
        EXPECT_TRUE(image->isPlaceholder());
        ASSERT_NE(pixels.surface, nullptr);
        EXPECT_LE(pixels.width, static_cast<int>(size.width) + 1);
        EXPECT_LE(pixels.height, static_cast<int>(size.height) + 1);
        image->pixelsForScale(2);
        image->pixelsForScale(3);
        ASSERT_EQ(log.size(), 1u) << "said once";
        EXPECT_EQ(log[0].rfind("picture cannot be decoded: " + file(onDisk) + " (", 0), 0u) << log[0];
        EXPECT_NE(log[0].find(reason), std::string::npos) << log[0];
    }

    fs::path dir_;
};

// A chunk whose length points past the end of the file: the old reader ignored its short reads and read on for
// ever. A picture the game does not list takes the 9 x 4 of its header and reaches the decoder, which refuses it;
// the title, which the game lists at 196 x 74, is refused by its header's size before that.
TEST_F(PictureDecoderTest, AChunkRunningPastTheEndOfTheFileIsRefusedAtOnce) {
    crafted::write(file("unlisted.png"), crafted::chunkPastTheEnd());
    expectPlaceholder("unlisted.png", "unlisted.png", {9, 4}, "");
    crafted::write(file("home_screen/title.png"), crafted::chunkPastTheEnd());
    expectPlaceholder("home_screen/title.png", "home_screen/title.png", {196, 74}, "9 x 4 pixels where 196 x 74");

    std::string why;
    const std::string bytes = crafted::chunkPastTheEnd();
    picture::Header header;
    ASSERT_EQ(picture::readHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header, why),
              picture::HeaderResult::Found);
    EXPECT_EQ(picture::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header, why), nullptr);
}

// Small files that claim huge pictures: refused by their header, never decoded, whether the game lists them or not.
TEST_F(PictureDecoderTest, APictureOfAnotherSizeOrPastTheBoundIsRefusedByItsHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a PNG header of 30000 x 30000", crafted::pngClaiming(30000, 30000), "30000 x 30000 pixels"},
        {"a JPEG patched to 20000 x 20000", crafted::jpegClaiming(20000, 20000), "20000 x 20000 pixels"},
        {"a PNG header of 16000 x 16000", crafted::pngClaiming(16000, 16000), "16000 x 16000 pixels"},
        {"a 1-bit PNG header of 60000 x 60000", crafted::pngClaiming(60000, 60000, 1, 0), "60000 x 60000 pixels"},
        {"a real PNG of the wrong size", crafted::realPng(200, 74), "200 x 74 pixels where 196 x 74"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crafted::write(file("home_screen/title.png"), c.bytes);
        expectPlaceholder("home_screen/title.png", "home_screen/title.png", {196, 74}, c.reason);
        // One the game does not list is held to the bound alone, and stands in at the fallback size.
        crafted::write(file("unlisted.png"), c.bytes);
        if (std::string(c.what).find("wrong size") == std::string::npos)
            expectPlaceholder("unlisted.png", "unlisted.png", {32, 32}, c.reason);
    }
    // Each file of a picture must have the picture's size at its own scale: a 2x file of the 1x size is refused
    // when the window comes to draw from it, and drawn as a placeholder of twice the size.
    crafted::write(file("home_screen/title.png"), crafted::realPng(196, 74));
    crafted::write(file("home_screen/title@2x.png"), crafted::realPng(196, 74));
    Image::clearCache();
    log.clear();
    auto image = Image::named("home_screen/title.png");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isPlaceholder());
    const Image::Pixels two = image->pixelsForScale(2);
    EXPECT_TRUE(image->isPlaceholder());
    EXPECT_EQ(std::pair(two.width, two.height), std::pair(392, 148));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("title@2x.png (it is 196 x 74 pixels where 392 x 148 are expected at scale 2)"),
              std::string::npos)
        << log[0];
}

// Only the two kinds the game ships are decoded, told by their first bytes, whatever the file is named.
TEST_F(PictureDecoderTest, OnlyPngAndJpegAreDecodedAndTheKindIsToldByTheSignature) {
    crafted::write(file("home_screen/title.png"), crafted::gimpXcf());
    expectPlaceholder("home_screen/title.png", "home_screen/title.png", {196, 74}, "neither a PNG nor a JPEG");
    crafted::write(file("home_screen/title.png"), crafted::bitmap(196, 74));
    expectPlaceholder("home_screen/title.png", "home_screen/title.png", {196, 74}, "neither a PNG nor a JPEG");
    // A JPEG under a PNG's name is a JPEG, decoded as one.
    crafted::write(file("photo.png"), crafted::jpegClaiming(16, 16));
    Image::clearCache();
    log.clear();
    auto photo = Image::named("photo.png");
    ASSERT_NE(photo, nullptr);
    const Image::Pixels pixels = photo->pixelsForScale(1);
    EXPECT_FALSE(photo->isPlaceholder());
    EXPECT_EQ(std::pair(pixels.width, pixels.height), std::pair(16, 16));
    EXPECT_TRUE(log.empty());
    // A frame header past the first bytes read (after a long comment) is found by reading on.
    std::string commented = crafted::jpegClaiming(16, 16);
    commented.insert(2, std::string("\xff\xfe\x27\x10", 4) + std::string(10000 - 2, 'c'));
    crafted::write(file("commented.jpg"), commented);
    {
        std::string why;
        picture::Header header;
        ASSERT_TRUE(picture::readFileHeader(file("commented.jpg"), header, why)) << why;
        EXPECT_EQ(std::pair(header.width, header.height), std::pair(16, 16));
        SDL_Surface* s = picture::loadFile(file("commented.jpg"), why);
        EXPECT_NE(s, nullptr) << why;
        SDL_FreeSurface(s);
    }
    // A FIFO under a picture's name would block whoever opened it to read.
    ASSERT_EQ(::mkfifo(file("fifo.png").c_str(), 0600), 0);
    std::string why;
    picture::Header header;
    EXPECT_FALSE(picture::readFileHeader(file("fifo.png"), header, why));
    EXPECT_EQ(picture::loadFile(file("fifo.png"), why), nullptr);
    EXPECT_EQ(why, "not a regular file");
}

// A file cut short anywhere, or with a chunk that fails its checksum, is refused whole, never drawn in part.
TEST_F(PictureDecoderTest, AShippedPictureCutShortOrCorruptedIsRefusedWhole) {
    for (const char* name : {"home_screen/title.png", "home_screen/homescreenbg.jpg"}) {
        std::vector<uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(picture::readFile(KESTRIN_SOURCE_DIR "/resources/" + std::string(name), bytes, why)) << why;
        picture::Header header;
        ASSERT_EQ(picture::readHeader(bytes.data(), bytes.size(), header, why), picture::HeaderResult::Found);
        for (double part : {0.3, 0.6, 0.95}) {
            const size_t cut = static_cast<size_t>(static_cast<double>(bytes.size()) * part);
            EXPECT_EQ(picture::decode(bytes.data(), cut, header, why), nullptr) << name << " cut at " << part;
        }
        std::vector<uint8_t> flipped = bytes;
        flipped[bytes.size() / 2] ^= 0x5a;
        SDL_Surface* s = picture::decode(flipped.data(), flipped.size(), header, why);
        if (header.kind == picture::Kind::Png) {
            EXPECT_EQ(s, nullptr) << name << ": a flipped byte fails a checksum";
        }
        SDL_FreeSurface(s);
        EXPECT_EQ(picture::decode(bytes.data(), bytes.size(), {header.kind, header.width + 1, header.height}, why), nullptr)
            << name << ": the decoder holds the file to the size its header gave";
    }
}

// The new decoders must not change a pixel of what the game draws: every picture it ships (its 1x files, and
// every backdrop) decodes to what SDL_image made of it.
TEST_F(PictureDecoderTest, TheShippedPicturesDecodeToTheSamePixelsAsBefore) {
    ASSERT_EQ(IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG), IMG_INIT_PNG | IMG_INIT_JPG);
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(KESTRIN_SOURCE_DIR "/resources")) {
        const std::string path = entry.path().string();
        const std::string ext = entry.path().extension().string();
        if (ext != ".jpg" && (ext != ".png" || path.find('@') != std::string::npos)) continue;
        std::string why;
        SDL_Surface* decoded = picture::loadFile(path, why);
        ASSERT_NE(decoded, nullptr) << path << ": " << why;
        SDL_Surface* ours = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(decoded);
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr) << path;
        SDL_Surface* theirs = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(std::pair(ours->w, ours->h), std::pair(theirs->w, theirs->h)) << path;
        for (int y = 0; y < ours->h; ++y) {
            const auto* a = static_cast<const uint8_t*>(ours->pixels) + static_cast<size_t>(y) * ours->pitch;
            const auto* b = static_cast<const uint8_t*>(theirs->pixels) + static_cast<size_t>(y) * theirs->pitch;
            ASSERT_EQ(std::memcmp(a, b, static_cast<size_t>(ours->w) * 4), 0) << path << " row " << y;
        }
        SDL_FreeSurface(ours);
        SDL_FreeSurface(theirs);
        ++checked;
    }
    EXPECT_GT(checked, 200);
    IMG_Quit();
}

}  // namespace
