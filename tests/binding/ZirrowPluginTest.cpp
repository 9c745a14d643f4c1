// ZirrowPluginTest.cpp - the Zirrow component: identity codes, the host-folder rule, the About
// box, the teardown, and connecting to a scripted host, which registers the four services.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <algorithm>
#include <string>
#include <vector>

#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "binding/ZirrowConfigPage.h"
#include "binding/ZirrowPlugin.h"
#include "framework/FakeServiceManager.h"
#include "framework/ServiceModule.h"
#include "os/os.h"
#include "os/os_posix.h"
#include "sdk/HostApi.h"

namespace {

// Drives the exported plug-in object through numeric dispatch codes, as a host would, and checks
// the answers against stubs of the operating system and a scripted service manager. Plug-in state
// is global: the settings, the hotkey window, the host pointers and the module registry outlive a
// test body. The fixture therefore rebuilds the registry before each test and takes down the
// hotkey and host pointers after it. Tests that read recorded events clear the log after their own
// setup, so that it holds just the calls under test.
constexpr uint32_t SENTINEL = 0xDEADBEEF;

// disconnectHost destroys staticServiceMgr, and a later connect would register nothing: each
// test starts from a registry that holds the plug-in's four modules again, in their order.
void restoreModuleRegistry() {
  // The count alone decides: a registry of the right size is kept without a look at which modules
  // it holds.
  if (serviceModuleCount() == ZIRROW_SERVICE_MODULE_COUNT) return;
  // The old registry goes first, so that the loop does not append the four modules behind ones
  // left in it.
  destroyStaticServiceMgr();
  ensureStaticServiceMgr();
  for (int i = 0; i < ZIRROW_SERVICE_MODULE_COUNT; ++i)
    staticServiceMgr->serviceModules.addItem(zirrowServiceModules()[i]);
}

class ZirrowPluginTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    restoreModuleRegistry();
  }
  void TearDown() override {
    unregisterHotkey(true);
    // These globals may point to fakes that live on a test's stack, which is gone by now; left
    // set, they would dangle into the next test.
    hostInfoApi = nullptr;
    TIVANE_API_SVC = nullptr;
    FakeHostTest::TearDown();
  }
  DispatchInterface* component() { return TVC_component(); }
  static DispatchInterface* TVC_component() {
    // The cast chooses which interface of the plug-in answers. Codes 100, 120, 210, 400, 410 and
    // 1000 are sent to this side, while 10 to 90 go to the ComponentService side, so the two
    // pointers are not interchangeable.
    return static_cast<TvComponent*>(&exportedComponent());
  }
};

TEST_F(ZirrowPluginTest, IdentityCodes) {
  DispatchInterface* c = component();
  EXPECT_STREQ(dispatchValue<const char*>(c, 100), "Tolvo Zirrow");
  const TvGuid guid = {
      0xF4D3C823, 0x5187, 0x462E, {0xB7, 0x33, 0x3B, 0x3B, 0x21, 0x94, 0x7C, 0x68}};
  EXPECT_EQ(dispatchValue<TvGuid>(c, 120), guid);

  ZirrowPlugin& plugin = exportedComponent();
  ComponentService* s = &plugin;
  EXPECT_EQ(dispatchValue<DispatchInterface*>(s, 10), c);
  EXPECT_STREQ(dispatchValue<const char*>(s, 40), "1.4");
  // Copied into a string, so that the comparison below does not depend on the returned pointer
  // keeping its text across later calls.
  const std::string release = dispatchValue<const char*>(s, 70, 0);
  EXPECT_EQ(release, "http://updates.tolvo-plugins.net/latest32_zirrow");
  // A nonzero flag selects the beta name, whatever its sign or size; 0 above gives the plain one.
  for (int flag : {1, -1, 100})
    EXPECT_EQ(std::string(dispatchValue<const char*>(s, 70, flag)), release + "_beta");
  EXPECT_EQ(dispatchValue<int>(s, 90), 143);
  EXPECT_NE(dispatchValue<const void*>(s, 80), nullptr);
}

