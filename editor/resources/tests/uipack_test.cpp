// The editor's resource library as built: texts by id exactly as the users know them, and
// the bitmaps the objects draw with.
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <memory>
#include <string>
#include <vector>

namespace {

// Looks up strings and bitmaps by number in the built libVxUiPack.so and compares them with the
// expected texts, sizes and pixels. The tests get the library through Pack, which loads it on the
// first call and hands out the same instance afterwards, so they need no fixture and no fixed
// order. String tests read the found text directly, while bitmap tests go through Bitmap, which
// decodes the stored bytes into a QImage.
std::shared_ptr<vx::ResourceLibrary> Pack()
{
    // Initialised once per process, so a null result from a failed load is kept too, and each
    // later test stops at its own check.
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

struct Text {
    UINT id;
    const char16_t* text;
};

// Each entry is looked up by its id, so the order is free. Format marks, ampersands, line breaks
// and bars belong to the compared text.
const Text kTexts[] = {
    {300, u"%s \""},
    {301, u"%s mm"},
    {302, u"%s pt."},
    {309, u"(Nincs)"},
    {311, u"A nyomtató illesztőprogramja nem található.\nEllenőrizze, hogy telepítette-e a nyomtató "
          u"illesztőprogramját."},
    {317, u"Ma&ppa:"},
    {1400, u"Név"},
    {1401, u"Irányítószám"},
    {1402, u"Cím"},
    {1403, u"Tel.:"},
    {1404, u"Fax:"},
    {1405, u"E-mail:"},
    {1406, u"URL"},
    {1407, u"Cég neve"},
    {1408, u"Részleg"},
    {1409, u"Beosztás"},
    {1410, u"Cím"},
    {1411, u"Összefoglaló"},
    {1412, u"Szövegtest"},
    {1413, u"Lista"},
    {1414, u"Megjegyzés"},
    {1415, u"Tartalom"},
    {1416, u"Index"},
    {1417, u"Címszalag"},
    {1418, u"Dátum"},
    {1419, u"Idő"},
    {1420, u"Ár"},
    {1421, u"Termék"},
    {1422, u"Sorozatszám"},
    {1423, u"Változat/Mód"},
    {1424, u"Egyéb"},
    {1425, u"Termékjellemzők"},
    {2300, u"Az elrendezés neve érvénytelen."},
    {2301, u"Ez a név megegyezik egy másik elrendezés nevével."},
    {2451, u"Objektum"},
    {5950, u"Normál formátum"},
    {5952, u"Lap %d"},
    {4705, u"Felhasználói adatok|Kép"},
    {12801, u"Dátum,Cím,Szövegtest,Kód,Memo1,Memo2,Memo3,Memo4,Memo5,Memo6"},
    {12809, u"[Memo1][Memo2]"},
    {14600, u"Kattintson és adja meg %1-et"},
    {22350, u"Táblázat"},
    {7900, u"OLE inicializáció sikertelen. Győződjön meg róla, hogy a helyes verziójú OLE-könyvtárakkal "
           u"rendelkezik."},
};

TEST(VxPackStrings, TextsAreExact)
{
    auto lib = Pack();
    ASSERT_TRUE(lib);
    for (const Text& t : kTexts) {
        const CString* s = lib->FindString(t.id);
        // A missing id ends the test here, before the pointer is read; a wrong wording below is
        // only recorded and the loop goes on.
        ASSERT_NE(s, nullptr) << t.id;
        EXPECT_EQ(*s, CString(t.text)) << t.id;
    }
}

TEST(VxPackStrings, OwnTextsArePresentAndNotEmpty)
{
    // Texts written for this library where only the id is known; their wording is ours.
    auto lib = Pack();
    ASSERT_TRUE(lib);
    for (UINT id : {310u, 312u, 316u, 2302u, 2450u, 3313u, 5435u, 14602u}) {
        const CString* s = lib->FindString(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_FALSE(s->IsEmpty()) << id;
    }
    // The special-tape name goes between parentheses, so it must not carry its own.
    EXPECT_EQ(lib->FindString(5435)->Find(u'('), -1);
    // The ids the document once used as stand-ins are not taken.
    EXPECT_EQ(lib->FindString(2452), nullptr);
    EXPECT_EQ(lib->FindString(2453), nullptr);
}

// Keeps empty parts, so there is one part more than separators: "a||b" gives "a", "" and "b".
std::vector<CString> Split(const CString& text, char16_t sep)
{
    std::vector<CString> parts;
    int start = 0;
    // Runs one step past the last character so that the end closes the last part. For "ab|c", i =
    // 2 pushes "ab" and i = 4 pushes "c".
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == sep) {
            parts.push_back(text.Mid(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

TEST(VxPackStrings, AddressBookNamesJoinAcrossTwoStrings)
{
    auto lib = Pack();
    ASSERT_TRUE(lib);
    const CString* first = lib->FindString(4701);
    const CString* second = lib->FindString(4702);
    ASSERT_TRUE(first && second);
    // The strings are joined with nothing between them, so a bar missing or doubled at the seam
    // would change the count of names.
    const std::vector<CString> names = Split(*first + *second, u'|');
    const char16_t* expected[] = {u"Megszólítás", u"Keresztnév", u"Keresztnév Kana", u"Név középső tagja",
                                  u"Vezetéknév", u"Vezetéknév Kana", u"Utótag", u"Beosztás", u"Vállalat",
                                  u"Vállalat Kana", u"Részleg", u"Iroda", u"Utca", u"Város", u"Megye",
                                  u"Irányítószám", u"Ország", u"Telefon", u"Mobie", u"Fax", u"E-mail", u"URL",
                                  u"Nyomtatások száma", u"Legutóbbi dátum", u"Egyéni1", u"Egyéni2", u"Egyéni3",
                                  u"Egyéni4", u"Megjegyzések", u"Kép"};
    // Must stop the test on a mismatch, as the loop indexes the expected array by the number of
    // names found.
    ASSERT_EQ(names.size(), std::size(expected));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], CString(expected[i])) << i;
}

// Gives a null image when the library, the id or a decodable picture is missing; callers check
// isNull first.
QImage Bitmap(UINT id)
{
    auto lib = Pack();
    if (!lib)
        return {};
    const std::vector<BYTE>* bytes = lib->FindBitmap(id);
    if (!bytes)
        return {};
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()), "BMP");
}

TEST(VxPackBitmaps, PatternStripsHoldSixtyDistinctMonochromeCells)
{
    const QImage screen = Bitmap(3000);
    const QImage printer = Bitmap(3001);
    ASSERT_FALSE(screen.isNull());
    ASSERT_FALSE(printer.isNull());
    EXPECT_EQ(screen.size(), QSize(60 * 8, 8));
    EXPECT_EQ(printer.size(), QSize(60 * 16, 16));
    EXPECT_EQ(screen.depth(), 1);
    EXPECT_EQ(printer.depth(), 1);

    std::vector<QImage> cells;
    for (int n = 0; n < 60; ++n) {
        // RGB32 gives the cells of both strips one format, which QImage equality needs. Cell 59
        // covers columns 472 to 479, the strip's last.
        const QImage cell = screen.copy(n * 8, 0, 8, 8).convertToFormat(QImage::Format_RGB32);
        for (const QImage& earlier : cells)
            EXPECT_NE(cell, earlier) << "pattern " << n << " repeats an earlier one";
        cells.push_back(cell);
        // The printer cell is the same drawing at twice the size.
        const QImage big = printer.copy(n * 16, 0, 16, 16).convertToFormat(QImage::Format_RGB32);
        // The default scaling does not smooth, so each pixel becomes an exact 2x2 block and
        // equality can hold.
        EXPECT_EQ(big, cell.scaled(16, 16)) << "pattern " << n;
    }
    // Pattern 0 is solid ink: every pixel takes the foreground (black, bit 0).
    EXPECT_EQ(cells[0].pixel(3, 5), qRgb(0, 0, 0));
}

TEST(VxPackBitmaps, FieldMarkIsThirteenByEleven)
{
    const QImage mark = Bitmap(11001);
    ASSERT_FALSE(mark.isNull());
    EXPECT_EQ(mark.size(), QSize(13, 11));
}

} // namespace
