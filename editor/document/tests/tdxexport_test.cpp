// tdx template export: a fixture label written byte for byte (the converters convert the same
// file), the escapes that keep every value on its line, the printers' default flags, the CSV
// file of a bound table and its name.
#include "docenv.h"
#include "docfixture.h"
#include "tdxlabelfixture.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A text kind as the text module will be: a field unless the printer refuses locked texts.
class TdxTextProbe : public CVxObj {
public:
    TdxTextProbe(const RECT& r, const CTdxTextSection& s) : CVxObj(r), text(s) {}
    // Answers the two questions the tests steer. For TdxKind, arg carries the printer's version
    // flags, and TDX_KIND_NONE keeps the object from getting a section of its own. Other codes go
    // to CVxObj, so placement and the rest behave as for a real object.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        if (code == VxQuery::TdxKind) {
            const DWORD f = DWORD(arg);
            // Both halves are needed: a locked text is still a field on a printer without this
            // flag, and an unlocked one is a field with it.
            if ((f & TDX_NO_LOCKED_TEXT) && (m_lock & VX_LOCK_TEXT))
                return TDX_KIND_NONE;
            // A negative numberStart means the text has no numbered part; 0 is a valid start, at
            // the first character.
            if ((f & TDX_NUMBERED_TEXT_ONLY) && text.numberStart < 0)
                return TDX_KIND_NONE;
            return TDX_KIND_TEXT;
        }
        return code == VxQuery::EmptyRect ? empty : CVxObj::QueryState(code, arg, out);
    }
    // The base call comes first because its keys (Rect, FieldName, ObjectName) precede Text in the
    // section, and the byte-exact test depends on that order. If the base fails, && skips the text
    // keys and the failure is returned.
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override
    {
        return CVxObj::ExportTdx(enable, file, section, counters) &&
               vx::WriteTdxTextKeys(file, section, text, m_angle);
    }
    CTdxTextSection text;
    // The answer to EmptyRect. At 0 the object is exported as usual; BuildShelf sets 1 on an
    // object that then leaves no trace in the file.
    INT_PTR empty = 0;
};

// A binding whose open table the test writes itself.
class CsvMerge : public CDBMerge {
public:
    CsvMerge() : CDBMerge(nullptr) {}
    // Stands in for the real table export. The path and driver info are recorded before works is
    // looked at, so a call that is made to fail is still recorded.
    BOOL ExportTableForTemplate(LPCTSTR path, DWORD info) override
    {
        exported.push_back(path);
        driverInfo = info;
        if (!works)
            return FALSE;
        // The path comes as a CString and is converted for the file system. The content is fixed
        // so that BoundTableGoesBesideTheTemplate can compare the file byte for byte.
        vx::test::WriteAll(vx::NativePath(path), "Name,Price\r\nTea,3\r\n");
        return TRUE;
    }
    bool works = true;
    // Starts at a value that no test expects, so a check for 0 also proves that the export really
    // called ExportTableForTemplate.
    DWORD driverInfo = 99;
    std::vector<CString> exported;
};

// The folder lies in the source tree, not in the test's temporary folder, so regenerating fixtures
// changes files of the checkout.
std::filesystem::path FixtureFolder()
{
    return std::filesystem::path(VxTestPath("VX_SOURCE_DIR")) / "converters" / "tests" / "data" / "editor";
}

