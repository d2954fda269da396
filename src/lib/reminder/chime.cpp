#include "lib/reminder/chime.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvel::lib {
namespace {

// A pipeline or output device: brought down to NULL before its last reference goes.
struct ElementDeleter {
  void operator()(GstElement* element) const {
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
  }
};
using ElementPtr = std::unique_ptr<GstElement, ElementDeleter>;

// A new element with its floating reference taken, so that an owner can always drop it,
// whether or not a bin has taken a reference of its own.
GstElement* make_element(const char* factory, const char* name) {
  GstElement* element = gst_element_factory_make(factory, name);
  return element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr;
}

std::string error_text(GstMessage* message) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  return error ? error->message : "unknown error";
}

// decodebin exposes the decoded audio once it has recognised the stream.
void link_decoded_pad(GstElement*, GstPad* pad, gpointer convert) {
  g_autoptr(GstPad) sink = gst_element_get_static_pad(static_cast<GstElement*>(convert), "sink");
  if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
}

constexpr const char* kStopped = "stopped";

// Waits for one of `types`, an error or a stop request; answers the error text.
Result<void> wait_for(GstBus* bus, GstMessageType types) {
  g_autoptr(GstMessage) message = gst_bus_timed_pop_filtered(
      bus, 30 * GST_SECOND,
      static_cast<GstMessageType>(types | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
  if (!message) return make_error("timed out");
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) return make_error(error_text(message));
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION) return make_error(kStopped);
  return {};
}

}  // namespace

// A stop request reaches a chime through its bus, where the player waits.
class ChimeStop {
 public:
  void request() {
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (bus_) post_stop(bus_);
  }
  // False when a stop was requested already.
  bool attach(GstBus* bus) {
    std::lock_guard lock(mutex_);
    if (requested_) return false;
    bus_ = bus;
    return true;
  }
  void detach() {
    std::lock_guard lock(mutex_);
    bus_ = nullptr;
  }
  bool requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  static void post_stop(GstBus* bus) {
    gst_bus_post(bus, gst_message_new_application(nullptr, gst_structure_new_empty("stop")));
  }

  std::mutex mutex_;
  bool requested_ = false;
  GstBus* bus_ = nullptr;
};

namespace {

// Keeps the bus reachable by stop requests while the chime waits on it.
class AttachedBus {
 public:
  AttachedBus(ChimeStop* stop, GstBus* bus) : stop_(stop) {
    attached_ = !stop_ || stop_->attach(bus);
  }
  ~AttachedBus() {
    if (stop_ && attached_) stop_->detach();
  }
  AttachedBus(const AttachedBus&) = delete;
  AttachedBus& operator=(const AttachedBus&) = delete;
  bool attached() const { return attached_; }

 private:
  ChimeStop* stop_;
  bool attached_ = false;
};

}  // namespace

std::string audio_sink_name(const shell::EnvSwitches& switches) {
  const auto& chosen = switches.audio_sink;
  return chosen && !chosen->empty() ? *chosen : "autoaudiosink";
}

Result<void> init_audio_output() {
  g_autoptr(GError) init_error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &init_error))
    return make_error(std::string("failed to init audio output: ") +
                      (init_error ? init_error->message : "GStreamer could not be initialised"));
  return {};
}

