// The app handle: routing of calls, one answer per call, managed states, events, channels,
// the page wire format and start-up.
#include "shell/app.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "config/generate_context.h"
#include "quorvel_test_site_assets.h"
#include "scoped_env.h"
#include "shell/builder.h"
#include "shell/channel.h"
#include "shell/headless/headless_backend.h"
#include "shell/plugins/default_builder.h"

namespace quorvel::shell {
namespace {

using headless::HeadlessBackend;

// A plug-in named "store" (granted to the page) that records what reached it.
class RecordingPlugin : public Plugin {
 public:
  std::string_view name() const override { return "store"; }
  // The return value says whether the command is known here: false becomes a "not found"
  // rejection, while true means that the responder has been or will be answered.
  bool handle(App&, const PluginCall& call, Responder& responder) override {
    // Noted before the command is looked at, so a call missing from the list was stopped on its
    // way here.
    seen.emplace_back(call.command);
    if (call.command == "get") {
      responder.resolve(Json{{"scope", call.acl.grants.size()}});
      return true;
    }
    if (call.command == "later") {  // not granted; never reached
      return true;
    }
    if (call.command == "set") {  // reads its arguments carelessly
      // A missing key or a value that is not a string makes the JSON library throw. Nothing is
      // caught here, so the exception leaves handle and the caller has to turn it into a
      // rejection.
      responder.resolve(call.invocation.args.at("key").get<std::string>());
      return true;
    }
    return false;
  }
  std::vector<std::string> seen;
};

// A built app on a headless backend, not yet started: tests that need the main window call start
// or run themselves, while the others can already send calls.
struct Harness {
  explicit Harness(Builder builder = default_builder(), SetupHook setup = nullptr) {
    auto owned = std::make_unique<HeadlessBackend>();
    // Taken before ownership moves into the builder. It is valid as long as the app, which then
    // owns the backend, is alive.
    backend = owned.get();
    if (setup) builder.setup(std::move(setup));
    auto built = std::move(builder).build(config::build_context(quorvel::test_site::asset_table()),
                                          std::move(owned));
    // A fatal assertion returns from the enclosing function and cannot be used in a constructor,
    // so a failed build is only recorded here.
    EXPECT_TRUE(built.ok()) << built.error();
    app = std::move(built.value());
  }

  // Sends one call and pumps the loop once, since answers are delivered by the loop and not from
  // within invoke. Suited only to commands that answer during that pump: the callback refers to a
  // local list, so a later answer would write to a list that is gone. The test with a worker
  // thread calls invoke itself for that reason.
  Reply call(const std::string& name, Json args = Json::object(), Caller caller = {}) {
    // A list and not a single slot, so that a second answer is counted and does not replace the
    // first unseen.
    std::vector<Reply> replies;
    Invocation inv{name, std::move(args), std::nullopt, std::move(caller)};
    app->invoke(std::move(inv), [&](Reply r) { replies.push_back(std::move(r)); });
    backend->pump();
    EXPECT_EQ(replies.size(), 1u) << name;
    return replies.empty() ? Reply::failure("no reply") : replies.front();
  }

