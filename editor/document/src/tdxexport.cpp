/*
 * Exports a layout document as a profile-style text file of sections and keys, with a database CSV
 * and a preview file beside it where they apply. Export drives the run: it removes an old target,
 * writes the Profile and Template sections, then walks the objects and gives each field its own
 * numbered section. Objects that cannot be fields are collected for one combined image. The shared
 * CTdxCounters carries the version flags and the running numbers, so the totals are written last.
 * Values written here pass through WriteTdxValue, which keeps each one on a single line.
 */
#include "vx/document/tdxexport.h"

#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/base/locale.h"
#include "vx/document/fontobj.h"
#include "vx/document/layoutpage.h"
#include "vx/document/tdxpicture.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

constexpr char16_t kCopyright[] = u"Copyright (C) 2007-2010 Quillon Industries, Ltd.";

// The platform clock, so that a fixed test clock holds here too.
std::time_t Now()
{
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    // FILETIME counts 100-nanosecond ticks from 1601, split over two 32-bit halves. Ten million
    // ticks make a second, and 11644473600 seconds lie between 1601 and 1970, so
    // 116444736000000000 ticks give time 0.
    const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return std::time_t(ticks / 10000000LL - 11644473600LL);
}

// "%Y/%m/%d" of the local time; empty when the time cannot be converted.
CString FormatDay(std::time_t t) { return CString(vx::FormatLocalTime(u"%Y/%m/%d", t, 32).c_str()); }

CString Decimal(long long v)
{
    // The smallest long long takes 20 characters with its sign, so 24 leaves room for the
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", v);
    return CString(text);
}

CString Hex4(DWORD v)
{
    char text[16];
    // Four is the least width, not a limit: 0x409 gives "0409", but 0x12345 would give five
    // digits. A caller that needs exactly four must mask the value first.
    std::snprintf(text, sizeof text, "%04X", unsigned(v));
    return CString(text);
}

CString Pair(long long a, long long b) { return Decimal(a) + u"," + Decimal(b); }

// The time the file was made when the file system keeps it, else its last change.
bool FileCreationTime(const CString& path, std::time_t& out)
{
    const std::string native = vx::NativePath(path.GetString());
    struct statx st{};
    // Asking for the birth time does not ensure an answer; stx_mask tells which fields the file
    // system really filled in, so it is tested before stx_btime is used.
    if (statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0)
        return false;
    out = (st.stx_mask & STATX_BTIME) ? std::time_t(st.stx_btime.tv_sec) : std::time_t(st.stx_mtime.tv_sec);
    return true;
}

CLayoutSheet* ActiveSheet(CVxDoc* doc)
{
    // Null means there is no document, page list or active page. Otherwise the result points into
    // the active page and is valid only as long as that page.
    if (!doc || !doc->GetPageList() || !doc->GetActivePage())
        return nullptr;
    return &doc->GetActivePage()->m_sheet;
}

CString DefaultFileName(CVxDoc* doc)
{
    CString name;
    if (auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc))
        label->GetDefaultFileName(name);
    else if (doc)
        name = doc->GetTitle();
    return name;
}

bool ExtensionIs(const CString& ext, const char16_t* one) { return ext.CompareNoCase(one) == 0; }

// A numbered part's bound: each letter or digit becomes the first or last of its range.
CString NumberBound(const CString& part, bool highest)
{
    // The length stays the same, and characters outside the six ranges are copied as they are:
    // "A-07" gives "A-00" as lowest and "Z-99" as highest. Full-width digits and letters stay
    // full-width.
    CString out;
    for (int i = 0; i < part.GetLength(); ++i) {
        char16_t c = part[i];
        if (c >= u'0' && c <= u'9')
            c = highest ? u'9' : u'0';
        else if (c >= u'A' && c <= u'Z')
            c = highest ? u'Z' : u'A';
        else if (c >= u'a' && c <= u'z')
            c = highest ? u'z' : u'a';
        else if (c >= 0xFF10 && c <= 0xFF19)
            c = highest ? 0xFF19 : 0xFF10;
        else if (c >= 0xFF21 && c <= 0xFF3A)
            c = highest ? 0xFF3A : 0xFF21;
        else if (c >= 0xFF41 && c <= 0xFF5A)
            c = highest ? 0xFF5A : 0xFF41;
        out += c;
    }
    return out;
}

} // namespace

