// ServiceModuleTest.cpp - service modules and staticServiceMgr: registration at construction,
// the start passes with their sweeps and warnings, the stop passes and the registry's end.
//
// Every test starts without a registry and builds its own modules; a module leaves the
// registry when it is destroyed, so the process-wide state does not leak between tests.
#include "framework/ServiceModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeServiceManager.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace {

// Each test builds ScriptedModule objects, whose construction enters them in the registry, then
// runs the start and stop passes and reads back what happened. The evidence comes from several
// places: the shared started log, the counters on each module, the calls recorded by
// FakeServiceManager, and this counter, which TestService raises on construction and lowers on
// destruction. The modules are locals of the test body, so they are gone before TearDown destroys
// the registry. Checks on captured debug output and reports are left out on Windows, because the
// os::stub hooks are used only elsewhere.
int liveServices = 0;

class TestService : public DispatchInterface {
 public:
  TestService() { liveServices++; }
  ~TestService() override { liveServices--; }
  int dispatch(int, void*, void**, int) override { return 0; }
};

// A module whose prerequisites are scripted and which logs its starts by name.
class ScriptedModule : public StaticServiceModule<TestService> {
 public:
  ScriptedModule(const char* name, std::vector<std::string>* log, ModuleList list = SERVICE_MODULES)
      : StaticServiceModule(serviceTypeGuid(fourCC("tv01")), name, list), name(name), log(log) {}

  // Asked anew on every check, so a test can make the answer depend on state that changes during a
  // pass. The default is ready at once.
  std::function<int()> ready = [] { return 1; };
  // Counts the sweeps that reached this module while it was still waiting, since a started module
  // is not asked again.
  int checks = 0;
  bool started = false;

  int prerequisitesMet() override {
    checks++;
    return ready();
  }
  void startModule() override {
    // The base start runs first and its outcome is not examined, so the log records that a start
    // was attempted, not that the factory reached a service manager.
    StaticServiceModule::startModule();
    started = true;
    log->push_back(name);
  }

 private:
  const char* name;
  std::vector<std::string>* log;
};

const char* labelOf(DispatchInterface* factory) {
  return dispatchValue<const char*>(factory, SERVICE_FACTORY_GET_LABEL);
}

class ServiceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    destroyStaticServiceMgr();
#if !defined(_WIN32)
    os::stub::reset();
    // Must follow the reset, so that the reset cannot undo it.
    os::stub::debuggerPresent() = true;
#endif
  }
  void TearDown() override {
    destroyStaticServiceMgr();
#if !defined(_WIN32)
    os::stub::reset();
#endif
  }

  FakeServiceManager manager;
  // Declared after manager because it holds a pointer to it: members are destroyed in reverse
  // order, so the installation ends before the manager does.
  ScopedServiceManager installed{&manager};
  std::vector<std::string> started;
};

TEST_F(ServiceModuleTest, FirstModuleCreatesTheRegistry) {
  ASSERT_EQ(nullptr, staticServiceMgr);
  ScriptedModule a("a", &started);
  ASSERT_NE(nullptr, staticServiceMgr);
  ScriptedModule b("b", &started);
  ScriptedModule s("s", &started, ServiceModule::SYSTEM_SERVICE_MODULES);

  EXPECT_EQ(2, serviceModuleCount());
  EXPECT_EQ(1, systemServiceModuleCount());
  // The registry stores the module's own address, in construction order within each list. The
  // system module s is item 0 of its own list although it was built third.
  EXPECT_EQ(&a, staticServiceMgr->serviceModules.getItem(0));
  EXPECT_EQ(&b, staticServiceMgr->serviceModules.getItem(1));
  EXPECT_EQ(&s, staticServiceMgr->systemServiceModules.getItem(0));
#if !defined(_WIN32)
  EXPECT_EQ((std::vector<std::string>{">\n", ">\n", ">>>\n", ">>>\n", ">>>\n"}),
            os::stub::debugLines());
#endif
}

