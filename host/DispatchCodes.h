// DispatchCodes.h - the dispatch codes the host sends to the plug-in's objects, by name.
//
// The host shares no header with the plug-in but the dispatch protocol (framework/Dispatch.h),
// so it names the codes of the plug-in's interfaces here, as the host side of the contract.
#pragma once

namespace refhost {

// TvComponent: the object TVC_getTvComponent hands out.
struct ComponentCode {
  enum : int {
    GET_NAME = 100,
    GET_GUID = 120,
    CONNECT_HOST = 210,
    ON_LOADED = 400,
    ON_UNLOADING = 410,
    DISCONNECT_HOST = 1000,
  };
};

// The component service ('tv03').
struct ComponentServiceCode {
  enum : int { SHOW_ABOUT = 20, GET_VERSION_STRING = 40 };
};

// A service factory, the plug-in's and the host's alike.
struct FactoryCode {
  enum : int {
    GET_TYPE_CODE = 100,
    GET_TYPE_GUID = 101,
    GET_SERVICE_LABEL = 200,
    GET_FACTORY_GUID = 210,
    ACQUIRE_SERVICE = 300,
    CAN_ACQUIRE_UNHELD = 301,
    RETURN_SERVICE = 310,
  };
};

// The configuration page ('tv02').
struct ConfigPageCode {
  enum : int {
    GET_NAME = 10,
    CREATE_PAGE = 20,
    TAKE_WORKING_COPY = 30,
    COMMIT_WORKING_COPY = 40,
    SAVE_SETTINGS = 50,
    LOAD_SETTINGS = 60,
    RELEASE_PAGE = 70,
  };
};

// The popup modifier ('tv04').
struct PopupModifierCode {
  enum : int { MODIFY_POPUP = 10, MODIFY_POPUP_FILTERED = 20, MENU_COMMAND = 30 };
};

// The clipboard monitor ('tv01').
struct ClipboardMonitorCode {
  enum : int { CLIPBOARD_CHANGED = 10 };
};

}  // namespace refhost