namespace vx {

namespace {
// One switch for the whole process, not for a single export. WriteTemplateCounts reads it when the
// merge table is not open.
bool g_automationRun = false;
}
void SetTdxAutomationRun(bool on) { g_automationRun = on; }
bool IsTdxAutomationRun() { return g_automationRun; }

BOOL WriteTdxValue(LPCTSTR path, LPCTSTR section, LPCTSTR key, LPCTSTR value)
{
    // A line end inside a value would start a new key line in the file.
    CString safe;
    // A null value is written as an empty one; passed on as null, it would make the profile call
    // delete the key.
    for (LPCTSTR p = value ? value : u""; *p; ++p) {
        // A CR LF pair counts as one line end, so the LF is skipped and only one backslash-n pair
        // is written. A lone CR or LF gives the same two characters.
        if (*p == u'\r') {
            safe += u"\\n";
            if (p[1] == u'\n')
                ++p;
        } else if (*p == u'\n') {
            safe += u"\\n";
        } else {
            safe += *p;
        }
    }
    return WritePrivateProfileStringW(section, key, safe.GetString(), path);
}

void GetTdxNumberRange(const CString& part, CString& lowest, CString& highest)
{
    lowest = NumberBound(part, false);
    highest = NumberBound(part, true);
}

BOOL WriteTdxCommonKeys(CVxObj* obj, LPCTSTR path, LPCTSTR section, const CTdxCounters* counters)
{
    if (!obj)
        return FALSE;
    CRect r(obj->m_rect);
    r.NormalizeRect();
    // Results are joined with &=, so a failed key does not stop the later ones from being written,
    // yet the function still reports the failure.
    BOOL ok = WriteTdxValue(path, section, u"Rect",
                            Pair(r.left, r.top) + u"," + Pair(r.right, r.bottom));
    if (obj->m_mergeField)
        ok &= WriteTdxValue(path, section, u"FieldName", GetMergeFieldName(obj->m_mergeField));
    if (!obj->m_objectName.IsEmpty())
        ok &= WriteTdxValue(path, section, u"ObjectName", obj->m_objectName);
    if (obj->m_lock & VX_LOCK_TEXT)
        ok &= WriteTdxValue(path, section, u"Lock", u"1");
    // The kind depends on the version flags, so the same flags are passed here as in Export;
    // without counters the question is asked with 0. Text objects get no Anchor key.
    if (obj->QueryState(VxQuery::TdxKind, LPARAM(counters ? counters->flags : 0)) != TDX_KIND_TEXT)
        ok &= WriteTdxValue(path, section, u"Anchor", Decimal(obj->m_anchor));
    return ok;
}

BOOL WriteTdxTextKeys(LPCTSTR path, LPCTSTR section, const CTdxTextSection& t, int angle)
{
    CString text;
    // The number marker is used only when its range is non-empty and lies wholly inside the text;
    // otherwise the text is written plain.
    if (t.numberStart >= 0 && t.numberLength > 0 && t.numberStart + t.numberLength <= t.text.GetLength()) {
        // The offsets refer to the unescaped text, so it is cut first and each piece escaped
        // afterwards. The marker is added last and so is not escaped itself. With start 3 and
        // length 2, "No 07" becomes "No {{Num,00,99,07,1}}".
        CString left = t.text.Left(t.numberStart);
        CString part = t.text.Mid(t.numberStart, t.numberLength);
        CString right = t.text.Mid(t.numberStart + t.numberLength);
        EscapeTdxText(left);
        EscapeTdxText(part);
        EscapeTdxText(right);
        CString lowest, highest;
        GetTdxNumberRange(part, lowest, highest);
        text = left + u"{{Num," + lowest + u"," + highest + u"," + part + u",1}}" + right;
    } else {
        text = t.text;
        EscapeTdxText(text);
    }
    // The quotes protect leading and trailing blanks, which profile reading would otherwise trim.
    BOOL ok = WriteTdxValue(path, section, u"Text", u"\"" + text + u"\"");
    CString font = t.faceName;
    // The order is fixed: face, vertical, bold, italic, underline, strikeout, size, effect. A bold
    // horizontal face of size 12 without effect ends in ",0,1,0,0,0,12,0". An effect outside 0 to
    // 7 is written as 0.
    font += u"," + Decimal(t.vertical ? 1 : 0) + u"," + Decimal(t.bold ? 1 : 0) + u"," + Decimal(t.italic ? 1 : 0) +
            u"," + Decimal(t.underline ? 1 : 0) + u"," + Decimal(t.strikeout ? 1 : 0) + u"," + Decimal(t.size) +
            u"," + Decimal(t.effect >= 0 && t.effect <= 7 ? t.effect : 0);
    ok &= WriteTdxValue(path, section, u"Font", font);
    ok &= WriteTdxValue(path, section, u"Alignment", Decimal(t.alignment));
    // Table text is tested first, so its frame mode has no say here. 0 is also the result for the
    // remaining cases, such as mode 0 with shrink.
    int control = 0;
    if (t.inTable)
        control = 0;
    else if (t.frameMode == 3)
        control = 1;
    else if (t.frameMode == 0 && !t.shrink)
        control = 2;
    ok &= WriteTdxValue(path, section, u"TextControl", Decimal(control));
    // The order of the tests matters. Mode 4 gives 1 whatever the other settings, while automatic
    // line feed turns modes 2 and 3 into 2 before their own values 3 and 4 are reached. The
    // initial 5 remains, for example, for mode 0 with neither shrink nor line feed.
    int control2 = 5;
    if (t.frameMode == 0 && t.shrink && !t.autoLineFeed)
        control2 = 0;
    else if (t.frameMode == 4 || (t.frameMode == 0 && t.autoLineFeed))
        control2 = 1;
    else if (t.frameMode == 1 || t.autoLineFeed)
        control2 = 2;
    else if (t.frameMode == 2)
        control2 = 3;
    else if (t.frameMode == 3)
        control2 = 4;
    ok &= WriteTdxValue(path, section, u"TextControl2", Decimal(control2));
    ok &= WriteTdxValue(path, section, u"CharInterval", Decimal(t.charSpacing));
    ok &= WriteTdxValue(path, section, u"LineInterval", Decimal(t.lineSpacing));
    ok &= WriteTdxValue(path, section, u"Rotate", Decimal(angle));
    ok &= WriteTdxValue(path, section, u"VerticalAlignment", Decimal(t.verticalAlignment));
    return ok;
}

} // namespace vx

