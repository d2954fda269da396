// The reminder chime: the built-in MP3, decoded from memory and played on a short-lived
// thread of its own. The caller never waits for it and no failure reaches the caller.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/env_switches.h"

namespace quorvel::lib {

inline constexpr float kReminderSoundVolume = 1.2f;

// The chime compiled into the program (an MP3 file).
std::span<const unsigned char> reminder_sound_bytes();

// The audio output element: "autoaudiosink" unless QUORVEL_AUDIO_SINK names another
// GStreamer sink (tests use "fakesink").
std::string audio_sink_name(const shell::EnvSwitches& switches);

// Lets another thread end a chime early (defined with the player).
class ChimeStop;

// Starts GStreamer once per process; later calls answer at once. Error "failed to init audio
// output: ...".
Result<void> init_audio_output();

// What a chime runs before it plays to start the sound system (init_audio_output; tests
// put a slow one in its place).
using AudioStarter = std::function<Result<void>()>;

// Plays the chime once, to its end, on the calling thread; a stop request ends it early with
// "stopped". Starts GStreamer first when no one has.
Result<void> play_reminder_sound(std::span<const unsigned char> sound, std::string_view sink_name,
                                 ChimeStop* stop = nullptr);

// Writes one diagnostic line; must be safe to call from any thread.
using ChimeLog = std::function<void(std::string_view line)>;

inline constexpr std::size_t kMaxPlayingChimes = 4;

// The chimes that play now; a managed state. Each request plays on a thread of its own, at
// most kMaxPlayingChimes at once. At destruction (the app ends) it stops them and waits for
// their threads, so no chime thread is still inside GStreamer while the process ends.
class Chimes {
 public:
  // Plays on the sink the switches name (audio_sink_name); without them, on the one the
  // environment names now.
  explicit Chimes(const shell::EnvSwitches& switches, std::size_t limit = kMaxPlayingChimes,
                  AudioStarter start_audio = init_audio_output);
  explicit Chimes(std::size_t limit = kMaxPlayingChimes);
  ~Chimes();
  Chimes(const Chimes&) = delete;
  Chimes& operator=(const Chimes&) = delete;

  // Logs "native reminder sound triggered" and plays the chime on its own thread, which starts
  // the sound system first and logs "native reminder sound completed" or "native reminder
  // sound failed: <why>". A request while `limit` chimes play is dropped at once with its
  // "failed" line. Returns at once.
  Result<void> play(ChimeLog log);

 private:
  struct Playing;
  void reap_finished();  // with mutex_ held

  const std::size_t limit_;
  const std::string sink_;
  const AudioStarter start_audio_;
  std::mutex mutex_;
  std::list<Playing> playing_;
};

}  // namespace quorvel::lib
