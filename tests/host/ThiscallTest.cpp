// ThiscallTest.cpp - the exported component called exactly as a host built with Microsoft's
// compiler calls it: dispatch (vtable slot 0) with `this` in ECX, the four arguments pushed
// right to left, and the callee popping them. The stack pointer must come back unchanged.
#include <cstdint>

#include "PluginFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

struct ThiscallFrame {
  void* function;  // 0
  void* self;      // 4
  int code;        // 8
  void* result;    // 12
  void** params;   // 16
  int count;       // 20
  int returned;    // 24
  int espDelta;    // 28: ESP after the call minus ESP before the pushes
};

// Pushes the arguments, loads ECX, calls, and measures ESP; the caller does not pop.
void callThiscall(ThiscallFrame& f) {
#if defined(__i386__)
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "pushl 20(%%edi)\n\t"
      "pushl 16(%%edi)\n\t"
      "pushl 12(%%edi)\n\t"
      "pushl 8(%%edi)\n\t"
      "movl 4(%%edi), %%ecx\n\t"
      "call *(%%edi)\n\t"
      "movl %%eax, 24(%%edi)\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%esi, %%eax\n\t"
      "movl %%eax, 28(%%edi)\n\t"
      "movl %%esi, %%esp\n\t"
      :
      : "D"(&f)
      : "eax", "ecx", "edx", "esi", "memory", "cc");
#else
  (void)f;
#endif
}

ThiscallFrame frameFor(DispatchInterface* object, int code, void* result, void** params,
                       int count) {
  void** vtable = *reinterpret_cast<void***>(object);
  return ThiscallFrame{vtable[0], object, code, result, params, count, -1, 12345};
}

TEST_F(PluginTest, DispatchFollowsTheThiscallConvention) {
  DispatchInterface* component = host.componentExport()();
  ASSERT_NE(component, nullptr);

  // A code with a text result.
  const char* name = nullptr;
  ThiscallFrame f = frameFor(component, 100, &name, nullptr, 0);
  callThiscall(f);
  EXPECT_EQ(f.returned, 1);
  EXPECT_EQ(f.espDelta, 0) << "the callee must pop its 16 bytes of arguments";
  EXPECT_STREQ(name, "Tolvo Zirrow");

  // A code with an argument: setModuleHandle, read back through getModuleHandle.
  void* handle = reinterpret_cast<void*>(0x00AB0000);
  void* args[] = {&handle};
  f = frameFor(component, 900, nullptr, args, 1);
  callThiscall(f);
  EXPECT_EQ(f.returned, 1);
  EXPECT_EQ(f.espDelta, 0);
  void* read = nullptr;
  f = frameFor(component, 910, &read, nullptr, 0);
  callThiscall(f);
  EXPECT_EQ(read, handle);
  host.initExport()(host.moduleHandle());

  // An unknown code: 0, and the stack is still balanced.
  uint32_t untouched = 0xDEADBEEF;
  f = frameFor(component, 4242, &untouched, nullptr, 0);
  callThiscall(f);
  EXPECT_EQ(f.returned, 0);
  EXPECT_EQ(f.espDelta, 0);
  EXPECT_EQ(untouched, 0xDEADBEEFu);

  // A service object handed out by a factory, the same way.
  DispatchInterface* popup = host.popupModifier();
  ASSERT_NE(popup, nullptr);
  int result = 0;
  uint8_t byte = 1;
  void* one[] = {&byte};
  f = frameFor(popup, 60, &result, one, 1);
  callThiscall(f);
  EXPECT_EQ(f.returned, 1);
  EXPECT_EQ(f.espDelta, 0);
  EXPECT_EQ(result, -1);
}

}  // namespace