  HeadlessBackend* backend = nullptr;
  std::unique_ptr<App> app;
};

// A name without the plug-in prefix goes straight to the handler, so neither the window "other"
// nor the remote origin is held against the call. The handler returns false for names it does not
// know, which leaves the answer to the app.
TEST(Routing, ProgramCommandsGoToTheInvokeHandlerWithoutAclLookup) {
  Builder builder = default_builder();
  std::vector<std::string> handled;
  std::vector<const App*> apps;
  builder.invoke_handler([&](App& app, const Invocation& call, Responder& responder) {
    if (call.command != "get_tasks") return false;
    handled.push_back(call.caller.window);
    apps.push_back(&app);
    responder.resolve(Json::array({1, 2}));
    return true;
  });
  Harness h(std::move(builder));
  // A page from a foreign origin still reaches program commands: they have no permissions.
  Caller foreign{"other", "other", PageOrigin::remote("https://example.com/")};
  Reply r = h.call("get_tasks", Json::object(), foreign);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json::array({1, 2}));
  EXPECT_EQ(handled, std::vector<std::string>{"other"});
  EXPECT_EQ(apps, std::vector<const App*>{h.app.get()}) << "the handler gets the running app";
}

// Names are compared exactly: other letter case or a trailing blank makes an unknown command, and
// the message repeats the name unchanged. The plug-in prefix sends a name to the permission check
// first, so an unknown plug-in is reported as not allowed and not as not found.
TEST(Routing, UnknownNamesRejectWithTheNameAsSent) {
  Builder builder = default_builder();
  builder.invoke_handler([](App&, const Invocation& call, Responder& responder) {
    if (call.command != "get_tasks") return false;
    responder.resolve(nullptr);
    return true;
  });
  Harness h(std::move(builder));
  for (const std::string name : {"GET_TASKS", "get_tasks ", "", "plugin:nothing|here"}) {
    Reply r = h.call(name);
    EXPECT_FALSE(r.ok);
    if (name.starts_with("plugin:"))
      EXPECT_EQ(r.error, "Command plugin:nothing|here not allowed by ACL");
    else
      EXPECT_EQ(r.error, "Command " + name + " not found");
  }
}

TEST(Routing, PluginCommandsPassTheCheckThenReachTheirPlugin) {
  Builder builder = default_builder();
  auto plugin = std::make_unique<RecordingPlugin>();
  // The plug-in now belongs to the builder and later to the app; this pointer is only for reading
  // what it recorded.
  RecordingPlugin* store = plugin.get();
  builder.plugin(std::move(plugin));
  Harness h(std::move(builder));

  Reply granted = h.call("plugin:store|get");
  ASSERT_TRUE(granted.ok) << granted.error;
  EXPECT_EQ(granted.value["scope"], 2);  // "store|get" is granted twice, both local entries match

  // The permission check comes before the plug-in, so "later" is missing from the recorded list
  // below, although the plug-in has a branch for it.
  Reply refused = h.call("plugin:store|later");
  EXPECT_EQ(refused.error, "Command plugin:store|later not allowed by ACL");

  Reply unknown = h.call("plugin:store|keys");  // granted, but the plug-in has no such command
  EXPECT_EQ(unknown.error, "Command plugin:store|keys not found");
  // "keys" is listed because it passed the check; the plug-in then returned false, which produced
  // the not found message.
  EXPECT_EQ(store->seen, (std::vector<std::string>{"get", "keys"}));

  // Granted key whose plug-in is not added.
  EXPECT_EQ(h.call("plugin:menu|new").error, "Command plugin:menu|new not found");
}

// An exception must end in a rejection carrying its text, as it would otherwise leave the page
// waiting or reach the main loop. The last call shows that the same plug-in still works after it
// has thrown.
TEST(Routing, WhatAPluginOrTheHandlerThrowsRejectsTheCall) {
  Builder builder = default_builder();
  builder.invoke_handler([](App&, const Invocation& call, Responder&) -> bool {
    if (call.command != "explode") return false;
    throw std::runtime_error("handler tripped");
  });
  builder.plugin(std::make_unique<RecordingPlugin>());
  Harness h(std::move(builder));

  Reply handler = h.call("explode");
  EXPECT_FALSE(handler.ok);
  EXPECT_EQ(handler.error, "handler tripped");

  // The number 5 where a string is expected makes the JSON library throw in the plug-in. Only part
  // of the text is compared because the wording around it belongs to that library.
  Reply careless = h.call("plugin:store|set", Json{{"key", 5}});
  EXPECT_FALSE(careless.ok);
  EXPECT_NE(careless.error.find("type must be string"), std::string::npos) << careless.error;
  EXPECT_TRUE(h.call("plugin:store|set", Json{{"key", "fine"}}).ok);
}

TEST(Responder, ExactlyOneAnswerReachesThePage) {
  Builder builder = default_builder();
  builder.invoke_handler([](App&, const Invocation& call, Responder& responder) {
    // The first answer wins. The rejection and the second value that follow are dropped, so the
    // page sees 1 and the harness counts a single reply.
    if (call.command == "twice") {
      responder.resolve(1);
      responder.reject("second");
      responder.resolve(3);
      return true;
    }
    // Returning true claims the call. When its responder goes away without an answer, the page
    // still gets a rejection naming the command and is not left waiting.
    if (call.command == "silent") return true;  // claims the call but never answers
    return false;
  });
  Harness h(std::move(builder));
  Reply twice = h.call("twice");
  EXPECT_TRUE(twice.ok);
  EXPECT_EQ(twice.value, 1);
  Reply silent = h.call("silent");
  EXPECT_FALSE(silent.ok);
  EXPECT_EQ(silent.error, "command silent ended without an answer");
}

TEST(Responder, SettleResolvesValuesAndRejectsErrors) {
  // Uses a responder without an app, whose callback runs inside settle. The reply is therefore set
  // by the time the lambda returns, and the fallback shows up only if settle answered nothing.
  auto settled = [](auto result) {
    std::optional<Reply> reply;
    Responder responder("c", [&reply](Reply r) { reply = std::move(r); });
    responder.settle(std::move(result));
    return reply.value_or(Reply::failure("no answer"));
  };
  const Reply value = settled(Result<Json>(Json{{"a", 1}}));
  EXPECT_TRUE(value.ok);
  EXPECT_EQ(value.value, (Json{{"a", 1}}));
  const Reply failed = settled(Result<Json>(make_error("bad json")));
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "bad json");
  // Success without a value still has to answer the page, so it resolves with null.
  const Reply done = settled(Result<void>());
  EXPECT_TRUE(done.ok);
  EXPECT_TRUE(done.value.is_null());
  const Reply refused = settled(Result<void>(make_error("bad step")));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "bad step");
}

