// TolvoPlugin.cpp - the component base: its dispatch codes, the connect and disconnect
// sequences, and the ComponentService dispatch.
//
// The order of connectHost matters to the host: the service manager must be known before any
// factory is registered, and TolvoApi is looked up only after the plug-in's own services are
// registered, as the last step.
#include "sdk/TolvoPlugin.h"

#include "base/Assert.h"
#include "framework/ServiceModule.h"
#include "sdk/HostApi.h"

// Routes the host's numeric codes to virtual methods and runs the plug-in's life cycle around the
// process-wide host pointers. A known code calls its method, stores an answer where there is one
// and returns 1. connectHost fills the pointers and starts the service modules, then the children;
// disconnectHost stops them in the opposite order. One flag, set on connecting and cleared on
// unloading, tells disconnectHost whether the teardown is still owed.
DispatchInterface* g_secondApi = nullptr;

namespace {

DispatchExceptionHandler dispatchExceptionHandler = nullptr;

// The five 32-bit values of notify and notifyExtended.
struct FiveValues {
  int v[5];
};

FiveValues readFive(void** params, int count) {
  FiveValues f{};
  for (int i = 0; i < 5; ++i) f.v[i] = dispatchArg<int>(params, count, i);
  return f;
}

// getFactoryByGuid, then acquireService with hold 1; null when either gives nothing.
DispatchInterface* acquireHostApi(const TvGuid& guid) {
  DispatchInterface* factory = ServiceManagerApi(TIVANE_API_SVC).getFactoryByGuid(guid);
  return factory ? acquireFromFactory(factory, 1) : nullptr;
}

}  // namespace

// Handing back the previous handler lets a caller install its own for a while and then restore the
// old one.
DispatchExceptionHandler setDispatchExceptionHandler(DispatchExceptionHandler handler) {
  DispatchExceptionHandler previous = dispatchExceptionHandler;
  dispatchExceptionHandler = handler;
  return previous;
}

// Call this only while an exception is being handled: a handler that rethrows with none in flight
// ends the process through std::terminate.
void handleDispatchException() {
  if (dispatchExceptionHandler) dispatchExceptionHandler();
}

TolvoPlugin::TolvoPlugin() : moduleHandle(nullptr), connectedWithoutTeardown(false) {}

TolvoPlugin::~TolvoPlugin() {
  // Children still here were never unloaded; they are owned all the same.
  for (int i = 0; i < children.getNumItems(); ++i)
    delete static_cast<TolvoPluginChild*>(children.getItem(i));
}

int TolvoPlugin::dispatch(int code, void* result, void** params, int count) {
  // An exception from any case ends as 0, the same answer as an unknown code, so the host cannot
  // tell the two apart.
  return guardedDispatch([&]() -> int {
    switch (code) {
      case GET_COMPONENT_NAME:
        dispatchResult(result, getComponentName());
        return 1;
      case GET_COMPONENT_GUID:
        dispatchResult(result, getComponentGuid());
        return 1;
      case CONNECT_HOST:
        connectHost(dispatchArg<DispatchInterface*>(params, count, 0));
        return 1;
      case ON_LOADED:
        onLoaded();
        return 1;
      case ON_UNLOADING:
        onUnloading();
        return 1;
      case NOTIFY: {
        FiveValues f = readFive(params, count);
        dispatchResult(result, notify(f.v[0], f.v[1], f.v[2], f.v[3], f.v[4]));
        return 1;
      }
      case NOTIFY_EXTENDED: {
        FiveValues f = readFive(params, count);
        dispatchResult(result, notifyExtended(f.v[0], f.v[1], f.v[2], f.v[3], f.v[4]));
        return 1;
      }
      case SET_MODULE_HANDLE:
        setModuleHandle(dispatchArg<void*>(params, count, 0));
        return 1;
      case GET_MODULE_HANDLE:
        dispatchResult(result, getModuleHandle());
        return 1;
      case DISCONNECT_HOST:
        disconnectHost();
        return 1;
      case SET_COMPONENT_STRING:
        setComponentString(dispatchArg<const char*>(params, count, 0));
        return 1;
      case GET_COMPONENT_STRING:
        dispatchResult(result, getComponentString());
        return 1;
      default:
        return 0;
    }
  });
}

const char* TolvoPlugin::getComponentName() { return nullptr; }

TvGuid TolvoPlugin::getComponentGuid() { return TvGuid{}; }

void TolvoPlugin::connectHost(DispatchInterface* serviceManager) {
  // Set before any step that can throw, so a connect that breaks off halfway still gets its
  // teardown from disconnectHost.
  connectedWithoutTeardown = true;
  TIVANE_API_SVC = serviceManager;
  // A failed lookup leaves hostInfoApi unchanged and the sequence goes on; only TolvoApi is
  // treated as required.
  if (DispatchInterface* api = acquireHostApi(HOST_INFO_API_GUID)) hostInfoApi = api;

  ensureStaticServiceMgr();
  DebugString("Auto-initializing %d services (system pass)\n", systemServiceModuleCount());
  runSystemStartPass();

  if (DispatchInterface* api = acquireHostApi(SECOND_API_GUID)) g_secondApi = api;

  DebugString("Auto-initializing %d services (user pass)\n", serviceModuleCount());
  runUserStartPass();

  // The children start after both passes, so they can rely on the modules' services, but g_tolvo
  // is still null here on a first connect.
  for (int i = 0; i < children.getNumItems(); ++i)
    static_cast<TolvoPluginChild*>(children.getItem(i))->start();

  acquireTolvoApi();
}

