// PluginBoundaryTest.cpp - Zirrow.tvc at its module boundary: the exports, every component and
// component-service code, the four service registrations, acquiring and returning services,
// and the About box.
#include <algorithm>
#include <cstring>

#include "PluginFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

constexpr uint32_t SENTINEL = 0xDEADBEEF;

TEST_F(PluginTest, ExportsVersionAndImportPatch) {
  EXPECT_EQ(host.reportedVersion(), 8);
  EXPECT_EQ(host.versionExport()(), 8);
  EXPECT_EQ(host.initResult(), host.moduleHandle());  // TVC_init hands the handle back
  EXPECT_EQ(host.componentExport()(), host.component());
  // TVC_init forwards every handle to setModuleHandle; the last one wins (910).
  void* other = reinterpret_cast<void*>(0x12340000);
  EXPECT_EQ(host.initExport()(other), other);
  EXPECT_EQ(hostCall<void*>(host.component(), 910), other);
  host.initExport()(host.moduleHandle());
  // The plug-in opens targets and shows boxes through the patched imports.
  std::vector<std::string> functions;
  for (const PatchedImport& p : host.patchedImports()) functions.push_back(p.function);
  for (const char* f : {"ShellExecuteA", "ShellExecuteW", "MessageBoxA", "MessageBoxW"})
    EXPECT_NE(std::find(functions.begin(), functions.end(), f), functions.end()) << f;
}

TEST_F(PluginTest, ComponentCodes) {
  DispatchInterface* c = host.component();
  EXPECT_STREQ(hostCall<const char*>(c, 100), "Tolvo Zirrow");
  EXPECT_EQ(guidToString(hostCall<TvGuid>(c, 120)), "{F4D3C823-5187-462E-B733-3B3B21947C68}");

  // notify and notifyExtended: five values, answer 0.
  for (int code : {500, 600}) {
    SCOPED_TRACE(code);
    uint32_t result = SENTINEL;
    int v[5] = {58115, 1, 2, 3, 4};
    void* args[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
    EXPECT_EQ(c->dispatch(code, &result, args, 5), 1);
    EXPECT_EQ(result, 0u);
  }

  // setModuleHandle / getModuleHandle.
  void* handle = reinterpret_cast<void*>(0x00400000);
  EXPECT_EQ(hostCallNoResult(c, 900, handle), 1);
  EXPECT_EQ(hostCall<void*>(c, 910), handle);
  hostCallNoResult(c, 900, host.moduleHandle());

  // The component string: null until set, then a copy.
  EXPECT_EQ(hostCall<const char*>(c, 1200), nullptr);
  char text[] = "host string";
  EXPECT_EQ(hostCallNoResult(c, 1100, static_cast<const char*>(text)), 1);
  const char* copy = hostCall<const char*>(c, 1200);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "host string");
  EXPECT_NE(copy, text);

  // Unknown codes: not handled, result untouched.
  for (int code : {0, 1, 99, 101, 200, 211, 401, 700, 999, 1001, 1300, -1}) {
    SCOPED_TRACE(code);
    uint32_t result = SENTINEL;
    EXPECT_EQ(c->dispatch(code, &result, nullptr, 0), 0);
    EXPECT_EQ(result, SENTINEL);
  }
}

