// Paste and drop into the label view: the format chosen from what is offered, where pasted
// objects land, the picture and file imports, and HTML tables becoming table objects.
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/libreg.h"
#include "vx/document/partsfile.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dib.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/tableobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"
#include "vx/view/clipformats.h"
#include "vx/view/htmlimport.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"
#include "vx/view/vxview_clip.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vx::clip::ChooseFormat;
using vx::clip::ParseFormatOrder;

// Runs a table of offers through ChooseFormat. The edited column is -1 when no text is being
// edited, 0 when an object is being edited but names no format, and otherwise the format that
// object asks for, which then wins even when it was not offered.
TEST(ClipFormats, TheFormatChosenFromWhatIsOffered)
{
    vx::EnsureTestApplication();
    // These format numbers come from calls and not from constants, so the case table below is
    // built at run time.
    const UINT l40 = vx::clip::Layout40(), l3 = vx::clip::Layout3(), html = vx::clip::Html(),
               csv = vx::clip::Csv(), merge = vx::clip::Merge(), native = vx::clip::NativeText();
    const UINT meta = vx::clip::kCfMetafilePict, emf = vx::clip::kCfEnhMetafile;
    // An empty setting stands for the standard order 1 to 7. The second list moves 5 to the front,
    // which is what lets CF_DIB beat text in the bitmap-first case; with the standard order the
    // same offer gives CF_UNICODETEXT.
    const std::vector<int> standard = ParseFormatOrder(u"");
    const std::vector<int> pictureFirst = ParseFormatOrder(u"5,1,2,3,4,6,7,");
    struct Case {
        const char* what;
        std::vector<UINT> offered;
        int edited;
        std::vector<int> order;
        UINT format;
    } cases[] = {
        {"both layouts: the newer", {l3, l40}, -1, standard, l40},
        {"the older alone, read through the newer's number", {l3}, -1, standard, l40},
        {"merge fields before all", {CF_TEXT, l40, merge}, -1, standard, merge},
        {"formatted text before layouts", {l40, native}, -1, standard, native},
        {"text before a bitmap by default", {CF_DIB, CF_UNICODETEXT, CF_TEXT}, -1, standard, CF_UNICODETEXT},
        {"bitmap first by preference", {CF_UNICODETEXT, CF_TEXT, CF_DIB}, -1, pictureFirst, CF_DIB},
        {"CF_BITMAP before CF_DIB", {CF_DIB, CF_BITMAP}, -1, standard, CF_BITMAP},
        {"the older metafile first", {emf, meta}, -1, standard, meta},
        {"csv before html", {html, csv}, -1, standard, csv},
        {"files", {CF_HDROP}, -1, standard, CF_HDROP},
        {"nothing usable", {CF_LOCALE}, -1, standard, 0},
        {"editing: layout over a bitmap", {CF_BITMAP, l40}, 0, standard, l40},
        {"editing: a bitmap", {CF_DIB, CF_TEXT}, 0, standard, CF_DIB},
        {"editing: the object's own answer", {CF_TEXT}, int(CF_UNICODETEXT), standard, CF_UNICODETEXT},
        {"editing: text alone is the object's business", {CF_TEXT}, 0, standard, 0},
    };
    // EXPECT and not ASSERT, so that one wrong row does not hide the rows after it; the label
    // tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFormat(c.offered, c.edited, c.order), c.format) << c.what;

    EXPECT_EQ(ParseFormatOrder(u""), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // 9 and 0 lie outside 1 to 7 and are dropped. The kinds not named are not added again, so the
    // result is {5, 1} and not a full list.
    EXPECT_EQ(ParseFormatOrder(u"5,9,0,1,"), (std::vector<int>{5, 1}));
    // With no usable number left the setting counts as empty and the standard order applies.
    EXPECT_EQ(ParseFormatOrder(u"x,"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Text edited in place takes Unicode text whenever it is offered.
    EXPECT_EQ(vx::clip::EditedTextFormat(CF_UNICODETEXT, {CF_TEXT, CF_UNICODETEXT}), UINT(CF_UNICODETEXT));
    // The object asks for formatted text, yet Unicode text wins as soon as it is offered. The next
    // two lines take it away: plain text is then chosen, and formatted text stays when nothing
    // else is there.
    EXPECT_EQ(vx::clip::EditedTextFormat(native, {CF_UNICODETEXT, CF_TEXT}), UINT(CF_UNICODETEXT));
    EXPECT_EQ(vx::clip::EditedTextFormat(native, {CF_TEXT}), UINT(CF_TEXT));
    EXPECT_EQ(vx::clip::EditedTextFormat(native, {native}), native);
}

// Pasted objects of the same size as the previous ones, which are in sight, land 30 units right of
// and below them. For the moved originals that is 400 - 100 + 30 = 330 across and 100 - 100 + 30 =
// 30 down. With another size, or with the originals out of sight, pasted objects that can be seen
// stay where they are.
TEST(ClipFormats, WherePastedObjectsLand)
{
    // The label lies wholly inside the visible area, so its visible part starts at (0, 0). Objects
    // at (5000, 5000) are brought there by an offset of -5000 each way.
    const RECT visible{0, 0, 2000, 1000}, label{0, 0, 1500, 800};
    struct Case {
        const char* what;
        RECT previous, pasted;
        CSize offset;
    } cases[] = {
        {"beside the originals", {100, 100, 300, 200}, {100, 100, 300, 200}, {30, 30}},
        {"beside moved originals", {400, 100, 600, 200}, {100, 100, 300, 200}, {330, 30}},
        {"another size, in sight: stays", {100, 100, 300, 250}, {100, 100, 300, 200}, {0, 0}},
        {"out of sight: to the visible label", {0, 0, 1, 1}, {5000, 5000, 5100, 5100}, {-5000, -5000}},
        {"originals out of sight", {5000, 5000, 5200, 5100}, {100, 100, 300, 200}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::clip::PasteOffset(c.previous, c.pasted, visible, label), c.offset) << c.what;
    // With an empty label rectangle there is no visible label to move to, so even objects out of
    // sight keep their place.
    EXPECT_EQ(vx::clip::PasteOffset({0, 0, 1, 1}, {5000, 5000, 5100, 5100}, visible, RECT{}), CSize(0, 0));
}

// ---- the view ------------------------------------------------------------------------------

class ClipView : public viewtest::WindowedView {
public:
    explicit ClipView(CVxDoc* doc) : WindowedView(doc, CRect(0, 0, 800, 600)) { SetZoom(1000); }
};

// Gives the cases a document with one sheet and a view on it, a registry in a temporary folder and
// recorded message boxes. Data comes in through Paste or through the view's own drop methods, and
// the outcome is read from Objects, the view's selection and the message box record.
class PasteAndDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Set before the document and the view are made, so that settings they read or write stay
        // in the temporary folder and do not depend on the machine.
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        // Without the resources a case before may have left: with them, a machine without a
        // printer of the family would add its notice to the boxes these cases count.
        vx::SetResourceLibrary(nullptr);
        // Starts an empty record. Cases that count boxes rely on that, since they compare the size
        // of the whole record.
        vx::ScriptMessageBoxes({}, true);
        doc = std::make_unique<CVxDoc>();
        // The unique_ptr owns the document. With automatic deletion left on, a document deletes
        // itself when its last view closes, and the unique_ptr would delete it a second time.
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<ClipView>(doc.get());
    }
    void TearDown() override
    {
        // The view goes first because it works on the document; the document must still be there
        // while the view is taken down.
        view.reset();
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    // Returns the pointer that the document's list now holds, so that cases can compare it with
    // the entries of Objects and tell the original from a pasted copy.
    CVxObj* Add(const RECT& r)
    {
        auto* obj = new CVxObj(r);
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }
    // The object stream of a list as Copy writes it ("Vellix Layout40") or the older one.
    std::vector<BYTE> Stream(CVxObjList& list, bool older)
    {
        // Both forms are written to a memory file and returned as plain bytes, so the objects may
        // be deleted or changed afterwards without touching the stream.
        CMemFile file;
        if (older) {
            CArchive ar(&file, CArchive::store);
            ar.m_pDocument = doc.get();
            LblSerializeObjectList(ar, list);
            // Closing writes out what the archive still buffers. Without it the length taken below
            // could miss the end of the stream.
            ar.Close();
        } else {
            LblSerializeClipObjects(*doc, &file, 80u << 16, &list);
        }
        // The length must be read before Detach, which takes the buffer away from the file and
        // leaves it empty.
        const auto n = size_t(file.GetLength());
        BYTE* bytes = file.Detach();
        std::vector<BYTE> out(bytes, bytes + n);
        // A detached buffer belongs to the caller, and CMemFile allocates it with the C allocator,
        // hence free and not delete.
        free(bytes);
        return out;
    }
    // A snapshot of the document's list in its order. Since it is a copy, callers can remove
    // objects from the document while they walk through it.
    std::vector<CVxObj*> Objects()
    {
        std::vector<CVxObj*> out;
        CVxObjList* list = doc->GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNextObj(pos));
        return out;
    }
    // Takes the two steps of a paste: the view first picks a format from the offer, then brings
    // the data in with that format. The result is FALSE both when no format is usable and when the
    // data cannot be read.
    BOOL Paste(const COleDataSource& source)
    {
        COleDataObject data;
        data.Attach(&source);
        const UINT format = view->GetDataObjectKind(data);
        return format ? view->DropDataObject(data, format, 0) : FALSE;
    }
    // Writes a small red picture into the temporary folder and returns its full path. The format
    // is given explicitly, so the content is a bitmap whatever the name.
    std::string Picture(const std::string& name)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const std::string path = tmp / name;
        image.save(QString::fromStdString(path), "BMP");
        return path;
    }
    // Builds the block of a CF_HDROP: the DROPFILES header, then the paths as UTF-16, each with
    // its own terminator, then one more terminator for the list.
    static std::vector<BYTE> FileList(const std::vector<std::string>& paths)
    {
        DROPFILES head{};
        // The offset from the start of the block to the first path, which follows the header
        // directly.
        head.pFiles = sizeof head;
        head.fWide = TRUE;
        std::vector<BYTE> out(sizeof head);
        std::memcpy(out.data(), &head, sizeof head);
        for (const std::string& p : paths) {
            std::u16string w = vx::FromUtf8(p);
            // The terminator is added to the string itself so that the byte count below includes
            // it: a path of 10 characters takes 11 * 2 = 22 bytes.
            w.push_back(0);
            const auto* b = reinterpret_cast<const BYTE*>(w.data());
            out.insert(out.end(), b, b + w.size() * 2);
        }
        // Two zero bytes make one UTF-16 null, the empty name that ends the list. Without it a
        // reader would run on past the last path.
        out.push_back(0);
        out.push_back(0);
        return out;
    }

    // Declared first and therefore destroyed last, after the document and the view that may still
    // use files or settings in it.
    vx::test::TempDir tmp;
    // No bars yet.
    viewtest::QuietFrame frame{false};
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<ClipView> view;
};

TEST_F(PasteAndDrop, TheNewerLayoutStreamWinsAndAPasteLandsBesideItsOriginals)
{
    CVxObj* original = Add(RECT{200, 200, 600, 400});
    CVxObjList one;
    one.AddTail(original);
    // The stream is made while the object is in the document, but the object itself is not
    // changed: it stays as the original beside which the copy should land.
    const std::vector<BYTE> copy = Stream(one, false);
    // This object lies far from the first one, so the place of the pasted object tells which of
    // the two streams was read.
    auto* other = new CVxObj(RECT{1000, 1000, 1100, 1100});
    CVxObjList older;
    older.AddTail(other);
    const std::vector<BYTE> old = Stream(older, true);
    delete other;
    // Emptying the lists drops only their pointers; the original still belongs to the document.
    one.RemoveAll();
    older.RemoveAll();

    // The originals are still selected and in sight.
    view->m_selection.AddTail(original);
    COleDataSource both;
    // The older format is cached first, so the newer one cannot win merely by being first in the
    // offer.
    both.CacheData(vx::clip::Layout3(), old.data(), old.size());
    both.CacheData(vx::clip::Layout40(), copy.data(), copy.size());
    ASSERT_TRUE(Paste(both));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    // The selected original has the same size and is in sight, so the copy is moved by 30: (200,
    // 200, 600, 400) becomes (230, 230, 630, 430).
    EXPECT_EQ(CRect(objects[1]->m_rect), CRect(230, 230, 630, 430));
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    // The selection moves from the original to the copy.
    EXPECT_EQ(view->m_selection.GetHead(), objects[1]);

    // The older stream alone is read too; nothing selected, in sight: it stays where it was.
    view->m_selection.RemoveAll();
    COleDataSource olderOnly;
    olderOnly.CacheData(vx::clip::Layout3(), old.data(), old.size());
    ASSERT_TRUE(Paste(olderOnly));
    objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(CRect(objects[2]->m_rect), CRect(1000, 1000, 1100, 1100));

    // A damaged stream pastes nothing.
    COleDataSource damaged;
    // Half of the bytes are cut off and the first one is overwritten. The paste must report
    // failure and leave the three objects already there alone, with no half-read object among
    // them.
    std::vector<BYTE> broken(copy.begin(), copy.begin() + long(copy.size() / 2));
    broken[0] = 99;
    damaged.CacheData(vx::clip::Layout40(), broken.data(), broken.size());
    EXPECT_FALSE(Paste(damaged));
    EXPECT_EQ(Objects().size(), 3u);
}

TEST_F(PasteAndDrop, PicturePreferencePastesABitmapOverText)
{
    CWinApp app(u"VxClipTest");
    app.SetRegistryKey(u"VxClipTest");
    // Goes to the temporary registry set in SetUp. ReadFormatOrder reads it back below, and the
    // view uses the same order when it picks the format.
    app.WriteProfileString(u"Layout Settings", u"FormatOrder", u"5,1,2,3,4,6,7,");
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    const std::u16string text = u"some text";
    COleDataSource source;
    // The size is in bytes and includes the terminator: 9 characters and the null take 20 bytes.
    source.CacheData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2);
    source.CacheData(CF_DIB, dib.data(), dib.size());
    EXPECT_EQ(vx::clip::ReadFormatOrder(), (std::vector<int>{5, 1, 2, 3, 4, 6, 7}));
    {
        COleDataObject data;
        data.Attach(&source);
        // The choice is checked apart from the paste, so that a failure shows whether the format
        // or the import went wrong.
        EXPECT_EQ(view->GetDataObjectKind(data), UINT(CF_DIB));
    }
    ASSERT_TRUE(Paste(source));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(DYNAMIC_DOWNCAST(CBitmapObj, objects[0]) != nullptr);
}

