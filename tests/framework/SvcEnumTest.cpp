// SvcEnumTest.cpp - SvcEnum over the host's factories: the default type, the end of the walk,
// rejected services going back to their factory, and the hold of the accepted one.
#include "framework/SvcEnum.h"

#include <gtest/gtest.h>

#include <vector>

#include "FakeServiceManager.h"

namespace {

// The tests wrap Named services in fake host factories, add these to a FakeServiceManager and walk
// them with SvcEnum. What the walk did is then read from two sides: each factory records how it
// was acquired and what was returned to it, and the manager logs the enumeration, hold and unhold
// calls. The ids let PickingEnum tell the services apart.
class Named : public DispatchInterface {
 public:
  explicit Named(int id) : id(id) {}
  int dispatch(int, void*, void**, int) override { return 0; }
  int id;
};

// Accepts only the service with the wanted id; counts what it was shown.
class PickingEnum : public SvcEnum {
 public:
  PickingEnum(const TvGuid& type, int wanted) : SvcEnum(type), wanted(wanted) {}
  std::vector<int> tested;

 protected:
  int testService(DispatchInterface* service) override {
    // The cast is valid only while every factory this enumerator visits wraps a Named.
    int id = static_cast<Named*>(service)->id;
    // Recorded before the verdict, so the accepted service appears in the list as well.
    tested.push_back(id);
    return id == wanted;
  }

 private:
  int wanted;
};

const TvGuid TYPE = serviceTypeGuid(fourCC("utf8"));
const TvGuid OTHER = serviceTypeGuid(fourCC("tv01"));

TEST(SvcEnumTest, DefaultTypeIsTheNoneType) {
  SvcEnum e;
  EXPECT_EQ(serviceTypeGuid(0x6E6F6E65), e.getType());
  EXPECT_EQ(0, e.getPosition());
  EXPECT_EQ(nullptr, e.getCurrentFactory());
}

TEST(SvcEnumTest, WithoutAServiceManagerReturnsNull) {
  ScopedServiceManager none(nullptr);
  SvcEnum e(TYPE);
  EXPECT_EQ(nullptr, e.getNext(1));
  // With no manager to ask, the position stays where it was, unlike at the end of a real walk.
  EXPECT_EQ(0, e.getPosition());
}

TEST(SvcEnumTest, TypeWithoutFactoriesEndsAtOnce) {
  FakeServiceManager manager;
  ScopedServiceManager installed(&manager);
  Named other(1);
  FakeHostFactory otherType(OTHER, &other);
  manager.addHostFactory(&otherType);

  SvcEnum e(TYPE);
  EXPECT_EQ(nullptr, e.getNext(1));
  ASSERT_EQ(1u, manager.calls.size());
  EXPECT_EQ(ServiceManagerApi::ENUM_FACTORY, manager.calls[0].code);
  EXPECT_EQ(TYPE, manager.calls[0].guid);
  EXPECT_EQ(0, manager.calls[0].index);
  // A factory of another type is passed over without its service ever being acquired.
  EXPECT_TRUE(otherType.acquireHolds.empty());
}

TEST(SvcEnumTest, ReturnsRejectedServicesAndHoldsTheAcceptedOne) {
  FakeServiceManager manager;
  ScopedServiceManager installed(&manager);
  Named s1(1), s2(2), s3(3), s4(4);
  // skip sits between two matching factories to show that it neither ends the walk nor takes up a
  // position.
  FakeHostFactory f1(TYPE, &s1), f2(TYPE, &s2), skip(OTHER, &s4), f3(TYPE, &s3);
  for (FakeHostFactory* f : {&f1, &f2, &skip, &f3}) manager.addHostFactory(f);

  PickingEnum e(TYPE, 3);
  EXPECT_EQ(&s3, e.getNext(1));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), e.tested);
  // Every candidate is acquired with hold 0 although getNext was given 1. The hold is placed
  // separately, once a service has been accepted, so rejected ones never need an unhold.
  for (FakeHostFactory* f : {&f1, &f2, &f3}) EXPECT_EQ(std::vector<int>{0}, f->acquireHolds);
  EXPECT_EQ(std::vector<DispatchInterface*>{&s1}, f1.returned);
  EXPECT_EQ(std::vector<DispatchInterface*>{&s2}, f2.returned);
  EXPECT_TRUE(f3.returned.empty());
  EXPECT_TRUE(skip.acquireHolds.empty());
  EXPECT_EQ(&f3, e.getCurrentFactory());
  // Positions count matching factories only: f1, f2 and f3 are indexes 0, 1 and 2, so the next one
  // to ask for is 3. Counting skip would give 4.
  EXPECT_EQ(3, e.getPosition());

  ASSERT_EQ(1, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
  // Read before the next getNext, while the hold is still the last call in the log.
  const FakeServiceManager::Call& hold = manager.calls.back();
  EXPECT_EQ(ServiceManagerApi::HOLD_SERVICE, hold.code);
  EXPECT_EQ(&f3, hold.first);
  EXPECT_EQ(&s3, hold.second);
  EXPECT_EQ(0, manager.countCalls(ServiceManagerApi::UNHOLD_SERVICE));

  // The walk goes on after the accepted factory and then ends.
  EXPECT_EQ(nullptr, e.getNext(1));
  // The lookup that finds nothing also moves the position on, from 3 to 4.
  EXPECT_EQ(4, e.getPosition());
}

TEST(SvcEnumTest, HoldZeroDoesNotHold) {
  FakeServiceManager manager;
  ScopedServiceManager installed(&manager);
  Named s1(1);
  FakeHostFactory f1(TYPE, &s1);
  manager.addHostFactory(&f1);

  SvcEnum e(TYPE);
  EXPECT_EQ(&s1, e.getNext(0));
  EXPECT_EQ(0, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
  // Sends the walk back to the start. Without it the only factory would already be behind the
  // position and the second getNext would return null.
  e.reset();
  EXPECT_EQ(&s1, e.getNext(1));
  EXPECT_EQ(1, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
}

TEST(SvcEnumTest, ServiceOfAFactoryThatCannotAcquireUnheldIsUnheldOnce) {
  FakeServiceManager manager;
  ScopedServiceManager installed(&manager);
  Named s1(1);
  FakeHostFactory f1(TYPE, &s1);
  // Such a factory hands its service over already held. The walk cancels that hold with one
  // UNHOLD_SERVICE, and the hold the caller asked for is still placed by its own HOLD_SERVICE
  // call.
  f1.canAcquireUnheld = 0;
  manager.addHostFactory(&f1);

  SvcEnum e(TYPE);
  EXPECT_EQ(&s1, e.getNext(1));
  EXPECT_EQ(std::vector<DispatchInterface*>{&s1},
            manager.firstArgs(ServiceManagerApi::UNHOLD_SERVICE));
  EXPECT_EQ(1, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
}

}  // namespace