TEST(Responder, AnswerFromAnotherThreadArrivesOnTheMainThread) {
  Builder builder = default_builder();
  std::thread worker;
  builder.invoke_handler([&](App&, const Invocation&, Responder& responder) {
    // The responder is moved into the thread, which keeps it alive after the handler has returned.
    // Left behind, it would count as a call that ended without an answer.
    worker = std::thread([r = std::move(responder)]() mutable { r.resolve("late"); });
    return true;
  });
  Harness h(std::move(builder));
  std::optional<Reply> reply;
  std::thread::id delivered_on;
  h.app->invoke(Invocation{"slow", Json::object(), std::nullopt, {}}, [&](Reply r) {
    delivered_on = std::this_thread::get_id();
    reply = std::move(r);
  });
  // Joining first makes the next check meaningful: the worker has already resolved, so a missing
  // reply shows that the answer is waiting for the loop and was not delivered on the worker's
  // thread.
  worker.join();
  EXPECT_FALSE(reply.has_value());  // waits for the main loop
  EXPECT_TRUE(h.backend->pump_until([&] { return reply.has_value(); }, 2000));
  EXPECT_EQ(reply->value, "late");
  EXPECT_EQ(delivered_on, std::this_thread::get_id());
}

// The mutex makes this type neither copyable nor movable, so manage has to construct it in place
// from the arguments it is given.
struct Counter {
  explicit Counter(int v) : value(v) {}
  int value;
  std::mutex mutex;  // managed states need not be movable
};

TEST(ManagedState, RegisteredOnceAndLookedUpByType) {
  Builder builder = default_builder();
  builder.manage<Counter>(5);
  Harness h(std::move(builder));
  ASSERT_NE(h.app->try_state<Counter>(), nullptr);
  // The type is the key to a state, so asking for a type that was not registered gives a null
  // pointer.
  EXPECT_EQ(h.app->try_state<Counter>()->value, 5);
  EXPECT_EQ(h.app->try_state<std::string>(), nullptr);

  // Unlike try_state, this lookup returns an error that names the field and the command that
  // needed the state, so a missing registration can be traced from the page.
  auto missing = h.app->state_for<std::string>("reminderConfig", "set_reminder_schedule_command");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "state not managed for field `reminderConfig` on command "
            "`set_reminder_schedule_command`. You must call `.manage()` before using this "
            "command");
  // Registered later from the running app.
  h.app->manage<std::string>("late");
  EXPECT_EQ(*h.app->try_state<std::string>(), "late");
}