TEST_F(PluginTest, ComponentServiceCodes) {
  DispatchInterface* s = host.componentService();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(hostCall<DispatchInterface*>(s, 10), nullptr);
  EXPECT_STREQ(hostCall<const char*>(hostCall<DispatchInterface*>(s, 10), 100), "Tolvo Zirrow");
  EXPECT_STREQ(hostCall<const char*>(s, 40), "1.4");

  struct Case {
    int code;
    uint32_t result;
  };
  for (const Case& k : {Case{30, SENTINEL}, Case{50, 0}, Case{60, 1}}) {
    SCOPED_TRACE(k.code);
    uint32_t result = SENTINEL;
    EXPECT_EQ(s->dispatch(k.code, &result, nullptr, 0), 1);
    EXPECT_EQ(result, k.result);
  }

  const std::string release = hostCall<const char*>(s, 70, 0);
  EXPECT_EQ(release.rfind("http://", 0), 0u) << release;
  EXPECT_EQ(release.substr(release.size() - 16), "/latest32_zirrow");
  for (int flag : {1, 7, -1}) {
    SCOPED_TRACE(flag);
    const std::string beta = hostCall<const char*>(s, 70, flag);
    EXPECT_EQ(beta, release + "_beta");
  }
  EXPECT_NE(hostCall<const void*>(s, 80), nullptr);
  EXPECT_EQ(hostCall<int>(s, 90), 143);

  for (int code : {0, 11, 25, 100, 210, -5}) {
    SCOPED_TRACE(code);
    uint32_t result = SENTINEL;
    EXPECT_EQ(s->dispatch(code, &result, nullptr, 0), 0);
    EXPECT_EQ(result, SENTINEL);
  }
}

TEST_F(PluginTest, RegistersFourServicesInOrderAndDeregistersThem) {
  struct Expected {
    const char* label;
    uint32_t type;
  };
  const Expected expected[] = {
      {"Tolvo Component Service", fourCC("tv03")},
      {"Tolvo Clipboard Monitoring Service", fourCC("tv01")},
      {"Tolvo Configuration Page Service", fourCC("tv02")},
      {"Tolvo Popup Modifier Service", fourCC("tv04")},
  };
  const auto& reg = host.manager().registrations();
  ASSERT_EQ(reg.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(reg[i].label, expected[i].label);
    EXPECT_EQ(reg[i].typeGuid, serviceTypeGuid(expected[i].type));
    // The factory's own answers.
    EXPECT_EQ(hostCall<uint32_t>(reg[i].factory, 100), 0x6E6F6E65u);  // 'none'
    EXPECT_EQ(hostCall<TvGuid>(reg[i].factory, 210), TvGuid{});
    EXPECT_EQ(hostCall<int>(reg[i].factory, 301), 1);
  }

  // The host APIs were asked for and acquired with hold.
  EXPECT_EQ(host.manager().hostFactory(HOST_INFO_API_GUID)->acquiredHeld, 1);
  EXPECT_EQ(host.manager().hostFactory(SECOND_API_GUID)->acquiredHeld, 1);
  EXPECT_EQ(host.manager().hostFactory(TOLVO_API_GUID)->acquiredHeld, 1);
  EXPECT_EQ(host.manager().secondApi().calls, 0);  // acquired, never called

  std::vector<DispatchInterface*> factories;
  for (const auto& r : reg) factories.push_back(r.factory);
  host.stop();
  EXPECT_EQ(host.manager().deregistrations(), factories);
  EXPECT_TRUE(host.manager().liveFactories().empty());
}

TEST_F(PluginTest, ASecondConnectAfterDisconnectRegistersNothing) {
  host.returnServices();
  host.onUnloading();
  host.disconnectHost();
  ASSERT_EQ(host.manager().registrations().size(), 4u);
  host.connectHost();
  EXPECT_EQ(host.manager().registrations().size(), 4u);
  EXPECT_TRUE(host.manager().liveFactories().empty());
  host.disconnectHost();
  EXPECT_EQ(host.manager().deregistrations().size(), 4u);
}

