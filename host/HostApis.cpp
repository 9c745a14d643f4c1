// HostApis.cpp - the reference host's service manager, API factories and host APIs.
//
// Arguments arrive as an array of pointers to values (dispatchArg reads them); results are
// written through the result pointer only when a code is handled.
#include "host/HostApis.h"

#include <algorithm>
#include <cstdio>

#include "host/DispatchCodes.h"
#include "host/HostWindows.h"

namespace refhost {

// Answers the plug-in's dispatch calls on the host side and records them. ServiceManager is the
// entry point: code 10 adds a plug-in factory to the live list, code 20 takes it off, and codes 41
// and 50 hand out factories by type or by API GUID. A HostFactory obtained that way then yields
// its service through ACQUIRE_SERVICE, and further calls go to that service directly. Each
// dispatch returns 1 for a handled code and 0 otherwise, and the counters and lists it fills show
// afterwards what was called.
const TvGuid HOST_INFO_API_GUID = {
    0x23B96771, 0x09D7, 0x46D3, {0x9A, 0xE2, 0x20, 0xDC, 0xEA, 0x6C, 0x86, 0xEA}};
const TvGuid SECOND_API_GUID = {
    0x3130D81C, 0xAE1F, 0x4954, {0x97, 0x65, 0x69, 0x84, 0x73, 0xB6, 0x27, 0xB0}};
const TvGuid TOLVO_API_GUID = {
    0xABAEECFD, 0x1B9E, 0x4C90, {0x97, 0x3E, 0x3E, 0xFE, 0x68, 0x85, 0xEC, 0xA8}};
const TvGuid TEXT_CONVERTER_TYPE = serviceTypeGuid(fourCC("utf8"));

namespace {
// Marks a factory that has no GUID of its own. hostFactory finds such a factory by its type
// instead, so this value must never match as a factory GUID.
const TvGuid ZERO_GUID = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The three host APIs share the type made from this code, so only their factory GUIDs tell them
// apart.
constexpr uint32_t TYPE_CODE_NONE = 0x6E6F6E65;  // 'none'
}  // namespace

std::string guidToString(const TvGuid& g) {
  // The text takes 38 characters and the terminator one more, so 40 bytes are enough.
  // HOST_INFO_API_GUID, for example, prints as {23B96771-09D7-46D3-9AE2-20DCEA6C86EA}.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                unsigned(g.data1), unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

// --- HostFactory -----------------------------------------------------------------------------

HostFactory::HostFactory(const TvGuid& factoryGuid, const TvGuid& typeGuid, const char* label,
                         DispatchInterface* service)
    : factoryGuid(factoryGuid), typeGuid(typeGuid), service(service), label(label) {}

int HostFactory::dispatch(int code, void* result, void** params, int count) {
  switch (code) {
    case FactoryCode::GET_TYPE_CODE:
      // Every host factory answers with this code, the text converter's too, although its type
      // GUID is made from 'utf8'. The type GUID is what lookups compare.
      dispatchResult(result, TYPE_CODE_NONE);
      return 1;
    case FactoryCode::GET_TYPE_GUID:
      dispatchResult(result, typeGuid);
      return 1;
    case FactoryCode::GET_SERVICE_LABEL:
      dispatchResult(result, label.c_str());
      return 1;
    case FactoryCode::GET_FACTORY_GUID:
      dispatchResult(result, factoryGuid);
      return 1;
    case FactoryCode::ACQUIRE_SERVICE: {
      // Without an argument the hold flag is 1, as for the plug-in's own factories.
      int hold = count >= 1 ? dispatchArg<int>(params, count, 0) : 1;
      ++acquired;
      // The flag changes only this count. The same service pointer is handed out either way, so
      // acquired minus acquiredHeld gives the unheld acquisitions.
      if (hold) ++acquiredHeld;
      dispatchResult(result, service);
      return 1;
    }
    case FactoryCode::CAN_ACQUIRE_UNHELD:
      dispatchResult(result, 1);
      return 1;
    case FactoryCode::RETURN_SERVICE:
      ++returned;
      dispatchResult(result, 1);
      return 1;
    default:
      return 0;
  }
}

// --- HostInfoApi, SilentApi ------------------------------------------------------------------

int HostInfoApi::dispatch(int code, void* result, void**, int) {
  if (code != 60) return 0;
  ++instanceQueries;
  dispatchResult(result, static_cast<void*>(GetModuleHandleA(nullptr)));
  return 1;
}

int SilentApi::dispatch(int, void*, void**, int) {
  // Code 0 is returned for every call, so a caller sees an API that exists but handles nothing;
  // the count still shows that it was tried.
  ++calls;
  return 0;
}

// --- TolvoApi --------------------------------------------------------------------------------

void TolvoApi::setHistory(const std::vector<std::string>& texts) {
  history.clear();
  for (const std::string& t : texts) history.push_back({false, t});
}

// Packs the key into the low byte and the HOTKEYF_ flags into the high byte, the form a hotkey
// control uses. The MOD_ and HOTKEYF_ bits differ (Shift is 4 in one and 1 in the other), so each
// is mapped by itself. Ctrl+Shift+V, key 0x56 with modifiers 6, becomes 0x0356. Other modifiers,
// such as MOD_WIN, are dropped.
int TolvoApi::hotkeyToControl(int key, int modifiers) {
  int flags = 0;
  if (modifiers & MOD_SHIFT) flags |= HOTKEYF_SHIFT;
  if (modifiers & MOD_CONTROL) flags |= HOTKEYF_CONTROL;
  if (modifiers & MOD_ALT) flags |= HOTKEYF_ALT;
  return MAKEWORD(key & 0xFF, flags);
}

// The inverse of hotkeyToControl: 0x0356 gives key 0x56 and modifiers 6. Either output pointer may
// be null and is then skipped.
void TolvoApi::controlToHotkey(int value, int* key, int* modifiers) {
  int flags = HIBYTE(LOWORD(value));
  int mods = 0;
  if (flags & HOTKEYF_SHIFT) mods |= MOD_SHIFT;
  if (flags & HOTKEYF_CONTROL) mods |= MOD_CONTROL;
  if (flags & HOTKEYF_ALT) mods |= MOD_ALT;
  if (key) *key = LOBYTE(LOWORD(value));
  if (modifiers) *modifiers = mods;
}

int TolvoApi::dispatch(int code, void* result, void** params, int count) {
  // Counted before the switch, so codes that end up unhandled are recorded as well.
  ++callCounts[code];
  switch (code) {
    case 20:
      dispatchResult(result, int(history.size()));
      return 1;
    case 40: {
      int index = dispatchArg<int>(params, count, 0);
      const char* text = nullptr;
      // A bad index and an item marked isNull both give a null pointer, while an item with empty
      // text gives a pointer to "". The pointer leads into history, so it is good only until the
      // history is changed.
      if (index >= 0 && size_t(index) < history.size() && !history[index].isNull)
        text = history[index].text.c_str();
      dispatchResult(result, text);
      return 1;
    }
    case 120:
      ++settingsChangedCount;
      return 1;
    case 160:
      // With the option off the code looks unknown to the caller: 0 is returned and the result
      // stays unwritten.
      if (!options.hotkeyToControl) return 0;
      dispatchResult(result, hotkeyToControl(dispatchArg<int>(params, count, 0),
                                             dispatchArg<int>(params, count, 1)));
      return 1;
    case 170: {
      // The outputs come back through the first two arguments, not through result; the packed
      // value is the third.
      int* key = dispatchArg<int*>(params, count, 0);
      int* modifiers = dispatchArg<int*>(params, count, 1);
      controlToHotkey(dispatchArg<int>(params, count, 2), key, modifiers);
      return 1;
    }
    default:
      return 0;
  }
}

// --- TextConverterService --------------------------------------------------------------------

int TextConverterService::dispatch(int code, void* result, void** params, int count) {
  ++callCounts[code];
  if (code < 0 || code > 4) return 0;
  uint32_t encoding = dispatchArg<uint32_t>(params, count, 0);
  // Stays 0 for any other encoding, for missing buffers and for a failed conversion. The call
  // still counts as handled, so callers must look at the answer and not just at the return value.
  int answer = 0;
  if (encoding == ENCODING_UTF16) {
    const void* source = dispatchArg<const void*>(params, count, 1);
    // Counted in UTF-16 units for codes 1 and 2 but in bytes for codes 3 and 4. Output sizes and
    // answers are in bytes throughout.
    int size = dispatchArg<int>(params, count, 2);
    void* out = dispatchArg<void*>(params, count, 3);
    int outBytes = dispatchArg<int>(params, count, 4);
    bool haveSource = source && size > 0;
    bool haveOut = out && outBytes > 0;
    switch (code) {
      case 0:
        answer = 1;
        break;
      case 2:  // UTF-16 -> UTF-8, size
        if (haveSource)
          answer = WideCharToMultiByte(CP_UTF8, 0, static_cast<const wchar_t*>(source), size,
                                       nullptr, 0, nullptr, nullptr);
        break;
      case 1:  // UTF-16 -> UTF-8
        // An output size of 0 would turn the API call into a size query, and its answer would pass
        // for bytes written.
        if (haveSource && haveOut)
          answer = WideCharToMultiByte(CP_UTF8, 0, static_cast<const wchar_t*>(source), size,
                                       static_cast<char*>(out), outBytes, nullptr, nullptr);
        break;
      case 4:  // UTF-8 -> UTF-16, size
        if (haveSource)
          answer = 2 * MultiByteToWideChar(CP_UTF8, 0, static_cast<const char*>(source), size,
                                           nullptr, 0);
        break;
      case 3:  // UTF-8 -> UTF-16
        // One byte of room would halve to 0 units and become a size query, hence the minimum of 2.
        // The two UTF-8 bytes of "é" give one unit, so the answer is 2.
        if (haveSource && out && outBytes >= 2)
          answer = 2 * MultiByteToWideChar(CP_UTF8, 0, static_cast<const char*>(source), size,
                                           static_cast<wchar_t*>(out), outBytes / 2);
        break;
    }
  }
  dispatchResult(result, answer);
  return 1;
}

// --- ServiceManager --------------------------------------------------------------------------

ServiceManager::ServiceManager(const HostOptions& options)
    : options(options),
      hostInfoApi(new HostInfoApi),
      silentApi(new SilentApi),
      tolvoApi(new TolvoApi(options)),
      textConverter(new TextConverterService) {
  const TvGuid apiType = serviceTypeGuid(TYPE_CODE_NONE);
  ownFactories.emplace_back(
      new HostFactory(HOST_INFO_API_GUID, apiType, "Host Info API", hostInfoApi.get()));
  ownFactories.emplace_back(
      new HostFactory(SECOND_API_GUID, apiType, "Host Second API", silentApi.get()));
  ownFactories.emplace_back(new HostFactory(TOLVO_API_GUID, apiType, "Tolvo API", tolvoApi.get()));
  ownFactories.emplace_back(new HostFactory(ZERO_GUID, TEXT_CONVERTER_TYPE, "UTF-16 Text Converter",
                                            textConverter.get()));
  // Relies on the converter's factory having been added last. The factory is made in any case; the
  // option decides only whether code 41 offers it.
  if (options.textConverter) converterFactories.push_back(ownFactories.back().get());
}

ServiceManager::~ServiceManager() = default;

// Looks for a factory GUID first, then for the type of a factory without one, which is how
// TEXT_CONVERTER_TYPE reaches the converter.
HostFactory* ServiceManager::hostFactory(const TvGuid& guid) const {
  for (const auto& f : ownFactories)
    if (f->factoryGuid == guid && guid != ZERO_GUID) return f.get();
  for (const auto& f : ownFactories)
    if (f->factoryGuid == ZERO_GUID && f->typeGuid == guid) return f.get();
  return nullptr;
}

// Searches only the plug-in's live factories, in order of registration; the first of that type
// wins, and null means none.
DispatchInterface* ServiceManager::findFactory(const TvGuid& type) const {
  for (DispatchInterface* f : live)
    if (hostCall<TvGuid>(f, FactoryCode::GET_TYPE_GUID) == type) return f;
  return nullptr;
}

int ServiceManager::dispatch(int code, void* result, void** params, int count) {
  ++callCounts[code];
  switch (code) {
    case 10: {
      auto* factory = dispatchArg<DispatchInterface*>(params, count, 0);
      if (!factory) return 1;
      const char* label = hostCall<const char*>(factory, FactoryCode::GET_SERVICE_LABEL);
      registered.push_back(
          {factory, hostCall<TvGuid>(factory, FactoryCode::GET_TYPE_GUID), label ? label : ""});
      live.push_back(factory);
      return 1;
    }
    case 20: {
      auto* factory = dispatchArg<DispatchInterface*>(params, count, 0);
      // Noted even if the factory was not live, so a stray or repeated call shows up. The entry in
      // registered stays.
      deregistered.push_back(factory);
      auto it = std::find(live.begin(), live.end(), factory);
      if (it != live.end()) live.erase(it);
      return 1;
    }
    case 41: {
      TvGuid type = dispatchArg<TvGuid>(params, count, 0);
      int index = dispatchArg<int>(params, count, 1);
      DispatchInterface* found = nullptr;
      int seen = 0;
      // The host's converter comes before the plug-in's factories. When it is offered, index 0 of
      // its type is the host's and index 1 the first live one of that type.
      std::vector<DispatchInterface*> all(converterFactories.begin(), converterFactories.end());
      all.insert(all.end(), live.begin(), live.end());
      for (DispatchInterface* f : all) {
        if (hostCall<TvGuid>(f, FactoryCode::GET_TYPE_GUID) != type) continue;
        // Only factories of the wanted type advance the count; an index past the last one, or a
        // negative one, leaves found null.
        if (seen++ == index) {
          found = f;
          break;
        }
      }
      dispatchResult(result, found);
      return 1;
    }
    case 50: {
      TvGuid guid = dispatchArg<TvGuid>(params, count, 0);
      HostFactory* found = nullptr;
      // The Tolvo API is always available, the other two only if their options are on. Any other
      // GUID gives null, still as a handled call.
      if (guid == TOLVO_API_GUID || (guid == HOST_INFO_API_GUID && options.hostInfoApi) ||
          (guid == SECOND_API_GUID && options.secondApi))
        found = hostFactory(guid);
      dispatchResult(result, static_cast<DispatchInterface*>(found));
      return 1;
    }
    case 60:
      ++holds;
      // Both pointers are only recorded. Codes 80 and 120 raise their counters and leave this list
      // as it is.
      heldServices.emplace_back(dispatchArg<DispatchInterface*>(params, count, 0),
                                dispatchArg<DispatchInterface*>(params, count, 1));
      return 1;
    case 80:
      ++releases;
      return 1;
    case 120:
      ++unholds;
      return 1;
    default:
      return 0;
  }
}

}  // namespace refhost