// ---- the object's part ---------------------------------------------------------------------

BOOL CVxObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    if (!enable)
        return FALSE;
    return vx::WriteTdxCommonKeys(this, file, section, counters);
}

// ---- printer flags -------------------------------------------------------------------------

DWORD QueryTdxDriverInfo(CVxDoc* doc)
{
    // The printer's model file stands in for the driver module; a printer without one answers 0.
    CLayoutSheet* sheet = ActiveSheet(doc);
    CVXPrinter* printer = sheet ? sheet->GetPrinter() : nullptr;
    LPCTSTR file = printer ? printer->InfoLibraryFile() : nullptr;
    // A missing sheet, printer or file name all end in 0, which Export takes as a sign not to
    // write its own file head.
    if (!file || !*file)
        return 0;
    const auto model = LoadDriverLibrary(file);
    return model ? model->QueryInfo(7, 0, 0) : 0;
}

DWORD GetTdxVersionFlags(CVxDoc* doc)
{
    CLayoutSheet* sheet = ActiveSheet(doc);
    if (!sheet)
        return 0;
    // No driver module answers here: the defaults by printer id and media.
    const DWORD id = sheet->GetPrinterId();
    // The low byte is the series, compared as a character, and the next byte the model. Id 0x5130
    // is series '0', model 0x51: 0x915 on tape, but 0x800 on media that no rule names.
    const int series = int(id & 0xFF);
    const int model = int((id >> 8) & 0xFF);
    const bool tape = sheet->IsTapeMedia() != FALSE;
    // Series '0' enters only with models 0x4F to 0x53, so the tests for 0x33 and 0x34 can match
    // series '4' alone. The block always returns, so the later rules do not see these printers.
    if (tape && ((series == '0' && model >= 0x4F && model <= 0x53) || series == '4')) {
        if (model == 0x33 || model == 0x34 || model == 0x50)
            return 0xF10;
        if (model == 0x51 || model == 0x52)
            return 0x915;
        return 0x800;
    }
    if (tape && series == '5')
        return 0xF00;
    if (sheet->IsMediaKind2() && series == '2')
        return (model == 0x34 || model == 0x35) ? 0xF10 : 0x800;
    if (sheet->IsMediaKind2() && series == '6')
        return 0xF10;
    if (tape && series == '7')
        return 0xF10;
    // From here the model alone decides, for printers that no rule on media and series has caught.
    if (model == 0x61 || model == 0x62)
        return 0xF00;
    if (model == 0x63)
        return 0x817;
    return 0x800;
}