TEST_F(PasteAndDrop, DroppedPicturesLieApartAndAnUnknownFileIsNamed)
{
    const std::string unknown = tmp / "notes.xyz";
    FILE* f = std::fopen(unknown.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("plain", f);
    std::fclose(f);
    // The unknown file stands between two pictures on purpose: it must neither stop the list nor
    // leave a gap in the placing.
    const std::vector<std::string> files = {Picture("a.bmp"), unknown, Picture("b.bmp"), Picture("c.bmp")};
    const std::vector<BYTE> list = FileList(files);
    COleDataSource source;
    source.CacheData(CF_HDROP, list.data(), list.size());
    ASSERT_TRUE(Paste(source));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    for (size_t i = 1; i < objects.size(); ++i) {
        // The step is counted by pictures placed and not by position in the list. The second
        // picture is the third file, yet it lies 30 and not 60 units from the first.
        EXPECT_EQ(objects[i]->m_rect.left - objects[i - 1]->m_rect.left, 30);
        EXPECT_EQ(objects[i]->m_rect.top - objects[i - 1]->m_rect.top, 30);
    }
    const std::vector<vx::MessageBoxCall> boxes = vx::MessageBoxRecord();
    std::string texts;
    // Collected so that a wrong number of boxes is reported together with what they said.
    for (const vx::MessageBoxCall& b : boxes)
        texts += vx::ToUtf8(std::u16string(b.text.GetString())) + "\n";
    ASSERT_EQ(boxes.size(), 1u) << texts;
    const std::u16string shown(boxes[0].text.GetString());
    EXPECT_NE(shown.find(vx::FromUtf8(unknown)), std::u16string::npos);
    EXPECT_NE(shown.find(u"Nem megfelelő vagy helytelen formátum."), std::u16string::npos);
}

TEST_F(PasteAndDrop, AnHtmlTableBecomesATableObjectWithItsNestedTable)
{
    // Nothing is fetched: the data names no style sheet or picture that could be read.
    SetHtmlFetcher([](const std::u16string&, size_t, std::string&) { return false; });
    // The lines before the markup are the header of the clipboard's HTML format; the source
    // address in it is what relative links would refer to.
    const std::string html = "Version:0.9\r\nSourceURL:http://127.0.0.1:1/x.html\r\n"
                             "<html><body><table border=1><tr><td>a</td><td><table><tr><td>x</td><td>y</td></tr>"
                             "</table></td></tr><tr><td colspan=2>wide</td></tr></table></body></html>";
    COleDataSource source;
    source.CacheData(vx::clip::Html(), html.data(), html.size());
    ASSERT_TRUE(Paste(source));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* table = DYNAMIC_DOWNCAST(CTableObj, objects[0]);
    ASSERT_NE(table, nullptr);
    // The second row has a single cell, but it spans two columns, so the table is still two by
    // two.
    EXPECT_EQ(table->m_columns, 2);
    EXPECT_EQ(table->m_rows, 2);
    // The column comes first, then the row, both counted from 1. The nested table is the object of
    // the cell at column 2, row 1.
    CTableCell* right = table->FindCell(2, 1, FALSE);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(DYNAMIC_DOWNCAST(CTableObj, right->m_object) != nullptr);
    CTableCell* left = table->FindCell(1, 1, FALSE);
    ASSERT_NE(left, nullptr);
    auto* a = DYNAMIC_DOWNCAST(CTextObj, left->m_object);
    ASSERT_NE(a, nullptr);
    CString text;
    a->GetText(text);
    EXPECT_EQ(std::u16string(text.GetString()), u"a");
    CTableCell* wide = table->FindCell(1, 2, FALSE);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->m_spanX, 2);
    // The fetcher is shared by the whole process, so it is put back for the cases that follow.
    SetHtmlFetcher({});
}

