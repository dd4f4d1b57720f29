// Paste and drop into the label view: the format chosen from what is offered, where pasted
// objects land, the picture and file imports, and HTML tables becoming table objects.
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/partsfile.h"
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
#include "vx/ui/msgbox.h"
#include "vx/view/clipformats.h"
#include "vx/view/htmlimport.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using vx::clip::ChooseFormat;
using vx::clip::ParseFormatOrder;

TEST(ClipFormats, TheFormatChosenFromWhatIsOffered)
{
    vx::EnsureTestApplication();
    const UINT l40 = vx::clip::Layout40(), l3 = vx::clip::Layout3(), html = vx::clip::Html(),
               csv = vx::clip::Csv(), merge = vx::clip::Merge(), native = vx::clip::NativeText();
    const UINT meta = vx::clip::kCfMetafilePict, emf = vx::clip::kCfEnhMetafile;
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
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFormat(c.offered, c.edited, c.order), c.format) << c.what;

    EXPECT_EQ(ParseFormatOrder(u""), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ParseFormatOrder(u"5,9,0,1,"), (std::vector<int>{5, 1}));
    EXPECT_EQ(ParseFormatOrder(u"x,"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Text edited in place takes Unicode text whenever it is offered.
    EXPECT_EQ(vx::clip::EditedTextFormat(CF_UNICODETEXT, {CF_TEXT, CF_UNICODETEXT}), UINT(CF_UNICODETEXT));
    EXPECT_EQ(vx::clip::EditedTextFormat(native, {CF_UNICODETEXT, CF_TEXT}), UINT(CF_UNICODETEXT));
    EXPECT_EQ(vx::clip::EditedTextFormat(native, {CF_TEXT}), UINT(CF_TEXT));
    EXPECT_EQ(vx::clip::EditedTextFormat(native, {native}), native);
}

TEST(ClipFormats, WherePastedObjectsLand)
{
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
    EXPECT_EQ(vx::clip::PasteOffset({0, 0, 1, 1}, {5000, 5000, 5100, 5100}, visible, RECT{}), CSize(0, 0));
}

// ---- the view ------------------------------------------------------------------------------

class ClipView : public viewtest::WindowedView {
public:
    explicit ClipView(CVxDoc* doc) : WindowedView(doc, CRect(0, 0, 800, 600)) { SetZoom(1000); }
};

class PasteAndDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        vx::ScriptMessageBoxes({}, true);
        doc = std::make_unique<CVxDoc>();
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<ClipView>(doc.get());
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    CVxObj* Add(const RECT& r)
    {
        auto* obj = new CVxObj(r);
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }
    // The object stream of a list as Copy writes it ("Vellix Layout40") or the older one.
    std::vector<BYTE> Stream(CVxObjList& list, bool older)
    {
        CMemFile file;
        if (older) {
            CArchive ar(&file, CArchive::store);
            ar.m_pDocument = doc.get();
            LblSerializeObjectList(ar, list);
            ar.Close();
        } else {
            LblSerializeClipObjects(*doc, &file, 80u << 16, &list);
        }
        const auto n = size_t(file.GetLength());
        BYTE* bytes = file.Detach();
        std::vector<BYTE> out(bytes, bytes + n);
        free(bytes);
        return out;
    }
    std::vector<CVxObj*> Objects()
    {
        std::vector<CVxObj*> out;
        CVxObjList* list = doc->GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNextObj(pos));
        return out;
    }
    BOOL Paste(const COleDataSource& source)
    {
        COleDataObject data;
        data.Attach(&source);
        const UINT format = view->GetDataObjectKind(data);
        return format ? view->DropDataObject(data, format, 0) : FALSE;
    }
    std::string Picture(const std::string& name)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const std::string path = tmp / name;
        image.save(QString::fromStdString(path), "BMP");
        return path;
    }
    static std::vector<BYTE> FileList(const std::vector<std::string>& paths)
    {
        DROPFILES head{};
        head.pFiles = sizeof head;
        head.fWide = TRUE;
        std::vector<BYTE> out(sizeof head);
        std::memcpy(out.data(), &head, sizeof head);
        for (const std::string& p : paths) {
            std::u16string w = vx::FromUtf8(p);
            w.push_back(0);
            const auto* b = reinterpret_cast<const BYTE*>(w.data());
            out.insert(out.end(), b, b + w.size() * 2);
        }
        out.push_back(0);
        out.push_back(0);
        return out;
    }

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
    const std::vector<BYTE> copy = Stream(one, false);
    auto* other = new CVxObj(RECT{1000, 1000, 1100, 1100});
    CVxObjList older;
    older.AddTail(other);
    const std::vector<BYTE> old = Stream(older, true);
    delete other;
    one.RemoveAll();
    older.RemoveAll();

    // The originals are still selected and in sight.
    view->m_selection.AddTail(original);
    COleDataSource both;
    both.CacheData(vx::clip::Layout3(), old.data(), old.size());
    both.CacheData(vx::clip::Layout40(), copy.data(), copy.size());
    ASSERT_TRUE(Paste(both));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(CRect(objects[1]->m_rect), CRect(230, 230, 630, 430));
    ASSERT_EQ(view->m_selection.GetCount(), 1);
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
    app.WriteProfileString(u"Layout Settings", u"FormatOrder", u"5,1,2,3,4,6,7,");
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    const std::u16string text = u"some text";
    COleDataSource source;
    source.CacheData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2);
    source.CacheData(CF_DIB, dib.data(), dib.size());
    EXPECT_EQ(vx::clip::ReadFormatOrder(), (std::vector<int>{5, 1, 2, 3, 4, 6, 7}));
    {
        COleDataObject data;
        data.Attach(&source);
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
    const std::vector<std::string> files = {Picture("a.bmp"), unknown, Picture("b.bmp"), Picture("c.bmp")};
    const std::vector<BYTE> list = FileList(files);
    COleDataSource source;
    source.CacheData(CF_HDROP, list.data(), list.size());
    ASSERT_TRUE(Paste(source));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    for (size_t i = 1; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->m_rect.left - objects[i - 1]->m_rect.left, 30);
        EXPECT_EQ(objects[i]->m_rect.top - objects[i - 1]->m_rect.top, 30);
    }
    const std::vector<vx::MessageBoxCall> boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 1u);
    const std::u16string shown(boxes[0].text.GetString());
    EXPECT_NE(shown.find(vx::FromUtf8(unknown)), std::u16string::npos);
    EXPECT_NE(shown.find(u"Nem megfelelő vagy helytelen formátum."), std::u16string::npos);
}