// ---- the writer ----------------------------------------------------------------------------

BOOL CExportTDX::WriteProfileSection(LPCTSTR path, LPCTSTR created)
{
    const char16_t* s = u"Profile";
    const CString today = FormatDay(Now());
    CString generator, author;
    GetProfileStringDefault(generator, u"Settings", u"ProductVersion", vx::LoadStringOrEmpty(AFX_IDS_APP_TITLE));
    GetProfileStringDefault(author, u"Settings", u"UserName", nullptr);
    BOOL ok = vx::WriteTdxValue(path, s, u"FormatVersion", u"2.10");
    ok &= vx::WriteTdxValue(path, s, u"LanguageID", Hex4(GetUserDefaultLCID()));
    ok &= vx::WriteTdxValue(path, s, u"ProductName", u"Vellix PC-Link");
    ok &= vx::WriteTdxValue(path, s, u"Generator", generator);
    ok &= vx::WriteTdxValue(path, s, u"Author", author);
    // Export passes the day of the file it replaces, so Create survives a rewrite while Update
    // moves on. Null, for a new file or an unreadable time, gives both keys today's date.
    ok &= vx::WriteTdxValue(path, s, u"Create", created ? CString(created) : today);
    ok &= vx::WriteTdxValue(path, s, u"Update", today);
    ok &= vx::WriteTdxValue(path, s, u"Copyright", kCopyright);
    return ok;
}

BOOL CExportTDX::WriteTemplateSection(LPCTSTR path)
{
    CLayoutSheet* sheet = ActiveSheet(m_document);
    if (!sheet)
        return FALSE;
    const char16_t* s = u"Template";
    DWORD paper = sheet->m_format;
    // With a printer, the sheet's format is translated to the Windows paper code; without one it
    // is written untranslated.
    if (CVXPrinter* printer = sheet->GetPrinter())
        paper = printer->ToWindowsPaperCode(WORD(sheet->m_format));
    BOOL ok = vx::WriteTdxValue(path, s, u"Title", DefaultFileName(m_document));
    ok &= vx::WriteTdxValue(path, s, u"Unit", u"720");
    ok &= vx::WriteTdxValue(path, s, u"Printer", sheet->GetPrinterName());
    ok &= vx::WriteTdxValue(path, s, u"PrinterID", Hex4(sheet->GetPrinterId() & 0xFFFF));
    ok &= vx::WriteTdxValue(path, s, u"Orientation", sheet->m_orientation == 1 ? u"1" : u"0");
    ok &= vx::WriteTdxValue(path, s, u"BottomToTop", sheet->m_printOption20 ? u"1" : u"0");
    // A height of 0 marks automatic length: a sheet 1440 wide is then written as "1440,0".
    ok &= vx::WriteTdxValue(path, s, u"Size", Pair(sheet->m_width, sheet->m_autoLength ? 0 : sheet->m_height));
    ok &= vx::WriteTdxValue(path, s, u"PaperID", Decimal(paper & 0xFFFF));
    return ok;
}