// An empty placeholder table takes the imported tables in its place, pasted or dropped on it,
// and they are selected; what is dropped beside it, or brings no table, is added as usual.
TEST_F(PasteAndDrop, ImportedTablesTakeThePlaceOfAnEmptyPlaceholderTable)
{
    // Runs the same import by command, by a drop on the slot and by a drop beside it, plus once
    // without a table. The objects before and after the slot make its place in the document's
    // order visible.
    SetHtmlFetcher([](const std::u16string&, size_t, std::string&) { return false; });
    const std::string withTable =
        "<html><body><p>intro</p><table border=1><tr><td>a</td><td>b</td></tr></table></body></html>";
    const std::string textsOnly = "<html><body><p>one</p><p>two</p></body></html>";
    enum Road { kPasteCommand, kDropOnSlot, kDropBeside };
    struct Case {
        const char* what;
        const std::string& html;
        Road road;
        bool replaced;
    } cases[] = {
        {"pasted", withTable, kPasteCommand, true},
        {"dropped on it", withTable, kDropOnSlot, true},
        {"dropped beside it", withTable, kDropBeside, false},
        {"no table imported", textsOnly, kPasteCommand, false},
    };
    const CRect slotRect(2000, 1000, 4000, 2000);
    CUndoManager* undo = GetActiveUndoManager(doc.get());
    ASSERT_NE(undo, nullptr);
    for (const Case& c : cases) {
        CVxObj* before = Add(RECT{100, 100, 600, 400});
        auto* slot = new CTableObj(slotRect);
        doc->AddObject(slot, FALSE, 0);
        // A call without data leaves the table as an empty placeholder. The assertion that follows
        // makes sure of it, since on any other table the replacement would not be tried at all.
        slot->PasteData(nullptr, 0, 0);
        ASSERT_EQ(slot->QueryState(VxQuery::PlaceholderKind), 4) << c.what;
        CVxObj* after = Add(RECT{5000, 100, 5600, 400});
        // Taken after the objects are set up, so that the difference below counts the import
        // alone.
        const int steps = undo->CountUndoable();

        if (c.road == kPasteCommand) {
            auto* source = new COleDataSource;
            source->CacheData(vx::clip::Html(), c.html.data(), c.html.size());
            source->SetClipboard();
            delete source;
            view->SendMessage(WM_COMMAND, 57637);
        } else {
            COleDataSource source;
            source.CacheData(vx::clip::Html(), c.html.data(), c.html.size());
            COleDataObject data;
            data.Attach(&source);
            // (3000, 1500) is the middle of the slot. (1000, 3000) lies in none of the three
            // objects, so that drop must not replace anything.
            POINT at = c.road == kDropOnSlot ? POINT{3000, 1500} : POINT{1000, 3000};
            // Converts in place from document to client coordinates, because DropDataObjectAt
            // expects a point in the window.
            view->DocToClientPoint(at);
            ASSERT_TRUE(view->DropDataObjectAt(data, vx::clip::Html(), &at, 0)) << c.what;
        }

        std::vector<CVxObj*> objects = Objects();
        // However many objects the import brings or removes, it is a single undo step, and under
        // the same action code for both outcomes.
        EXPECT_EQ(undo->CountUndoable(), steps + 1) << c.what;
        EXPECT_EQ(undo->GetCurrentActionCode(), 418) << c.what;
        if (c.replaced) {
            // The text of the import is dropped; the table lies in the slot's place and order.
            ASSERT_EQ(objects.size(), 3u) << c.what;
            // Pointers are compared: the neighbours are the same objects as before, and the new
            // table stands between them where the slot was.
            EXPECT_EQ(objects[0], before);
            EXPECT_EQ(objects[2], after);
            auto* table = DYNAMIC_DOWNCAST(CTableObj, objects[1]);
            ASSERT_NE(table, nullptr) << c.what;
            EXPECT_NE(table, slot);
            EXPECT_EQ(table->m_columns, 2);
            // The table takes the size of the slot as well as its corner; the size from the HTML
            // does not count.
            EXPECT_EQ(CRect(table->m_rect), slotRect) << c.what;
            ASSERT_EQ(view->m_selection.GetCount(), 1);
            EXPECT_EQ(view->m_selection.GetHead(), table);
            // One undo brings the slot back and takes the table away.
            undo->Undo(1);
            // The very same slot object must come back and not a copy, so the undo step has to
            // keep it alive while the new table stands in for it.
            EXPECT_EQ(Objects(), (std::vector<CVxObj*>{before, slot, after})) << c.what;
        } else {
            EXPECT_GT(objects.size(), 3u) << c.what;
            // The first three entries are unchanged and in order, so the imported objects were
            // appended after them.
            EXPECT_EQ(std::vector<CVxObj*>(objects.begin(), objects.begin() + 3),
                      (std::vector<CVxObj*>{before, slot, after}))
                << c.what;
            // Added one by one, the imported objects are left unselected.
            EXPECT_EQ(view->m_selection.GetCount(), 0) << c.what;
        }
        // The selection is emptied before the objects go, so that it holds no pointer to a removed
        // one. Clearing the undo steps lets the next case start without history.
        view->m_selection.RemoveAll();
        for (CVxObj* obj : Objects())
            doc->RemoveObject(obj, TRUE);
        undo->Clear();
    }
    SetHtmlFetcher({});
}