TEST(ManagedStateDeathTest, SecondRegistrationOfATypeIsFatal) {
  // The block runs in a child process, because the second registration ends the program with code
  // 101 and would otherwise take the test run with it.
  EXPECT_EXIT(
      {
        Builder builder;
        builder.manage<Counter>(1);
        builder.manage<Counter>(2);
      },
      testing::ExitedWithCode(101), "already managed");
}

TEST(Events, EmitReachesEveryListenerAndEmitToOnlyOneWindow) {
  Harness h;
  ASSERT_TRUE(h.app->start().ok());
  WindowDefinition side_window;
  side_window.label = "side";
  ASSERT_TRUE(h.backend->create_window(side_window).ok());
  // Creating windows may leave records too; clearing them lets the counts below start at zero.
  h.backend->clear_records();

  Caller side{"side", "side", PageOrigin::app_local()};
  // Sent with the default caller, which stands for the main window. The value returned by listen
  // identifies the registration, while 7 is the page's own handler number. The event message
  // carries both.
  Reply a = h.call("plugin:event|listen", {{"event", "reminder-triggered"}, {"handler", 7}});
  Reply b = h.call("plugin:event|listen", {{"event", "reminder-triggered"}, {"handler", 9}}, side);
  // Listens to another event, so a third message below would mean that names are not told apart.
  h.call("plugin:event|listen", {{"event", "other"}, {"handler", 11}});
  ASSERT_TRUE(a.ok && b.ok);

  ASSERT_TRUE(h.app->emit("reminder-triggered", {{"taskId", "t1"}}).ok());
  auto messages = h.backend->page_messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].window, "main");
  EXPECT_EQ(messages[0].message, (Json{{"type", "event"},
                                       {"event", "reminder-triggered"},
                                       {"id", a.value},
                                       {"handler", 7},
                                       {"payload", {{"taskId", "t1"}}}}));
  EXPECT_EQ(messages[1].window, "side");
  // One emit is recorded once, however many listeners it reached; the page messages count the
  // deliveries.
  ASSERT_EQ(h.backend->emitted().size(), 1u);
  EXPECT_EQ(h.backend->emitted()[0].event, "reminder-triggered");

  h.backend->clear_records();
  // Both windows listen to this event, so the single message shows that the target narrows the
  // delivery.
  ASSERT_TRUE(h.app->emit_to("side", "reminder-triggered", nullptr).ok());
  ASSERT_EQ(h.backend->page_messages().size(), 1u);
  EXPECT_EQ(h.backend->page_messages()[0].window, "side");

  h.backend->clear_records();
  // Removal goes by the registration id from listen, not by the handler number. After it only the
  // listener in the side window is left for this event.
  EXPECT_TRUE(
      h.call("plugin:event|unlisten", {{"event", "reminder-triggered"}, {"eventId", a.value}}).ok);
  ASSERT_TRUE(h.app->emit("reminder-triggered", 1).ok());
  ASSERT_EQ(h.backend->page_messages().size(), 1u);
  EXPECT_EQ(h.backend->page_messages()[0].window, "side");

  // The page's emit goes through the same road.
  h.backend->clear_records();
  EXPECT_TRUE(h.call("plugin:event|emit", {{"event", "other"}, {"payload", "x"}}).ok);
  ASSERT_EQ(h.backend->page_messages().size(), 1u);
  EXPECT_EQ(h.backend->page_messages()[0].message["handler"], 11);
}

