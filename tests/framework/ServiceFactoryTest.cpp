// ServiceFactoryTest.cpp - tvServiceFactoryTSingle as the host sees it: the factory codes, the
// hold rule of acquireService, the reference count and the identity check of returnService.
//
// Checks that are expected to fail run with the posix stand-in's "debugger attached", so the
// report is recorded and the test goes on; those tests exist in the native build only.
#include "framework/ServiceFactory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FakeServiceManager.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace {

// Changed only by TestService's constructor and destructor, so a test can see when the factory
// creates and deletes its service.
int liveServices = 0;

class TestService : public DispatchInterface {
 public:
  TestService() { liveServices++; }
  ~TestService() override { liveServices--; }
  int dispatch(int, void*, void**, int) override { return 0; }
};

// Two dispatch bases, like the component: the factory must hand out the second one.
class FirstSide : public DispatchInterface {
 public:
  int dispatch(int, void*, void**, int) override { return 0; }
};
class HostSide : public DispatchInterface {
 public:
  int dispatch(int, void*, void**, int) override { return 0; }
};
// Each base carries its own DispatchInterface, so one TwoSided object has two of them at different
// addresses, and a conversion to DispatchInterface* must name the side it goes through. The single
// dispatch here overrides both.
class TwoSided : public FirstSide, public HostSide {
 public:
  int dispatch(int, void*, void**, int) override { return 0; }
};

using Factory = tvServiceFactoryTSingle<TestService>;
const TvGuid TYPE = serviceTypeGuid(fourCC("tv01"));
const char* const LABEL = "Tolvo Clipboard Monitoring Service";

class ServiceFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    // The tests compare debugBreaks() and countReports() with absolute numbers, so reports of an
    // earlier test must be gone. The debugger flag is set after the reset, so the reset cannot
    // undo it.
    os::stub::reset();
    os::stub::debuggerPresent() = true;
#endif
  }
  void TearDown() override {
#if !defined(_WIN32)
    os::stub::reset();
#endif
  }

  FakeServiceManager manager;
  // Must stay declared after manager: members are destroyed in reverse order, so TIVANE_API_SVC is
  // put back before the fake goes away. Factories local to a test body die before both.
  ScopedServiceManager installed{&manager};
};

TEST_F(ServiceFactoryTest, AnswersTheFactoryCodes) {
  Factory factory(TYPE, LABEL);
  struct Case {
    int code;
    int count;
    int expected;  // the 32-bit result
  } cases[] = {
      {SERVICE_FACTORY_GET_TYPE_CODE, 0, int(0x6E6F6E65)},  // 'none'
      {SERVICE_FACTORY_CAN_ACQUIRE_UNHELD, 0, 1},
      {600, 3, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1, which no case expects, so a code that leaves the result unwritten fails. The
    // three arguments are passed only where count is non-zero, here for 600.
    int a = 7, b = 8, d = 9;
    void* params[] = {&a, &b, &d};
    int result = -1;
    EXPECT_EQ(1, factory.dispatch(c.code, &result, c.count ? params : nullptr, c.count)) << c.code;
    EXPECT_EQ(c.expected, result) << c.code;
  }

  const char* label = nullptr;
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_GET_LABEL, &label, nullptr, 0));
  EXPECT_STREQ(LABEL, label);

  // Non-null at first, so the check below proves that code 500 wrote a null pointer.
  void* none = &label;
  EXPECT_EQ(1, factory.dispatch(500, &none, nullptr, 0));
  EXPECT_EQ(nullptr, none);
}

TEST_F(ServiceFactoryTest, CopiesGuidsAsSixteenBytes) {
  Factory factory(TYPE, LABEL);
  // Four bytes longer than a GUID: the 0xCC fill shows a write past byte 15, and also keeps the
  // all-zero factory GUID from passing when nothing was written.
  unsigned char out[20];

  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_GET_TYPE_GUID, out, nullptr, 0));
  EXPECT_EQ(0, std::memcmp(out, &TYPE, 16));
  for (int i = 16; i < 20; i++) EXPECT_EQ(0xCC, out[i]) << i;

  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_GET_FACTORY_GUID, out, nullptr, 0));
  for (int i = 0; i < 16; i++) EXPECT_EQ(0, out[i]) << i;
  for (int i = 16; i < 20; i++) EXPECT_EQ(0xCC, out[i]) << i;
}

