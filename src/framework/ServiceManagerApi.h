// ServiceManagerApi.h - the host's service manager as the framework sees it: its typed wrapper,
// the ServiceFactory codes every factory answers, and TIVANE_API_SVC.
//
// The factories, the service modules and SvcEnum all talk to the host's service manager, so it
// lives in the framework layer; sdk/HostApi.h includes this header beside the other host APIs.
#pragma once

#include "framework/Dispatch.h"

class ServiceManagerApi {
 public:
  enum {
    REGISTER_FACTORY = 10,
    DEREGISTER_FACTORY = 20,
    ENUM_FACTORY = 41,
    GET_FACTORY_BY_GUID = 50,
    HOLD_SERVICE = 60,
    RELEASE_SERVICE = 80,
    UNHOLD_SERVICE = 120,
  };
  // api may be null: every call then does nothing and answers null.
  explicit ServiceManagerApi(DispatchInterface* api) : api(api) {}
  void registerFactory(DispatchInterface* factory);
  void deregisterFactory(DispatchInterface* factory);
  // The index-th factory of that service type; null past the last.
  DispatchInterface* enumFactory(const TvGuid& type, int index);
  DispatchInterface* getFactoryByGuid(const TvGuid& guid);
  void holdService(DispatchInterface* factory, DispatchInterface* service);
  void releaseService(DispatchInterface* service);
  void unholdService(DispatchInterface* service);

 private:
  DispatchInterface* api;
};

// The ServiceFactory codes, as the host's factories and the plug-in's own answer them.
enum {
  SERVICE_FACTORY_GET_TYPE_CODE = 100,
  SERVICE_FACTORY_GET_TYPE_GUID = 101,
  SERVICE_FACTORY_GET_LABEL = 200,
  SERVICE_FACTORY_GET_FACTORY_GUID = 210,
  SERVICE_FACTORY_ACQUIRE = 300,
  SERVICE_FACTORY_CAN_ACQUIRE_UNHELD = 301,
  SERVICE_FACTORY_RETURN = 310,
};

// Acquires the service of a host factory with the hold flag. With hold 0, a service that came
// back from a factory that does not answer canAcquireUnheld with non-zero is unheld again.
DispatchInterface* acquireFromFactory(DispatchInterface* factory, int hold);

// The host's ServiceManagerApi, stored by connectHost; null until then.
extern DispatchInterface* TIVANE_API_SVC;