// A label that already has a text takes the HTML as text: no table object is made, although the
// markup holds a table.
TEST_F(PasteAndDrop, HtmlOverALabelWithTextGoesIntoTheText)
{
    auto* text = new CTextObj(CRect(100, 100, 1500, 400));
    doc->AddObject(text, FALSE, 0);
    text->SetText(u"old");
    const std::string html = "<html><body><table><tr><td>cell</td></tr></table></body></html>";
    const std::string plain = "cell";
    COleDataSource source;
    source.CacheData(vx::clip::Html(), html.data(), html.size());
    source.CacheData(CF_TEXT, plain.c_str(), plain.size() + 1);
    COleDataObject data;
    data.Attach(&source);
    // The HTML format is given directly instead of being asked of the view, so the outcome does
    // not depend on the order of formats while plain text is offered too.
    ASSERT_TRUE(view->DropDataObject(data, vx::clip::Html(), 0));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    CString now;
    text->GetText(now);
    EXPECT_NE(std::u16string(now.GetString()).find(u"cell"), std::u16string::npos);
}

TEST_F(PasteAndDrop, CopyPasteAndDeleteThroughTheCommands)
{
    CVxObj* original = Add(RECT{300, 300, 500, 400});
    view->m_selection.AddTail(original);
    // 57634 is the copy command, 57637 the paste command and 57632 the delete command, as the
    // checks after each of them show.
    view->SendMessage(WM_COMMAND, 57634);
    COleDataObject clip;
    ASSERT_TRUE(clip.AttachClipboard());
    // Copy offers the objects both as a layout stream, which the paste below can turn into objects
    // again, and as a picture.
    EXPECT_TRUE(clip.IsDataAvailable(vx::clip::Layout40()));
    EXPECT_TRUE(clip.IsDataAvailable(CF_DIB));
    view->SendMessage(WM_COMMAND, 57637);
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(CRect(objects[1]->m_rect), CRect(330, 330, 530, 430));
    // The pasted copy is selected; Delete takes it away again.
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    view->SendMessage(WM_COMMAND, 57632);
    objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    // The original itself is left and not the copy, which would have the same size but another
    // address.
    EXPECT_EQ(objects[0], original);
    EXPECT_TRUE(view->m_selection.IsEmpty());
}

