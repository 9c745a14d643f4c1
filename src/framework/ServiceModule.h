// ServiceModule.h - static service modules, staticServiceMgr and the start passes that run them.
//
// A service module is a static object, one per service kind, that creates that kind's factory
// when the host connects (startModule: create, keep, registerFactory) and deregisters and
// deletes it when the host disconnects (stopModule). Constructing a module enters it into
// staticServiceMgr, the process-wide registry of modules, which is created by the first module
// (static initialisation) or by connectHost. The start passes start the modules whose
// prerequisites are met, sweep after sweep, in list order.
//
// staticServiceMgr is a plain pointer with no dynamic initialiser, so modules in any
// translation unit may use it during static initialisation.
#pragma once

#include "base/PtrList.h"
#include "framework/Dispatch.h"
#include "framework/ServiceFactory.h"

class ServiceModule {
 public:
  // Which of staticServiceMgr's lists the module joins.
  enum ModuleList { SERVICE_MODULES, SYSTEM_SERVICE_MODULES };

  // Creates staticServiceMgr if missing, writes ">>>\n" to the debugger output and appends the
  // module to the chosen list.
  explicit ServiceModule(ModuleList list = SERVICE_MODULES);
  ServiceModule(const ServiceModule&) = delete;
  ServiceModule& operator=(const ServiceModule&) = delete;

  // Creates the module's factory and registers it with the host's service manager.
  virtual void startModule() = 0;
  // Deregisters and deletes every factory the module created, in creation order (each factory
  // deletes its service), and empties the list.
  virtual void stopModule();
  // Non-zero when the module may start now; the start passes retry a module that answers 0.
  virtual int prerequisitesMet();
  // Leaves staticServiceMgr's lists, if it still exists. Registered factories are not touched:
  // stopModule is where they go.
  virtual ~ServiceModule();

  const PtrList& getFactories() const { return factories; }

 protected:
  // Keeps factory and registers it: "TIVANE_API_SVC != NULL" is checked first.
  void addFactory(DispatchInterface* factory);

 private:
  PtrList factories;  // DispatchInterface* of the factories this module created
};

// The module of one service kind: its factory is a tvServiceFactoryTSingle<SERVICE, INTERFACE>
// reporting typeGuid and serviceName (which must outlive the module).
template <class SERVICE, class INTERFACE = SERVICE>
class StaticServiceModule : public ServiceModule {
 public:
  using Factory = tvServiceFactoryTSingle<SERVICE, INTERFACE>;

  StaticServiceModule(const TvGuid& typeGuid, const char* serviceName,
                      ModuleList list = SERVICE_MODULES)
      : ServiceModule(list), typeGuid(typeGuid), serviceName(serviceName) {}

  // Checks "staticServiceMgr", creates the factory (which creates the service) and, when both
  // exist, keeps and registers it. A factory without its service is deleted unregistered.
  void startModule() override;

 private:
  TvGuid typeGuid;
  const char* serviceName;
};

class StaticServiceMgr {
 public:
  // Writes ">\n" to the debugger output after creating each of the two lists.
  StaticServiceMgr();
  StaticServiceMgr(const StaticServiceMgr&) = delete;
  StaticServiceMgr& operator=(const StaticServiceMgr&) = delete;

  PtrList serviceModules;        // ServiceModule*, in construction order
  PtrList systemServiceModules;  // ServiceModule*, in construction order
};

// The process-wide module registry; null before the first module and after
// destroyStaticServiceMgr.
extern StaticServiceMgr* staticServiceMgr;

// Creates staticServiceMgr if it does not exist; returns it.
StaticServiceMgr* ensureStaticServiceMgr();
// Deletes staticServiceMgr (not the modules) and forgets it. A later ensureStaticServiceMgr
// makes an empty one, whose passes start nothing.
void destroyStaticServiceMgr();

// The numbers reported in the "Auto-initializing %d services" lines; 0 without a registry.
int serviceModuleCount();
int systemServiceModuleCount();

// The start passes: start every module of the list whose prerequisitesMet is non-zero,
// sweeping again while a sweep started something. Modules still not started are counted in a
// debug-log warning. Return how many were left; 0 without a registry.
int runSystemStartPass();
int runUserStartPass();

// stopModule on every module of the list, in list order; nothing without a registry.
void stopServiceModules();
void stopSystemServiceModules();

template <class SERVICE, class INTERFACE>
void StaticServiceModule<SERVICE, INTERFACE>::startModule() {
  TV_ASSERT(staticServiceMgr);
  Factory* factory = new (std::nothrow) Factory(typeGuid, serviceName);
  if (factory && !factory->hasService()) {
    delete factory;
    factory = nullptr;
  }
  if (factory) addFactory(factory);
}
