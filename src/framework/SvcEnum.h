// SvcEnum.h - walks the host's service factories of one service type.
//
// Each step asks the host's service manager for the next factory of the type, takes its
// service without holding it and lets testService decide; a rejected service goes straight back
// to its factory. The accepted service is held when the caller asks, and the caller gives it
// back with releaseService (ServiceManagerApi) when done with it.
//
//   TextConverterEnum e(encoding);        // a SvcEnum with its own testService
//   if (DispatchInterface* s = e.getNext(1)) {
//     ...
//     ServiceManagerApi(TIVANE_API_SVC).releaseService(s);
//   }
#pragma once

#include "framework/Dispatch.h"

// {6E6F6E65-E2A5-7845-9D03-35B8D0C1BAC7}: the 'none' type, the enumerator's default.
constexpr TvGuid SERVICE_TYPE_NONE = serviceTypeGuid(fourCC("none"));

class SvcEnum {
 public:
  explicit SvcEnum(const TvGuid& type = SERVICE_TYPE_NONE);
  virtual ~SvcEnum();

  // The next accepted service, or null when the factories of the type are exhausted or there
  // is no service manager (TIVANE_API_SVC). With hold non-zero the service is held through
  // holdService on its factory.
  DispatchInterface* getNext(int hold = 1);

  // Starts over with the first factory.
  void reset();

  const TvGuid& getType() const { return type; }
  int getPosition() const { return position; }
  // The factory of the last step; null before the first.
  DispatchInterface* getCurrentFactory() const { return currentFactory; }

 protected:
  // Non-zero accepts the service. The default accepts every service.
  virtual int testService(DispatchInterface* service);

 private:
  TvGuid type;
  int position;
  DispatchInterface* currentFactory;
};
