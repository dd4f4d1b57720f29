/*
 * Checks the clip art index, its entry helpers and the category class, from the bytes of the XML
 * file to the pixels of the thumbnails. The index tests create or open a file, change entries in
 * memory, save, and open it again to see what was kept. The category tests call Prepare, hand over
 * bitmaps or metafiles built byte by byte, and look at the image list. A modified category writes
 * its index and thumbnail file when it is destroyed, so tests that look at the disk afterwards
 * close an inner scope first. Message box answers are queued before the calls that may show one.
 */
#include "clipart_testenv.h"
#include "vx/objects/clipartindex.h"
#include "vx/gdi/metafile.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>

using cliptest::ClipArtTest;
using cliptest::N;
using cliptest::W;

namespace {

constexpr char kDt[] = "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\"";

// The root declares the dt prefix so that a fragment can use dt:dt without declaring it. The
// default is an empty file list rather than none, because an index without that list does not
// open.
std::string Index(const std::string& baseData, const std::string& files = "<List name=\"FileList\"/>")
{
    return std::string("<?xml version='1.0' encoding='UTF-8'?>\n<ClipArtFile ") + kDt + ">" + baseData + files +
           "</ClipArtFile>\n";
}

TEST_F(ClipArtTest, NewIndexHasTheDeclarationRootAndElementsInOrder)
{
    CClipArtCtrl index;
    // The file is on disk as soon as this returns: its content is compared below without a call to
    // Save. The numbers are type and then order, and the empty last argument leaves ThumbnailList
    // an empty element.
    ASSERT_TRUE(index.CreateIndex(W(Path("c.xml")), u"Állatok", 3, -1, u""));
    // Each typed value declares the data-type prefix on its own element.
    EXPECT_EQ(cliptest::ReadFile(Path("c.xml")),
              "<?xml version='1.0' encoding='UTF-8'?>\n"
              "<ClipArtFile><BaseData name=\"Title\">Állatok</BaseData>"
              "<BaseData xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" name=\"Type\" dt:dt=\"i4\">3</BaseData>"
              "<BaseData xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" name=\"Order\" dt:dt=\"int\">-1</BaseData>"
              "<BaseData name=\"ThumbnailList\"/><List name=\"FileList\"/></ClipArtFile>\n");
    EXPECT_EQ(N(index.GetIndexPath()), Path("c.xml"));
    // Opening the file again makes the getters answer from what was parsed, including the prefix
    // declared on each element.
    ASSERT_TRUE(index.Open(W(Path("c.xml"))));
    EXPECT_EQ(index.GetType(), 3);
    EXPECT_EQ(index.GetOrder(), -1);
    EXPECT_EQ(N(index.GetTitle()), "Állatok");
    EXPECT_EQ(index.GetFileCount(), 0);
}

TEST_F(ClipArtTest, TypedValuesReadOnlyWithTheirAnnotation)
{
    // Either annotation, i4 or int, is accepted for Type, and the elements may come in any order.
    // A missing element, a missing annotation and text that is no number all give 0 without making
    // Open fail.
    struct Case {
        const char* element;
        int type, order;
    } cases[] = {
        {"<BaseData name=\"Type\" dt:dt=\"i4\">3</BaseData><BaseData name=\"Order\" dt:dt=\"int\">7</BaseData>", 3, 7},
        // Without the annotation the values are no integers.
        {"<BaseData name=\"Type\">3</BaseData><BaseData name=\"Order\">7</BaseData>", 0, 0},
        {"<BaseData name=\"Type\" dt:dt=\"i4\">x</BaseData>", 0, 0},
        {"<BaseData name=\"Order\" dt:dt=\"int\">-4</BaseData><BaseData name=\"Type\" dt:dt=\"int\">2</BaseData>", 2, -4},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        cliptest::WriteFile(Path("t.xml"), Index(c.element));
        CClipArtCtrl index;
        ASSERT_TRUE(index.Open(W(Path("t.xml")))) << c.element;
        EXPECT_EQ(index.GetType(), c.type) << c.element;
        EXPECT_EQ(index.GetOrder(), c.order) << c.element;
        // A missing title is no error either; it reads as empty.
        EXPECT_TRUE(index.GetTitle().IsEmpty());
        EXPECT_EQ(index.GetFileCount(), 0);
    }
}

// Each character of the title takes two bytes, and 0x83 cannot begin a character in UTF-8, so the
// title comes out right only if the declared encoding is followed. No value here is typed, so the
// root needs no dt prefix.
TEST_F(ClipArtTest, AnIndexIsReadInTheEncodingItDeclares)
{
    // "テスト" in Shift_JIS.
    cliptest::WriteFile(Path("sj.xml"), "<?xml version='1.0' encoding='Shift_JIS'?>\n<ClipArtFile>"
                                        "<BaseData name=\"Title\">\x83\x65\x83\x58\x83\x67</BaseData>"
                                        "<List name=\"FileList\"><FilePath name=\"a.bmp\"/></List></ClipArtFile>");
    CClipArtCtrl index;
    ASSERT_TRUE(index.Open(W(Path("sj.xml"))));
    EXPECT_EQ(N(index.GetTitle()), "テスト");
    EXPECT_EQ(index.GetFileCount(), 1);
}

TEST_F(ClipArtTest, AnIndexWithoutItsFileListDoesNotOpen)
{
    // Well-formed XML with a List element, but under another name: the name attribute decides, not
    // the element alone.
    cliptest::WriteFile(Path("n.xml"), Index("<BaseData name=\"Title\">x</BaseData>", "<List name=\"Other\"/>"));
    CClipArtCtrl index;
    EXPECT_FALSE(index.Open(W(Path("n.xml"))));
    // -1 means there is no list at all, as opposed to 0 for an empty one. Adding an entry then
    // fails because there is nothing to add it to.
    EXPECT_EQ(index.GetFileCount(), -1);
    EXPECT_FALSE(index.AddFilePath(u"a.bmp"));
    // The open tags make this not well-formed, so it fails in the parser and not in the search for
    // the list.
    cliptest::WriteFile(Path("broken.xml"), "<ClipArtFile><List name=\"FileList\">");
    EXPECT_FALSE(index.Open(W(Path("broken.xml"))));
    CClipArtCategory category;
    // The category's Open gives no result to test here; a failure shows in the values left behind.
    // The order is then -1, whereas an index that opens without an Order reads 0.
    category.Open(W(Path("broken.xml")));
    EXPECT_TRUE(category.m_title.IsEmpty());
    EXPECT_EQ(category.m_count, 0);
    EXPECT_EQ(category.m_order, -1);
}

TEST_F(ClipArtTest, FileNamesWithQuotesAndBracketsAreAddedFoundAndRemoved)
{
    CClipArtCtrl index;
    ASSERT_TRUE(index.CreateIndex(W(Path("q.xml")), u"Q", 0, 0, u""));
    // The names mix both kinds of quote with brackets, a bar and slashes, which have a meaning in
    // XPath. Quoting a name in one fixed style would break on one of them, and the third could
    // select other nodes if it were read as syntax.
    const char16_t* names[] = {u"/p/he said \"hi\".bmp", u"/p/it's.bmp", u"/p/a\"]|//x[1].bmp", u"/p/plain.bmp"};
    for (const char16_t* n : names)
        EXPECT_TRUE(index.AddFilePath(n)) << N(n);
    EXPECT_FALSE(index.AddFilePath(names[0])); // already there
    // Entries change only the document in memory until Save; the reopened index proves that the
    // names also survive XML escaping. They come back in the order they were added.
    ASSERT_TRUE(index.Save());
    ASSERT_TRUE(index.Open(W(Path("q.xml"))));
    EXPECT_EQ(index.GetFileCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CString got;
        ASSERT_TRUE(index.GetFileName(i, got));
        EXPECT_EQ(got, CString(names[i]));
        EXPECT_TRUE(index.FindFilePath(names[i]));
    }
    // The first name up to its quote. A search cut off at the quote would wrongly match here.
    EXPECT_FALSE(index.FindFilePath(u"/p/he said"));
    // Removing names 2 and 0 leaves 1 and 3, so names[1] moves up to position 0. A second removal
    // of the same name reports FALSE.
    EXPECT_TRUE(index.RemoveFilePath(names[2]));
    EXPECT_TRUE(index.RemoveFilePath(names[0]));
    EXPECT_FALSE(index.RemoveFilePath(names[0]));
    ASSERT_TRUE(index.Save());
    ASSERT_TRUE(index.Open(W(Path("q.xml"))));
    EXPECT_EQ(index.GetFileCount(), 2);
    CString first;
    ASSERT_TRUE(index.GetFileName(0, first));
    EXPECT_EQ(first, CString(names[1]));
}

TEST_F(ClipArtTest, TitlesWithControlCharactersAreRefused)
{
    // Quotes, brackets and accented letters are fine. Tab and line feed are refused along with the
    // other control characters, although XML itself would allow those two.
    EXPECT_TRUE(IsValidClipArtTitle(u"Virágok \"kert\" [1]"));
    EXPECT_FALSE(IsValidClipArtTitle(u"a\u0001b"));
    EXPECT_FALSE(IsValidClipArtTitle(u"a\tb"));
    EXPECT_FALSE(IsValidClipArtTitle(u"line\nbreak"));
    CClipArtCtrl index;
    ASSERT_TRUE(index.CreateIndex(W(Path("c.xml")), u"C", 0, 0, u""));
    // A refused title leaves the old one in place.
    EXPECT_FALSE(index.SetTitle(u"bad\u0002"));
    EXPECT_EQ(N(index.GetTitle()), "C");
}

TEST(ClipArtEntries, FieldsNamesAndGroups)
{
    // Fields count from 1. Asking beyond the end gives the last field, so field 4 of "a,b" is "b"
    // and field 2 of "abc" is the whole text, while an empty field in the middle stays empty.
    struct Field {
        const char16_t* text;
        int n;
        const char16_t* want;
    } fields[] = {
        {u"ZRB,STAR,3,Csillag", 1, u"ZRB"}, {u"ZRB,STAR,3,Csillag", 2, u"STAR"},
        {u"ZRB,STAR,3,Csillag", 4, u"Csillag"}, {u"a,b", 4, u"b"}, {u"abc", 2, u"abc"}, {u"a,,c", 2, u""},
    };
    for (const Field& f : fields)
        EXPECT_EQ(GetCsvField(f.text, f.n), CString(f.want)) << N(f.text) << " " << f.n;
    // The parameter is the third field; an empty one counts as 0.
    EXPECT_EQ(GetBuiltInShapeParam(u"ZRB,STAR,12,x"), 12);
    EXPECT_EQ(GetBuiltInShapeParam(u"ZRB,STAR,,x"), 0);
    EXPECT_TRUE(IsBuiltInClipArtEntry(u"ZRB,STAR,1,Csillag"));
    // The prefix is compared with its letter case. In lower case the text is treated as a file
    // path, and having neither folder nor extension it comes back whole as its own name.
    EXPECT_FALSE(IsBuiltInClipArtEntry(u"zrb,STAR,1,Csillag"));
    EXPECT_EQ(GetClipArtEntryName(u"ZRB,STAR,1,Csillag"), CString(u"Csillag"));
    EXPECT_EQ(GetClipArtEntryName(u"zrb,STAR,1,Csillag"), CString(u"zrb,STAR,1,Csillag"));
    // For a path the name loses its folder and only the last extension, so kor.minta.bmp gives
    // kor.minta. Both slash and backslash separate folders.
    EXPECT_EQ(GetClipArtEntryName(u"/a/b/kor.minta.bmp"), CString(u"kor.minta"));
    EXPECT_EQ(GetClipArtEntryName(u"C:\\kepek\\haz.wmf"), CString(u"haz"));
    // A group is the first three fields; the name in the fourth does not matter. Paths are never a
    // group, even when commas make them look alike.
    EXPECT_TRUE(IsSameBuiltInGroup(u"ZRB,STAR,1,Egy", u"ZRB,STAR,1,Ketto"));
    EXPECT_FALSE(IsSameBuiltInGroup(u"ZRB,STAR,1,Egy", u"ZRB,STAR,2,Egy"));
    EXPECT_FALSE(IsSameBuiltInGroup(u"/a/x,y", u"/a/x,z"));
}

TEST(ClipArtEntries, ThumbnailPathReplacesEveryXmlExtension)
{
    // The replacement works on the whole path, so a folder called c.xml changes too. It is
    // case-sensitive: A.XML comes back as it went in.
    EXPECT_EQ(ClipArtThumbnailPathFor(u"/c/Allatok.xml"), CString(u"/c/Allatok.vxi"));
    EXPECT_EQ(ClipArtThumbnailPathFor(u"/c.xml/a.xml"), CString(u"/c.vxi/a.vxi"));
    EXPECT_EQ(ClipArtThumbnailPathFor(u"/c/A.XML"), CString(u"/c/A.XML"));
}

TEST_F(ClipArtTest, PicturesAddedAreWrittenWithTheirThumbnailsAndReadBack)
{
    cliptest::WriteFile(Path("red.bmp"), cliptest::Bmp(20, 10, 255, 0, 0));
    cliptest::WriteFile(Path("blue.bmp"), cliptest::Bmp(8, 8, 0, 0, 255));
    cliptest::WriteFile(Path("notes.txt"), "not a picture");
    // One answer for each of the two files refused in the second call.
    vx::ScriptMessageBoxes({IDOK, IDOK});
    {
        CClipArtCategory c;
        c.m_indexPath = W(Path("cat.xml"));
        c.m_title = u"Minta";
        ASSERT_TRUE(c.Prepare(FALSE));
        std::vector<CString> paths = {W(Path("red.bmp")), W(Path("blue.bmp"))};
        // The second argument is the number of paths. The call takes the paths out of the vector,
        // which is why it is empty afterwards.
        ASSERT_TRUE(c.AddFiles(paths, 2));
        EXPECT_TRUE(paths.empty());
        // A path that differs only in letter case is the same entry.
        std::vector<CString> dup = {W(Path("Red.bmp")), W(Path("notes.txt"))};
        // Refused files do not make the call fail: each is reported in its own box, and count and
        // image list both stay at 2.
        ASSERT_TRUE(c.AddFiles(dup, 2));
        EXPECT_EQ(c.m_count, 2);
        EXPECT_EQ(c.m_thumbnails->GetImageCount(), 2);
        EXPECT_EQ(c.m_modified, 1);
    }
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(N(boxes[0].text), N(vx::LoadStringOrEmpty(19309)) + "\n" + Path("Red.bmp"));
    EXPECT_EQ(N(boxes[1].text), N(vx::LoadStringOrEmpty(19310)) + "\n" + Path("notes.txt"));
    // The destructor wrote the index and the thumbnails.
    ASSERT_TRUE(std::filesystem::exists(Path("cat.vxi")));
    // An 8-byte header and then 64 x 64 pixels of 3 bytes for each picture: 8 + 2 * 12288 = 24584.
    EXPECT_EQ(std::filesystem::file_size(Path("cat.vxi")), 8u + 2u * 64 * 64 * 3);
    CClipArtCategory back;
    back.Open(W(Path("cat.xml")));
    EXPECT_EQ(N(back.m_title), "Minta");
    EXPECT_EQ(back.m_count, 2);
    EXPECT_EQ(N(back.m_thumbnailPath), Path("cat.vxi"));
    ASSERT_TRUE(back.Prepare(FALSE));
    EXPECT_EQ(back.m_thumbnails->GetImageCount(), 2);
    // The red picture is twice as wide as high: a 64 x 32 band in the middle of the cell.
    const QImage cell = vx::ImageListImage(back.m_thumbnails->GetSafeHandle(), 0);
    // The band covers rows 16 to 47, so row 32 lies in it and row 4 lies above it.
    EXPECT_EQ(QColor(cell.pixel(32, 32)).red(), 255);
    EXPECT_EQ(QColor(cell.pixel(32, 32)).blue(), 0);
    EXPECT_FALSE(QColor(cell.pixel(32, 4)).red() == 255 && QColor(cell.pixel(32, 4)).green() == 0);
    back.m_type = 2; // leaves the profile alone
}

// A placeable metafile of 200 x 100 units: red on the left half, blue on the right, no outline.
std::string HalvesWmf()
{
    // The records are collected first because the header needs their total length.
    std::string rec;
    auto p16 = [&](unsigned v) { rec.push_back(char(v & 0xFF)); rec.push_back(char((v >> 8) & 0xFF)); };
    // A record starts with its length in 16-bit words, counting the three words of length and
    // function. Selecting an object has one parameter and so is 4 words long. The upper half of
    // the length is always 0 here.
    auto r = [&](unsigned function, std::initializer_list<unsigned> words) {
        p16(unsigned(3 + words.size()));
        p16(0);
        p16(function);
        for (unsigned w : words)
            p16(w);
    };
    r(0x020B, {0, 0});                // window origin
    r(0x020C, {100, 200});            // window extent (y, x)
    r(0x02FA, {5, 0, 0, 0, 0});       // pen slot 0: none
    r(0x012D, {0});
    r(0x02FC, {0, 0x00FF, 0x0000, 0}); // brush slot 1: red
    r(0x012D, {1});
    r(0x041B, {100, 100, 0, 0});      // rectangle bottom, right, top, left
    // Deletes the red brush to free slot 1. A new object takes the lowest free slot, so without
    // this the blue brush would land in slot 2 and selecting 1 would not reach it.
    r(0x01F0, {1});
    r(0x02FC, {0, 0x0000, 0x00FF, 0}); // brush slot 1 again: blue
    r(0x012D, {1});
    r(0x041B, {100, 200, 0, 100});
    r(0, {});
    std::string out;
    auto o16 = [&](unsigned v) { out.push_back(char(v & 0xFF)); out.push_back(char((v >> 8) & 0xFF)); };
    PLACEABLEMETAHEADER ph;
    BuildPlaceableHeader(&ph, 200, 100);
    // The placeable header takes 22 bytes in the file. The room must exist before it is stored,
    // and the standard header is appended behind it.
    out.resize(22);
    vx::StorePlaceableHeader(ph, reinterpret_cast<BYTE*>(out.data()));
    // The length in words covers the 9 header words and the records but not the placeable header:
    // 9 + 65 = 74. The 2 further on is the number of object slots, pen and brush.
    const unsigned words = unsigned(9 + rec.size() / 2);
    for (unsigned w : {1u, 9u, 0x300u, words & 0xFFFF, words >> 16, 2u, 0u, 0u, 0u})
        o16(w);
    return out + rec;
}

TEST_F(ClipArtTest, PlaceableMetafilesArePlayedIntoTheirThumbnails)
{
    cliptest::WriteFile(Path("halves.wmf"), HalvesWmf());
    vx::ScriptMessageBoxes({IDOK});
    CClipArtCategory c;
    c.m_indexPath = W(Path("wmf.xml"));
    c.m_title = u"Metafajl";
    c.m_type = 2; // written nowhere
    ASSERT_TRUE(c.Prepare(FALSE));
    std::vector<CString> paths = {W(Path("halves.wmf"))};
    ASSERT_TRUE(c.AddFiles(paths, 1));
    // The queued answer stays unused: the metafile is accepted without a message.
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    ASSERT_EQ(c.m_count, 1);
    ASSERT_EQ(c.m_thumbnails->GetImageCount(), 1);
    // Twice as wide as high: 64 x 32 from row 16, the rest in the window colour.
    const QImage cell = vx::ImageListImage(c.m_thumbnails->GetSafeHandle(), 0);
    const COLORREF window = VxGetSysColor(VX_COLOR_WINDOW);
    // COLORREF keeps red in the low byte and QRgb keeps it in the third, so the colour is rebuilt
    // part by part. The mask drops the alpha byte, as it does for the pixels below.
    const QRgb windowRgb = qRgb(GetRValue(window), GetGValue(window), GetBValue(window)) & 0xFFFFFF;
    // 200 units become 64 pixels, so the colours meet at x = 32. The points lie well away from
    // that edge and from the band's limits, rows 16 and 47.
    const struct {
        int x, y;
        QRgb rgb;
    } cases[] = {
        {16, 32, 0xFF0000}, {4, 20, 0xFF0000}, {48, 32, 0x0000FF}, {60, 44, 0x0000FF},
        {32, 4, windowRgb}, {32, 60, windowRgb},
    };
    for (const auto& k : cases)
        EXPECT_EQ(cell.pixel(k.x, k.y) & 0xFFFFFF, k.rgb) << k.x << "," << k.y;
}

// An enhanced metafile of a 200 x 100 frame with a black rectangle over its middle half.
std::string BarEmf()
{
    // Four records: the 88-byte header, a brush selection, the rectangle and the end record.
    std::string b;
    auto o32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(char((v >> (8 * i)) & 0xFF));
    };
    o32(1), o32(88);
    // Bounds include their last pixel, so 199 and 99 describe 200 x 100.
    for (unsigned v : {0u, 0u, 199u, 99u}) // bounds
        o32(v);
    for (unsigned v : {0u, 0u, 5292u, 2646u}) // frame, 0.01 mm
        o32(v);
    // Signature, version, file size and number of records. The size is not known yet, so 0 holds
    // its place at offset 48.
    o32(0x464D4520), o32(0x10000), o32(0), o32(4);
    o32(0), o32(0), o32(0), o32(0);
    o32(1000), o32(1000), o32(264), o32(264);
    o32(37), o32(12), o32(0x80000004); // the stock black brush
    o32(43), o32(24);
    for (unsigned v : {50u, 25u, 150u, 75u})
        o32(v);
    o32(14), o32(20), o32(0), o32(16), o32(20);
    // 88 + 12 + 24 + 20 = 144 bytes, written over the 0 at offset 48, low byte first.
    const unsigned n = unsigned(b.size());
    for (int i = 0; i < 4; ++i)
        b[size_t(48 + i)] = char((n >> (8 * i)) & 0xFF);
    return b;
}

