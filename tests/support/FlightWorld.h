#pragma once

// The world every figure and arrow test starts from: the clean world with the game's sounds loaded (on the silent
// device), so that strikes, draws and whooshes can be counted.

#include <gtest/gtest.h>

#include <string>

#include "flight/KSArrow.h"
#include "platform/AudioPlayer.h"
#include "platform/RunLoop.h"
#include "player/KSPlayer.h"
#include "sound/KSSoundManager.h"
#include "tests/support/WorldTest.h"

class FlightWorld : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        KSSoundManager::init();
        log.clear();
    }

    // How often a sound has started so far. A sound does not start again while it plays, so tests that count
    // starts stop every sound between the events they count.
    static int plays(const std::string& id) {
        auto it = KSSoundManager::sounds().find(id);
        return it == KSSoundManager::sounds().end() ? -1 : it->second->playCount();
    }
};