Result<void> play_reminder_sound(std::span<const unsigned char> sound, std::string_view sink_name,
                                 ChimeStop* stop) {
  if (auto ready = init_audio_output(); !ready) return ready;
  if (stop && stop->requested()) return make_error(kStopped);

  // 1. The output device.
  std::string sink_factory(sink_name);
  ElementPtr sink(make_element(sink_factory.c_str(), "output"));
  if (!sink)
    return make_error("failed to init audio output: no audio output \"" + sink_factory + "\"");
  // Play in real time on every kind of output, test sinks included.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "sync"))
    g_object_set(sink.get(), "sync", TRUE, nullptr);
  if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
    return make_error("failed to init audio output: the audio output device could not be opened");

  // 2. The sink: a pipeline feeding the output through a volume control. The pipeline holds
  // its own references to the elements; ours go at every return.
  ElementPtr pipeline(make_element("pipeline", "reminder-chime"));
  g_autoptr(GstElement) source = make_element("appsrc", "chime");
  g_autoptr(GstElement) decode = make_element("decodebin", "decode");
  g_autoptr(GstElement) convert = make_element("audioconvert", "convert");
  g_autoptr(GstElement) resample = make_element("audioresample", "resample");
  g_autoptr(GstElement) volume = make_element("volume", "volume");
  if (!pipeline || !source || !decode || !convert || !resample || !volume)
    return make_error("failed to create audio sink: a GStreamer element is missing");
  gst_element_set_state(sink.get(), GST_STATE_NULL);
  gst_bin_add_many(GST_BIN(pipeline.get()), source, decode, convert, resample, volume, sink.get(),
                   nullptr);
  if (!gst_element_link(source, decode) ||
      !gst_element_link_many(convert, resample, volume, sink.get(), nullptr))
    return make_error("failed to create audio sink: the audio elements could not be linked");
  g_signal_connect(decode, "pad-added", G_CALLBACK(link_decoded_pad), convert);

  // 4. Volume, and the chime fed from memory without a copy (the source takes the buffer).
  g_object_set(volume, "volume", static_cast<gdouble>(kReminderSoundVolume), nullptr);
  g_object_set(source, "format", GST_FORMAT_BYTES, "is-live", FALSE, nullptr);
  gst_app_src_push_buffer(GST_APP_SRC(source),
                          gst_buffer_new_wrapped_full(
                              GST_MEMORY_FLAG_READONLY, const_cast<unsigned char*>(sound.data()),
                              sound.size(), 0, sound.size(), nullptr, nullptr));
  gst_app_src_end_of_stream(GST_APP_SRC(source));

  g_autoptr(GstBus) bus = gst_element_get_bus(pipeline.get());
  AttachedBus attached(stop, bus);
  if (!attached.attached()) return make_error(kStopped);

  // A stop is no failure of the step it interrupted.
  auto decode_failure = [](const std::string& why) {
    return make_error(why == kStopped ? why : "failed to decode reminder sound: " + why);
  };

  // 3. Decoding: the pipeline prerolls once the decoder has produced sound.
  if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    auto why = wait_for(bus, GST_MESSAGE_ERROR);
    return decode_failure(why.ok() ? std::string("the stream could not be started") : why.error());
  }
  if (auto prerolled = wait_for(bus, GST_MESSAGE_ASYNC_DONE); !prerolled)
    return decode_failure(prerolled.error());

  // 5.-6. Play to the end.
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  if (auto played = wait_for(bus, GST_MESSAGE_EOS); !played) return decode_failure(played.error());
  return {};  // 7. the pipeline and the output close when their owners go
}

struct Chimes::Playing {
  ChimeStop stop;
  std::thread thread;
  bool finished = false;
};

Chimes::Chimes(const shell::EnvSwitches& switches, std::size_t limit, AudioStarter start_audio)
    : limit_(limit), sink_(audio_sink_name(switches)), start_audio_(std::move(start_audio)) {}

Chimes::Chimes(std::size_t limit) : Chimes(shell::read_env_switches(), limit) {}

Chimes::~Chimes() {
  std::list<Playing> ending;
  {
    std::lock_guard lock(mutex_);
    for (auto& chime : playing_) chime.stop.request();
    ending.splice(ending.end(), playing_);
  }
  for (auto& chime : ending) chime.thread.join();
}

void Chimes::reap_finished() {
  for (auto it = playing_.begin(); it != playing_.end();) {
    if (!it->finished) {
      ++it;
      continue;
    }
    it->thread.join();  // its body has returned; only the thread's exit is left
    it = playing_.erase(it);
  }
}

Result<void> Chimes::play(ChimeLog log) {
  log("native reminder sound triggered");
  std::lock_guard lock(mutex_);
  reap_finished();
  if (playing_.size() >= limit_) {
    log("native reminder sound failed: dropped, " + std::to_string(limit_) +
        " chimes are playing already");
    return {};
  }
  Playing& chime = playing_.emplace_back();
  try {
    chime.thread = std::thread([this, &chime, log = std::move(log)] {
      // The first start of the sound system takes up to half a second: never on the caller's
      // thread, which is the window's main loop. The owner joins this thread, so a start still
      // running when the app ends is waited for.
      auto played = start_audio_();
      if (played) played = play_reminder_sound(reminder_sound_bytes(), sink_, &chime.stop);
      if (played)
        log("native reminder sound completed");
      else
        log("native reminder sound failed: " + played.error());
      std::lock_guard done(mutex_);
      chime.finished = true;
    });
  } catch (const std::system_error& error) {
    playing_.pop_back();
    return make_error(std::string("failed to start the chime thread: ") + error.what());
  }
  return {};
}

}  // namespace quorvel::lib