class TdxExport : public doctest::TdxLabelTest {
protected:
    // The accented letter in the user name makes the Author line depend on the code page: á has to
    // come out as the single byte E1.
    void SetUp() override
    {
        PrepareLabel(u"Kovács Anna", 300, 576, 2880, 40, u"shelf");
    }
    // Builds the object from its rectangle and text settings, ties it to the document and appends
    // it to the object list. Sections are numbered in list order, so the order of the Add calls
    // decides which object becomes Text1.
    template <typename T, typename S>
    T* Add(const RECT& r, const S& s)
    {
        auto* obj = new T(r, s);
        obj->m_document = &doc;
        doc.GetObjectList()->AddTail(obj);
        return obj;
    }
    // The fixture label: a numbered, bound text with a comma and a line break; a locked text
    // the printer does not fill; a barcode; an object off the label and an empty one.
    void BuildShelf()
    {
        // The numbered part starts at index 3, after "No.", and is 3 characters long, which
        // selects "007". It is written as {{Num,000,999,007,1}}: lowest value, highest value,
        // current value and a final 1. The comma becomes \, and the line break \n, while the
        // literal braces are put in single quotes so they don't read as a placeholder.
        CTdxTextSection price;
        price.text = u"No.007 A,B\r\n{{x}}";
        price.numberStart = 3;
        price.numberLength = 3;
        price.faceName = u"Brussels";
        price.bold = TRUE;
        price.size = 240;
        price.lineSpacing = 100;
        // Frame mode 1 comes out as TextControl=0 and TextControl2=2; the second text's mode 3
        // gives 1 and 4.
        price.frameMode = 1;
        TdxTextProbe* p = Add<TdxTextProbe>(RECT{100, 50, 1300, 290}, price);
        p->m_objectName = u"Price2";
        p->m_mergeField = &field;
        CTdxTextSection label;
        label.text = u"Best";
        // The Font line holds face, vertical, bold and italic, then two zeros here, then size and
        // effect, so this text gives "Mono Face,1,0,1,0,0,120,4".
        label.faceName = u"Mono Face";
        label.vertical = TRUE;
        label.italic = TRUE;
        label.size = 120;
        label.effect = 4;
        label.alignment = 2;
        label.verticalAlignment = 1;
        label.frameMode = 3;
        // The corners are given in reverse on purpose: the export has to write them in order, as
        // Rect=200,300,1000,500.
        TdxTextProbe* l = Add<TdxTextProbe>(RECT{1000, 500, 200, 300}, label);
        l->m_objectName = u"Label1";
        l->m_angle = 90;
        // The sample printer's flags refuse locked texts, so this one gets no Text section. It is
        // drawn into the combined image instead, and [Image1] carries exactly its rectangle,
        // 100,320,400,400.
        TdxTextProbe* locked = Add<TdxTextProbe>(RECT{100, 320, 400, 400}, label);
        locked->m_lock = VX_LOCK_TEXT;
        auto* b = new CBcdObj(RECT{100, 420, 500, 700});
        // Assigned again after construction so that the barcode has this rectangle whatever the
        // constructor made of it.
        b->m_rect = RECT{100, 420, 500, 700};
        b->m_protocol = 8;
        // A bar width of 1 is written as Width=8. The parentheses stay in Data even with
        // removeParentheses set; the setting only shows as RemoveParentheses=1.
        b->m_settings.barWidth = 1;
        b->m_settings.checkDigit = 1;
        b->m_settings.humanReadable = 1;
        b->m_settings.humanReadableAlignment = 1;
        b->m_settings.removeParentheses = 1;
        b->SetData("(01)123");
        b->m_document = &doc;
        doc.GetObjectList()->AddTail(b);
        b->m_objectName = u"Code1";
        b->m_anchor = 5;
        // Starts beyond both label dimensions (576 x 2880), so it becomes neither a field nor part
        // of the combined image; TextNum stays 2.
        Add<TdxTextProbe>(RECT{5000, 5000, 5100, 5100}, label);
        // This one lies on the label, so nothing but its EmptyRect answer can leave it out.
        Add<TdxTextProbe>(RECT{100, 100, 200, 200}, label)->empty = 1;
    }

    CDBMergeField field{u"Price", 3};
};