// What comes in by the paste command or from a parts file is one step of its own: Undo is
// offered at once and takes the new copy away, Redo brings it back where it landed.
TEST_F(PasteAndDrop, APasteOrAPartsFileIsUndoneAndRedoneAsOneStep)
{
    CVxObj* original = Add(RECT{300, 300, 500, 400});
    CVxObjList parts;
    parts.AddTail(original);
    const std::u16string path = vx::FromUtf8(tmp / "parts.lbp");
    ASSERT_TRUE(vx::SaveObjectsToPartsFile(doc.get(), path.c_str(), &parts));
    // The list was needed just for saving; the object stays in the document.
    parts.RemoveAll();
    view->m_selection.AddTail(original);
    view->SendMessage(WM_COMMAND, 57634);
    struct Case {
        const char* what;
        // Both ways are held as functions so that the same undo and redo checks run for each. They
        // refer to the locals of the test and are called only while these live.
        std::function<void()> bringIn;
    } cases[] = {
        {"paste", [&] { view->SendMessage(WM_COMMAND, 57637); }},
        {"parts file", [&] { view->InsertPartsFile(path.c_str()); }},
    };
    CUndoManager* undo = GetActiveUndoManager(doc.get());
    ASSERT_NE(undo, nullptr);
    for (const Case& c : cases) {
        // Starts each round with the original selected, whatever the round before left behind.
        view->m_selection.RemoveAll();
        view->m_selection.AddTail(original);
        // Counted anew in each round because the undo steps of the previous one are not cleared.
        const int before = undo->CountUndoable();
        c.bringIn();
        std::vector<CVxObj*> objects = Objects();
        ASSERT_EQ(objects.size(), 2u) << c.what;
        // Where the copy lands differs between the two ways, so the place is noted here and
        // compared after the redo.
        const CRect landed(objects[1]->m_rect);
        EXPECT_EQ(undo->CountUndoable(), before + 1) << c.what;
        // Undo and redo go through the document's command routing, as they would from a menu, and
        // not straight to the undo manager.
        doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        objects = Objects();
        ASSERT_EQ(objects.size(), 1u) << c.what;
        EXPECT_EQ(objects[0], original) << c.what;
        doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr);
        objects = Objects();
        // Redo may bring back another object than the one first made, so the number and the place
        // are compared and not the pointer.
        ASSERT_EQ(objects.size(), 2u) << c.what;
        EXPECT_EQ(CRect(objects[1]->m_rect), landed) << c.what;
        view->m_selection.RemoveAll();
        doc->RemoveObject(objects[1], TRUE);
    }
}

TEST_F(PasteAndDrop, APartsFileLandsAtTheInsertPlaceOrCentredOnTheDrop)
{
    CVxObj* a = Add(RECT{2000, 2000, 2200, 2100});
    CVxObjList parts;
    parts.AddTail(a);
    const std::string path = tmp / "parts.lbp";
    ASSERT_TRUE(vx::SaveObjectsToPartsFile(doc.get(), vx::FromUtf8(path).c_str(), &parts));
    parts.RemoveAll();
    RECT insert{};
    // Read before the insertion, so that the expected place does not depend on the object that is
    // about to arrive.
    view->GetInsertRect(insert, 0);
    ASSERT_TRUE(view->InsertPartsFile(vx::FromUtf8(path).c_str()));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    // The corner comes from the insert place and the size from the saved object: 2200 - 2000 = 200
    // by 2100 - 2000 = 100. Its old position does not count.
    EXPECT_EQ(CRect(objects[1]->m_rect), CRect(CPoint(insert.left, insert.top), CSize(200, 100)));

    // Dropped: the objects' centre goes to the drop point.
    const std::vector<BYTE> list = FileList({path});
    COleDataSource source;
    source.CacheData(CF_HDROP, list.data(), list.size());
    COleDataObject data;
    data.Attach(&source);
    const POINT client{200, 150};
    ASSERT_TRUE(view->DropDataObjectAt(data, CF_HDROP, &client, 0));
    objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    // Client coordinates are converted in place to document units. The sizes 200 and 100 are even,
    // so the centre falls on whole units and can be compared exactly.
    CPoint centre = client;
    view->ClientToDocPoint(centre);
    EXPECT_EQ(CRect(objects[2]->m_rect).CenterPoint(), centre);

    // A missing file is named and inserts nothing.
    EXPECT_FALSE(view->InsertPartsFile(vx::FromUtf8(tmp / "gone.lbp").c_str()));
    EXPECT_EQ(Objects().size(), 3u);
    // Nothing before this point shows a box, so the whole record is the one message about the
    // missing file.
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
}

// Ctrl with Shift refuses, and so does a point outside the window of 800 by 600. Key flag 0x20
// asks for a move, Ctrl added to it turns the move into a copy, and no key at all also copies.
TEST_F(PasteAndDrop, DropEffectsFollowTheKeys)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    COleDataSource source;
    source.CacheData(CF_DIB, dib.data(), dib.size());
    struct Case {
        DWORD keys;
        POINT at;
        DROPEFFECT effect;
    } cases[] = {
        {MK_CONTROL | MK_SHIFT, {100, 100}, DROPEFFECT_NONE},
        {0, {-500, -500}, DROPEFFECT_NONE},
        {0x20, {100, 100}, DROPEFFECT_MOVE},
        {MK_CONTROL | 0x20, {100, 100}, DROPEFFECT_COPY},
        {0, {100, 100}, DROPEFFECT_COPY},
    };
    // The objects of earlier rounds stay in the document, so the expected number grows by one with
    // each accepted drop, three in all. A refused one must leave it unchanged.
    size_t dropped = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(vx::DropOn(view.get(), source, c.keys, c.at), c.effect) << c.keys;
        if (c.effect != DROPEFFECT_NONE)
            ++dropped;
        EXPECT_EQ(Objects().size(), dropped) << c.keys;
        // Refused or accepted, the drag must not leave its outline marked as shown.
        EXPECT_FALSE(view->m_bFeedbackShown);
    }
    // Nothing usable: refused at once.
    COleDataSource nothing;
    nothing.CacheData(CF_LOCALE, "\0\0\0\0", 4);
    EXPECT_EQ(vx::DropOn(view.get(), nothing, 0, POINT{100, 100}), DROPEFFECT_NONE);
}

