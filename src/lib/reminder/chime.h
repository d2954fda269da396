// The reminder chime: the built-in MP3, decoded from memory and played on a short-lived
// thread of its own. Nobody waits for it and no failure reaches the caller.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::lib {

inline constexpr float kReminderSoundVolume = 1.2f;

// The chime compiled into the program (an MP3 file).
std::span<const unsigned char> reminder_sound_bytes();

// The audio output element: "autoaudiosink" unless QUORVEL_AUDIO_SINK names another
// GStreamer sink (tests use "fakesink").
std::string audio_sink_name();

// Plays the chime once, to its end, on the calling thread.
Result<void> play_reminder_sound(std::span<const unsigned char> sound, std::string_view sink_name);

// Writes one diagnostic line; must be safe to call from any thread.
using ChimeLog = std::function<void(std::string_view line)>;

// Logs "native reminder sound triggered" and plays the chime on a detached thread, which
// logs "native reminder sound completed" or "native reminder sound failed: <why>".
// Returns at once.
Result<void> play_native_reminder_sound(ChimeLog log);

}  // namespace quorvel::lib