TEST(Events, ListenersAreObservedAndAPageThatGoesTakesItsListenersAlong) {
  Harness h;
  ASSERT_TRUE(h.app->start().ok());
  WindowDefinition side_window;
  side_window.label = "side";
  ASSERT_TRUE(h.backend->create_window(side_window).ok());
  std::vector<std::string> observed;
  // The observer is told the event name at each listen call, whichever window it came from, and
  // has to be set before the calls it should see.
  h.app->on_listen([&](std::string_view event) { observed.emplace_back(event); });
  EXPECT_FALSE(h.app->has_listener("a"));
  Caller side{"side", "side", PageOrigin::app_local()};
  h.call("plugin:event|listen", {{"event", "a"}, {"handler", 1}});
  h.call("plugin:event|listen", {{"event", "b"}, {"handler", 2}}, side);
  EXPECT_EQ(observed, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(h.app->has_listener("a"));
  // Listeners are dropped by the window they belong to: "a" was registered by main and goes, "b"
  // belongs to side and stays. Without this, events would still be sent to a page that is no
  // longer there.
  h.app->forget_listeners("main");
  EXPECT_FALSE(h.app->has_listener("a"));
  EXPECT_TRUE(h.app->has_listener("b"));
  h.backend->clear_records();
  ASSERT_TRUE(h.app->emit("a", 1).ok());
  EXPECT_TRUE(h.backend->page_messages().empty());
}

TEST(Events, EmitFromAnotherThreadIsDeliveredOnTheMainThread) {
  Harness h;
  ASSERT_TRUE(h.call("plugin:event|listen", {{"event", "tick"}, {"handler", 1}}).ok);
  // emit returns ok on the worker as soon as the event is queued, so success here does not mean
  // that a page has received it.
  std::thread worker([&] { EXPECT_TRUE(h.app->emit("tick", 42).ok()); });
  worker.join();
  EXPECT_TRUE(h.backend->page_messages().empty());
  // The record of emitted events is also made on delivery, so both lists stay empty until the loop
  // is pumped.
  EXPECT_TRUE(h.backend->emitted().empty());
  h.backend->pump();
  ASSERT_EQ(h.backend->page_messages().size(), 1u);
  EXPECT_EQ(h.backend->page_messages()[0].message["payload"], 42);
  ASSERT_EQ(h.backend->emitted().size(), 1u);
}

TEST(Events, NamesAreChecked) {
  Harness h;
  EXPECT_EQ(h.app->emit("bad name", nullptr).error(), "invalid event name");
  EXPECT_EQ(h.app->emit("", nullptr).error(), "invalid event name");
  EXPECT_TRUE(h.app->emit("quorvel://resize", nullptr).ok());
  EXPECT_EQ(h.call("plugin:event|listen", {{"event", "a b"}, {"handler", 1}}).error,
            "invalid event name");
  // Without a handler number there is nothing in the page to deliver the event to, so the
  // registration is refused.
  EXPECT_FALSE(h.call("plugin:event|listen", {{"event", "a"}}).ok);  // no handler id
  // The page's target forms are accepted; other kinds of value are not.
  EXPECT_TRUE(
      h.call("plugin:event|listen", {{"event", "a"}, {"handler", 1}, {"target", {{"kind", "Any"}}}})
          .ok);
  EXPECT_TRUE(
      h.call("plugin:event|listen", {{"event", "a"}, {"handler", 2}, {"target", "main"}}).ok);
  EXPECT_FALSE(h.call("plugin:event|listen", {{"event", "a"}, {"handler", 3}, {"target", 5}}).ok);
}

TEST(Channels, MessagesArriveInOrderFromAnyThread) {
  Harness h;
  // A plain "id" member is not enough: an object counts as a channel only through its
  // "__channel__" member.
  auto bad = Channel::from_json(*h.app, "main", Json{{"id", 3}});
  EXPECT_FALSE(bad.ok());
  auto channel = Channel::from_json(*h.app, "main", Json{{"__channel__", 3}});
  ASSERT_TRUE(channel.ok());
  channel->send("first");
  // The thread works on a copy of the channel. Copies share one message counter, so its messages
  // get the indexes 1 and 2 after the 0 of the first one.
  std::thread worker([c = *channel] {
    c.send("second");
    c.send("third");
  });
  worker.join();
  h.backend->pump();
  auto messages = h.backend->page_messages();
  ASSERT_EQ(messages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].message["type"], "channel");
    EXPECT_EQ(messages[i].message["id"], 3);
    // The index starts at 0 and rises by one per message, which lets the receiver keep or restore
    // the order.
    EXPECT_EQ(messages[i].message["index"], i);
  }
  EXPECT_EQ(messages[2].message["message"], "third");
}