TEST_F(ServiceFactoryTest, UnknownCodesAreNotHandledAndLeaveTheResult) {
  Factory factory(TYPE, LABEL);
  // Mostly direct neighbours of handled codes, such as 99 and 102 around 100 and 101, or 311 after
  // 310.
  for (int code : {0, 1, 99, 102, 201, 299, 302, 311, 400, 501, 601, -1}) {
    int result = 12345;
    EXPECT_EQ(0, factory.dispatch(code, &result, nullptr, 0)) << code;
    EXPECT_EQ(12345, result) << code;
  }
  EXPECT_EQ(0, factory.getRefCount());
  EXPECT_TRUE(manager.calls.empty());
}

TEST_F(ServiceFactoryTest, HandledCodesAcceptANullResult) {
  Factory factory(TYPE, LABEL);
  // Acquire and return are left out of this list because they change the reference count; they run
  // as a pair below, which brings it back to 0.
  for (int code : {100, 101, 200, 210, 301, 500, 600})
    EXPECT_EQ(1, factory.dispatch(code, nullptr, nullptr, 0)) << code;
  TestService* service = factory.getSingleService();
  // An argument is passed as the address of a variable, so the pointer is first converted to the
  // DispatchInterface* type in which the return code reads it.
  DispatchInterface* given = service;
  void* params[] = {&given};
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_ACQUIRE, nullptr, nullptr, 0));
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_RETURN, nullptr, params, 1));
  EXPECT_EQ(0, factory.getRefCount());
}

TEST_F(ServiceFactoryTest, AcquireWithoutArgumentHoldsWithZeroDoesNot) {
  Factory factory(TYPE, LABEL);
  DispatchInterface* expected = factory.getSingleService();

  DispatchInterface* service = nullptr;
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_ACQUIRE, &service, nullptr, 0));
  EXPECT_EQ(expected, service);
  // An ASSERT, because calls.back() below needs at least one recorded call.
  ASSERT_EQ(1, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
  EXPECT_EQ(&factory, manager.calls.back().first);
  EXPECT_EQ(expected, manager.calls.back().second);

  int hold = 0;
  // Holds the address of hold, not its value, so the later change to 5 reaches the factory through
  // the same array.
  void* params[] = {&hold};
  // Cleared so that the pointer from the first acquire cannot satisfy the next comparison.
  service = nullptr;
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_ACQUIRE, &service, params, 1));
  EXPECT_EQ(expected, service);
  EXPECT_EQ(1, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));

  hold = 5;  // any non-zero flag holds
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_ACQUIRE, &service, params, 1));
  EXPECT_EQ(2, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
  // The reference count covers all three acquisitions, held or not, while the manager was told of
  // only two holds.
  EXPECT_EQ(3, factory.getRefCount());
}

TEST_F(ServiceFactoryTest, ServiceLivesExactlyAsLongAsTheFactory) {
  EXPECT_EQ(0, liveServices);
  {
    Factory factory(TYPE, LABEL);
    EXPECT_TRUE(factory.hasService());
    EXPECT_EQ(1, liveServices);
    factory.acquireService(1);  // never returned: the factory still deletes it
  }
  EXPECT_EQ(0, liveServices);
}

TEST_F(ServiceFactoryTest, HandsOutTheChosenSideOfAServiceWithSeveralBases) {
  tvServiceFactoryTSingle<TwoSided, HostSide> factory(TYPE, LABEL);
  DispatchInterface* hostSide = static_cast<HostSide*>(factory.getSingleService());
  // The test means something only if the two sides have different addresses; as void* they are
  // compared without any base conversion.
  ASSERT_NE(static_cast<void*>(hostSide), static_cast<void*>(factory.getSingleService()));

  DispatchInterface* service = nullptr;
  int hold = 0;
  void* params[] = {&hold};
  ASSERT_EQ(1, factory.dispatch(SERVICE_FACTORY_ACQUIRE, &service, params, 1));
  EXPECT_EQ(hostSide, service);

  // Gives back exactly the pointer that was handed out. The identity check has to lead from the
  // HostSide address back to the whole object, or it would report here.
  void* back[] = {&service};
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_RETURN, nullptr, back, 1));
  EXPECT_EQ(0, factory.getRefCount());
