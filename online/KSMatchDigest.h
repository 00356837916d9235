#pragma once

// What both sides of an online match compare once a shot has come to rest: a digest of the match as it stands.

#include <cstdint>
#include <string>

class KSGameView;

// The match as text: the shots loosed, whose turn it is, each figure's health, and where every arrow lies, in
// launch order, to a hundredth of a point. Two games that played the same shots write the same text.
std::string matchDigestText(const KSGameView& match);
// FNV-1a, 64 bits, of that text.
std::uint64_t matchDigest(const KSGameView& match);
std::uint64_t fnv1a64(const std::string& text);