TEST_F(TdxExport, FixtureLabelIsByteExact)
{
    BuildShelf();
    const std::string path = dir / "shelf.tdx";
    // The fixed clock stands at 23:30 UTC on 9 March, which is 00:30 on the 10th in Budapest.
    // Create and Update therefore read 2024/03/10 and would show a date taken in UTC.
    ASSERT_EQ(CExportTDX(&doc).Export(CString(vx::FromUtf8(path).c_str()), 0), 1);
    const std::string written = vx::test::ReadAll(path);
    const std::filesystem::path fixture = FixtureFolder() / "shelf.tdx";
    // Regeneration writes what was just exported, so the fixture comparison at the end passes by
    // itself in such a run. The literal below is still compared, so a changed format can't slip in
    // this way; the literal has to be edited too.
    if (std::getenv("VX_REGENERATE_FIXTURES")) {
        std::filesystem::create_directories(fixture.parent_path());
        vx::test::WriteAll(fixture.string(), written);
        // The converters read the combined image beside the template.
        std::filesystem::copy_file(dir / "~shelf.bmp", fixture.parent_path() / "~shelf.bmp",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // ANSI (code page 1250) with CR LF line ends, sections and keys in the order written.
    const std::string expected =
        "[Profile]\r\nFormatVersion=2.10\r\nLanguageID=040E\r\nProductName=Vellix PC-Link\r\n"
        "Generator=Vellix Editor 5.0\r\nAuthor=Kov\xE1" "cs Anna\r\nCreate=2024/03/10\r\nUpdate=2024/03/10\r\n"
        "Copyright=Copyright (C) 2007-2010 Quillon Industries, Ltd.\r\n"
        "[Template]\r\nTitle=shelf\r\nUnit=720\r\nPrinter=Sample VX-100\r\nPrinterID=3135\r\nOrientation=1\r\n"
        "BottomToTop=0\r\nSize=576,2880\r\nPaperID=259\r\n"
        "TextNum=2\r\nImageNum=1\r\nBarcodeNum=1\r\n2DBarcodeNum=0\r\nPreviewFile=~shelf~pvw.bmp\r\n"
        "[Text1]\r\nRect=100,50,1300,290\r\nFieldName=Price\r\nObjectName=Price2\r\n"
        "Text=\"No.{{Num,000,999,007,1}} A\\,B\\n'{{'x'}}'\"\r\nFont=Brussels,0,1,0,0,0,240,0\r\nAlignment=0\r\n"
        "TextControl=0\r\nTextControl2=2\r\nCharInterval=0\r\nLineInterval=100\r\nRotate=0\r\n"
        "VerticalAlignment=0\r\n"
        "[Text2]\r\nRect=200,300,1000,500\r\nObjectName=Label1\r\nText=\"Best\"\r\n"
        "Font=Mono Face,1,0,1,0,0,120,4\r\nAlignment=2\r\nTextControl=1\r\nTextControl2=4\r\nCharInterval=0\r\n"
        "LineInterval=0\r\nRotate=90\r\nVerticalAlignment=1\r\n"
        "[Barcode1]\r\nRect=100,420,500,700\r\nObjectName=Code1\r\nAnchor=5\r\nProtocol=8\r\nWidth=8\r\n"
        "Ratio=0\r\nCheckDigit=1\r\nUnderChar=1,0\r\nRemoveParentheses=1\r\nRotate=0\r\nData=\"(01)123\"\r\n"
        "[Image1]\r\nRect=100,320,400,400\r\nAnchor=1\r\nImageFile=~shelf.bmp\r\n";
    // The literal is split after \xE1 because the c that follows is a hex digit and would
    // otherwise be read into the escape.
    EXPECT_EQ(written, expected);
    // The converters' copy has to equal the same bytes, so a format change here also reaches the
    // input of their tests.
    EXPECT_EQ(vx::test::ReadAll(fixture.string()), written) << "regenerate with VX_REGENERATE_FIXTURES=1";
}

// The printer's model data says whether its templates are UTF-16: such a model gets the file
// in UTF-16 (byte-order mark, the same text), and its CSV export is told the model's answer;
// a model without the key and a printer without model data keep the ANSI form.
TEST_F(TdxExport, AModelThatAsksForUtf16GetsTheTemplateInUtf16)
{
    // The data folder is a global setting. Restore clears it in its destructor, so it is reset
    // even when an ASSERT leaves the test early.
    vx::print::SetDataFolder((std::filesystem::path(VxTestPath("VX_SOURCE_DIR")) / "data").string());
    struct Restore {
        ~Restore() { vx::print::SetDataFolder(""); }
    } restore;
    auto* merge = new CsvMerge;
    // The pointer is simply overwritten on the next line, so the old merge object has to be
    // deleted first or it would leak.
    delete doc.m_merge;
    doc.m_merge = merge;
    // An open table makes Export call ExportTableForTemplate, and that call is where driverInfo is
    // caught.
    merge->m_tableOpen = TRUE;
    merge->m_store.m_strDatabasePath = u"/d/items.csv";
    merge->m_store.m_strMergeTable = u"items.csv";
    CTdxTextSection t;
    // Both accented letters exist in code page 1250, so the same text can be expected back from
    // the ANSI and the UTF-16 file.
    t.text = u"Ár: Győr";
    Add<TdxTextProbe>(RECT{100, 100, 200, 200}, t);
    struct Case {
        const char16_t* model;
        DWORD info;
    } cases[] = {{nullptr, 0}, {u"q-l62.vxm", 0}, {u"q-l62c.vxm", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model ? vx::ToUtf8(c.model) : "none");
        // A null model becomes an empty name, which stands for a printer without model data.
        CVXPrinterAccess::ModelFile(printer, c.model ? c.model : u"");
        EXPECT_EQ(QueryTdxDriverInfo(&doc), c.info);
        const std::string path = dir / "u.tdx";
        ASSERT_EQ(CExportTDX(&doc).Export(CString(vx::FromUtf8(path).c_str()), 0), 1);
        EXPECT_EQ(merge->driverInfo, c.info);
        const std::string bytes = vx::test::ReadAll(path);
        // Checked with ASSERT because the prefix comparisons below take the first 20 bytes.
        ASSERT_GE(bytes.size(), 20u);
        EXPECT_EQ(bytes.substr(0, 2) == "\xFF\xFE", c.info != 0);
        // Two bytes of byte-order mark plus the nine characters of "[Profile]" at two bytes each
        // make 20. The length is passed explicitly because the literal contains zero bytes and
        // would otherwise end at the first one.
        if (c.info)
            EXPECT_EQ(bytes.substr(0, 20), std::string("\xFF\xFE[\0P\0r\0o\0f\0i\0l\0e\0]\0", 20));
        auto ini = vx::IniDocument::Parse(bytes);
        ASSERT_TRUE(ini);
        EXPECT_EQ(*ini->Get(u"Text1", u"Text"), u"Ár: Győr");
        EXPECT_EQ(*ini->Get(u"Template", u"TextNum"), u"1");
        // Removed so that the next model also starts with a new template and not with a re-export.
        std::filesystem::remove(path);
    }
}

TEST_F(TdxExport, ReexportReplacesTheOldFile)
{
    const CString path(vx::FromUtf8(dir / "old.tdx").c_str());
    // The old file holds a section and a key that the new export doesn't write, so anything merged
    // instead of replaced would show. It has no Create key, so the creation date has to come from
    // the file itself.
    vx::test::WriteAll(dir / "old.tdx", "[Text9]\r\nRect=1,2,3,4\r\n[Template]\r\nDatabaseFile=stale.csv\r\n");
    CTdxTextSection t;
    t.text = u"A";
    Add<TdxTextProbe>(RECT{100, 100, 200, 200}, t);
    ASSERT_EQ(CExportTDX(&doc).Export(path, 0), 1);
    auto ini = vx::IniDocument::Parse(vx::test::ReadAll(dir / "old.tdx"));
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->SectionNames(), (std::vector<std::u16string>{u"Profile", u"Template", u"Text1"}));
    EXPECT_FALSE(ini->Get(u"Template", u"DatabaseFile"));
    // The replaced file's own date, not the export's clock, is its creation date.
    ASSERT_TRUE(ini->Get(u"Profile", u"Create"));
    // The old file was written a moment ago with the machine's real date, which the test can't
    // know; it can only say that it is not the fixed clock's date.
    EXPECT_NE(*ini->Get(u"Profile", u"Create"), u"2024/03/10");
    EXPECT_EQ(*ini->Get(u"Profile", u"Update"), u"2024/03/10");
}

TEST_F(TdxExport, NoValueBreaksItsLine)
{
    CTdxTextSection t;
    // Covers a lone LF, a lone CR and a CR LF pair. Each becomes one \n, the pair included, and
    // the backslash is doubled so that it can't be taken for the start of an escape.
    t.text = u"a\nb\rc\r\nd\\e";
    t.faceName = u"Face\r\nEvil=1";
    TdxTextProbe* obj = Add<TdxTextProbe>(RECT{100, 100, 200, 200}, t);
    obj->m_objectName = u"x\n[Template]\nTextNum=9";
    // Declared in the test body so that it outlives the export; the object only holds a pointer to
    // it.
    CDBMergeField bad(u"F\rTextNum=7", 3);
    obj->m_mergeField = &bad;
    doc.SetTitle(u"t\r\nUnit=1");
    const std::string path = dir / "e.tdx";
    ASSERT_EQ(CExportTDX(&doc).Export(CString(vx::FromUtf8(path).c_str()), 0), 1);
    auto ini = vx::IniDocument::Parse(vx::test::ReadAll(path));
    ASSERT_TRUE(ini);
    // Three sections show that the "[Template]" inside the object name did not open a section of
    // its own.
    EXPECT_EQ(ini->SectionNames(), (std::vector<std::u16string>{u"Profile", u"Template", u"Text1"}));
    EXPECT_EQ(*ini->Get(u"Text1", u"Text"), u"a\\nb\\nc\\nd\\\\e");
    EXPECT_EQ(*ini->Get(u"Text1", u"ObjectName"), u"x\\n[Template]\\nTextNum=9");
    EXPECT_EQ(*ini->Get(u"Text1", u"FieldName"), u"F\\nTextNum=7");
    EXPECT_EQ(*ini->Get(u"Text1", u"Font"), u"Face\\nEvil=1,0,0,0,0,0,0,0");
    EXPECT_EQ(*ini->Get(u"Template", u"Title"), u"t\\nUnit=1");
    // Still the export's own value, although the title tried to add a Unit line.
    EXPECT_EQ(*ini->Get(u"Template", u"Unit"), u"720");
    EXPECT_EQ(*ini->Get(u"Template", u"TextNum"), u"1");
    // The twelve keys of a bound and named text, from Rect to VerticalAlignment. An injected line
    // such as Evil=1 would raise the count.
    EXPECT_EQ(ini->KeyNames(u"Text1").size(), 12u);
}

TEST_F(TdxExport, NumberedPartBounds)
{
    struct Case {
        const char16_t* part;
        const char16_t* low;
        const char16_t* high;
    } cases[] = {{u"007", u"000", u"999"},
                 {u"Ab-9", u"Aa-0", u"Zz-9"},
                 {u"\uFF11\uFF22\uFF43", u"\uFF10\uFF21\uFF41", u"\uFF19\uFF3A\uFF5A"},
                 {u"é", u"é", u"é"}};
    for (const auto& c : cases) {
        CString low, high;
        // Works character by character: a digit spans 0 to 9, a letter the alphabet of its own
        // case, and other characters stay. "Ab-9" gives "Aa-0" and "Zz-9". Full-width characters
        // stay within their full-width ranges, and é, outside the plain alphabet, is kept.
        vx::GetTdxNumberRange(c.part, low, high);
        EXPECT_EQ(low, CString(c.low));
        EXPECT_EQ(high, CString(c.high));
    }
}

TEST_F(TdxExport, DefaultFlagsByPrinterAndMedia)
{
    struct Case {
        DWORD id;
        WORD kind;
        DWORD flags;
    } cases[] = {
        {0x3334, 0, 0xF10}, {0x5134, 4, 0x915}, {0x4F30, 0, 0x800}, {0x5030, 0, 0xF10}, {0x5430, 0, 0x800},
        {0x1235, 0, 0xF00}, {0x3432, 2, 0xF10}, {0x3632, 2, 0x800}, {0x1236, 2, 0xF10}, {0x1237, 4, 0xF10},
        {0x6135, 3, 0xF00}, {0x6331, 3, 0x817}, {0x1231, 3, 0x800}, {0x3432, 3, 0x800},
    };
    for (const auto& c : cases) {
        // The media kind goes to the printer and to the sheet. Id and kind decide together: 0x3432
        // gives 0xF10 with kind 2 but 0x800 with kind 3.
        CVXPrinterAccess::Fill(printer, c.id, c.kind, 0, 300, 0);
        Sheet().SetPrinter(&printer);
        Sheet().m_mediaKind = c.kind;
        EXPECT_EQ(GetTdxVersionFlags(&doc), c.flags) << std::hex << c.id << " kind " << c.kind;
    }
    // Without a document there is no printer to ask, and the answer is no flags.
    EXPECT_EQ(GetTdxVersionFlags(nullptr), 0u);
    EXPECT_EQ(QueryTdxDriverInfo(&doc), 0u);
}

TEST_F(TdxExport, CsvNameFollowsTheDatabase)
{
    struct Case {
        const char16_t* database;
        const char16_t* server;
        const char16_t* table;
        const char16_t* csv;
    } cases[] = {
        {u"/d/items.csv", u"", u"items.csv", u"/t/items.csv"},
        {u"/d/Book.xlsx", u"", u"'Sheet1$'", u"/t/Book_Sheet1.csv"},
        {u"/d/Book.XLS", u"", u"Sheet1$", u"/t/Book_Sheet1.csv"},
        {u"/d/shop.mdb", u"", u"Goods", u"/t/shop_Goods.csv"},
        {u"Shop", u"srv", u"dbo.Goods", u"/t/srv_dbo.csv"},
        {u"/d/x.mdb", u"", u"../../etc/passwd", u"/t/x_passwd.csv"},
    };
    auto* merge = new CsvMerge;
    delete doc.m_merge;
    doc.m_merge = merge;
    for (const auto& c : cases) {
        merge->m_store.m_strDatabasePath = c.database;
        merge->m_store.m_strServerName = c.server;
        merge->m_store.m_strMergeTable = c.table;
        // Only the name is computed; no table is open and nothing is written. The template gives
        // the folder, and the database's base name or the server comes before the table. Quotes
        // and the $ of a sheet name are dropped, so Book.xlsx with 'Sheet1$' gives
        // Book_Sheet1.csv. Path parts in a table name are dropped too, which keeps the file in the
        // template's folder.
        EXPECT_EQ(CExportTDX(&doc).GetDatabaseCsvPath(u"/t/label.tdx"), CString(c.csv))
            << CStringA(c.database).GetString();
    }
}

TEST_F(TdxExport, BoundTableGoesBesideTheTemplate)
{
    auto* merge = new CsvMerge;
    delete doc.m_merge;
    doc.m_merge = merge;
    merge->m_tableOpen = TRUE;
    merge->m_store.m_strDatabasePath = u"/d/items.csv";
    merge->m_store.m_strMergeTable = u"items.csv";
    CTdxTextSection t;
    t.text = u"A";
    Add<TdxTextProbe>(RECT{100, 100, 200, 200}, t);
    const CString path(vx::FromUtf8(dir / "a.tdx").c_str());
    ASSERT_EQ(CExportTDX(&doc).Export(path, 0), 1);
    auto ini = vx::IniDocument::Parse(vx::test::ReadAll(dir / "a.tdx"));
    ASSERT_TRUE(ini);
    EXPECT_EQ(*ini->Get(u"Template", u"DatabaseFile"), u"items.csv");
    EXPECT_EQ(merge->driverInfo, 0u);
    EXPECT_EQ(vx::test::ReadAll(dir / "items.csv"), "Name,Price\r\nTea,3\r\n");
    // A re-export keeps the name it made before.
    ASSERT_EQ(CExportTDX(&doc).Export(path, 0), 1);
    ASSERT_EQ(merge->exported.size(), 2u);
    EXPECT_EQ(merge->exported[1], merge->exported[0]);
    // A new template beside a CSV file of that name leaves the file alone.
    vx::test::WriteAll(dir / "items.csv", "keep");
    ASSERT_EQ(CExportTDX(&doc).Export(CString(vx::FromUtf8(dir / "b.tdx").c_str()), 0), 1);
    ini = vx::IniDocument::Parse(vx::test::ReadAll(dir / "b.tdx"));
    // Only a different name is required here, not a particular one.
    EXPECT_NE(*ini->Get(u"Template", u"DatabaseFile"), u"items.csv");
    EXPECT_EQ(vx::test::ReadAll(dir / "items.csv"), "keep");

    // A failed table export is an error box and a failed export.
    merge->works = false;
    // The scripted OK answers the box, so the test doesn't wait for a user.
    vx::ScriptMessageBoxes({IDOK});
    EXPECT_EQ(CExportTDX(&doc).Export(path, 0), 0);
    // Taken before the next call resets the scripting.
    const auto boxes = vx::MessageBoxRecord();
    vx::ScriptMessageBoxes({}, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(u"items.csv formátuma hibás."));
    // 0xF0 masks the icon bits of the box type, so the buttons don't matter.
    EXPECT_EQ(boxes[0].type & 0xF0, UINT(MB_ICONERROR));
}

} // namespace
