// TolvoPluginTest.cpp - the component base: its dispatch codes, the connect sequence against a
// scripted service manager, disconnecting, and the ComponentService dispatch.
//
// A small test component and one test service module stand in for a plug-in; natively the OS
// stand-in records the debug lines and answers the assertion box.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/FakeServiceManager.h"
#include "framework/ServiceModule.h"
#include "os/os.h"
#include "os/os_posix.h"
#include "sdk/ExitSignal.h"
#include "sdk/HostApi.h"
#include "sdk/TolvoPlugin.h"

namespace {

// Put into a result before a dispatch, so that a test can tell an answer of 0 from a result that
// was never written.
constexpr uint32_t SENTINEL = 0xDEADBEEF;

// Handles no code. The tests only compare its address to see which service ended up in which
// global.
class NullService : public DispatchInterface {
 public:
  int dispatch(int, void*, void**, int) override { return 0; }
};

// Records the hooks it receives and makes the inherited children list reachable for tests. A child
// added here belongs to the component, which deletes it on unloading or disconnecting.
class TestComponent : public TolvoPlugin {
 public:
  std::vector<std::string> log;
  const char* getComponentName() override { return "Test Component"; }
  void onTeardown() override { log.push_back("teardown"); }
  void onLastHook() override { log.push_back("last hook"); }
  void addChild(TolvoPluginChild* child) { children.addItem(child); }
};

class RecordingChild : public TolvoPluginChild {
 public:
  explicit RecordingChild(std::vector<std::string>& log) : log(log) {}
  ~RecordingChild() override { log.push_back("child deleted"); }
  void start() override { log.push_back("child start"); }
  void stop() override { log.push_back("child stop"); }
  void notify(int value, int, int, int, int) override {
    log.push_back("child notify " + std::to_string(value));
  }
  // A reference, used even in the destructor, so the log must outlive the child. The fixture's
  // component outlives the locals of a test body; each test with a local log therefore makes the
  // component delete its children before it returns.
  std::vector<std::string>& log;
};

// The handler is a plain function pointer and cannot carry state, so the count lives at namespace
// scope and is reset by the test using it.
int handlerCalls = 0;
void countCall() { ++handlerCalls; }

TEST(GuardedDispatchTest, AnswersZeroForEveryExceptionAfterTheHandlerHasSeenIt) {
  // The setter returns the handler it replaces, so this call both checks that none was installed
  // and makes sure of it.
  ASSERT_EQ(setDispatchExceptionHandler(nullptr), nullptr) << "the plug-in installs none";
  EXPECT_EQ(guardedDispatch([]() -> int { throw 1; }), 0);
  EXPECT_EQ(guardedDispatch([]() -> int { throw os::stub::ExitCalled{3}; }), 0)
      << "without a handler even the exit signal is swallowed";

  handlerCalls = 0;
  setDispatchExceptionHandler(&countCall);
  EXPECT_EQ(guardedDispatch([]() -> int { return 7; }), 7);
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_EQ(guardedDispatch([]() -> int { throw std::bad_alloc(); }), 0);
  EXPECT_EQ(handlerCalls, 1);
  // Removes the handler for the tests that follow and confirms that it was still the installed
  // one.
  EXPECT_EQ(setDispatchExceptionHandler(nullptr), &countCall);
}

TEST(GuardedDispatchTest, PassExitSignalLetsOnlyTheExitThrough) {
  {
    // The inner scope ends this object before the last check, which looks at the handler its
    // destructor restored.
    PassExitSignal pass;
    try {
      guardedDispatch([]() -> int { throw os::stub::ExitCalled{5}; });
      ADD_FAILURE() << "the exit signal was swallowed";
    } catch (const os::stub::ExitCalled& exit) {
      EXPECT_EQ(exit.code, 5u);
    }
    // Under the same handler an ordinary exception still ends in 0, so only the exit signal gets
    // special treatment.
    EXPECT_EQ(guardedDispatch([]() -> int { throw std::runtime_error("x"); }), 0);
  }
  EXPECT_EQ(setDispatchExceptionHandler(nullptr), nullptr) << "the previous handler is back";
}

// The host side: a service manager with the three host APIs of connectHost.
class TolvoPluginTest : public ::testing::Test {
 protected:
  // Connecting fills process-wide pointers and the registry of static services, so each test
  // starts by clearing what an earlier one may have left.
  void SetUp() override {
    os::stub::reset();
    hostInfoApi = nullptr;
    g_tolvo = nullptr;
    g_secondApi = nullptr;
    destroyStaticServiceMgr();
  }
  void TearDown() override {
    destroyStaticServiceMgr();
    hostInfoApi = nullptr;
    g_tolvo = nullptr;
    g_secondApi = nullptr;
    // The manager is a fixture member and is destroyed after TearDown; the global must not keep
    // pointing to it.
    TIVANE_API_SVC = nullptr;
  }