TEST_F(PasteAndDrop, TheDragFocusRectangleFollowsTheCursorAndGoesWithTheDrag)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    // An object descriptor: one inch by half an inch (HIMETRIC), the cursor at its corner.
    std::vector<BYTE> descriptor(52, 0);
    const LONG size[] = {2540, 1270, 0, 0};
    // In an OBJECTDESCRIPTOR the extent follows the size field, the class id and the aspect: 4 +
    // 16 + 4 = 24. The extent takes two of the four values and the cursor offset the other two;
    // the whole fixed part is 52 bytes.
    std::memcpy(descriptor.data() + 24, size, sizeof size);
    COleDataSource source;
    source.CacheData(CF_DIB, dib.data(), dib.size());
    source.CacheData(vx::clip::ObjectDescriptor(), descriptor.data(), descriptor.size());
    COleDataObject data;
    data.Attach(&source);
    // Reads the feedback layer without its alpha byte, so that white means drawn and 0 means
    // nothing there.
    auto at = [&](int x, int y) { return view->GetFeedbackLayer()->pixel(x, y) & 0xFFFFFFu; };
    // HIMETRIC counts hundredths of a millimetre, 2540 to the inch. The width of one inch in
    // pixels is therefore the resolution itself, such as 96 at 96 pixels per inch.
    const int w = MulDiv(2540, view->GetPixelsPerInch().cx, 2540);

    EXPECT_EQ(view->OnDragEnter(&data, 0, CPoint(100, 100)), DROPEFFECT_COPY);
    // The dotted outline starts at the corner; its right edge lies one inch on.
    EXPECT_EQ(at(100, 100), 0xFFFFFFu);
    EXPECT_TRUE(view->m_bFeedbackShown);
    // The outline is dotted, so one of two neighbouring pixels on the edge may be blank; either
    // one is enough. The rectangle excludes its right bound, hence the - 1.
    const bool rightEdge = at(100 + w - 1, 101) || at(100 + w - 1, 102);
    EXPECT_TRUE(rightEdge);
    // Moving erases the old outline and draws the new one.
    EXPECT_EQ(view->OnDragOver(&data, 0, CPoint(200, 150)), DROPEFFECT_COPY);
    EXPECT_EQ(at(100, 100), 0u);
    EXPECT_EQ(at(200, 150), 0xFFFFFFu);
    // The same place again draws nothing (a second drawing would erase it).
    EXPECT_EQ(view->OnDragOver(&data, 0, CPoint(200, 150)), DROPEFFECT_COPY);
    EXPECT_EQ(at(200, 150), 0xFFFFFFu);
    // Ctrl and Shift refuse the drop: no outline.
    EXPECT_EQ(view->OnDragOver(&data, MK_CONTROL | MK_SHIFT, CPoint(210, 150)), DROPEFFECT_NONE);
    // The outline goes as soon as the drop is refused and returns with the next accepted move,
    // without the drag having to leave and enter again.
    EXPECT_FALSE(view->HasFeedback());
    EXPECT_EQ(view->OnDragOver(&data, 0, CPoint(220, 150)), DROPEFFECT_COPY);
    EXPECT_TRUE(view->HasFeedback());
    view->OnDragLeave();
    EXPECT_FALSE(view->HasFeedback());
    EXPECT_FALSE(view->m_bFeedbackShown);
    // A drop ends with no outline left either.
    EXPECT_EQ(vx::DropOn(view.get(), source, 0, POINT{100, 100}), DROPEFFECT_COPY);
    EXPECT_FALSE(view->HasFeedback());
}

// ---- heading and body, the label library, dropped documents ----------------------------------

TEST(HtmlHeadingAndBody, TheFirstShortRunIsTheHeadingUnlessAPlainOneIsNoLarger)
{
    vx::EnsureTestApplication();
    // A run of 90 characters, long enough no longer to count as a heading.
    const std::string long90(90, 'x');
    struct Case {
        const char* what;
        std::string html;
        bool split;
        std::u16string heading, body;
    } cases[] = {
        {"a bold heading and its text", "<h1>Title</h1><p>Some text</p>", true, u"Title", u"Some text"},
        {"a plain heading no larger than the text is text", "<p>First</p><p>Second</p>", false, u"", u"FirstSecond"},
        {"a long first run is text", "<p>" + long90 + "</p><p>more</p>", false, u"", u""},
        {"a first run of punctuation is dropped", "<p>--</p><h2>Title</h2><p>text</p>", true, u"Title", u"text"},
        {"a heading alone", "<h1>Title</h1>", false, u"Title", u""},
    };
    // An empty expected body means that the body is not compared, as in the case of the long first
    // run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string heading, body;
        const std::u16string html = vx::FromUtf8("<html><body>" + c.html + "</body></html>");
        // The result is true only when heading and body were both found. A heading alone gives
        // false and still fills in the heading, so callers must look at the result and not just at
        // the texts.
        EXPECT_EQ(SplitHtmlHeadingAndBody(html, heading, body), c.split);
        // Cuts line ends and spaces off the end, then drops the remaining line ends inside. Two
        // paragraphs thus compare as "FirstSecond", whatever line ends the import puts between
        // them.
        auto trim = [](std::u16string t) {
            while (!t.empty() && (t.back() == u'\r' || t.back() == u'\n' || t.back() == u' '))
                t.pop_back();
            std::u16string out;
            for (char16_t ch : t)
                if (ch != u'\r' && ch != u'\n')
                    out += ch;
            return out;
        };
        EXPECT_EQ(vx::ToUtf8(trim(heading)), vx::ToUtf8(c.heading));
        if (!c.body.empty())
            EXPECT_EQ(vx::ToUtf8(trim(body)), vx::ToUtf8(c.body));
    }
}

TEST_F(PasteAndDrop, HtmlOverALabelWithAHeadingTextSplitsIntoHeadingAndBody)
{
    // The body is added before the heading although it lies lower on the label. This makes it the
    // label's first text, which the second half of the test depends on.
    auto* body = new CTextObj(CRect(100, 600, 3000, 900));
    doc->AddObject(body, FALSE, 0);
    body->SetText(u"old body");
    auto* heading = new CTextObj(CRect(100, 100, 3000, 400));
    // The attribute id and not the position makes this the heading text; setting it to 0 further
    // down takes that role away.
    heading->m_attributeId = 30;
    doc->AddObject(heading, FALSE, 0);
    heading->SetText(u"old heading");
    const std::string html = "<html><body><h1>  News  </h1><p>The text of it.</p></body></html>";
    const std::string plain = "News The text of it.";
    COleDataSource source;
    source.CacheData(vx::clip::Html(), html.data(), html.size());
    source.CacheData(CF_TEXT, plain.c_str(), plain.size() + 1);
    COleDataObject data;
    data.Attach(&source);
    ASSERT_TRUE(view->DropDataObject(data, vx::clip::Html(), 0));
    EXPECT_EQ(Objects().size(), 2u);
    CString text;
    heading->GetText(text);
    // The blanks around the heading in the markup are gone.
    EXPECT_EQ(vx::ToUtf8(text.GetString()), "News");
    body->GetText(text);
    std::u16string b(text.GetString());
    // The old body is replaced and not added to.
    EXPECT_EQ(b.find(u"old"), std::u16string::npos);
    EXPECT_NE(b.find(u"The text of it."), std::u16string::npos);
    // Both texts that were filled are selected.
    EXPECT_EQ(view->m_selection.GetCount(), 2);

    // Without the heading text the HTML goes into the label's first text as plain text.
    heading->m_attributeId = 0;
    view->m_selection.RemoveAll();
    // The same data is dropped again, now without a heading text. All of it goes into the first
    // text, and the former heading keeps what the first drop gave it.
    ASSERT_TRUE(view->DropDataObject(data, vx::clip::Html(), 0));
    body->GetText(text);
    EXPECT_NE(std::u16string(text.GetString()).find(vx::FromUtf8(plain)), std::u16string::npos);
    heading->GetText(text);
    EXPECT_EQ(vx::ToUtf8(text.GetString()), "News");
}

