// SvcEnum.cpp - the enumeration step: next factory, acquire unheld, test, return or hold.
#include "framework/SvcEnum.h"

#include <cstddef>

#include "base/Assert.h"
#include "framework/ServiceManagerApi.h"

SvcEnum::SvcEnum(const TvGuid& type) : type(type), position(0), currentFactory(nullptr) {}

SvcEnum::~SvcEnum() {}

void SvcEnum::reset() {
  position = 0;
  currentFactory = nullptr;
}

int SvcEnum::testService(DispatchInterface*) { return 1; }

DispatchInterface* SvcEnum::getNext(int hold) {
  if (!TIVANE_API_SVC) return nullptr;
  ServiceManagerApi manager(TIVANE_API_SVC);
  for (;;) {
    currentFactory = manager.enumFactory(type, position);
    position++;
    if (!currentFactory) return nullptr;
    DispatchInterface* s = acquireFromFactory(currentFactory, 0);
    TV_ASSERT(s != NULL);
    if (!s) continue;  // only reached when a debugger continued past the check
    if (testService(s) != 0) {
      if (hold != 0) manager.holdService(currentFactory, s);
      return s;
    }
    dispatchCall(currentFactory, SERVICE_FACTORY_RETURN, s);
  }
}