TEST_F(ClipArtTest, EnhancedMetafilesAreDrawnOverTheWindowColour)
{
    cliptest::WriteFile(Path("bar.emf"), BarEmf());
    vx::ScriptMessageBoxes({IDOK});
    CClipArtCategory c;
    c.m_indexPath = W(Path("emf.xml"));
    c.m_title = u"Emf";
    ASSERT_TRUE(c.Prepare(FALSE));
    std::vector<CString> paths = {W(Path("bar.emf"))};
    ASSERT_TRUE(c.AddFiles(paths, 1));
    ASSERT_EQ(c.m_thumbnails->GetImageCount(), 1);
    // 64 x 32 from row 16: black in the middle half, the window colour around it.
    const QImage cell = vx::ImageListImage(c.m_thumbnails->GetSafeHandle(), 0);
    const COLORREF window = VxGetSysColor(VX_COLOR_WINDOW);
    const QRgb windowRgb = qRgb(GetRValue(window), GetGValue(window), GetBValue(window)) & 0xFFFFFF;
    // At 0.32 pixels a unit the bar runs from x 16 to 48 and from y 24 to 40. (32, 20) is inside
    // the picture but above the bar, so it shows that the metafile's empty parts keep the window
    // colour.
    const struct {
        int x, y;
        QRgb rgb;
    } cases[] = {{32, 32, 0x000000}, {24, 28, 0x000000}, {4, 32, windowRgb}, {60, 32, windowRgb},
                 {32, 20, windowRgb}, {32, 4, windowRgb}, {32, 60, windowRgb}};
    for (const auto& k : cases)
        EXPECT_EQ(cell.pixel(k.x, k.y) & 0xFFFFFF, k.rgb) << k.x << "," << k.y;
}

