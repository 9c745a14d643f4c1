// TolvoPlugin.h - the plug-in component base (TvComponent) and the ComponentService interface.
//
// The host gets one component object from TVC_getTvComponent and drives it by dispatch codes
// (TvComponent, below): identity queries, connectHost / onLoaded at start, onUnloading /
// disconnectHost at the end. TolvoPlugin implements the codes and the connect sequence
// (store the service manager, acquire HostInfoApi, run the system and user start passes of
// staticServiceMgr, acquire TolvoApi as g_tolvo); a plug-in derives from it and overrides its
// name, GUID, onLoaded and the teardown hook. ComponentService is the second interface of the
// plug-in's component class, the one the host obtains from the component-service factory.
//
// Every dispatch entry here catches whatever the code behind it throws and answers 0, so no
// exception reaches the host.
#pragma once

#include <cstdint>

#include "base/PtrList.h"
#include "base/String.h"
#include "framework/Dispatch.h"

// Runs body (a callable returning the dispatch answer) and turns any exception into 0, "not
// handled", once the dispatch-exception handler (if one is installed) has seen it.
template <class Body>
int guardedDispatch(Body body);

// Sees each exception that guardedDispatch catches, from inside its catch block, before the
// answer 0: a handler may rethrow (throw;) an exception that must reach the caller. The plug-in
// installs none; the native tests install one that lets the OS stand-in's exit signal pass, so
// that a process exit raised by a failed check is seen.
using DispatchExceptionHandler = void (*)();
// Installs handler (null removes it); returns the previous one.
DispatchExceptionHandler setDispatchExceptionHandler(DispatchExceptionHandler handler);
// Calls the installed handler, if any; guardedDispatch calls it in its catch block.
void handleDispatchException();

// One object kept in TolvoPlugin's child list. Nothing in Zirrow makes any; the hooks exist so
// a plug-in with sub-components is started, stopped and notified with the component.
class TolvoPluginChild {
 public:
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void notify(int value, int a, int b, int c, int d) = 0;
  virtual ~TolvoPluginChild() {}
};

class TvComponent : public DispatchInterface {
 public:
  enum {
    GET_COMPONENT_NAME = 100,
    GET_COMPONENT_GUID = 120,
    CONNECT_HOST = 210,
    ON_LOADED = 400,
    ON_UNLOADING = 410,
    NOTIFY = 500,
    NOTIFY_EXTENDED = 600,
    SET_MODULE_HANDLE = 900,
    GET_MODULE_HANDLE = 910,
    DISCONNECT_HOST = 1000,
    SET_COMPONENT_STRING = 1100,
    GET_COMPONENT_STRING = 1200,
  };
  // The notification values that notify passes on (to the children, to the last hook).
  enum { NOTIFY_CHILDREN = 58115, NOTIFY_LAST_HOOK = 58117 };
};

class TolvoPlugin : public TvComponent {
 public:
  TolvoPlugin();
  // Deletes any children that onUnloading did not.
  ~TolvoPlugin() override;
  TolvoPlugin(const TolvoPlugin&) = delete;
  TolvoPlugin& operator=(const TolvoPlugin&) = delete;

  // The TvComponent codes; any other code answers 0 and leaves result alone.
  int dispatch(int code, void* result, void** params, int count) override;

  virtual const char* getComponentName();
  virtual TvGuid getComponentGuid();
  // The connect sequence: TIVANE_API_SVC := serviceManager; hostInfoApi from its factory (held);
  // staticServiceMgr created if missing; the system pass and the user pass, each announced in
  // the debug log; the second API held; then g_tolvo, which must exist ("factory", "g_tolvo").
  virtual void connectHost(DispatchInterface* serviceManager);
  // Stops the children, every service module and every system service module (each
  // deregisters and deletes its factories), then destroys staticServiceMgr.
  virtual void disconnectHost();
  virtual void onLoaded();
  // What the plug-in does at unload (onUnloading runs it): nothing in the base.
  virtual void onTeardown();
  // The base notification hook: answers 0.
  virtual int onNotification(int value, int a, int b, int c, int d);
  virtual int notifyExtended(int value, int a, int b, int c, int d);
  // Takes one value and answers 0; no dispatch code reaches it.
  virtual int onValue(int value);
  virtual void setModuleHandle(void* handle);
  virtual void* getModuleHandle();
  // Copies text (null forgets the string).
  virtual void setComponentString(const char* text);
  // The stored copy; null while none was set.
  virtual const char* getComponentString();
  // Runs the teardown hook, then deletes the children.
  virtual void onUnloading();
  // Passes 58115 to every child's notify and 58117 to the last hook; then answers what the
  // base notification hook answers.
  virtual int notify(int value, int a, int b, int c, int d);

 protected:
  // connectHost's last step: finds the TolvoApi factory and acquires g_tolvo with hold.
  virtual void acquireTolvoApi();
  // Called by notify for 58117; does nothing in the base.
  virtual void onLastHook();

  // Children, started after the user pass; owned (deleted by onUnloading).
  PtrList children;

 private:
  void* moduleHandle;
  String componentString;
  // True from connectHost until onUnloading: a host that disconnects without unloading first
  // still gets the teardown, so no window of this library outlives it.
  bool connectedWithoutTeardown;
};

// The host's second API, held by connectHost and never called.
extern DispatchInterface* g_secondApi;

class ComponentService : public DispatchInterface {
 public:
  enum {
    GET_COMPONENT = 10,
    SHOW_ABOUT = 20,
    CODE_30 = 30,
    GET_VERSION_STRING = 40,
    CODE_50 = 50,
    CODE_60 = 60,
    GET_UPDATE_URL = 70,
    GET_DATA_BLOCK = 80,
    GET_DATA_BLOCK_SIZE = 90,
  };

  // The codes 10 to 90; showAbout picks its form by the argument count (0: no owner, 1 or
  // more: the first argument is the owner window).
  int dispatch(int code, void* result, void** params, int count) override;
  ~ComponentService() override {}

  // The TvComponent side of the same object.
  virtual TvComponent* getComponent() = 0;
  virtual void showAbout() = 0;
  virtual void showAbout(void* owner) = 0;
  virtual void code30() {}
  virtual const char* getVersionString() = 0;
  virtual int code50() { return 0; }
  virtual int code60() { return 1; }
  // The beta URL when beta is not 0, else the release URL.
  virtual const char* getUpdateUrl(int beta) = 0;
  virtual const void* getDataBlock() = 0;
  virtual int getDataBlockSize() = 0;
};

template <class Body>
int guardedDispatch(Body body) {
  try {
    return body();
  } catch (...) {
    handleDispatchException();
    return 0;
  }
}