// An id is a plain unsigned 32-bit number: 4294967295 is the largest, and one more is refused
// rather than wrapped around to 0. Signs, blanks, trailing characters and a prefix in other letter
// case are refused, and so is a bare number.
TEST(Channels, ReadThePagesFormAndTheNativeForm) {
  Harness h;
  struct Case {
    Json value;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"__CHANNEL__:7", 7u},
      {"__CHANNEL__:4294967295", 4294967295u},
      {Json{{"__channel__", 9}}, 9u},
      {"__CHANNEL__:", std::nullopt},
      {"__CHANNEL__:7x", std::nullopt},
      {"__CHANNEL__:-7", std::nullopt},
      {"__CHANNEL__: 7", std::nullopt},
      {"__CHANNEL__:4294967296", std::nullopt},
      {" __CHANNEL__:7", std::nullopt},
      {"__channel__:7", std::nullopt},
      {7, std::nullopt},
      {Json{{"__channel__", -1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto channel = Channel::from_json(*h.app, "main", c.value);
    ASSERT_EQ(channel.ok(), c.id.has_value()) << c.value.dump();
    if (c.id) {
      EXPECT_EQ(channel->id(), *c.id) << c.value.dump();
    }
  }
}

TEST(PageWire, OneReplyOnTheCallbackOrTheErrorId) {
  Builder builder = default_builder();
  builder.invoke_handler([](App&, const Invocation& call, Responder& responder) {
    if (call.command != "echo") return false;
    // Arguments given as "__bytes__" arrive decoded in a field of their own and not as JSON. The
    // four base64 characters sent below make three bytes, hence the payload 3.
    if (call.bytes) {
      responder.resolve(call.bytes->size());
      return true;
    }
    responder.resolve(call.args);
    return true;
  });
  Harness h(std::move(builder));
  std::vector<Json> replies;
  auto send = [&](Json message) {
    // Each message is followed by a pump, so replies are collected in the order of sending and can
    // be checked by position.
    h.app->handle_page_message(message, Caller{}, [&](Json r) { replies.push_back(r); });
    h.backend->pump();
  };
  send({{"cmd", "echo"}, {"args", {{"a", 1}}}, {"callback", 1}, {"error", 2}});
  send({{"cmd", "nope"}, {"callback", 3}, {"error", 4}});
  send({{"cmd", "echo"}, {"callback", 5}, {"error", 6}});  // no args: an empty object
  send({{"cmd", "echo"}, {"args", {{"__bytes__", "AAEC"}}}, {"callback", 7}, {"error", 8}});
  send({{"args", 1}, {"callback", 9}, {"error", 10}});  // no cmd
  send({{"cmd", "echo"}});                              // no ids: nothing to answer on
  // Six messages give five replies, because the last one names no id to answer on.
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0], (Json{{"type", "reply"}, {"callback", 1}, {"payload", {{"a", 1}}}}));
  // A rejection uses the error id, here 4, and leaves the callback id 3 unused. The page tells
  // success from failure by the id alone, as the reply's type is the same for both.
  EXPECT_EQ(replies[1],
            (Json{{"type", "reply"}, {"callback", 4}, {"payload", "Command nope not found"}}));
  EXPECT_EQ(replies[2]["payload"], Json::object());
  EXPECT_EQ(replies[3]["payload"], 3);
  // The message without a command is answered as well, on its error id, since its ids can still be
  // read.
  EXPECT_EQ(replies[4]["callback"], 10);
}

