// ServiceManagerApi.cpp - the service-manager wrapper: one dispatch per call, null by default.
//
// Every call goes through the dispatch protocol, so a missing manager (null) or a code the host
// does not handle yields null instead of a call through a null pointer.
#include "framework/ServiceManagerApi.h"

DispatchInterface* TIVANE_API_SVC = nullptr;

void ServiceManagerApi::registerFactory(DispatchInterface* factory) {
  dispatchCall(api, REGISTER_FACTORY, factory);
}
void ServiceManagerApi::deregisterFactory(DispatchInterface* factory) {
  dispatchCall(api, DEREGISTER_FACTORY, factory);
}
DispatchInterface* ServiceManagerApi::enumFactory(const TvGuid& type, int index) {
  return dispatchValue<DispatchInterface*>(api, ENUM_FACTORY, type, index);
}
DispatchInterface* ServiceManagerApi::getFactoryByGuid(const TvGuid& guid) {
  return dispatchValue<DispatchInterface*>(api, GET_FACTORY_BY_GUID, guid);
}
void ServiceManagerApi::holdService(DispatchInterface* factory, DispatchInterface* service) {
  dispatchCall(api, HOLD_SERVICE, factory, service);
}
void ServiceManagerApi::releaseService(DispatchInterface* service) {
  dispatchCall(api, RELEASE_SERVICE, service);
}
void ServiceManagerApi::unholdService(DispatchInterface* service) {
  dispatchCall(api, UNHOLD_SERVICE, service);
}

DispatchInterface* acquireFromFactory(DispatchInterface* factory, int hold) {
  DispatchInterface* service =
      dispatchValue<DispatchInterface*>(factory, SERVICE_FACTORY_ACQUIRE, hold);
  if (hold == 0 && service && dispatchValue<int>(factory, SERVICE_FACTORY_CAN_ACQUIRE_UNHELD) == 0)
    ServiceManagerApi(TIVANE_API_SVC).unholdService(service);
  return service;
}
