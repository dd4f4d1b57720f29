// The editor's automation interface: what other programs (the label library above all) ask
// of a label document. The methods report failure only through their results; nothing is
// shown except the questions the document itself asks.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

class COleDataSource;

// Options of DoPrint.
constexpr DWORD kpoDirect = 0;
constexpr DWORD kpoDialog = 0x20000000;

// Options of ImportDataObject2.
constexpr DWORD VX_IMPORT_REGISTER = 0x1;
constexpr DWORD VX_IMPORT_NO_REGISTER = 0x2;

// Kinds of Export.
constexpr DWORD VX_AUTO_EXPORT_SAVE = 0;
constexpr DWORD VX_AUTO_EXPORT_LBL_PAGE = 1;
constexpr DWORD VX_AUTO_EXPORT_IMAGE = 2;
constexpr DWORD VX_AUTO_EXPORT_PARTS = 3;
constexpr DWORD VX_AUTO_EXPORT_TDX = 4;
constexpr DWORD VX_AUTO_EXPORT_SAVE_ALT = 5;

// Data objects travel as the data source that offers them; null stands for an object that
// is not a data object. A picture handed back is a new data source the caller owns.
class IVxDesigner5 {
public:
    virtual ~IVxDesigner5() = default;
    virtual void ShowFrame(BOOL bShow) = 0;                                          // 1
    virtual BOOL OpenDocument(const CString& szFilePath, BOOL bOpenDB) = 0;          // 2
    virtual BOOL ImportDataObject(const COleDataSource* pObject) = 0;                // 3
    virtual void Paste() = 0;                                                        // 4
    virtual BOOL DoPrint(DWORD dwOption, const CString& lpszOption) = 0;             // 5
    virtual BOOL InitStorage() = 0;                                                  // 6
    virtual void SetModifiedFlag(BOOL bModified) = 0;                                // 7
    virtual void QuitApp(BOOL bSaveDoc) = 0;                                         // 8
    virtual BOOL Close() = 0;                                                        // 9
    virtual BOOL Export(DWORD FileType, const CString& szFilePath, DWORD dpi) = 0;   // 10
    virtual BOOL ImportFile(const CString& szFilePath) = 0;                          // 11
    virtual BOOL ImportDataObject2(const COleDataSource* pObject, DWORD dwOption) = 0; // 12
    virtual BOOL GetImage(LONG nType, COleDataSource** pPicture, LONG dpi, LONG xSize, LONG ySize) = 0; // 13
    virtual BOOL IsSingleImageHtml(const COleDataSource* pObject, CString* lpszURL) = 0; // 14
    virtual BOOL Save() = 0;                                                         // 15
    virtual CString GetUrlFromHtml(const COleDataSource* pObject) = 0;               // 16
};

// The OpenDocument argument split into the path and the printer of a "/D" (or "/d") switch.
// Switches start at a '/' after a blank, so an absolute path is never cut; an argument that
// names an existing file is all path.
void SplitOpenArgument(const CString& argument, CString& path, CString& printer);
// The "SourceURL:" value of HTML clipboard data; empty when it has none.
CString GetHtmlSourceUrl(const std::vector<BYTE>& html);