TEST_F(ClipArtTest, DeletingTheLastPictureDeletesTheThumbnailFile)
{
    cliptest::WriteFile(Path("one.bmp"), cliptest::Bmp(4, 4, 0, 255, 0));
    {
        // The scope ends the category's life, which puts the index and the thumbnail file on disk
        // for the second half.
        CClipArtCategory c;
        c.m_indexPath = W(Path("one.xml"));
        c.m_title = u"Egy";
        ASSERT_TRUE(c.Prepare(FALSE));
        std::vector<CString> paths = {W(Path("one.bmp"))};
        ASSERT_TRUE(c.AddFiles(paths, 1));
    }
    ASSERT_TRUE(std::filesystem::exists(Path("one.vxi")));
    {
        CClipArtCategory c;
        c.Open(W(Path("one.xml")));
        ASSERT_TRUE(c.Prepare(FALSE));
        // The image goes first, then the thumbnails are resized to none, then the entry leaves the
        // list. The test sets the count and the modified flag itself, and both must be right
        // before the destructor runs.
        ASSERT_TRUE(c.m_thumbnails->Remove(0));
        ASSERT_TRUE(c.ResizeThumbnails(0));
        c.RemoveEntry(0);
        c.m_count = 0;
        c.m_modified = 1;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("one.vxi")));
    CClipArtCtrl index;
    ASSERT_TRUE(index.Open(W(Path("one.xml"))));
    // The index must stop naming the deleted thumbnail file, yet it still opens, with an empty
    // file list.
    EXPECT_TRUE(index.GetThumbnailList().IsEmpty());
    EXPECT_EQ(index.GetFileCount(), 0);
}

