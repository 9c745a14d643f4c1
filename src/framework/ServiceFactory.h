// ServiceFactory.h - tvServiceFactoryTSingle, the service factory that owns exactly one service.
//
// Each of the plug-in's services is offered to the host through one of these factories: the
// factory creates its service when it is created and deletes it when it is deleted, whatever
// the reference count says; the count only tracks acquire/return pairs and checks that no
// service is returned more often than it was handed out. The host reaches the factory through
// dispatch alone, with the ServiceFactory codes (SERVICE_FACTORY_* in ServiceManagerApi.h).
//
// SERVICE is the class of the service object (default-constructible). INTERFACE is the side of
// it that the host gets: by default the object itself; a class with several dispatch bases
// (the component, whose host-facing side is ComponentService) names the one to hand out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/Assert.h"
#include "framework/Dispatch.h"
#include "framework/ServiceManagerApi.h"

// The type code every factory of the plug-in reports (code 100).
constexpr uint32_t SERVICE_TYPE_CODE_NONE = fourCC("none");

template <class SERVICE, class INTERFACE = SERVICE>
class tvServiceFactoryTSingle : public DispatchInterface {
 public:
  enum {
    CODE_500 = 500,  // no operation: answers null
    CODE_600 = 600,  // no operation: three 32-bit values, answers 0
  };

  // typeGuid is the service type the factory reports (code 101), serviceName its label (code
  // 200; the text must outlive the factory). Creates the single service; hasService() tells
  // whether that worked. The factory GUID is all zero.
  tvServiceFactoryTSingle(const TvGuid& typeGuid, const char* serviceName,
                          uint32_t typeCode = SERVICE_TYPE_CODE_NONE)
      : factoryGuid(),
        singleService(new (std::nothrow) SERVICE()),
        refcount(0),
        typeGuid(typeGuid),
        typeCode(typeCode),
        serviceName(serviceName) {}

  tvServiceFactoryTSingle(const tvServiceFactoryTSingle&) = delete;
  tvServiceFactoryTSingle& operator=(const tvServiceFactoryTSingle&) = delete;

  // The ServiceFactory codes; any other code answers 0 and leaves result alone.
  int dispatch(int code, void* result, void** params, int count) override {
    switch (code) {
      case SERVICE_FACTORY_GET_TYPE_CODE:
        dispatchResult(result, getTypeCode());
        return 1;
      case SERVICE_FACTORY_GET_TYPE_GUID:
        dispatchResult(result, getTypeGuid());
        return 1;
      case SERVICE_FACTORY_GET_LABEL:
        dispatchResult(result, getServiceLabel());
        return 1;
      case SERVICE_FACTORY_GET_FACTORY_GUID:
        dispatchResult(result, getFactoryGuid());
        return 1;
      case SERVICE_FACTORY_ACQUIRE:
        // The host may leave the hold flag out; it then means 1.
        dispatchResult(result, count >= 1 ? acquireService(dispatchArg<int>(params, count, 0))
                                          : acquireService());
        return 1;
      case SERVICE_FACTORY_CAN_ACQUIRE_UNHELD:
        dispatchResult(result, canAcquireUnheld());
        return 1;
      case SERVICE_FACTORY_RETURN:
        dispatchResult(result, returnService(dispatchArg<DispatchInterface*>(params, count, 0)));
        return 1;
      case CODE_500:
        dispatchResult(result, static_cast<void*>(nullptr));
        return 1;
      case CODE_600:
        dispatchResult(result, 0);
        return 1;
      default:
        return 0;
    }
  }

  virtual uint32_t getTypeCode() { return typeCode; }
  virtual TvGuid getTypeGuid() { return typeGuid; }
  virtual const char* getServiceLabel() { return serviceName; }
  virtual TvGuid getFactoryGuid() { return factoryGuid; }

  // Hands out the service (its INTERFACE side) and counts it. With hold non-zero the host's
  // service manager is told to hold it (holdService on TIVANE_API_SVC).
  virtual DispatchInterface* acquireService(int hold) {
    TV_ASSERT(singleService != NULL);
    refcount++;
    DispatchInterface* service = handedOut();
    if (hold != 0 && service) ServiceManagerApi(TIVANE_API_SVC).holdService(this, service);
    return service;
  }
  // The form without a hold flag holds.
  virtual DispatchInterface* acquireService() { return acquireService(1); }

  virtual int canAcquireUnheld() { return 1; }

  // Takes back a service handed out by acquireService. Giving back anything else, or more often
  // than it was acquired, is a failed check; the service itself stays alive either way.
  virtual int returnService(DispatchInterface* service) {
    // Compared on the host-facing side, so a foreign pointer is never cast down to SERVICE;
    // the report reads as the identity check it is.
    if (service != handedOut())
      assertFailed("static_cast<SERVICE*>(service) == singleService", __FILE__, __LINE__);
    refcount--;
    TV_ASSERT(refcount >= 0);
    return 1;
  }

  ~tvServiceFactoryTSingle() override { delete singleService; }

  // False when the service could not be created; such a factory is not registered.
  bool hasService() const { return singleService != nullptr; }
  SERVICE* getSingleService() const { return singleService; }
  int getRefCount() const { return refcount; }

 private:
  DispatchInterface* handedOut() const {
    if (!singleService) return nullptr;
    return static_cast<DispatchInterface*>(static_cast<INTERFACE*>(singleService));
  }

  TvGuid factoryGuid;
  SERVICE* singleService;
  int32_t refcount;
  TvGuid typeGuid;
  uint32_t typeCode;
  const char* serviceName;
};
