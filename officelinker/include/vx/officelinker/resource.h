// Ids of the add-in setup program's resources (libOfficeLinkerRes.so) and controls.
#pragma once

namespace vx::officelinker {

// Templates and the icon.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_SETUP = 102;
constexpr unsigned IDI_SETUP = 128;

// Strings.
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDS_CAPTION = 200;
constexpr unsigned IDS_CHANGED = 202;
// Word uses 301 to 304 and Excel 401 to 404 in the same order: registered, failed, removed,
// failed. The mail client's strings do not follow this spacing.
constexpr unsigned IDS_WORD_REGISTERED = 301;
constexpr unsigned IDS_WORD_REGISTER_FAILED = 302;
constexpr unsigned IDS_WORD_REMOVED = 303;
constexpr unsigned IDS_WORD_REMOVE_FAILED = 304;
constexpr unsigned IDS_EXCEL_REGISTERED = 401;
constexpr unsigned IDS_EXCEL_REGISTER_FAILED = 402;
constexpr unsigned IDS_EXCEL_REMOVED = 403;
constexpr unsigned IDS_EXCEL_REMOVE_FAILED = 404;
constexpr unsigned IDS_MAIL_CAPTION = 500;
constexpr unsigned IDS_MAIL_FILES_MISSING = 501;
constexpr unsigned IDS_MAIL_NO_REGISTER = 502;
constexpr unsigned IDS_MAIL_REGISTERED = 503;
constexpr unsigned IDS_MAIL_REGISTER_FAILED = 504;
constexpr unsigned IDS_MAIL_NO_REMOVE = 505;
constexpr unsigned IDS_MAIL_REMOVED = 506;
constexpr unsigned IDS_MAIL_REMOVE_FAILED = 507;
// Numbered by the stored action, not by the list's order: 600 plus kActionProfessional (2) is 602,
// though kListActions puts that action second in the list.
constexpr unsigned IDS_ACTION_EXPRESS = 600;
constexpr unsigned IDS_ACTION_PRINT = 601;
constexpr unsigned IDS_ACTION_PROFESSIONAL = 602;

// Controls of the setup dialog.
constexpr int IDC_WORD_INSTALLED = 1010;
// Each host's apply button is its installed control plus 3: 1010 and 1013, 1012 and 1015, 1016 and
// 1019.
constexpr int IDC_EXCEL_INSTALLED = 1012;
constexpr int IDC_MAIL_INSTALLED = 1016;
constexpr int IDC_WORD_APPLY = 1013;
constexpr int IDC_EXCEL_APPLY = 1015;
constexpr int IDC_MAIL_APPLY = 1019;
constexpr int IDC_WORD_ACTION = 1026;
constexpr int IDC_EXCEL_ACTION = 1027;
constexpr int IDC_MAIL_ACTION = 1028;
// Only Excel and the mail client have this control, matching the two show-dialog values in the
// settings; Word has none.
constexpr int IDC_EXCEL_SHOWDLG = 1029;
constexpr int IDC_MAIL_SHOWDLG = 1033;
constexpr int IDC_WORD_GROUP = 1030;
constexpr int IDC_EXCEL_GROUP = 1031;
constexpr int IDC_MAIL_GROUP = 1032;
// The about box's version line.
constexpr int IDC_ABOUT_VERSION = 1100;

// The system menu's About command.
constexpr unsigned IDM_ABOUTBOX = 0x10;

} // namespace vx::officelinker
