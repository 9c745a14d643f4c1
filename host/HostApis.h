// HostApis.h - the host side of the service framework: the service manager, the host's API
// factories, HostInfoApi, TolvoApi and the 'u-16' TextConverterService.
//
// These objects play the Tolvo host towards Zirrow.tvc. Every one of them is a
// DispatchInterface, reached by the plug-in only through dispatch; each keeps counters and
// records of the calls it received so that tests and the script runner can show them. A code
// an object does not know is answered with 0 and leaves the result untouched, as the plug-in's
// own objects do.
//
// Calling convention: the plug-in calls dispatch on these objects as a Microsoft-compiled
// 32-bit host's objects, thiscall. GCC's i686 member functions are thiscall by default, so a
// class compiled with the same mingw toolchain is called correctly without annotations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Dispatch.h"

namespace refhost {

// Factory GUIDs of the host's APIs, and the type GUID of the text converters.
extern const TvGuid HOST_INFO_API_GUID;          // {23B96771-09D7-46D3-9AE2-20DCEA6C86EA}
extern const TvGuid SECOND_API_GUID;             // {3130D81C-AE1F-4954-9765-698473B627B0}
extern const TvGuid TOLVO_API_GUID;              // {ABAEECFD-1B9E-4C90-973E-3EFE6885ECA8}
extern const TvGuid TEXT_CONVERTER_TYPE;         // {75746638-E2A5-7845-9D03-35B8D0C1BAC7} ('utf8')
constexpr uint32_t ENCODING_UTF16 = 0x752D3136;  // 'u-16'

// "{23B96771-09D7-46D3-9AE2-20DCEA6C86EA}"
std::string guidToString(const TvGuid& g);

// Which optional pieces the host offers; each can be left out for fault tests.
struct HostOptions {
  bool hostInfoApi = true;      // the HostInfoApi factory answers getFactoryByGuid
  bool secondApi = true;        // the second (silent) API factory answers getFactoryByGuid
  bool textConverter = true;    // the 'u-16' converter is registered for enumFactory
  bool hotkeyToControl = true;  // TolvoApi answers code 160
};

// Host-side call helpers: one dispatch, the result when handled, else 0 / null.
template <class T, class... Args>
T hostCall(DispatchInterface* obj, int code, Args... args) {
  T result{};
  void* params[sizeof...(Args) + 1] = {static_cast<void*>(&args)...};
  if (!obj ||
      obj->dispatch(code, &result, sizeof...(Args) ? params : nullptr, int(sizeof...(Args))) != 1)
    return T{};
  return result;
}
template <class... Args>
int hostCallNoResult(DispatchInterface* obj, int code, Args... args) {
  void* params[sizeof...(Args) + 1] = {static_cast<void*>(&args)...};
  if (!obj) return 0;
  return obj->dispatch(code, nullptr, sizeof...(Args) ? params : nullptr, int(sizeof...(Args)));
}

// A host factory: owns nothing, hands out one service object and counts the traffic.
// Codes: 100 getTypeCode ('none'), 101 getTypeGuid, 200 getServiceLabel, 210 getFactoryGuid,
// 300 acquireService(hold), 301 canAcquireUnheld (1), 310 returnService(service) (1).
class HostFactory : public DispatchInterface {
 public:
  HostFactory(const TvGuid& factoryGuid, const TvGuid& typeGuid, const char* label,
              DispatchInterface* service);
  int dispatch(int code, void* result, void** params, int count) override;

  const TvGuid factoryGuid;
  const TvGuid typeGuid;
  DispatchInterface* const service;
  std::string label;
  int acquired = 0;      // code 300 calls
  int acquiredHeld = 0;  // of which with a non-zero hold flag
  int returned = 0;      // code 310 calls
};

// HostInfoApi: 60 getHostInstance -> GetModuleHandle(NULL).
class HostInfoApi : public DispatchInterface {
 public:
  int dispatch(int code, void* result, void** params, int count) override;
  int instanceQueries = 0;
};

// The second host API, which the plug-in acquires but never calls: it answers nothing.
class SilentApi : public DispatchInterface {
 public:
  int dispatch(int code, void* result, void** params, int count) override;
  int calls = 0;
};

// TolvoApi: the clipboard history and the hotkey-control conversions.
//   20 getHistoryCount, 40 getHistoryItemText(index) (UTF-8; null for a null item or an index
//   outside the history), 120 settingsChanged (counted), 160 hotkeyToControl(key, modifiers),
//   170 controlToHotkey(&key, &modifiers, value).
// The hotkey-control value is a Win32 hotkey control's: MAKEWORD(vk, HOTKEYF_ flags), where
// HOTKEYF_SHIFT 1, HOTKEYF_CONTROL 2, HOTKEYF_ALT 4 stand for MOD_SHIFT 4, MOD_CONTROL 2,
// MOD_ALT 1. HOTKEYF_EXT (8, an extended key) and MOD_WIN (8) have no counterpart and are
// dropped.
class TolvoApi : public DispatchInterface {
 public:
  struct Item {
    bool isNull;
    std::string text;
  };
  explicit TolvoApi(const HostOptions& options) : options(options) {}
  int dispatch(int code, void* result, void** params, int count) override;

