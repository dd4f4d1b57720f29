// The ids of the settings program's resource library (libVxTunerRes.so).
#pragma once

#include "vx/base/types.h"
#include "vx/ui/cmdids.h"

// Strings.
constexpr UINT IDS_PROFILE_NAME = 1;
constexpr UINT IDS_REGISTRY_KEY = 2;
constexpr UINT IDS_CHOOSE_PRINTER = 600;
constexpr UINT IDS_CHOOSE_MODEL = 601;
constexpr UINT IDS_WRITE_DONE = 1200;
constexpr UINT IDS_READ_DONE = 1201;
constexpr UINT IDS_NO_ANSWER = 1300;
constexpr UINT IDS_NOT_REACHABLE = 1301;
constexpr UINT IDS_WRITE_FAILED = 1302;
constexpr UINT IDS_READ_FAILED = 1303;
constexpr UINT IDS_NO_PRINTER = 1304;
constexpr UINT IDS_UNSUPPORTED_MODEL = 1305;
// Lists (text|number|text|number...) and ranges (low|high).
constexpr UINT IDS_LIST_PRESETTEMPLATE = 30001;
constexpr UINT IDS_LIST_CUTOPTION = 30002;
constexpr UINT IDS_RANGE_DATE = 30003;
constexpr UINT IDS_LIST_KEYLOCK = 30004;
constexpr UINT IDS_LIST_LANGUAGE = 30005;
constexpr UINT IDS_LIST_UNIT = 30007;
constexpr UINT IDS_RANGE_LCD = 30008;
constexpr UINT IDS_LIST_BAUDRATE = 30009;
constexpr UINT IDS_LIST_BITLENGTH = 30010;
constexpr UINT IDS_LIST_PARITY = 30011;
constexpr UINT IDS_LIST_BUSYCONTROL = 30012;
constexpr UINT IDS_LIST_COMMANDMODE = 30013;

// Dialogs, pictures.
constexpr UINT IDD_SETTINGS = 3001;
constexpr UINT IDD_COMMUNICATION = 3002;
constexpr UINT IDD_SELECT = 3003;
constexpr UINT IDB_HEADER = 103;
constexpr UINT IDI_TUNER = 500;

// Controls of the settings dialog.
constexpr int IDC_CUTOPTION = 3002;
constexpr int IDC_DEFAULTS = 3103;
constexpr int IDC_KEYLOCK = 3119;
constexpr int IDC_PRESETTEMPLATE = 3122;
constexpr int IDC_LANGUAGE = 3130;
constexpr int IDC_UNIT = 3131;
constexpr int IDC_LCD = 3133;
constexpr int IDC_COMMANDMODE = 3137;
constexpr int IDC_DATE = 3146;
constexpr int IDC_LCD_SPIN = 3149;
constexpr int IDC_COMMUNICATION = 3152;
constexpr int IDC_WRITE = 3153;
constexpr int IDC_READ = 3154;
constexpr int IDC_TIME = 3158;
constexpr int IDC_HEADER = 1050;
// Controls of the communication dialog.
constexpr int IDC_PARITY = 3132;
constexpr int IDC_BAUDRATE = 3135;
constexpr int IDC_BUSYCONTROL = 3136;
constexpr int IDC_BITLENGTH = 3140;
// Controls of the printer choice.
constexpr int IDC_SELECT_CAPTION = 3104;
constexpr int IDC_SELECT_LIST = 3105;

// The window timer that keeps the clock fields on the current time.
constexpr UINT_PTR kClockTimer = 1;