  PassExitSignal exitSignal;  // a failed check inside a dispatch ends the test

  void addAllHostApis() {
    manager.addHostFactory(&hostInfoFactory);
    manager.addHostFactory(&secondFactory);
    manager.addHostFactory(&tolvoFactory);
  }

  // Each entry of args is the address of a value, so the manager is first stored as a
  // DispatchInterface pointer and that variable's address is passed.
  int connect(TvComponent& c) {
    DispatchInterface* m = &manager;
    void* args[] = {&m};
    return c.dispatch(TvComponent::CONNECT_HOST, nullptr, args, 1);
  }

  static std::vector<std::string> autoInitLines() {
    std::vector<std::string> out;
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    for (const std::string& l : os::stub::debugLines())
      if (l.rfind("Auto-initializing", 0) == 0) out.push_back(l);
    return out;
  }

  NullService hostInfo, second, tolvo;
  // The service type is left empty and each factory carries its own GUID, the key by which
  // connecting looks up the host APIs.
  FakeHostFactory hostInfoFactory{TvGuid{}, &hostInfo, HOST_INFO_API_GUID};
  FakeHostFactory secondFactory{TvGuid{}, &second, SECOND_API_GUID};
  FakeHostFactory tolvoFactory{TvGuid{}, &tolvo, TOLVO_API_GUID};
  FakeServiceManager manager;
  // Declared last and so destroyed first, while the manager, the factories and the exit handler
  // still exist.
  TestComponent component;
};

TEST_F(TolvoPluginTest, ConnectRunsTheSevenStepsInOrder) {
  addAllHostApis();
  // Has to exist before connecting, since the user pass goes through the modules known at that
  // moment; it is the 1 in the expected debug line.
  StaticServiceModule<NullService> module(serviceTypeGuid(fourCC("tv09")), "Test Service");
  std::vector<std::string> log;
  component.addChild(new RecordingChild(log));

  EXPECT_EQ(connect(component), 1);

  EXPECT_EQ(TIVANE_API_SVC, &manager);
  EXPECT_EQ(hostInfoApi, &hostInfo);
  EXPECT_EQ(g_secondApi, &second);
  EXPECT_EQ(g_tolvo, &tolvo);
  // Every host API acquired with hold 1.
  for (FakeHostFactory* f : {&hostInfoFactory, &secondFactory, &tolvoFactory})
    EXPECT_EQ(f->acquireHolds, std::vector<int>{1});
  // The system pass is reported even though it has no services, and it comes before the user pass.
  EXPECT_EQ(autoInitLines(),
            (std::vector<std::string>{"Auto-initializing 0 services (system pass)\n",
                                      "Auto-initializing 1 services (user pass)\n"}));

  // Order on the wire: HostInfoApi looked up, the user pass registers, TolvoApi looked up last.
  std::vector<int> codes = manager.codes();
  std::vector<int> want = {ServiceManagerApi::GET_FACTORY_BY_GUID,  // HostInfoApi
                           ServiceManagerApi::GET_FACTORY_BY_GUID,  // the second API
                           ServiceManagerApi::REGISTER_FACTORY,
                           ServiceManagerApi::GET_FACTORY_BY_GUID};  // TolvoApi
  EXPECT_EQ(codes, want);
  // Call 2 is the registration, which is not a lookup, so the GUIDs are checked at 0, 1 and 3.
  EXPECT_EQ(manager.calls[0].guid, HOST_INFO_API_GUID);
  EXPECT_EQ(manager.calls[1].guid, SECOND_API_GUID);
  EXPECT_EQ(manager.calls[3].guid, TOLVO_API_GUID);
  EXPECT_EQ(log, std::vector<std::string>{"child start"});

  // Disconnect without unloading first: the child stops, the module deregisters its factory,
  // the registry goes, and the teardown still runs once, so nothing of the library outlives it.
  DispatchInterface* factory = manager.firstArgs(ServiceManagerApi::REGISTER_FACTORY)[0];
  EXPECT_EQ(component.dispatch(TvComponent::DISCONNECT_HOST, nullptr, nullptr, 0), 1);
  EXPECT_EQ(manager.firstArgs(ServiceManagerApi::DEREGISTER_FACTORY),
            std::vector<DispatchInterface*>{factory});
  EXPECT_EQ(staticServiceMgr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"child start", "child stop", "child deleted"}));
  // No unloading was sent, so this one entry comes from the disconnect itself.
  EXPECT_EQ(component.log, std::vector<std::string>{"teardown"});
}

