// What the folder tree's sources share: the resource ids and the node tests.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/cmdids.h"

namespace vx::archive {

// Texts.
constexpr UINT kIdsLibraryRoot = 3060;
constexpr UINT kIdsUnclassified = 3079;
constexpr UINT kIdsDeleted = 3051;
constexpr UINT kIdsFind = 3555;
constexpr UINT kIdsFilter = 10200;
constexpr UINT kIdsLbl = 10201;
constexpr UINT kIdsCsv = 10202;
constexpr UINT kIdsBmp = 10203;
constexpr UINT kIdsMsq = 10204;
constexpr UINT kIdsPcFolder = 10205;
constexpr UINT kIdsSettingsFolder = 10206;
constexpr UINT kIdsBackupFolder = 10207;
constexpr UINT kIdsTransferRoot = 10208;
constexpr UINT kIdsNewFolder = 3090;
constexpr UINT kIdpBadName = 3014;
constexpr UINT kIdpDeletedEmptied = 3067;
constexpr UINT kIdpDeleteFolder = 3068;
constexpr UINT kIdsPropertiesTitle = 3073;

// Pictures and menus.
constexpr UINT kIdbTreeImages = 168;
constexpr UINT kIdbTreeImagesLarge = 169;
constexpr UINT kIdrFolderMenu = 141;

// Commands.
constexpr UINT kCmdProperties = 20032;
constexpr UINT kCmdRename = 20034;
constexpr UINT kCmdDelete = 20035;
constexpr UINT kCmdNewFolder = 20036;
constexpr UINT kCmdEmptyDeleted = 20053;
// New folder, delete, rename, empty deleted and properties each exist twice, once under a plain id
// and once under a Ctx id: rename is both 20034 and 20092. A change to what one of these commands
// does, or to when it is enabled, has to cover both numbers.
constexpr UINT kCmdCtxNewFolder = 20090;
constexpr UINT kCmdCtxDelete = 20091;
constexpr UINT kCmdCtxRename = 20092;
constexpr UINT kCmdCtxEmptyDeleted = 20093;
constexpr UINT kCmdCtxProperties = 20094;
constexpr UINT kCmdCtxMessageFile = 20095;
constexpr UINT kCmdCtxDeletePrinterFiles = 32835;
constexpr UINT kCmdCtxPrinterSettings = 10120;
// CMainFrame::OnSort tests these ids as bare numbers: 20001 sorts on column 3 and 20006 on column
// 6. Renumbering them here without changing that switch would break the match.
constexpr UINT kCmdSortByFolder = 20006;
constexpr UINT kCmdSortFirst = 20001;

// Image indexes of the tree's strip.
enum TreeImage {
    kImgLibrary = 0,
    kImgTransfer = 1,
    kImgDeleted = 2,
    kImgFolder = 3,
    kImgUnclassified = 4,
    kImgSettings = 5,
    kImgBackup = 6,
    kImgFind = 7,
    kImgPrinterEntry = 8,
    kImgPc = 9,
    // Index 10 has no name, so the explicit 11 matters: counting on from kImgPc would give 10 and
    // show the neighbouring picture.
    kImgLbl = 11,
    kImgCsv = 12,
    kImgBmp = 13,
    // Index 14 is left out in the same way.
    kImgFilter = 15,
};

// A string resource formatted with one text.
CString FormatString(UINT id, const CString& arg);

} // namespace vx::archive