// The depth counts from the message itself: one level for the message, one for the arguments and
// 510 arrays make 512, which is allowed. With 511 arrays it is 513 and refused. The text is
// checked before parsing so that hostile depths such as 100000 do not cost a level of recursion
// each.
TEST(PageWire, PageTextIsRefusedPastTheLimitBeforeItIsParsed) {
  auto text = [](std::size_t depth) {
    return "{\"cmd\": \"get_tasks\", \"args\": {\"x\": " + std::string(depth, '[') +
           std::string(depth, ']') + "}, \"callback\": 1, \"error\": 2}";
  };
  auto at_limit = parse_page_text(text(510));  // message, arguments and 510 arrays
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_EQ((*at_limit)["callback"], 1);
  for (std::size_t depth : {std::size_t{511}, std::size_t{100000}}) {
    auto deep = parse_page_text(text(depth));
    ASSERT_FALSE(deep.ok()) << depth;
    EXPECT_EQ(deep.error(), "invalid bridge message: JSON nests deeper than 512 levels");
  }
  // Text that is not JSON gets its own message, apart from the one for depth.
  EXPECT_EQ(parse_page_text("{\"cmd\": ").error(), "a page call must be a JSON text");
}

TEST(PageWire, ArgumentsNestedPastTheLimitAreRejectedForEveryName) {
  Builder builder = default_builder();
  builder.invoke_handler([](App&, const Invocation& call, Responder& responder) {
    if (call.command != "echo") return false;
    responder.resolve(call.args);
    return true;
  });
  Harness h(std::move(builder));
  // Built without copying the deep value: a copy recurses once per level. (Parsing a whole
  // message would copy it too, as its object grows; the backends check the text first.)
  auto message = [](const std::string& cmd, std::size_t depth) {
    Json args = Json::object();
    // The deep value is parsed on its own and then moved into place, not written as part of a
    // larger literal, which would copy it.
    args["x"] = Json::parse(std::string(depth, '[') + std::string(depth, ']'));
    Json message = Json::object();
    // Makes room for all four members at once, so adding them does not move the ones already
    // stored.
    message.get_ref<Json::object_t&>().reserve(4);
    message["cmd"] = cmd;
    message["callback"] = 1;
    message["error"] = 2;
    // Moved in last, once nothing more is added after it.
    message["args"] = std::move(args);
    return message;
  };
  const std::string rejection =
      "invalid bridge message: arguments: JSON nests deeper than 512 levels";
  // A handled command, two unknown ones and a plug-in call all get the same rejection, which shows
  // that the depth is checked before the name is routed or its permission looked up.
  for (const char* cmd : {"echo", "get_tasks", "no_such_command", "plugin:store|set"}) {
    // Here the depth counts from the arguments object, so 512 arrays make 513 levels, one too
    // many.
    for (std::size_t depth : {std::size_t{512}, std::size_t{100000}}) {
      std::vector<Json> replies;
      h.app->handle_page_message(message(cmd, depth), Caller{},
                                 [&](Json r) { replies.push_back(std::move(r)); });
      h.backend->pump();
      ASSERT_EQ(replies.size(), 1u) << cmd << " " << depth;
      EXPECT_EQ(replies[0]["callback"], 2) << cmd << " " << depth;
      EXPECT_EQ(replies[0]["payload"], rejection) << cmd << " " << depth;
    }
  }
  // One level less (the arguments object plus 511 arrays) reaches the command.
  std::vector<Json> replies;
  // Kept in a variable because the echoed payload is compared with it afterwards.
  Json at_limit = message("echo", 511);
  h.app->handle_page_message(at_limit, Caller{}, [&](Json r) { replies.push_back(std::move(r)); });
  h.backend->pump();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["callback"], 1);
  EXPECT_EQ(replies[0]["payload"], at_limit["args"]);
}