CString CExportTDX::GetDatabaseCsvPath(LPCTSTR path)
{
    CDBMerge* merge = m_document ? m_document->GetMergeBinding() : nullptr;
    if (!merge)
        return CString();
    CString database;
    merge->GetDatabasePath(database);
    const CString ext = GetFileExtension(database);
    CString prefix;
    // For csv, idx and txt the table name alone names the file. Others get a prefix, the server
    // name or else the database's file title, so table "Sheet1$" of orders.xlsx with no server
    // name becomes "orders_Sheet1.csv".
    if (!ExtensionIs(ext, u"csv") && !ExtensionIs(ext, u"idx") && !ExtensionIs(ext, u"txt")) {
        prefix = merge->GetServerName();
        if (prefix.IsEmpty())
            prefix = GetFileTitlePart(database);
    }
    CString table = GetFileTitlePart(merge->GetMergeTable());
    if (ExtensionIs(ext, u"xls") || ExtensionIs(ext, u"xlsx")) {
        // Workbook tables carry a closing "$", with quotes around the whole when needed. "'My
        // Sheet$'" has 11 characters, so Mid(1, 8) leaves "My Sheet"; "Sheet1$" merely loses its
        // last character.
        const int n = table.GetLength();
        if (n >= 3 && table[0] == u'\'' && table.Right(2) == u"$'")
            table = table.Mid(1, n - 3);
        else if (n > 1)
            table = table.Left(n - 1);
    }
    const CString name = prefix.IsEmpty() ? table : prefix + u"_" + table;
    CString folder;
    // The folder is taken only when the path holds a slash or backslash; for a bare file name it
    // stays empty.
    for (LPCTSTR p = path; p && *p; ++p)
        if (*p == u'/' || *p == u'\\')
            folder = GetFolderPart(path);
    // The name comes from the database: it must not lead out of the template's folder.
    return BuildPath(folder, ReplaceInvalidFileNameChars(name, u'_'), u"csv", TRUE);
}

BOOL CExportTDX::WriteTemplateCounts(LPCTSTR path, int texts, int images, int barcodes, int codes2d, BOOL keep)
{
    const char16_t* s = u"Template";
    BOOL ok = vx::WriteTdxValue(path, s, u"TextNum", Decimal(texts));
    ok &= vx::WriteTdxValue(path, s, u"ImageNum", Decimal(images));
    ok &= vx::WriteTdxValue(path, s, u"BarcodeNum", Decimal(barcodes));
    ok &= vx::WriteTdxValue(path, s, u"2DBarcodeNum", Decimal(codes2d));
    CDBMerge* merge = m_document ? m_document->GetMergeBinding() : nullptr;
    // An open merge table is exported to a CSV file, and only its file name is stored, without the
    // folder.
    if (merge && merge->IsTableOpen()) {
        CString csv;
        MakeUniqueFilePath(csv, GetDatabaseCsvPath(path), u"csv", keep);
        if (merge->ExportTableForTemplate(csv, QueryTdxDriverInfo(m_document))) {
            ok &= vx::WriteTdxValue(path, s, u"DatabaseFile", GetFileNamePart(csv));
        } else {
            CString database;
            merge->GetDatabasePath(database);
            // The fallback text is for a missing resource. Both must contain %1, which is replaced
            // by the database's file name.
            CString text = vx::LoadStringOrEmpty(VX_IDS_TDX_BAD_FORMAT);
            if (text.IsEmpty())
                text = u"%1 formátuma hibás.";
            text.Replace(u"%1", GetFileNamePart(database));
            RtlAwareMessageBox(text, MB_ICONERROR);
            // The failure makes Export return 0, but the preview below is still written.
            ok = FALSE;
        }
    } else if (merge && vx::IsTdxAutomationRun()) {
        // In an automation run without an open table, an existing csv source is not copied: the
        // key holds the path as the merge binding gives it.
        CString database;
        merge->GetDatabasePath(database);
        if (ExtensionIs(GetFileExtension(database), u"csv") && FileExists(database))
            ok &= vx::WriteTdxValue(path, s, u"DatabaseFile", database);
    }
    const CString preview = vx::WriteTdxPreview(m_document, path, keep);
    if (!preview.IsEmpty())
        ok &= vx::WriteTdxValue(path, s, u"PreviewFile", preview);
    return ok;
}