  void setHistory(std::vector<Item> items) { history = std::move(items); }
  void setHistory(const std::vector<std::string>& texts);  // newest first, no null items
  const std::vector<Item>& getHistory() const { return history; }

  static int hotkeyToControl(int key, int modifiers);
  static void controlToHotkey(int value, int* key, int* modifiers);

  int settingsChangedCount = 0;
  std::map<int, int> callCounts;  // code -> number of calls, handled or not

 private:
  HostOptions options;
  std::vector<Item> history;
};

// TextConverterService for 'u-16', through MultiByteToWideChar / WideCharToMultiByte (CP_UTF8).
//   0 (enc) -> 1 when enc is 'u-16', else 0
//   2 (enc, utf16, units incl. terminator) -> UTF-8 bytes needed, terminator included
//   1 (enc, utf16, units, out, outBytes) -> UTF-8 bytes written, terminator included
//   4 (enc, utf8, bytes incl. terminator) -> UTF-16 bytes needed, terminator included
//   3 (enc, utf8, bytes, out, outBytes) -> UTF-16 bytes written, terminator included
// Any other encoding, a null buffer or a size of 0 or less gives 0.
class TextConverterService : public DispatchInterface {
 public:
  int dispatch(int code, void* result, void** params, int count) override;
  std::map<int, int> callCounts;
};

// ServiceManagerApi: the registry of factories and a record of every call.
//   10 registerFactory, 20 deregisterFactory, 41 enumFactory(type, index) over the registered
//   factories whose type GUID (code 101) equals type, 50 getFactoryByGuid over the host's own
//   API factories, 60 holdService, 80 releaseService, 120 unholdService.
class ServiceManager : public DispatchInterface {
 public:
  explicit ServiceManager(const HostOptions& options = HostOptions());
  ~ServiceManager() override;
  int dispatch(int code, void* result, void** params, int count) override;

  // A factory the plug-in registered (code 10), with what it said about itself at the time.
  struct Registration {
    DispatchInterface* factory;
    TvGuid typeGuid;
    std::string label;  // code 200
  };

  // The plug-in's registrations, in order, every one ever made (deregistration keeps them).
  const std::vector<Registration>& registrations() const { return registered; }
  // The plug-in's deregistrations (code 20), in order.
  const std::vector<DispatchInterface*>& deregistrations() const { return deregistered; }
  // The plug-in's factories registered now.
  const std::vector<DispatchInterface*>& liveFactories() const { return live; }
  // The first live plug-in factory of the type, or null.
  DispatchInterface* findFactory(const TvGuid& type) const;

  TolvoApi& tolvo() { return *tolvoApi; }
  HostInfoApi& hostInfo() { return *hostInfoApi; }
  SilentApi& secondApi() { return *silentApi; }
  TextConverterService& converter() { return *textConverter; }
  // The host's factory for the GUID (HostInfoApi, second API, TolvoApi, or the converter's
  // type), whether or not it is offered.
  HostFactory* hostFactory(const TvGuid& guid) const;

  std::map<int, int> callCounts;  // code -> number of calls
  int holds = 0, releases = 0, unholds = 0;
  std::vector<std::pair<DispatchInterface*, DispatchInterface*>>
      heldServices;  // (factory, service)

 private:
  HostOptions options;
  std::unique_ptr<HostInfoApi> hostInfoApi;
  std::unique_ptr<SilentApi> silentApi;
  std::unique_ptr<TolvoApi> tolvoApi;
  std::unique_ptr<TextConverterService> textConverter;
  std::vector<std::unique_ptr<HostFactory>> ownFactories;
  std::vector<HostFactory*> converterFactories;  // host-registered, found by enumFactory
  std::vector<Registration> registered;
  std::vector<DispatchInterface*> deregistered;
  std::vector<DispatchInterface*> live;
};

}  // namespace refhost
