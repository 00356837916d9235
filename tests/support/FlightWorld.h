#pragma once

// The clean world every figure and arrow test starts from: a reset virtual clock, no arrows in flight, an
// empty registry, the game's resources, the sounds (silent) and the log captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flight/KSArrow.h"
#include "flight/KSMatchLink.h"
#include "platform/AudioPlayer.h"
#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "player/KSPlayer.h"
#include "sound/KSSoundManager.h"

class TestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
        KSPlayer::initNewGame();
        platform::Bundle::setResourceDirectory(KESTRIN_RESOURCE_DIR);
        platform::Image::clearCache();
        platform::setLogSink([this](const std::string& line) { log.push_back(line); });
        platform::Audio::init(true);
        KSSoundManager::init();
        log.clear();
    }

    void TearDown() override {
        platform::setLogSink({});
        KSMatchLink::setCurrent({});
        KSArrow::resetForTests();
        KSPlayer::initNewGame();
        KSSoundManager::stopAllSounds();
        platform::RunLoop::main().reset();
    }

    // How often a sound has started so far. A sound does not start again while it plays, so tests that count
    // starts stop every sound between the events they count.
    static int plays(const std::string& id) {
        auto it = KSSoundManager::sounds().find(id);
        return it == KSSoundManager::sounds().end() ? -1 : it->second->playCount();
    }

    int logCount(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
    int logMentions(const std::string& part) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    std::vector<std::string> log;
};