TEST(Start, CreatesMainFromTheContextThenRunsSetupOnce) {
  int runs = 0;
  bool main_existed = false;
  // The hook looks for the main window while it runs, which shows that the window exists before
  // setup begins and that setup code may use it.
  Harness h(default_builder(), [&](App& app) -> Result<void> {
    ++runs;
    main_existed = app.get_window("main").has_value();
    return {};
  });
  ASSERT_TRUE(h.app->start().ok());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(main_existed);
  auto state = h.app->get_window("main")->state();
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state->inner_size, (PhysicalSize{400, 600}));
  // Half of what is left on each axis: (1920 - 400) / 2 = 760 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(state->outer_position, (PhysicalPosition{760, 240}));  // centred on 1920 x 1080
  EXPECT_TRUE(state->visible);
  EXPECT_TRUE(state->focused);
  EXPECT_FALSE(state->decorated);
  EXPECT_EQ(state->title, "Quorvel");
}

// The build succeeds, as the hook runs only in start, and its error comes back without any prefix.
TEST(Start, SetupFailureIsReported) {
  Harness h(default_builder(), [](App&) -> Result<void> { return make_error("database locked"); });
  auto started = h.app->start();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "database locked");
}

// Plug-ins are initialised during the build, so this error appears before there is an app to
// start. The plug-in's name is put in front of its message to show which one failed.
TEST(Start, PluginThatFailsToInitialiseFailsTheBuild) {
  struct Broken : Plugin {
    std::string_view name() const override { return "broken"; }
    Result<void> initialize(App&) override { return make_error("no config"); }
    bool handle(App&, const PluginCall&, Responder&) override { return false; }
  };
  Builder builder = default_builder();
  builder.plugin(std::make_unique<Broken>());
  auto built = std::move(builder).build(config::build_context(quorvel::test_site::asset_table()),
                                        std::make_unique<HeadlessBackend>());
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), "failed to initialise plugin broken: no config");
}

// The per-user folders the shell and its web engine use: each home joined with the identifier,
// resolved by the app alone (a relative variable counts as unset, as for every folder).
TEST(Folders, PerUserFoldersJoinTheIdentifier) {
  // Built before the variables are set: the folders are worked out at each call, so later changes
  // to the environment still count.
  Harness h;
  ScopedEnv home("HOME", "/x/me");
  ScopedEnv data("XDG_DATA_HOME", "/x/data");
  ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
  ScopedEnv cache("XDG_CACHE_HOME", "/x/cache");
  EXPECT_EQ(h.app->app_data_dir().value(), "/x/data/app.quorvel.desktop");
  EXPECT_EQ(h.app->app_config_dir().value(), "/x/config/app.quorvel.desktop");
  EXPECT_EQ(h.app->app_cache_dir().value(), "/x/cache/app.quorvel.desktop");
  // A relative path is skipped in favour of .cache under HOME. Once HOME is unset too, nothing is
  // left to build a path from and the call fails.
  ScopedEnv relative_cache("XDG_CACHE_HOME", "cache");
  EXPECT_EQ(h.app->app_cache_dir().value(), "/x/me/.cache/app.quorvel.desktop");
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_FALSE(h.app->app_cache_dir().ok());
}

TEST(Lifecycle, RestartAndExitRequestsEndTheLoop) {
  Harness h;
  EXPECT_FALSE(h.app->restart_requested());
  // Marks the restart and also asks the backend to quit, since the program can only be started
  // anew once its loop has ended.
  h.app->request_restart();
  EXPECT_TRUE(h.app->restart_requested());
  EXPECT_TRUE(h.backend->quit_requested());

  // A new app, because the first one has already been asked to quit.
  Harness e;
  // Queued before run, so the request is made from inside the loop. Its code 3 then becomes the
  // return value of run.
  e.backend->dispatch([&] { e.app->request_exit(3); });
  EXPECT_EQ(e.app->run(), 3);
  EXPECT_EQ(e.app->exit_requested(), 3);
}

TEST(Lifecycle, ClosingTheLastWindowEndsTheLoop) {
  Harness h;
  // The main window does not exist yet when this is queued. It is looked up only when the task
  // runs, after run has started the app and created it.
  h.backend->dispatch([&] { (void)h.app->get_window("main")->close(); });
  // No exit code was requested, so ending because the last window closed counts as success.
  EXPECT_EQ(h.app->run(), 0);
  EXPECT_FALSE(h.app->get_window("main").has_value());
}

}  // namespace
}  // namespace quorvel::shell