TEST_F(TolvoPluginTest, UnloadingBeforeDisconnectTearsDownOnce) {
  addAllHostApis();
  std::vector<std::string> log;
  component.addChild(new RecordingChild(log));
  EXPECT_EQ(connect(component), 1);

  // Unloading runs the teardown hook and deletes the children; the disconnect after it does
  // not run the teardown again.
  EXPECT_EQ(component.dispatch(TvComponent::ON_UNLOADING, nullptr, nullptr, 0), 1);
  // Checked before and after the disconnect: the first check shows that unloading ran the hook,
  // the second that the list did not grow.
  EXPECT_EQ(component.log, std::vector<std::string>{"teardown"});
  EXPECT_EQ(log.back(), "child deleted");
  EXPECT_EQ(component.dispatch(TvComponent::DISCONNECT_HOST, nullptr, nullptr, 0), 1);
  EXPECT_EQ(component.log, std::vector<std::string>{"teardown"});
}

TEST_F(TolvoPluginTest, OptionalApisMayBeMissing) {
  manager.addHostFactory(&tolvoFactory);
  connect(component);
  EXPECT_EQ(hostInfoApi, nullptr);
  EXPECT_EQ(g_secondApi, nullptr);
  EXPECT_EQ(g_tolvo, &tolvo);
  // A failed check would have raised an assertion box. Only the lookup of TolvoApi is treated as a
  // failure when it finds nothing, as the next test shows.
  EXPECT_TRUE(os::stub::boxCalls().empty());  // no check failed
}

TEST_F(TolvoPluginTest, MissingTolvoApiFailsItsChecks) {
  os::stub::nextBoxAnswer() = 2;  // Cancel: the handler breaks instead of ending the process
  struct Case {
    const char* what;
    bool factory;
    const char* expression;
  };
  // Two different ways to end without the API: no factory is found, or the factory hands out a
  // null service. Each must be reported by its own check.
  for (const Case& c : {Case{"no factory", false, "Expression: factory\n"},
                        Case{"a null service", true, "Expression: g_tolvo\n"}}) {
    SCOPED_TRACE(c.what);
    os::stub::debugLines().clear();
    g_tolvo = nullptr;
    FakeServiceManager m;
    FakeHostFactory nullTolvo{TvGuid{}, nullptr, TOLVO_API_GUID};
    if (c.factory) m.addHostFactory(&nullTolvo);
    DispatchInterface* mp = &m;
    void* args[] = {&mp};
    // Connecting still answers 1, because with Cancel the failed check does not stop the sequence.
    EXPECT_EQ(component.dispatch(TvComponent::CONNECT_HOST, nullptr, args, 1), 1);
    EXPECT_EQ(countReports(c.expression), 1);
    EXPECT_EQ(g_tolvo, nullptr);
  }
}