TEST_F(PasteAndDrop, ImportedHtmlGivesTheLabelItsSubject)
{
    // The fixture's view and document are not needed here: the summary information is looked for
    // on a CVeDoc. The view goes first, as in TearDown.
    view.reset();
    doc.reset();
    auto designer = std::make_unique<CVeDoc>();
    designer->m_bAutoDelete = FALSE;
    viewtest::FixSheet(*designer, 7200, 3600);
    ClipView designerView(designer.get());
    ASSERT_NE(designer->GetSummaryInfo(), nullptr);
    SetHtmlFetcher([](const std::u16string&, size_t, std::string&) { return false; });
    const std::string html = "Version:0.9\r\nSourceURL:http://127.0.0.1:1/news/page.html\r\n"
                             "<html><body><table border=1><tr><td>a</td></tr></table></body></html>";
    COleDataSource source;
    source.CacheData(vx::clip::Html(), html.data(), html.size());
    COleDataObject data;
    data.Attach(&source);
    ASSERT_TRUE(designerView.DropDataObject(data, vx::clip::Html(), 0));
    // The subject is the source address cut after its last slash: the file name page.html is
    // dropped and the folder news stays.
    EXPECT_EQ(vx::ToUtf8(designer->GetSummaryInfo()->GetSubject().GetString()), "http://127.0.0.1:1/news/");
    SetHtmlFetcher({});
    // The view is a local and is destroyed before the document, so it is taken off the document's
    // list while both still exist.
    designer->RemoveView(&designerView);
}

// The label library's double: what is filed in it.
class FilingLibrary : public IVxLabelLibrary {
public:
    explicit FilingLibrary(std::string folder) : folder_(std::move(folder)) {}
    bool IsAvailable() override { return true; }
    CString GetNewContentsFolder() override { return CString(vx::FromUtf8(folder_).c_str()); }
    // Answers that no path is known yet, so a file is not passed over as already filed.
    bool FindRecordByPath(LPCTSTR) override { return false; }
    // Notes the path alone and reports success; the other details of the label are ignored.
    BOOL AddLabelToLibrary(LPCTSTR path, int, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, double, int, CBitmap*) override
    {
        filed.push_back(vx::ToUtf8(path));
        return TRUE;
    }
    void NotifyLibraryChanged() override {}
    CString GetLibraryProgramPath() override { return CString(); }
    CString GetKnownFolder(int) override { return CString(); }
    void PauseBeforeNotify() override {}
    std::vector<std::string> filed;

private:
    std::string folder_;
};

TEST_F(PasteAndDrop, HandedOverDataIsFiledInTheLabelLibrary)
{
    FilingLibrary library(tmp.path());
    // The library is a local reached through a global pointer, so it must be taken out again at
    // the end of the test.
    vx::SetLabelLibrary(&library);
    CVxObj* original = Add(RECT{200, 200, 600, 400});
    CVxObjList one;
    one.AddTail(original);
    const std::vector<BYTE> copy = Stream(one, false);
    one.RemoveAll();
    COleDataSource objects;
    objects.CacheData(vx::clip::Layout40(), copy.data(), copy.size());
    const std::vector<std::string> pictures = {Picture("a.bmp"), Picture("b.bmp")};
    const std::vector<BYTE> list = FileList(pictures);
    COleDataSource files;
    files.CacheData(CF_HDROP, list.data(), list.size());
    // The same drops run with 0 and with 1. With 0 the objects arrive in the view but nothing is
    // filed.
    for (DWORD registration : {0u, 1u}) {
        SCOPED_TRACE(registration);
        library.filed.clear();
        {
            COleDataObject data;
            data.Attach(&objects);
            ASSERT_TRUE(view->DropDataObject(data, vx::clip::Layout40(), registration));
        }
        // The pasted objects as a parts file of the library's folder.
        ASSERT_EQ(library.filed.size(), registration ? 1u : 0u);
        if (registration) {
            // rfind with position 0 finds the folder only at the very start, which makes it a test
            // for a prefix. The name of the file is left open.
            EXPECT_EQ(library.filed[0].rfind(tmp.path(), 0), 0u) << library.filed[0];
            EXPECT_EQ(library.filed[0].substr(library.filed[0].size() - 4), ".lbp");
        }
        library.filed.clear();
        {
            COleDataObject data;
            data.Attach(&files);
            ASSERT_TRUE(view->DropDataObject(data, CF_HDROP, registration));
        }
        // Each dropped file by itself.
        EXPECT_EQ(library.filed, registration ? pictures : std::vector<std::string>{});
    }
    vx::SetLabelLibrary(nullptr);
}

// An application that notes the documents it is asked to open.
class OpeningApp : public CWinApp {
public:
    OpeningApp() : CWinApp(u"VxClipTest") {}
    CDocument* OpenDocumentFile(LPCTSTR path) override
    {
        opened.push_back(vx::ToUtf8(path));
        return reinterpret_cast<CDocument*>(this);
    }
    std::vector<std::string> opened;
};