TEST_F(ServiceModuleTest, UserPassRegistersInListOrderAndStopDeregistersInListOrder) {
  ScriptedModule a("first", &started);
  ScriptedModule b("second", &started);
  ScriptedModule c("third", &started);

  EXPECT_EQ(0, runUserStartPass());
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), started);
  ASSERT_EQ(3u, manager.factories.size());
  EXPECT_STREQ("first", labelOf(manager.factories[0]));
  EXPECT_STREQ("second", labelOf(manager.factories[1]));
  EXPECT_STREQ("third", labelOf(manager.factories[2]));
  // The module keeps the same factory object that it registered, not a second one.
  EXPECT_EQ(manager.factories[0], a.getFactories().getItem(0));
  EXPECT_EQ(1, a.checks);  // all ready: one sweep
  EXPECT_EQ(3, liveServices);
  EXPECT_EQ(dispatchValue<TvGuid>(manager.factories[0], SERVICE_FACTORY_GET_TYPE_GUID),
            serviceTypeGuid(fourCC("tv01")));

  // Taken before the stop, as the stop empties manager.factories. Comparing it with the
  // deregistrations shows that modules stop in the order they started, not in reverse.
  std::vector<DispatchInterface*> registered =
      manager.firstArgs(ServiceManagerApi::REGISTER_FACTORY);
  stopServiceModules();
  EXPECT_EQ(registered, manager.firstArgs(ServiceManagerApi::DEREGISTER_FACTORY));
  EXPECT_TRUE(manager.factories.empty());
  EXPECT_EQ(0, liveServices);  // each factory took its service with it
  EXPECT_EQ(0, a.getFactories().getNumItems());

  stopServiceModules();  // nothing left to stop
  // The count is cumulative: 3 from the first stop and none from the second.
  EXPECT_EQ(3, manager.countCalls(ServiceManagerApi::DEREGISTER_FACTORY));
  EXPECT_EQ(3, serviceModuleCount());  // the list keeps its modules
}

TEST_F(ServiceModuleTest, SweepsRetryUntilOneStartsNothing) {
  // Built before the module it depends on, so the first sweep reaches it too early. With "later"
  // ahead of it, both would start in one sweep and the retry would go untested.
  ScriptedModule waitsForLater("waitsForLater", &started);
  ScriptedModule never("never", &started);
  ScriptedModule later("later", &started);
  waitsForLater.ready = [&] { return later.started ? 1 : 0; };
  never.ready = [] { return 0; };

  EXPECT_EQ(1, runUserStartPass());
  // Sweep 1 starts "later", sweep 2 "waitsForLater", sweep 3 nothing.
  EXPECT_EQ((std::vector<std::string>{"later", "waitsForLater"}), started);
  // The never-ready module is asked in all three sweeps, including the last one that starts
  // nothing. "waitsForLater" is refused in sweep 1 and accepted in sweep 2, which makes 2 checks,
  // and "later" is accepted at its first.
  EXPECT_EQ(3, never.checks);
  EXPECT_EQ(2, waitsForLater.checks);
  EXPECT_EQ(1, later.checks);
  EXPECT_EQ(2u, manager.factories.size());
  EXPECT_EQ(3, serviceModuleCount());
#if !defined(_WIN32)
  EXPECT_EQ(1, countReports("Warning: 1 service modules not started due to missing "
                            "prerequisites"));
#endif
  stopServiceModules();
  // Only the two started modules have a factory to take back. The one that never started adds no
  // call.
  EXPECT_EQ(2, manager.countCalls(ServiceManagerApi::DEREGISTER_FACTORY));
}