#if !defined(_WIN32)
  EXPECT_EQ(0, os::stub::debugBreaks());
#endif
}

#if !defined(_WIN32)

TEST_F(ServiceFactoryTest, ReturnMoreOftenThanAcquiredFailsTheCountCheck) {
  Factory factory(TYPE, LABEL);
  DispatchInterface* service = factory.getSingleService();
  void* back[] = {&service};

  // The count goes up to 2 and back to 0 without a report; the third return below takes it under
  // zero and trips the check once. The identity check stays silent, since the pointer is the right
  // one.
  for (int i = 0; i < 2; i++) factory.acquireService(0);
  for (int i = 0; i < 2; i++) {
    int result = 0;
    EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_RETURN, &result, back, 1));
    EXPECT_EQ(1, result);
  }
  EXPECT_EQ(0, factory.getRefCount());
  EXPECT_EQ(0, os::stub::debugBreaks());

  factory.dispatch(SERVICE_FACTORY_RETURN, nullptr, back, 1);
  EXPECT_EQ(1, os::stub::debugBreaks());
  EXPECT_EQ(1, countReports("Expression: refcount >= 0\nFile: "));
  EXPECT_EQ(0, countReports("Expression: static_cast<SERVICE*>(service) == singleService\n"));
}

TEST_F(ServiceFactoryTest, ReturningAForeignServiceFailsTheIdentityCheck) {
  tvServiceFactoryTSingle<TwoSided, HostSide> factory(TYPE, LABEL);
  factory.acquireService(0);
  // The object's other base is not what the factory handed out.
  DispatchInterface* otherSide = static_cast<FirstSide*>(factory.getSingleService());
  TestService stranger;
  // Three returns follow a single acquisition, so the count check may report as well; only the
  // identity expression is counted.
  for (DispatchInterface* wrong : {otherSide, static_cast<DispatchInterface*>(&stranger),
                                   static_cast<DispatchInterface*>(nullptr)}) {
    // Emptied on each pass, so every wrong pointer has to produce its own report.
    os::stub::debugLines().clear();
    void* back[] = {&wrong};
    factory.dispatch(SERVICE_FACTORY_RETURN, nullptr, back, 1);
    EXPECT_EQ(1,
              countReports("Expression: static_cast<SERVICE*>(service) == singleService\nFile: "));
  }
}

TEST_F(ServiceFactoryTest, FactoryWithoutItsServiceFailsTheServiceCheck) {
  // A service that cannot be created: the check fires, nothing is held, null comes back.
  struct Unmakeable : public DispatchInterface {
    // When a noexcept operator new returns null, the new expression skips the constructor and
    // yields null. Declaring this form in the class also hides the global ones, so the factory has
    // to create its service with std::nothrow.
    static void* operator new(std::size_t, const std::nothrow_t&) noexcept { return nullptr; }
    int dispatch(int, void*, void**, int) override { return 0; }
  };
  tvServiceFactoryTSingle<Unmakeable> factory(TYPE, LABEL);
  EXPECT_FALSE(factory.hasService());
  // Any non-null value will do: it shows that acquire overwrites the result with null.
  DispatchInterface* service = &factory;
  // Without an argument acquire normally holds, so the zero count of HOLD_SERVICE below is due to
  // the absent service, not to the flag.
  EXPECT_EQ(1, factory.dispatch(SERVICE_FACTORY_ACQUIRE, &service, nullptr, 0));
  EXPECT_EQ(nullptr, service);
  EXPECT_EQ(1, countReports("Expression: singleService != NULL\nFile: "));
  EXPECT_EQ(0, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
}

#endif

}  // namespace
