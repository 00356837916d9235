// Decoding the game's pictures with its own decoders (libspng for PNG, libjpeg-turbo's interface for JPEG) against
// SDL_image's IMG_Load, which the game used before, in the same run: from the same bytes in memory, so that
// only the decode is measured, then with the renderer's preparation after it, as the game draws them.
//
//   build-X/bench_picture_decode --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/internal/PictureDecoder.h"
#include "platform/internal/PicturePreparation.h"

using namespace platform;

namespace {

struct File {
    std::string name;
    std::vector<uint8_t> bytes;
    picture::Header header;
};

// 0: the JPEG backdrops at 3x (the sky, the ground, the home screen's); 1: the PNG backdrops at 3x (the menu, the
// about screen, the options overlay's); 2: a figure's sprites at 3x (its body, arm, arrow, bow frames and crossbow
// frames), small PNGs.
const std::vector<File>& files(int group) {
    static std::vector<File> sets[3];
    if (sets[group].empty()) {
        std::vector<std::string> names;
        if (group == 0) {
            names = {"background@3x.jpg", "background_bottom@3x.jpg", "home_screen/homescreenbg@3x.jpg"};
        } else if (group == 1) {
            names = {"home_screen/home-screen@3x.png", "home_screen/about@3x.png", "options/blurred_background_image@3x.png"};
        } else {
            for (const auto& e : std::filesystem::directory_iterator(KESTRIN_RESOURCE_DIR "/colors/red"))
                if (e.path().filename().string().find("@3x.png") != std::string::npos)
                    names.push_back("colors/red/" + e.path().filename().string());
        }
        for (const std::string& n : names) {
            File f{n, {}, {}};
            std::string why;
            if (!picture::readFile(KESTRIN_RESOURCE_DIR "/" + n, f.bytes, why) ||
                picture::readHeader(f.bytes.data(), f.bytes.size(), f.header, why) != picture::HeaderResult::Found)
                continue;
            sets[group].push_back(std::move(f));
        }
    }
    return sets[group];
}

SDL_Surface* withSdlImage(const File& f) {
    return IMG_Load_RW(SDL_RWFromConstMem(f.bytes.data(), static_cast<int>(f.bytes.size())), 1);
}

SDL_Surface* withOurs(const File& f) {
    std::string why;
    return picture::decode(f.bytes.data(), f.bytes.size(), f.header, why);
}

template <SDL_Surface* (*Decode)(const File&)>
void run(benchmark::State& state, bool prepare) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    const auto& set = files(static_cast<int>(state.range(0)));
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const File& f : set) {
            SDL_Surface* s = Decode(f);
            if (!s) {
                state.SkipWithError(("cannot decode " + f.name).c_str());
                return;
            }
            if (prepare) {
                SDL_Surface* p = render::preparePicture(s);
                benchmark::DoNotOptimize(p);
                SDL_FreeSurface(p);
            }
            pixels += static_cast<int64_t>(s->w) * s->h;
            SDL_FreeSurface(s);
        }
    }
    state.counters["files"] = static_cast<double>(set.size());
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_DecodeSdlImage(benchmark::State& state) { run<withSdlImage>(state, false); }
void BM_DecodeOurs(benchmark::State& state) { run<withOurs>(state, false); }
void BM_DecodeAndPrepareSdlImage(benchmark::State& state) { run<withSdlImage>(state, true); }
void BM_DecodeAndPrepareOurs(benchmark::State& state) { run<withOurs>(state, true); }

// Arg 0: the JPEG backdrops; 1: the PNG backdrops; 2: one figure's sprites.
BENCHMARK(BM_DecodeSdlImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndPrepareSdlImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndPrepareOurs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
