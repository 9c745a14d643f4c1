// ServiceModule.cpp - the module registry, module registration and the start and stop passes.
//
// Start passes work on a copy of a module list: the list itself keeps every module, started or
// not, so the stop passes see them all in construction order.
#include "framework/ServiceModule.h"

#include "base/String.h"
#include "os/os.h"

StaticServiceMgr* staticServiceMgr = nullptr;

StaticServiceMgr::StaticServiceMgr() {
  // Both lists are members, built before this body runs: one marker per list.
  os::outputDebugString(">\n");
  os::outputDebugString(">\n");
}

StaticServiceMgr* ensureStaticServiceMgr() {
  if (!staticServiceMgr) staticServiceMgr = new StaticServiceMgr();
  return staticServiceMgr;
}

void destroyStaticServiceMgr() {
  delete staticServiceMgr;
  staticServiceMgr = nullptr;
}

ServiceModule::ServiceModule(ModuleList list) {
  ensureStaticServiceMgr();
  os::outputDebugString(">>>\n");
  PtrList& modules = list == SYSTEM_SERVICE_MODULES ? staticServiceMgr->systemServiceModules
                                                    : staticServiceMgr->serviceModules;
  modules.addItem(this, -1, PtrList::DEFAULT_INCREMENT);
}

ServiceModule::~ServiceModule() {
  // A module that goes away must not stay behind as a dangling entry of a pass.
  if (staticServiceMgr) {
    staticServiceMgr->serviceModules.removeItem(this);
    staticServiceMgr->systemServiceModules.removeItem(this);
  }
}

int ServiceModule::prerequisitesMet() { return 1; }

void ServiceModule::addFactory(DispatchInterface* factory) {
  factories.addItem(factory, -1, PtrList::DEFAULT_INCREMENT);
  TV_ASSERT(TIVANE_API_SVC != NULL);
  ServiceManagerApi(TIVANE_API_SVC).registerFactory(factory);
}

void ServiceModule::stopModule() {
  ServiceManagerApi manager(TIVANE_API_SVC);
  for (int i = 0; i < factories.getNumItems(); i++) {
    DispatchInterface* factory = static_cast<DispatchInterface*>(factories.getItem(i));
    manager.deregisterFactory(factory);
    delete factory;
  }
  factories.removeAll();
}

namespace {

int runStartPass(const PtrList& modules, const char* warningFormat) {
  PtrList pending;
  pending.copyFrom(&modules);
  int started = 1;
  while (pending.getNumItems() > 0 && started > 0) {
    started = 0;
    // Walk a snapshot: started modules leave pending during the sweep.
    PtrList sweep;
    sweep.copyFrom(&pending);
    for (int i = 0; i < sweep.getNumItems(); i++) {
      ServiceModule* module = static_cast<ServiceModule*>(sweep.getItem(i));
      if (module->prerequisitesMet() != 0) {
        module->startModule();
        pending.removeItem(module);
        started++;
      }
    }
  }
  int left = pending.getNumItems();
  if (left > 0) DebugString(warningFormat, left);
  return left;
}

void stopAll(const PtrList& modules) {
  // A copy, so that a module's stop cannot disturb the walk.
  PtrList snapshot;
  snapshot.copyFrom(&modules);
  for (int i = 0; i < snapshot.getNumItems(); i++)
    static_cast<ServiceModule*>(snapshot.getItem(i))->stopModule();
}

}  // namespace

int serviceModuleCount() {
  return staticServiceMgr ? staticServiceMgr->serviceModules.getNumItems() : 0;
}

int systemServiceModuleCount() {
  return staticServiceMgr ? staticServiceMgr->systemServiceModules.getNumItems() : 0;
}

int runSystemStartPass() {
  if (!staticServiceMgr) return 0;
  return runStartPass(staticServiceMgr->systemServiceModules,
                      "Warning: %d system service modules not started due to missing "
                      "prerequisites");
}

int runUserStartPass() {
  if (!staticServiceMgr) return 0;
  return runStartPass(staticServiceMgr->serviceModules,
                      "Warning: %d service modules not started due to missing prerequisites");
}

void stopServiceModules() {
  if (staticServiceMgr) stopAll(staticServiceMgr->serviceModules);
}

void stopSystemServiceModules() {
  if (staticServiceMgr) stopAll(staticServiceMgr->systemServiceModules);
}