TEST_F(ClipArtTest, ThumbnailFilesThatLieAboutTheirCountAreRefused)
{
    CImageList list;
    // One list serves all the reads, so the zero count checked after the refusals shows that none
    // of them left an image behind.
    ASSERT_TRUE(list.Create(64, 64, ILC_COLORDDB, 0, 1));
    std::string file = "VXI1";
    // The explicit length is needed because the count contains zero bytes, which would end a plain
    // C string.
    file += std::string("\x02\x00\x00\x00", 4);
    file += std::string(64 * 64 * 3, '\x7F');
    cliptest::WriteFile(Path("short.vxi"), file); // two announced, one there
    EXPECT_FALSE(vx::ReadClipArtThumbnails(Path("short.vxi"), list));
    // The largest possible count with no data behind it. Multiplied by 12288 bytes a picture it no
    // longer fits 32 bits, so a size computed that narrowly could look small enough.
    cliptest::WriteFile(Path("huge.vxi"), std::string("VXI1\xFF\xFF\xFF\xFF", 8));
    EXPECT_FALSE(vx::ReadClipArtThumbnails(Path("huge.vxi"), list));
    cliptest::WriteFile(Path("other.vxi"), std::string("VXI2\x00\x00\x00\x00", 8));
    EXPECT_FALSE(vx::ReadClipArtThumbnails(Path("other.vxi"), list));
    EXPECT_EQ(list.GetImageCount(), 0);
    // Lowers the announced count from 2 to 1, its low byte coming first, so the same data now
    // matches.
    file[4] = '\x01';
    cliptest::WriteFile(Path("good.vxi"), file);
    EXPECT_TRUE(vx::ReadClipArtThumbnails(Path("good.vxi"), list));
    ASSERT_EQ(list.GetImageCount(), 1);
    EXPECT_EQ(QColor(vx::ImageListImage(list.GetSafeHandle(), 0).pixel(10, 10)).red(), 0x7F);
}

