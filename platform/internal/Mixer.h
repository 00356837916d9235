#pragma once

// The state of the sound device that the players share with Audio: whether the mixer is open, and the mixer
// channels, one for each player.

#include <memory>

namespace platform {
class AudioPlayer;
}

namespace platform::mixer {

bool isInitialised();
bool isOpen();
// Whether SDL_mixer's device is open now: the silent one may be closed while players still answer.
bool deviceOpen();
// Opens the silent device again if it was closed, so that a sound can be decoded; false when sound is off.
bool ensureDecoder();

// Players keep their channel for life; freed channels are handed out again before new ones are made.
int takeChannel();
void releaseChannel(int channel);
// The mixer has one music stream: the streamed player on it now (null for none), and its volume.
const AudioPlayer* musicOwner();
void setMusicOwner(const AudioPlayer* player);
void setMusicVolume(int volume);

// Whether the device waits for startDeferred; players made meanwhile are listed to be decoded then.
bool isDeferred();
void addDeferred(const std::weak_ptr<AudioPlayer>& player);

}  // namespace platform::mixer
