// FakeServiceManager.h - a scripted host service manager and host factory for the tests of the
// service framework and of everything that registers or looks up services.
//
// FakeServiceManager answers the ServiceManagerApi codes 10, 20, 41, 50, 60, 80 and 120 and
// records every call in order. Factories registered with 10 (the plug-in's) or added with
// addHostFactory (the host's own) are listed in order; enumFactory (41) finds them by the type
// GUID they report through code 101, getFactoryByGuid (50) by the factory GUID of code 210.
// FakeHostFactory is a host factory that hands out one service object and counts the traffic.
// ScopedServiceManager installs a manager as TIVANE_API_SVC for one test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Dispatch.h"
#include "framework/ServiceManagerApi.h"
#include "os/os.h"
#include "os/os_posix.h"

class FakeServiceManager : public DispatchInterface {
 public:
  struct Call {
    int code;
    DispatchInterface* first;   // 10/20: factory; 60: factory; 80/120: service
    DispatchInterface* second;  // 60: service
    TvGuid guid;                // 41: type; 50: factory GUID
    int index;                  // 41
  };

  std::vector<Call> calls;
  std::vector<DispatchInterface*> factories;  // registered and host factories, in order

  // A host-side factory, found by 41 and 50 like a registered one.
  void addHostFactory(DispatchInterface* factory) { factories.push_back(factory); }

  int dispatch(int code, void* result, void** params, int count) override {
    Call call{code, nullptr, nullptr, TvGuid{}, 0};
    switch (code) {
      case ServiceManagerApi::REGISTER_FACTORY:
        call.first = dispatchArg<DispatchInterface*>(params, count, 0);
        factories.push_back(call.first);
        break;
      case ServiceManagerApi::DEREGISTER_FACTORY:
        call.first = dispatchArg<DispatchInterface*>(params, count, 0);
        factories.erase(std::remove(factories.begin(), factories.end(), call.first),
                        factories.end());
        break;
      case ServiceManagerApi::ENUM_FACTORY:
        call.guid = dispatchArg<TvGuid>(params, count, 0);
        call.index = dispatchArg<int>(params, count, 1);
        dispatchResult(result, nthOfType(call.guid, call.index));
        break;
      case ServiceManagerApi::GET_FACTORY_BY_GUID:
        call.guid = dispatchArg<TvGuid>(params, count, 0);
        dispatchResult(result, byFactoryGuid(call.guid));
        break;
      case ServiceManagerApi::HOLD_SERVICE:
        call.first = dispatchArg<DispatchInterface*>(params, count, 0);
        call.second = dispatchArg<DispatchInterface*>(params, count, 1);
        break;
      case ServiceManagerApi::RELEASE_SERVICE:
      case ServiceManagerApi::UNHOLD_SERVICE:
        call.first = dispatchArg<DispatchInterface*>(params, count, 0);
        break;
      default:
        calls.push_back(call);
        return 0;
    }
    calls.push_back(call);
    return 1;
  }

  int countCalls(int code) const {
    return int(std::count_if(calls.begin(), calls.end(),
                             [code](const Call& c) { return c.code == code; }));
  }
  // The first argument of every call with that code, in order.
  std::vector<DispatchInterface*> firstArgs(int code) const {
    std::vector<DispatchInterface*> out;
    for (const Call& c : calls)
      if (c.code == code) out.push_back(c.first);
    return out;
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (const Call& c : calls) out.push_back(c.code);
    return out;
  }

 private:
  DispatchInterface* nthOfType(const TvGuid& type, int index) const {
    for (DispatchInterface* f : factories)
      if (dispatchValue<TvGuid>(f, SERVICE_FACTORY_GET_TYPE_GUID) == type && index-- == 0) return f;
    return nullptr;
  }
  DispatchInterface* byFactoryGuid(const TvGuid& guid) const {
    for (DispatchInterface* f : factories)
      if (dispatchValue<TvGuid>(f, SERVICE_FACTORY_GET_FACTORY_GUID) == guid) return f;
    return nullptr;
  }
};

class FakeHostFactory : public DispatchInterface {
 public:
  FakeHostFactory(const TvGuid& type, DispatchInterface* service,
                  const TvGuid& factoryGuid = TvGuid{})
      : type(type), factoryGuid(factoryGuid), service(service) {}

  TvGuid type;
  TvGuid factoryGuid;
  DispatchInterface* service;
  int canAcquireUnheld = 1;
  std::vector<int> acquireHolds;             // the hold flag of each 300 (-1: none given)
  std::vector<DispatchInterface*> returned;  // the argument of each 310

  int dispatch(int code, void* result, void** params, int count) override {
    switch (code) {
      case SERVICE_FACTORY_GET_TYPE_GUID:
        dispatchResult(result, type);
        return 1;
      case SERVICE_FACTORY_GET_FACTORY_GUID:
        dispatchResult(result, factoryGuid);
        return 1;
      case SERVICE_FACTORY_ACQUIRE:
        acquireHolds.push_back(count >= 1 ? dispatchArg<int>(params, count, 0) : -1);
        dispatchResult(result, service);
        return 1;
      case SERVICE_FACTORY_CAN_ACQUIRE_UNHELD:
        dispatchResult(result, canAcquireUnheld);
        return 1;
      case SERVICE_FACTORY_RETURN:
        returned.push_back(dispatchArg<DispatchInterface*>(params, count, 0));
        dispatchResult(result, 1);
        return 1;
      default:
        return 0;
    }
  }
};

// Installs a manager as TIVANE_API_SVC (null: none) and puts the previous one back.
class ScopedServiceManager {
 public:
  explicit ScopedServiceManager(DispatchInterface* manager) : previous(TIVANE_API_SVC) {
    TIVANE_API_SVC = manager;
  }
  ~ScopedServiceManager() { TIVANE_API_SVC = previous; }
  ScopedServiceManager(const ScopedServiceManager&) = delete;
  ScopedServiceManager& operator=(const ScopedServiceManager&) = delete;

 private:
  DispatchInterface* previous;
};

#if !defined(_WIN32)
// The assertion reports recorded by the posix stand-in's debug output whose text contains
// fragment (for instance "Expression: refcount >= 0\n").
inline int countReports(const std::string& fragment) {
  int n = 0;
  for (const std::string& line : os::stub::debugLines())
    if (line.find(fragment) != std::string::npos) n++;
  return n;
}
#endif