// The file name is dropped, then one trailing folder if its whole name is Release or Debug in any
// letter case, and separators come out as single backslashes. "C:/Tools\Tolvo/Release/host.exe"
// loses "host.exe", then "Release", and becomes "C:\Tools\Tolvo\". A path without a folder gives
// null, not an empty string.
TEST_F(ZirrowPluginTest, HostFolderRule) {
  struct Case {
    const char* path;
    const char* folder;  // null: hostFolder is null
  };
  const Case cases[] = {
      {"C:\\Tools\\Tolvo\\Release\\host.exe", "C:\\Tools\\Tolvo\\"},
      {"C:\\Tools\\Tolvo\\host.exe", "C:\\Tools\\Tolvo\\"},
      {"C:\\Tools\\Tolvo\\release\\host.exe", "C:\\Tools\\Tolvo\\"},
      {"C:\\Tools\\Tolvo\\DEBUG\\host.exe", "C:\\Tools\\Tolvo\\"},
      {"C:\\Tools\\Tolvo\\Debug\\host.exe", "C:\\Tools\\Tolvo\\"},
      {"C:\\Debug\\Tolvo\\host.exe", "C:\\Debug\\Tolvo\\"},  // only the last folder counts
      {"C:\\Tools\\Debugger\\host.exe", "C:\\Tools\\Debugger\\"},
      {"C:/Tools/Tolvo/host.exe", "C:\\Tools\\Tolvo\\"},
      {"C:/Tools\\Tolvo/Release/host.exe", "C:\\Tools\\Tolvo\\"},
      {"\\\\server\\share\\Tolvo\\host.exe", "server\\share\\Tolvo\\"},
      {"C:\\\\Tools\\\\host.exe", "C:\\Tools\\"},
      {"host.exe", nullptr},
      {"", nullptr},
      {"C:\\Release\\host.exe", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    os::stub::moduleFileName() = c.path;
    // A leftover value makes the null cases meaningful: loading must overwrite the folder, not
    // just leave it unset.
    hostFolder.set("stale");
    EXPECT_EQ(dispatchCall(component(), 400), 1);
    if (c.folder) {
      EXPECT_STREQ(hostFolder.value(), c.folder);
    } else {
      EXPECT_EQ(hostFolder.value(), nullptr);
    }
  }
}

// A HostInfoApi that answers getHostInstance with a fixed handle.
class FakeHostInfo : public DispatchInterface {
 public:
  void* instance = reinterpret_cast<void*>(0x00400000);
  int calls = 0;
  int dispatch(int code, void* result, void**, int) override {
    // Follows the dispatch convention: 0 means the code is not handled, 1 means it is, with the
    // answer written through result.
    if (code != HostInfoApi::GET_HOST_INSTANCE) return 0;
    ++calls;
    dispatchResult(result, instance);
    return 1;
  }
};

TEST_F(ZirrowPluginTest, OnLoadedAsksTheHostInstanceAndCopesWithoutHostInfo) {
  os::stub::moduleFileName() = "C:\\Tolvo\\Release\\host.exe";
  FakeHostInfo info;
  hostInfoApi = &info;
  dispatchCall(component(), 400);
  EXPECT_EQ(info.calls, 1);
  EXPECT_STREQ(hostFolder.value(), "C:\\Tolvo\\");

  hostInfoApi = nullptr;  // no HostInfoApi: the null handle still names the program
  // Cleared so that the second check cannot pass on the folder found by the first load.
  hostFolder.set(nullptr);
  dispatchCall(component(), 400);
  EXPECT_STREQ(hostFolder.value(), "C:\\Tolvo\\");
}

TEST_F(ZirrowPluginTest, AboutBoxWithAndWithoutOwner) {
  ComponentService* s = &exportedComponent();
  dispatchCall(s, 20);
  void* owner = reinterpret_cast<void*>(0x4242);
  dispatchCall(s, 20, owner);
  const auto& boxes = os::stub::boxCalls();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[1].owner, owner);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.caption, "About This Plugin");
    EXPECT_EQ(box.type, 0x40u);
  }
  const std::string& text = boxes[0].text;
  const std::string first =
      "Tolvo Zirrow 1.4 - Use Regular Expressions to transform a clipboard text into a URL to "
      "navigate.\n";
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind(first, 0), 0u) << text;
  // Then the author line with the year, an empty line and two library lines.
  std::string rest = text.substr(first.size());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = rest.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(rest.substr(start, nl - start));
  // The piece after the last line break counts as a line too; a text ending in a break would give
  // a fifth, empty line and fail the count.
  lines.push_back(rest.substr(start));
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_NE(lines[0].find("2008"), std::string::npos);
  EXPECT_EQ(lines[1], "");
  EXPECT_NE(lines[2].find("Boost.Regex"), std::string::npos);
  EXPECT_EQ(boxes[1].text, text);
}

TEST_F(ZirrowPluginTest, UnloadingTakesTheHotkeyDownAndEmptiesBothLists) {
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = 3;
  registerHotkey();
  ASSERT_NE(hotkeyWindow, nullptr);
  addLiveEntry("a", "b");
  workingSettings.entries.addItem(new PatternEntry("w", "x", "y", 0, 1));
  os::stub::hotkeyEvents().clear();

  EXPECT_EQ(dispatchCall(component(), 410), 1);
  EXPECT_EQ(liveSettings.count(), 0);
  EXPECT_EQ(workingSettings.count(), 0);
  EXPECT_EQ(hotkeyWindow, nullptr);
  std::vector<std::string> whats;
  for (const auto& e : os::stub::hotkeyEvents()) whats.push_back(e.what);
  // The order matters: the hotkey belongs to the window, and Windows refuses to unregister a class
  // while a window of it exists.
  EXPECT_EQ(whats, (std::vector<std::string>{"unregister", "destroy", "unregisterClass"}));
}