TEST_F(PasteAndDrop, AnHtmlTableBecomesATableObjectWithItsNestedTable)
{
    // Nothing is fetched: the data names no style sheet or picture that could be read.
    SetHtmlFetcher([](const std::u16string&, size_t, std::string&) { return false; });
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
    EXPECT_EQ(table->m_columns, 2);
    EXPECT_EQ(table->m_rows, 2);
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
    SetHtmlFetcher({});
}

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
    view->SendMessage(WM_COMMAND, 57634);
    COleDataObject clip;
    ASSERT_TRUE(clip.AttachClipboard());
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
    EXPECT_EQ(objects[0], original);
    EXPECT_TRUE(view->m_selection.IsEmpty());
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
    view->GetInsertRect(insert, 0);
    ASSERT_TRUE(view->InsertPartsFile(vx::FromUtf8(path).c_str()));
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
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
    CPoint centre = client;
    view->ClientToDocPoint(centre);
    EXPECT_EQ(CRect(objects[2]->m_rect).CenterPoint(), centre);

    // A missing file is named and inserts nothing.
    EXPECT_FALSE(view->InsertPartsFile(vx::FromUtf8(tmp / "gone.lbp").c_str()));
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
}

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
    size_t dropped = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(vx::DropOn(view.get(), source, c.keys, c.at), c.effect) << c.keys;
        if (c.effect != DROPEFFECT_NONE)
            ++dropped;
        EXPECT_EQ(Objects().size(), dropped) << c.keys;
        EXPECT_FALSE(view->m_bFeedbackShown);
    }
    // Nothing usable: refused at once.
    COleDataSource nothing;
    nothing.CacheData(CF_LOCALE, "\0\0\0\0", 4);
    EXPECT_EQ(vx::DropOn(view.get(), nothing, 0, POINT{100, 100}), DROPEFFECT_NONE);
}

} // namespace