TEST_F(TolvoPluginTest, ComponentCodes) {
  EXPECT_STREQ(dispatchValue<const char*>(&component, 100), "Test Component");
  // notify and notifyExtended take five values and answer 0; 58115 reaches the children,
  // 58117 the last hook.
  std::vector<std::string> log;
  component.addChild(new RecordingChild(log));
  for (int code : {500, 600}) {
    for (int value : {0, 58115, 58117}) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(value));
      // Starts as SENTINEL, so the 0 expected below must really have been written.
      uint32_t result = SENTINEL;
      int v[5] = {value, 1, 2, 3, 4};
      void* args[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
      EXPECT_EQ(component.dispatch(code, &result, args, 5), 1);
      EXPECT_EQ(result, 0u);
    }
  }
  // Both codes are sent 58115, yet the child hears it once, and the last hook also runs once for
  // 58117. So only one of the two codes acts on the value and the other merely answers 0.
  EXPECT_EQ(log, std::vector<std::string>{"child notify 58115"});
  EXPECT_EQ(component.log, std::vector<std::string>{"last hook"});
  dispatchCall(&component, 410);  // deletes the child while its log still exists

  // Module handle and component string.
  void* handle = reinterpret_cast<void*>(0x10000000);
  EXPECT_EQ(dispatchCall(&component, 900, handle), 1);
  EXPECT_EQ(dispatchValue<void*>(&component, 910), handle);
  // Before a string has been set, the query is handled and answers null.
  EXPECT_EQ(dispatchValue<const char*>(&component, 1200), nullptr);
  char text[] = "from the host";
  dispatchCall(&component, 1100, static_cast<const char*>(text));
  text[0] = 'X';  // the component holds a copy
  EXPECT_STREQ(dispatchValue<const char*>(&component, 1200), "from the host");

  // Codes the component does not know return 0 and leave the result alone, which lets a caller
  // tell them from a handled code answering 0.
  for (int code : {0, 10, 99, 110, 300, 401, 1300, -1}) {
    SCOPED_TRACE(code);
    uint32_t result = SENTINEL;
    EXPECT_EQ(component.dispatch(code, &result, nullptr, 0), 0);
    EXPECT_EQ(result, SENTINEL);
  }
}

class ThrowingComponent : public TolvoPlugin {
 public:
  // Code 100 calls this before it has anything to store, so the exception leaves the caller's
  // result unwritten.
  const char* getComponentName() override { throw std::bad_alloc(); }
};

TEST_F(TolvoPluginTest, NoExceptionLeavesDispatch) {
  ThrowingComponent c;
  uint32_t result = SENTINEL;
  EXPECT_EQ(c.dispatch(100, &result, nullptr, 0), 0);
  EXPECT_EQ(result, SENTINEL);
}

// A ComponentService whose operations record what they were asked.
class TestService : public ComponentService {
 public:
  std::vector<std::string> abouts;
  TestComponent component;
  TvComponent* getComponent() override { return &component; }
  void showAbout() override { abouts.push_back("no owner"); }
  void showAbout(void* owner) override { abouts.push_back(owner ? "owner" : "null owner"); }
  const char* getVersionString() override { return "9.9"; }
  const char* getUpdateUrl(int beta) override { return beta ? "beta" : "release"; }
  // The object's own address serves as a pointer the test can recognise; the size of 7 is
  // unrelated to it.
  const void* getDataBlock() override { return this; }
  int getDataBlockSize() override { return 7; }
};

TEST_F(TolvoPluginTest, ComponentServiceCodes) {
  TestService s;
  EXPECT_EQ(dispatchValue<DispatchInterface*>(&s, 10), &s.component);
  // The overload is chosen by the number of parameters, not by the pointer's value: no parameter
  // gives "no owner", while a null one still reaches the overload with an owner.
  dispatchCall(&s, 20);
  dispatchCall(&s, 20, reinterpret_cast<void*>(0x1234));
  dispatchCall(&s, 20, static_cast<void*>(nullptr));
  EXPECT_EQ(s.abouts, (std::vector<std::string>{"no owner", "owner", "null owner"}));
  EXPECT_STREQ(dispatchValue<const char*>(&s, 40), "9.9");
  EXPECT_STREQ(dispatchValue<const char*>(&s, 70, 0), "release");
  // Any nonzero value is passed on as it is, so 2 selects beta just as 1 would.
  EXPECT_STREQ(dispatchValue<const char*>(&s, 70, 2), "beta");
  EXPECT_EQ(dispatchValue<const void*>(&s, 80), &s);
  EXPECT_EQ(dispatchValue<int>(&s, 90), 7);
  struct Case {
    int code;
    uint32_t result;
  };
  // All three codes count as handled, but 30 writes no result while 50 and 60 write 0 and 1.
  for (const Case& k : {Case{30, SENTINEL}, Case{50, 0}, Case{60, 1}}) {
    SCOPED_TRACE(k.code);
    uint32_t result = SENTINEL;
    EXPECT_EQ(s.dispatch(k.code, &result, nullptr, 0), 1);
    EXPECT_EQ(result, k.result);
  }
  for (int code : {0, 11, 100, 91}) {
    uint32_t result = SENTINEL;
    EXPECT_EQ(s.dispatch(code, &result, nullptr, 0), 0);
    EXPECT_EQ(result, SENTINEL);
  }
}

}  // namespace

#endif
