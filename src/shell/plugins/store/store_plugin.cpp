/*
 * Answers the page's store commands. load and get_store turn a name into a path and the path into
 * a rid; the other commands turn a rid into its StoreFile and act on that. Work in memory is
 * answered at once, while protected loads and every save and reload go to one worker, which
 * answers later. The plugin holds stores only through weak pointers, so it does not keep a closed
 * one alive. initialize() must run before handle(), as it sets the resource table and the worker.
 */
#include "shell/plugins/store/store_plugin.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "shell/app.h"
#include "shell/plugins/args.h"
#include "shell/plugins/resources/resource_table.h"
#include "shell/plugins/store/store_file.h"
#include "shell/serial_worker.h"

namespace quorvel::shell::plugins::store {
namespace {

namespace fs = std::filesystem;

class StorePlugin : public Plugin {
 public:
  StorePlugin(ReservedName reserved, std::optional<std::vector<std::string>> protected_names,
              std::shared_ptr<ProtectionKeys> keys)
      : reserved_(std::move(reserved)),
        protected_names_(std::move(protected_names)),
        keys_(std::move(keys)) {}

  // Writes what is still unsaved. Since the plugin holds weak pointers only, a store is reached
  // here only while something else, such as the resource table, still owns it. Nobody is left to
  // answer, so failures go to standard error.
  ~StorePlugin() override {
    worker_.reset();  // a save in progress ends before the flush below
    std::lock_guard lock(mutex_);
    for (const auto& [path, entry] : open_) {
      if (auto store = entry.store.lock()) {
        if (auto saved = store->flush(); !saved) {
          std::fprintf(stderr, "[store] %s\n", saved.error().c_str());
        }
      }
    }
  }

  std::string_view name() const override { return "store"; }

  Result<void> initialize(App& app) override {
    table_ = &resources::resource_table(app);
    // What the constructor was given wins; only gaps are filled from the app.
    if (!protected_names_) protected_names_ = app.context().protected_stores;
    if (!keys_) keys_ = secret_service_keys(app.context().identifier);
    worker_ = std::make_unique<SerialWorker>();
    return {};
  }

  // False means the command is unknown here and the responder was left unanswered.
  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    const std::string command(call.command);
    Result<Json> answer = make_error("");
    if (command == "load") {
      answer = load(app, call, responder);
    } else if (command == "get_store") {
      answer = get_store(app, call);
    } else if (is_store_command(command)) {
      answer = on_store(call, command, responder);
    } else {
      return false;
    }
    // on_worker() moves the responder away, and this relies on the one left behind counting as
    // answered. The null that such branches return is then not sent, and the worker's result is
    // the answer.
    if (!responder.answered()) responder.settle(std::move(answer));
    return true;
  }

 private:
  // The rid to hand out again, and a weak pointer that tells whether the store still lives.
  struct OpenStore {
    std::uint32_t rid = 0;
    std::weak_ptr<StoreFile> store;
  };

  // Lets through only commands on_store() knows, which is why its last step can treat anything but
  // "reload" as a save.
  static bool is_store_command(const std::string& command) {
    static const char* const kCommands[] = {"set",     "get",    "has",    "delete",
                                            "clear",   "reset",  "keys",   "values",
                                            "entries", "length", "reload", "save"};
    for (const char* name : kCommands) {
      if (command == name) return true;
    }
    return false;
  }

  // Work that waits on the Secret Service or on the disk (a save ends with fsync) runs on the
  // worker, in the order it was asked for; its answer comes from there. The main thread carries
  // the window's input and frames.
  void on_worker(Responder& responder, std::function<Result<Json>()> work) {
    // The responder must outlive the caller's frame, and holding it by shared pointer keeps the
    // task copyable.
    auto reply = std::make_shared<Responder>(std::move(responder));
    worker_->post([reply, work = std::move(work)] { reply->settle(work()); });
  }