// A null factory stops before the assignment and keeps the old g_tolvo; a null from
// acquireFromFactory is stored first and then fails the check.
void TolvoPlugin::acquireTolvoApi() {
  DispatchInterface* factory = ServiceManagerApi(TIVANE_API_SVC).getFactoryByGuid(TOLVO_API_GUID);
  TV_ASSERT(factory);
  // Only reached past the check when a debugger took the failure: never call through null.
  if (!factory) return;
  g_tolvo = acquireFromFactory(factory, 1);
  TV_ASSERT(g_tolvo);
}

void TolvoPlugin::disconnectHost() {
  // The children go first, while the services they may use still run. If onUnloading came earlier,
  // the list is already empty and this loop does nothing.
  for (int i = 0; i < children.getNumItems(); ++i)
    static_cast<TolvoPluginChild*>(children.getItem(i))->stop();
  // User modules stop before system modules, the reverse of the start, and the manager goes last
  // because stopping modules still deregister their factories.
  stopServiceModules();
  stopSystemServiceModules();
  destroyStaticServiceMgr();
  // The library is unloaded after this: its hotkey window and hotkey must not outlive it.
  if (connectedWithoutTeardown) onUnloading();
}

void TolvoPlugin::onLoaded() {}

void TolvoPlugin::onTeardown() {}

int TolvoPlugin::onNotification(int, int, int, int, int) { return 0; }

int TolvoPlugin::notifyExtended(int, int, int, int, int) { return 0; }

int TolvoPlugin::onValue(int) { return 0; }

void TolvoPlugin::setModuleHandle(void* handle) { moduleHandle = handle; }

void* TolvoPlugin::getModuleHandle() { return moduleHandle; }

void TolvoPlugin::setComponentString(const char* text) { componentString.set(text); }

const char* TolvoPlugin::getComponentString() { return componentString.value(); }

void TolvoPlugin::onUnloading() {
  // Cleared before the hook runs, so ON_UNLOADING followed by DISCONNECT_HOST tears down once,
  // even if onTeardown throws. The hook itself runs while the children still exist.
  connectedWithoutTeardown = false;
  onTeardown();
  for (int i = 0; i < children.getNumItems(); ++i)
    delete static_cast<TolvoPluginChild*>(children.getItem(i));
  // Without this the destructor would delete the same children again.
  children.removeAll();
}

// The children's notify returns nothing, so only onNotification decides the answer, and it runs
// for every value. With 58115 the children hear first, with 58117 onLastHook runs first, and with
// 7 onNotification is the only call.
int TolvoPlugin::notify(int value, int a, int b, int c, int d) {
  if (value == NOTIFY_CHILDREN) {
    for (int i = 0; i < children.getNumItems(); ++i)
      static_cast<TolvoPluginChild*>(children.getItem(i))->notify(value, a, b, c, d);
  } else if (value == NOTIFY_LAST_HOOK) {
    onLastHook();
  }
  return onNotification(value, a, b, c, d);
}

void TolvoPlugin::onLastHook() {}

int ComponentService::dispatch(int code, void* result, void** params, int count) {
  return guardedDispatch([&]() -> int {
    switch (code) {
      case GET_COMPONENT:
        // The result slot carries no type, so the cast fixes which base pointer is stored: the
        // host reads it back as a DispatchInterface.
        dispatchResult(result, static_cast<DispatchInterface*>(getComponent()));
        return 1;
      case SHOW_ABOUT:
        // The count decides, not the value: a single null argument still calls the owner form,
        // with a null owner.
        if (count >= 1)
          showAbout(dispatchArg<void*>(params, count, 0));
        else
          showAbout();
        return 1;
      case CODE_30:
        code30();
        return 1;
      case GET_VERSION_STRING:
        dispatchResult(result, getVersionString());
        return 1;
      case CODE_50:
        dispatchResult(result, code50());
        return 1;
      case CODE_60:
        dispatchResult(result, code60());
        return 1;
      case GET_UPDATE_URL:
        dispatchResult(result, getUpdateUrl(dispatchArg<int>(params, count, 0)));
        return 1;
      // The block and its size are fetched by separate dispatches, so an implementation must keep
      // both describing the same data between the two calls.
      case GET_DATA_BLOCK:
        dispatchResult(result, getDataBlock());
        return 1;
      case GET_DATA_BLOCK_SIZE:
        dispatchResult(result, getDataBlockSize());
        return 1;
      default:
        return 0;
    }
  });
}