TEST_F(PasteAndDrop, DroppedLabelsOpenAndADroppedDatabaseEndsTheList)
{
    OpeningApp app;
    std::vector<std::string> asked;
    int answer = 1;
    // The opener gives -1 for a file that is not a database, so the view goes on to treat it in
    // another way. For a database it gives 1 when it opened and 0 when it did not.
    vx::SetDroppedDatabaseOpener([&](CVxView* v, const CString& path) {
        EXPECT_EQ(v, view.get());
        const std::string p = vx::ToUtf8(path.GetString());
        // The length is tested first, because substr on a path shorter than four characters would
        // be asked for a start far beyond its end.
        if (p.size() < 4 || p.substr(p.size() - 4) != ".mdb")
            return -1;
        asked.push_back(p);
        return answer;
    });
    // The upper-case ending of the second label shows that case does not matter. The files hold
    // just one letter, so the ending alone decides what they are.
    const std::string label = tmp / "a.lbx", older = tmp / "b.LBL", db = tmp / "people.mdb", unknown = tmp / "c.xyz";
    for (const std::string& f : {label, older, db, unknown}) {
        FILE* out = std::fopen(f.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("x", out);
        std::fclose(out);
    }
    const std::string picture = Picture("d.bmp");
    // The labels come before the database and the picture and the unknown file after it, so the
    // result shows whether the list went on beyond the database.
    const std::vector<BYTE> list = FileList({label, older, db, picture, unknown});
    COleDataSource source;
    source.CacheData(CF_HDROP, list.data(), list.size());
    struct Case {
        const char* what;
        int answer;
        size_t objects;
        size_t boxes;
    } cases[] = {
        {"the database opens: the rest is left", 1, 0, 0},
        {"the database does not open: the rest arrives", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CVxObj* obj : Objects())
            doc->RemoveObject(obj, TRUE);
        app.opened.clear();
        asked.clear();
        // Starts a new record, so that the box of one case is not counted in the next.
        vx::ScriptMessageBoxes({}, true);
        answer = c.answer;
        // The paste succeeds even in the first case, where no object is added: opening the
        // documents is enough.
        ASSERT_TRUE(Paste(source));
        EXPECT_EQ(app.opened, (std::vector<std::string>{label, older}));
        EXPECT_EQ(asked, std::vector<std::string>{db});
        EXPECT_EQ(Objects().size(), c.objects);
        // The one box is that of the unknown file, which is reached only when the database did not
        // open.
        EXPECT_EQ(vx::MessageBoxRecord().size(), c.boxes);
    }
    // The opener refers to locals of this test and must not outlive them.
    vx::SetDroppedDatabaseOpener({});
}

// A window whose posted message arrives while a paste pumps messages: it looks at the view's
// import progress dialog then, and may press its Cancel.
class ImportWatcher : public CWnd {
public:
    static constexpr UINT kLook = WM_USER + 77;
    explicit ImportWatcher(CVxView* view) : view_(view)
    {
        // A real window is needed, though never shown, because a posted message has to wait in the
        // queue for a window.
        CreateEx(0, nullptr, u"watcher", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message != kLook)
            return CWnd::WindowProc(message, w, l);
        // Set before the dialog is looked for, so that a message that came too late, with no
        // dialog there, can be told from one that never came.
        looked = true;
        CWnd* dialog = view_->m_pImportProgress;
        if (!dialog)
            return 0;
        shown = dialog->IsWindowVisible();
        dialog->GetWindowText(title);
        if (CWnd* item = dialog->GetDlgItem(160))
            item->GetWindowText(text);
        if (auto* bar = dynamic_cast<CProgressCtrl*>(dialog->GetDlgItem(161))) {
            bar->GetRange(low, high);
            pos = bar->GetPos();
        }
        if (CWnd* main = AfxGetMainWnd())
            mainEnabled = main->IsWindowEnabled();
        // Cancel comes after the readings. It only raises the abort flag and disables the button;
        // the dialog stays until the running Step returns FALSE to the import.
        if (cancel)
            dialog->SendMessage(WM_COMMAND, IDCANCEL);
        return 0;
    }
    CVxView* view_;
    bool cancel = false, looked = false, shown = false, mainEnabled = true;
    CString title, text;
    // -1 marks values never read, since 0 is a real lower bound.
    int low = -1, high = -1, pos = -1;
};

TEST_F(PasteAndDrop, ALongHtmlImportShowsItsProgressAndItsCancelKeepsNothing)
{
    const auto lib = viewtest::UiPack();
    ASSERT_TRUE(lib);
    // SetUp takes the resources away, but the dialog is created from a template in them, so this
    // test has to set them itself.
    vx::SetResourceLibrary(lib);
    CWinApp app(u"VxClipTest");
    CWnd mainWindow;
    ASSERT_TRUE(mainWindow.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    // The import disables the application's main window while the dialog is up; without one set
    // here the watcher could not see that.
    app.m_pMainWnd = &mainWindow;
    SetHtmlFetcher([](const std::u16string&, size_t, std::string&) { return false; });
    // A framed table of one text a row: each text is a unit of work, the table one object.
    auto html = [](int rows) {
        std::string h = "Version:0.9\r\nSourceURL:http://127.0.0.1:1/list.html\r\n<html><body><table border=1>";
        for (int i = 0; i < rows; ++i)
            h += "<tr><td>line " + std::to_string(i) + "</td></tr>";
        return h + "</table></body></html>";
    };
    struct Case {
        const char* what;
        int rows;
        bool cancel;
        bool dialog;
        size_t objects;
    } cases[] = {
        {"ten texts: no dialog", 10, false, false, 1},
        {"eleven texts: the dialog", 11, false, true, 1},
        {"cancelled: nothing kept", 11, true, true, 0},
    };
    for (const Case& c : cases) {
        for (CVxObj* obj : Objects())
            doc->RemoveObject(obj, TRUE);
        view->m_selection.RemoveAll();
        ImportWatcher watcher(view.get());
        watcher.cancel = c.cancel;
        // Posted before the paste, so the message lies in the queue until Step pumps messages for
        // the first time. Without a dialog it is still waiting when the paste returns.
        watcher.PostMessage(ImportWatcher::kLook);
        const std::string data = html(c.rows);
        COleDataSource source;
        source.CacheData(vx::clip::Html(), data.data(), data.size());
        // A cancelled import reports failure, and the text already made when Cancel was pressed is
        // not kept.
        EXPECT_EQ(Paste(source), c.objects > 0) << c.what;
        EXPECT_EQ(Objects().size(), c.objects) << c.what;
        // Without a dialog nothing pumps during the import.
        EXPECT_EQ(watcher.looked, c.dialog) << c.what;
        // Delivers the message now if the import did not pump. The watcher then finds no dialog
        // and leaves shown at false.
        vx::PumpMessages();
        EXPECT_EQ(watcher.shown, c.dialog) << c.what;
        // The pointer is cleared and the main window enabled again after a cancel just as after a
        // normal end.
        EXPECT_EQ(view->m_pImportProgress, nullptr) << c.what;
        EXPECT_TRUE(mainWindow.IsWindowEnabled()) << c.what;
        if (!c.dialog)
            continue;
        // Seen after the first text was made: the bar counts the texts, the main window waits,
        // the text names the source (as a base address).
        EXPECT_EQ(watcher.low, 0) << c.what;
        EXPECT_EQ(watcher.high, c.rows) << c.what;
        // Step advances the bar before it pumps messages, so the watcher sees 1 after the first
        // text and not 0.
        EXPECT_EQ(watcher.pos, 1) << c.what;
        EXPECT_FALSE(watcher.mainEnabled) << c.what;
        EXPECT_EQ(vx::ToUtf8(watcher.title.GetString()), "VxClipTest") << c.what;
        // Start puts the source in place of %1 in the text of the template; the page name is
        // already cut off the address.
        EXPECT_EQ(vx::ToUtf8(watcher.text.GetString()), "http://127.0.0.1:1/ \nImportálása folyik...") << c.what;
    }
    // Cleared before the window is destroyed, so that the application never points to a window
    // that is gone.
    app.m_pMainWnd = nullptr;
    mainWindow.DestroyWindow();
    SetHtmlFetcher({});
    vx::SetResourceLibrary(nullptr);
}

} // namespace