  // Listed names go through the same normalizing as the page's, so "./auth.json" finds the
  // protection of "auth.json" and cannot be opened as a plain store. A listed name that is itself
  // refused matches nothing.
  std::optional<StoreProtection> protection_for(App& app, const fs::path& file) {
    auto folder = app.app_data_dir();
    if (!folder) return std::nullopt;
    for (const auto& name : *protected_names_) {
      auto listed = confined_store_path(*folder, name);
      if (listed && *listed == file) return StoreProtection{keys_, name};
    }
    return std::nullopt;
  }

  Result<fs::path> file_for(App& app, const PluginCall& call) {
    ASSIGN_OR_RETURN(auto name, string_arg(call, "path"));
    ASSIGN_OR_RETURN(auto folder, app.app_data_dir());
    auto file = confined_store_path(folder, name);
    // Only names directly in the folder are asked about: "./x.json" normalizes to "x.json" and is,
    // "sub/x.json" has a parent and is not.
    if (file && reserved_ && fs::path(name).lexically_normal().parent_path().empty() &&
        reserved_(file->filename().native()))
      return make_error("invalid store path " + name + ": reserved for the app's own data");
    return file;
  }

  // The open store of a file, when the page still holds it.
  std::optional<std::uint32_t> open_rid(const fs::path& file) {
    // The caller must hold mutex_, since a stale entry is erased here.
    auto it = open_.find(file.string());
    if (it == open_.end()) return std::nullopt;
    // Both tests are needed: a queued save can keep a store alive after its rid was closed, and
    // such a store must not be handed out again.
    if (it->second.store.expired() || !table_->get(it->second.rid)) {
      open_.erase(it);
      return std::nullopt;
    }
    return it->second.rid;
  }

  // An unprotected file is opened on the calling thread, a protected one on the worker. The
  // defaults count only when this call really opens the file; a store that is already open keeps
  // those it began with.
  Result<Json> load(App& app, const PluginCall& call, Responder& responder) {
    ASSIGN_OR_RETURN(auto file, file_for(app, call));
    Json defaults = Json::object();
    if (const Json& options = arg(call, "options"); options.is_object()) {
      // A null counts as not given.
      if (auto given = options.find("defaults"); given != options.end() && !given->is_null()) {
        if (!given->is_object()) {
          return make_error(invalid_args("options", call.command, "defaults must be an object"));
        }
        defaults = *given;
      }
    }
    auto protection = protection_for(app, file);
    // Messages name the file as the page does.
    ASSIGN_OR_RETURN(auto path, string_arg(call, "path"));
    std::string name = protection ? protection->name : std::move(path);
    if (!protection) return open(file, std::move(name), std::move(defaults), std::nullopt);
    // Everything from the call is captured by value, because the work runs after load() has
    // returned. `this` stays valid, as the destructor ends the worker first.
    on_worker(responder, [this, file = file, name = std::move(name), defaults = std::move(defaults),
                          protection = std::move(protection)]() mutable {
      return open(file, std::move(name), std::move(defaults), std::move(protection));
    });
    return Json(nullptr);
  }

  // The rid of the file's open store, opening it when the page holds none.
  Result<Json> open(const fs::path& file, std::string name, Json defaults,
                    std::optional<StoreProtection> protection) {
    {
      // Held only for the look-up: reading the file and waiting for the key below must not block
      // other commands.
      std::lock_guard lock(mutex_);
      if (auto rid = open_rid(file)) return Json(*rid);
    }
    ASSIGN_OR_RETURN(auto stored, read_store_file(file));
    ProtectedValues values{std::move(stored), Json::object()};
    if (protection) values = open_protected_values(std::move(values.opened), *protection);
    // Values from the file win, key by key: defaults {"a":1,"b":2} and a file {"b":3} give
    // {"a":1,"b":3}. A held value is not among the opened ones, so the page sees its default, if
    // there is one.
    Json entries = defaults;
    entries.update(values.opened);
    std::lock_guard lock(mutex_);
    // The lock was free in between, so look again. Two stores for one file would overwrite each
    // other's saves.
    if (auto rid = open_rid(file)) return Json(*rid);
    auto store =
        std::make_shared<StoreFile>(file, std::move(name), std::move(defaults), std::move(entries),
                                    std::move(protection), std::move(values.held));
    const std::uint32_t rid = table_->add(store);
    open_[file.string()] = OpenStore{rid, store};
    return Json(rid);
  }