TEST_F(ServiceModuleTest, SystemPassRunsOnlyTheSystemList) {
  ScriptedModule user("user", &started);
  ScriptedModule sys1("sys1", &started, ServiceModule::SYSTEM_SERVICE_MODULES);
  ScriptedModule sys2("sys2", &started, ServiceModule::SYSTEM_SERVICE_MODULES);
  ScriptedModule sys3("sys3", &started, ServiceModule::SYSTEM_SERVICE_MODULES);
  sys1.ready = [] { return 0; };
  sys3.ready = [] { return 0; };

  // The pass returns how many modules stayed unstarted, here sys1 and sys3. The refusal of sys1
  // does not keep sys2 behind it from starting.
  EXPECT_EQ(2, runSystemStartPass());
  EXPECT_EQ((std::vector<std::string>{"sys2"}), started);
  EXPECT_EQ(0, user.checks);
#if !defined(_WIN32)
  EXPECT_EQ(1, countReports("Warning: 2 system service modules not started due to missing "
                            "prerequisites"));
  // The user list has its own wording without "system", so this shows that the system pass did not
  // also report in the user pass's words.
  EXPECT_EQ(0, countReports("Warning: 2 service modules"));
#endif

  stopServiceModules();
  // sys2 is running at this point, yet stopping the user list leaves it alone. Only the system
  // stop below deregisters it.
  EXPECT_EQ(0, manager.countCalls(ServiceManagerApi::DEREGISTER_FACTORY));
  stopSystemServiceModules();
  EXPECT_EQ(1, manager.countCalls(ServiceManagerApi::DEREGISTER_FACTORY));
}

TEST_F(ServiceModuleTest, AnEmptyRegistryAfterDestructionStartsNothing) {
  ScriptedModule a("a", &started);
  // The registry goes while a is still alive. A registry created later does not pick the module up
  // again, because registration happens only at construction, so both lists stay empty below.
  destroyStaticServiceMgr();
  EXPECT_EQ(0, serviceModuleCount());
  EXPECT_EQ(0, runUserStartPass());  // no registry at all

  ensureStaticServiceMgr();
  EXPECT_EQ(0, serviceModuleCount());
  EXPECT_EQ(0, runUserStartPass());
  EXPECT_EQ(0, runSystemStartPass());
  stopServiceModules();
  EXPECT_TRUE(started.empty());
  // Not even a lookup reaches the service manager when there is nothing to start or stop.
  EXPECT_TRUE(manager.calls.empty());
}

TEST_F(ServiceModuleTest, ADestroyedModuleLeavesTheRegistry) {
  ScriptedModule a("a", &started);
  {
    // The inner scope ends this module's life before the pass, so a stale pointer left in the list
    // would be used by the start below.
    ScriptedModule gone("gone", &started);
    EXPECT_EQ(2, serviceModuleCount());
  }
  EXPECT_EQ(1, serviceModuleCount());
  runUserStartPass();
  EXPECT_EQ((std::vector<std::string>{"a"}), started);
  stopServiceModules();
}

#if !defined(_WIN32)

TEST_F(ServiceModuleTest, StartChecksTheRegistryAndTheServiceManager) {
  ScriptedModule a("a", &started);
  {
    ScopedServiceManager none(nullptr);
    // Called directly, not through a pass, so no prerequisite check comes first. The missing
    // service manager is reported, but the factory has already been created and stays with the
    // module.
    a.startModule();  // kept, but there is no one to register it with
  }
  EXPECT_EQ(1, countReports("Expression: TIVANE_API_SVC != NULL\nFile: "));
  EXPECT_EQ(1, a.getFactories().getNumItems());
  EXPECT_TRUE(manager.calls.empty());
  // Even a factory that was never registered must be released by a stop, and its service goes with
  // it.
  a.stopModule();
  EXPECT_EQ(0, liveServices);

  destroyStaticServiceMgr();
  // Here the service manager is installed again and the registry is missing, which gives a report
  // of its own.
  a.startModule();
  EXPECT_EQ(1, countReports("Expression: staticServiceMgr\nFile: "));
  a.stopModule();
}

#endif

}  // namespace