// At namespace scope because the closer is installed as a plain function pointer and cannot carry
// state of its own.
int closerCalls = 0;

// What the window layer's closer does when the page is still open: the page's WM_DESTROY
// registers the hotkey again.
void closeAnOpenPage() {
  ++closerCalls;
  registerHotkey();
}

// If the hotkey went down first, the closer's registration would bring it back and leave a window
// behind after unloading.
TEST_F(ZirrowPluginTest, UnloadingClosesTheWindowsBeforeTheHotkeyGoesDown) {
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = 3;
  registerHotkey();
  os::stub::hotkeyEvents().clear();
  closerCalls = 0;
  WindowCloser previous = setWindowCloser(&closeAnOpenPage);

  EXPECT_EQ(dispatchCall(component(), 410), 1);
  // Restored before the checks, since a failing ASSERT leaves the test at once and would keep this
  // closer installed for later tests.
  setWindowCloser(previous);
  EXPECT_EQ(closerCalls, 1);
  EXPECT_EQ(hotkeyWindow, nullptr);
  std::vector<std::string> whats;
  for (const auto& e : os::stub::hotkeyEvents()) whats.push_back(e.what);
  // Whatever the closer registered, the last steps take the hotkey, window and class down.
  ASSERT_GE(whats.size(), 3u);
  // Just the tail is compared, because the closer's own registration adds events before it.
  EXPECT_EQ(std::vector<std::string>(whats.end() - 3, whats.end()),
            (std::vector<std::string>{"unregister", "destroy", "unregisterClass"}));
  EXPECT_NE(std::find(whats.begin(), whats.end(), "register"), whats.end());

  closePluginWindows();  // none installed: nothing happens
  EXPECT_EQ(closerCalls, 1);
}

TEST_F(ZirrowPluginTest, ConnectRegistersTheFourServicesAndDisconnectRemovesThem) {
  FakeServiceManager manager;
  FakeTolvoApi hostTolvo;
  FakeHostFactory tolvoFactory{TvGuid{}, &hostTolvo, TOLVO_API_GUID};
  manager.addHostFactory(&tolvoFactory);
  DispatchInterface* m = &manager;
  // Arguments travel as an array of pointers to the values, so the slot holds the address of the
  // variable m, not the manager itself.
  void* args[] = {&m};
  ASSERT_EQ(component()->dispatch(210, nullptr, args, 1), 1);
  EXPECT_EQ(g_tolvo, &hostTolvo);

  struct Expected {
    const char* label;
    uint32_t type;
  };
  const Expected expected[] = {{"Tolvo Component Service", fourCC("tv03")},
                               {"Tolvo Clipboard Monitoring Service", fourCC("tv01")},
                               {"Tolvo Configuration Page Service", fourCC("tv02")},
                               {"Tolvo Popup Modifier Service", fourCC("tv04")}};
  std::vector<DispatchInterface*> registered =
      manager.firstArgs(ServiceManagerApi::REGISTER_FACTORY);
  // Stops here on a wrong count, because the loop and the later checks index into this list.
  ASSERT_EQ(registered.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_STREQ(dispatchValue<const char*>(registered[i], 200), expected[i].label);
    EXPECT_EQ(dispatchValue<TvGuid>(registered[i], 101), serviceTypeGuid(expected[i].type));
  }
  EXPECT_NE(std::find(os::stub::debugLines().begin(), os::stub::debugLines().end(),
                      "Auto-initializing 4 services (user pass)\n"),
            os::stub::debugLines().end());

  // The component service is a second component, handed out as its ComponentService side.
  DispatchInterface* service = dispatchValue<DispatchInterface*>(registered[0], 300, 0);
  ASSERT_NE(service, nullptr);
  EXPECT_NE(dispatchValue<DispatchInterface*>(service, 10), component());
  EXPECT_STREQ(dispatchValue<const char*>(dispatchValue<DispatchInterface*>(service, 10), 100),
               "Tolvo Zirrow");
  // Hands the instance obtained with code 300 back to the same factory; it is not used after this.
  EXPECT_EQ(dispatchValue<int>(registered[0], 310, service), 1);

  EXPECT_EQ(dispatchCall(component(), 1000), 1);
  // Compares pointers only: the same four factories must be withdrawn, in the order they were
  // registered.
  EXPECT_EQ(manager.firstArgs(ServiceManagerApi::DEREGISTER_FACTORY), registered);
  EXPECT_EQ(staticServiceMgr, nullptr);
}

}  // namespace

#endif
