// DialogIds.h - the ids of the two dialog templates, their controls and the page's menu commands.
//
// Plain preprocessor constants, so that the resource script (compiled by windres) and the C++
// code, portable and Win32 alike, share one list. Template 101 is the configuration page, a
// child of the host's settings dialog; template 105 is the modal pattern editor.
#pragma once

#define IDD_CONFIG_PAGE 101
#define IDD_PATTERN_EDITOR 105

// Configuration page (101).
#define IDC_PAGE_HOTKEY 1029
#define IDC_PAGE_FIRST_MATCH 1031
#define IDC_PAGE_ALL_MATCHES 1032
#define IDC_PAGE_LIST 1014
#define IDC_PAGE_UP 1016
#define IDC_PAGE_DOWN 1017
#define IDC_PAGE_REMOVE 1015
#define IDC_PAGE_EDIT 1004
#define IDC_PAGE_ADD 1018
#define IDC_PAGE_DO_NOTHING 1034
#define IDC_PAGE_NAVIGATE_DEFAULT 1035
#define IDC_PAGE_DEFAULT_MENU 1033

// Menu commands that reach the page as WM_COMMAND.
#define IDM_PAGE_NEW 1088
#define IDM_IMPORT_ENTRIES 1089
#define IDM_EXPORT_ENTRIES 1090
#define IDM_IMPORT_CONFIGURATION 1091
#define IDM_EXPORT_CONFIGURATION 1092
#define IDM_DEFAULT_PRESET_FIRST 3072  // + preset row 0 .. 8
#define IDM_DEFAULT_EDIT_CURRENT 3081
#define IDM_DEFAULT_LAST 4095
#define IDM_ADD_PRESET_FIRST 5120  // + preset row 9 .. 12
#define IDM_ADD_PRESET_LAST 6143

// Pattern editor (105).
#define IDC_EDITOR_ICASE 1000
#define IDC_EDITOR_ENCODE 1001
#define IDC_EDITOR_NAME 1004
#define IDC_EDITOR_MATCH 1005
#define IDC_EDITOR_REPLACE 1006
#define IDC_EDITOR_PREVIEW 1007