  // Does not open anything: null when the file has no open store.
  Result<Json> get_store(App& app, const PluginCall& call) {
    ASSIGN_OR_RETURN(auto file, file_for(app, call));
    std::lock_guard lock(mutex_);
    if (auto rid = open_rid(file)) return Json(*rid);
    return Json(nullptr);
  }

  Result<Json> on_store(const PluginCall& call, const std::string& command, Responder& responder) {
    const Json& args = call.args();
    ASSIGN_OR_RETURN(auto rid, unsigned_arg(call, "rid"));
    // The range is checked before the cast, which would turn 4294967297 into 1 and reach another
    // store.
    auto store =
        rid > UINT32_MAX ? nullptr : table_->get_as<StoreFile>(static_cast<std::uint32_t>(rid));
    if (!store) return make_error("store " + std::to_string(rid) + " not found");
    // Read only by the commands that take a key, so the others do not fail for lack of one.
    auto key = [&]() { return string_arg(call, "key"); };
    if (command == "set") {
      ASSIGN_OR_RETURN(auto k, key());
      // A missing value is stored as null, and the key exists from then on.
      const Json* value = args.contains("value") ? &args["value"] : nullptr;
      RETURN_IF_ERROR(store->set(k, value ? *value : Json(nullptr)));
      return Json(nullptr);
    }
    if (command == "get") {
      ASSIGN_OR_RETURN(auto k, key());
      // `exists` tells a stored null from a missing key.
      auto value = store->get(k);
      return value ? Json{{"value", *value}, {"exists", true}}
                   : Json{{"value", nullptr}, {"exists", false}};
    }
    if (command == "has" || command == "delete") {
      ASSIGN_OR_RETURN(auto k, key());
      return Json(command == "has" ? store->has(k) : store->erase(k));
    }
    if (command == "clear") {
      store->clear();
      return Json(nullptr);
    }
    if (command == "reset") {
      store->reset();
      return Json(nullptr);
    }
    if (command == "keys") return Json(store->keys());
    if (command == "values") return Json(store->values());
    if (command == "length") return Json(store->length());
    if (command == "entries") {
      Json out = Json::array();
      for (auto& [k, v] : store->entries()) out.push_back(Json::array({k, v}));
      return out;
    }
    // Saves and reloads share the worker, so a reload never reads a file that an earlier save
    // has yet to write.
    on_worker(responder, [store, reload = command == "reload"]() -> Result<Json> {
      // The captured pointer keeps the store alive until the work is done, even if the page closes
      // it meanwhile.
      RETURN_IF_ERROR(reload ? store->reload() : store->save());
      return Json(nullptr);
    });
    return Json(nullptr);
  }

  const ReservedName reserved_;
  // Nothing here means "take the context's list" at initialize(); an empty list means that no file
  // is protected.
  std::optional<std::vector<std::string>> protected_names_;
  std::shared_ptr<ProtectionKeys> keys_;
  resources::ResourceTable* table_ = nullptr;
  std::mutex mutex_;
  // Keyed by the path file_for() gives. Guarded by mutex_, as open() may run on the worker while
  // the page's other commands look here.
  std::map<std::string, OpenStore> open_;
  std::unique_ptr<SerialWorker> worker_;
};

}  // namespace

// The missing names and key source are filled in by initialize().
std::unique_ptr<Plugin> create(ReservedName reserved) {
  return std::make_unique<StorePlugin>(std::move(reserved), std::nullopt, nullptr);
}

// Both are given, so initialize() neither reads the context's list nor, unless `keys` is null,
// turns to the Secret Service.
std::unique_ptr<Plugin> create(std::vector<std::string> protected_names,
                               std::shared_ptr<ProtectionKeys> keys, ReservedName reserved) {
  return std::make_unique<StorePlugin>(std::move(reserved), std::move(protected_names),
                                       std::move(keys));
}

}  // namespace quorvel::shell::plugins::store