TEST_F(ClipArtTest, EntriesMovedWithTheirIndexAreFoundBesideIt)
{
    cliptest::WriteFile(Path("kor.bmp"), cliptest::Bmp(4, 4, 1, 2, 3));
    cliptest::WriteFile(Path("m.xml"), Index("<BaseData name=\"Title\">M</BaseData>",
                                             "<List name=\"FileList\"><FilePath name=\"ZRB,STAR,1,Csillag\"/>"
                                             "<FilePath name=\"/elsewhere/kor.bmp\"/><FilePath name=\"gone.bmp\"/>"
                                             "</List>"));
    CClipArtCategory c;
    c.Open(W(Path("m.xml")));
    // Open counts what the index lists, before it is known whether the files exist.
    EXPECT_EQ(c.m_count, 3);
    // Loading resolves the paths: the moved picture is found by its file name beside the index,
    // and gone.bmp, found nowhere, is dropped.
    c.Exchange(2);
    ASSERT_EQ(c.m_entries.GetSize(), 2);
    EXPECT_EQ(N(c.m_entries[0]), "ZRB,STAR,1,Csillag");
    EXPECT_EQ(N(c.m_entries[1]), Path("kor.bmp"));
    EXPECT_EQ(c.GetBuiltInCount(), 1);
    // Picture numbers skip the built-in entries, so entry 1 behind one built-in entry is picture
    // 0.
    EXPECT_EQ(c.GetPictureIndex(1), 0);
    // A second load replaces the entries instead of appending to them; the argument chooses what
    // is taken.
    c.Exchange(4);
    EXPECT_EQ(c.m_entries.GetSize(), 1);
    c.m_type = 2;
}

} // namespace