TEST_F(PluginTest, AcquireHoldsAndReturnAnswersOne) {
  // start() acquired each of the four services with hold 1: four holdService calls.
  EXPECT_EQ(host.manager().holds, 4);
  const auto& reg = host.manager().registrations();
  DispatchInterface* pageFactory = reg[2].factory;
  DispatchInterface* page = host.configPage();
  ASSERT_NE(page, nullptr);

  // Hold 0 does not hold; no argument holds; the same single service each time.
  EXPECT_EQ(hostCall<DispatchInterface*>(pageFactory, 300, 0), page);
  EXPECT_EQ(host.manager().holds, 4);
  EXPECT_EQ(hostCall<DispatchInterface*>(pageFactory, 300), page);
  EXPECT_EQ(host.manager().holds, 5);
  ASSERT_FALSE(host.manager().heldServices.empty());
  EXPECT_EQ(host.manager().heldServices.back().first, pageFactory);
  EXPECT_EQ(host.manager().heldServices.back().second, page);
  EXPECT_EQ(hostCall<int>(pageFactory, 310, page), 1);
  EXPECT_EQ(hostCall<int>(pageFactory, 310, page), 1);
  // The component factory hands out the ComponentService side of its own ZirrowPlugin, which
  // leads (code 10) to the TvComponent side of that same object: a component that answers as
  // the exported one does, but is not it and never got the module handle.
  DispatchInterface* componentService = hostCall<DispatchInterface*>(reg[0].factory, 300, 0);
  ASSERT_NE(componentService, nullptr);
  EXPECT_EQ(componentService, host.componentService());
  DispatchInterface* component = hostCall<DispatchInterface*>(componentService, 10);
  ASSERT_NE(component, nullptr);
  EXPECT_NE(component, host.component());
  EXPECT_STREQ(hostCall<const char*>(component, 100), "Tolvo Zirrow");
  EXPECT_EQ(guidToString(hostCall<TvGuid>(component, 120)),
            "{F4D3C823-5187-462E-B733-3B3B21947C68}");
  EXPECT_EQ(hostCall<void*>(component, 910), nullptr);
  EXPECT_EQ(hostCall<void*>(host.component(), 910), host.moduleHandle());
  // Two sides of one object: a few bytes apart, and the way back leads to the same service.
  const auto distance =
      reinterpret_cast<const char*>(componentService) - reinterpret_cast<const char*>(component);
  EXPECT_GT(distance, 0);
  EXPECT_LT(distance, 256);
}

TEST_F(PluginTest, AboutBox) {
  host.showAbout();
  ASSERT_EQ(recorders().boxes.size(), 1u);
  // A copy: the second box below grows the recorder and would leave a reference dangling.
  const MessageBoxCall box = recorders().boxes[0];
  EXPECT_EQ(box.caption, "About This Plugin");
  EXPECT_EQ(box.style, 0x40u);  // MB_ICONINFORMATION alone: one OK button
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text.rfind("Tolvo Zirrow 1.4 - Use Regular Expressions to transform a "
                           "clipboard text into a URL to navigate.\n",
                           0),
            0u)
      << box.text;
  EXPECT_NE(box.text.find("2008"), std::string::npos);

  // With one argument, the argument is the owner.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  hostCallNoResult(host.componentService(), 20, owner);
  ASSERT_EQ(recorders().boxes.size(), 2u);
  EXPECT_EQ(recorders().boxes[1].owner, owner);
  EXPECT_EQ(recorders().boxes[1].text, box.text);
}

class PluginWithoutOptionalApisTest : public PluginTest {
 protected:
  static HostOptions without() {
    HostOptions o;
    o.hostInfoApi = false;
    o.secondApi = false;
    o.textConverter = false;
    o.hotkeyToControl = false;
    return o;
  }
  PluginWithoutOptionalApisTest() : PluginTest(without()) {}
};

TEST_F(PluginWithoutOptionalApisTest, StartsAndNavigatesInTheHostFolder) {
  EXPECT_EQ(host.manager().registrations().size(), 4u);
  EXPECT_EQ(host.manager().hostFactory(HOST_INFO_API_GUID)->acquired, 0);
  EXPECT_EQ(host.manager().hostFactory(SECOND_API_GUID)->acquired, 0);
  // Without getHostInstance, GetModuleFileNameA of a null handle still names this program.
  load(noSettings());
  history({"x"});
  host.menuCommand(0);
  ASSERT_EQ(shell().size(), 1u);
  EXPECT_EQ(shell()[0].dir, exeFolder());
}

}  // namespace