int CExportTDX::Export(LPCTSTR path, int resolution)
{
    if (!path || !*path || !m_document || !ActiveSheet(m_document))
        return 0;
    try {
        const CString target(path);
        const bool existed = FileExists(target);
        CString created;
        if (existed) {
            // The creation day must be read before the unlink, since the new file gets times of
            // its own.
            std::time_t made = 0;
            if (FileCreationTime(target, made))
                created = FormatDay(made);
            // Keys of the old file must not survive into the new one.
            if (::unlink(vx::NativePath(target.GetString()).c_str()) != 0)
                return 0;
        }
        if (const DWORD info = QueryTdxDriverInfo(m_document)) {
            (void)info;
            // A UTF-16LE byte order mark and "[Profile]", which make the profile calls go on
            // writing UTF-16. The last \0 is the high byte of "]", so sizeof - 1 drops only the
            // terminator the compiler adds and leaves 20 bytes.
            static const char kHead[] = "\xFF\xFE[\0P\0r\0o\0f\0i\0l\0e\0]\0";
            // O_EXCL makes the open fail if a file has appeared at this path since the check or
            // the unlink.
            const int fd = ::open(vx::NativePath(target.GetString()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  0644);
            if (fd < 0)
                return 0;
            const bool written = ::write(fd, kHead, sizeof kHead - 1) == ssize_t(sizeof kHead - 1);
            ::close(fd);
            if (!written)
                return 0;
        }
        WriteProfileSection(path, created.IsEmpty() ? nullptr : created.GetString());
        WriteTemplateSection(path);

        RECT label{}, drawing{};
        m_document->CalcSheetRect(&label, &drawing, FALSE);
        CTdxCounters counters;
        // The flags must be set before the loop, because they influence which kind each object
        // reports.
        counters.flags = GetTdxVersionFlags(m_document);
        CVxObjList rest;
        CString previous;
        CVxObjList* list = m_document->GetObjectList();
        for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
            CVxObj* obj = list->GetNextObj(pos);
            // Objects that are empty or lie wholly outside the drawing area are left out
            // altogether: they get no section and do not join the combined image.
            if (obj->QueryState(VxQuery::EmptyRect) || !obj->Intersects(drawing))
                continue;
            const INT_PTR kind = obj->QueryState(VxQuery::TdxKind, LPARAM(counters.flags));
            CString section;
            // Counting up before formatting starts the numbers at 1 and leaves each counter equal
            // to its total. Text, image, text gives Text1, Image1, Text2, and a TextNum of 2 if
            // the combined image adds none.
            if (kind == TDX_KIND_TEXT)
                section.Format(u"Text%d", ++counters.text);
            else if (kind == TDX_KIND_IMAGE)
                section.Format(u"Image%d", ++counters.image);
            else if (kind == TDX_KIND_BARCODE)
                section.Format(u"Barcode%d", ++counters.barcode);
            else if (kind == TDX_KIND_2D)
                section.Format(u"2DBarcode%d", ++counters.code2d);
            else if (kind == TDX_KIND_NONE) {
                // Such an object appears only in the combined image; its ExportTdx is not called.
                rest.AddTail(obj);
                continue;
            } else {
                // Tables and the other kinds join the combined image and are still asked to
                // export. A table gets an empty section name, the others the name last used, which
                // is empty if no field came before.
                rest.AddTail(obj);
                section = kind == TDX_KIND_TABLE ? CString() : previous;
            }
            // A table's empty name is not remembered, so a later object can still refer to the
            // field before the table.
            if (!section.IsEmpty())
                previous = section;
            obj->ExportTdx(TRUE, path, section, &counters);
        }
        // What cannot be a field reaches the printer as one image.
        vx::WriteTdxCombinedImage(m_document, path, &rest, resolution, &counters);
        rest.RemoveAll();
        // The totals are read only now because WriteTdxCombinedImage receives the counters by
        // pointer and can change them. Its keep argument tells whether an earlier file was
        // replaced.
        return WriteTemplateCounts(path, counters.text, counters.image, counters.barcode, counters.code2d,
                                   existed ? TRUE : FALSE)
                   ? 1
                   : 0;
    } catch (const CException&) {
        return 0;
    }
}
