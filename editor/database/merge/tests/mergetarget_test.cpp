// The merge target's combos: what each source offers an object by the types it takes, and the
// label's user-defined templates kept in the document's user-data list.
#include "fixture.h"

#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/mergetarget.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"

#include <utility>

namespace mergetest {
namespace {

// Checks what a merge target puts into its combos and how it edits the label's list of
// user-defined templates. The fixture installs a string table of its own before each test and
// creates one drop-down combo, whose contents Fill and Read turn into pairs of caption and item
// data. The first test gives a label objects with chosen type masks and compares the entries
// offered per source. The second drives one target through appending, replacing and removing
// templates; each step works on the state the step before left, so their order matters.
const char* kTargetStrings = R"vxrc(STRINGTABLE
BEGIN
    309   "(Nincs)"
    4700  "Címkelista|Vellix Address Book|Adatbázis|Felhasználói adatok"
    4701  "Megszólítás|Keresztnév|Keresztnév Kana|Név középső tagja|Vezetéknév|Vezetéknév Kana|Utótag|Beosztás|Vállalat|Vállalat Kana|Részleg|Iroda|Utca|Város|Megye|"
    4702  "Irányítószám|Ország|Telefon|Mobie|Fax|E-mail|URL|Nyomtatások száma|Legutóbbi dátum|Egyéni1|Egyéni2|Egyéni3|Egyéni4|Megjegyzések|Kép"
    4703  "203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,203,3,7,203,203,203,203,203,205"
    4704  "0,1,4,6,7,8,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29"
    4705  "Felhasználói adatok|Kép"
    4706  "203,205"
    4707  "0,1"
    12801 "Dátum,Cím,Szövegtest,Kód,Memo1,Memo2,Memo3,Memo4,Memo5,Memo6"
    12809 "[Memo1][Memo2]"
    12810 "[Memo1][Memo2][Memo3]"
    30500 "[Keresztnév]\\n[Vezetéknév]"
END
)vxrc";

std::shared_ptr<vx::ResourceLibrary> TargetStrings()
{
    // The static local compiles the script through a temporary file on the first call; later calls
    // share the same library.
    static std::shared_ptr<vx::ResourceLibrary> lib = [] {
        vx::test::TempDir dir;
        const std::string src = dir / "t.vxrc";
        vx::test::WriteAll(src, kTargetStrings);
        const std::string blob = vx::test::CompileResourceScripts({src});
        // An empty compile result becomes a null library, which SetUp turns into a failed test at
        // once.
        if (blob.empty())
            return std::shared_ptr<vx::ResourceLibrary>();
        return vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
    }();
    return lib;
}

// An object whose accepted field types the test chooses: the FieldTypes query answers with mask,
// and other queries go on to CVxObj.
class MaskObj : public CVxObj {
public:
    explicit MaskObj(DWORD m) : CVxObj(RECT{0, 0, 10, 10}), mask(m) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        return code == VxQuery::FieldTypes ? INT_PTR(mask) : CVxObj::QueryState(code, arg, out);
    }
    DWORD mask;
};

using Items = std::vector<std::pair<std::string, DWORD>>;

class MergeTargetTest : public MergeTest {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        MergeTest::SetUp();
        ASSERT_TRUE(TargetStrings());
        // Set after the base class's SetUp, so that this table is the one in force during the
        // test.
        vx::SetResourceLibrary(TargetStrings());
        ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), nullptr, 300));
    }
    Items Fill(CMergeTarget& target, int source)
    {
        combo.ResetContent();
        target.FillTargetCombo(&combo, source);
        return Read();
    }
    // Reads the combo as it stands, without filling it, so a test can also prove that a call left
    // it alone.
    Items Read()
    {
        Items out;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString s;
            combo.GetLBText(i, s);
            // The high word of the item data is the kind of entry, the low word its number:
            // 0x10002 is user template 2, 0x20000 + 30500 the template in string 30500, and
            // 0x30001 field 1. Zero is the empty choice.
            out.emplace_back(N(s), DWORD(combo.GetItemData(i)));
        }
        return out;
    }
    CComboBox combo;
};

TEST_F(MergeTargetTest, SourcesOfferWhatTheObjectTakes)
{
    CVxDoc label;
    label.m_userFields.AddTail(u"A");
    // The empty template is not offered but keeps its place in the list, so B is still number 2
    // and not 1.
    label.m_userFields.AddTail(u"");
    label.m_userFields.AddTail(u"B");
    struct Case {
        const char* what;
        DWORD mask;
        int source;
        Items head;   // the first entries
        // Written as a sum of the groups. The address book has 30 names; without the picture and
        // the four kana and middle names 25 remain, after the empty choice, two user templates and
        // one template from the strings.
        size_t count; // all entries
    } cases[] = {
        {"label list, text", 0x40AFF, 0,
         {{"(Nincs)", 0}, {"A", 0x10000}, {"B", 0x10002}, {"Dátum", 0x30000}, {"Cím", 0x30001}}, 1 + 2 + 10 + 2},
        {"address book, text: templates before fields, no kana or middle names", 0x40AFF, 1,
         {{"(Nincs)", 0}, {"A", 0x10000}, {"B", 0x10002}, {"[Keresztnév]\\n[Vezetéknév]", 0x20000 + 30500},
          {"Megszólítás", 0x30000}, {"Keresztnév", 0x30001}, {"Vezetéknév", 0x30004}},
         1 + 2 + 1 + 25}, // the picture (205) is not text
        {"address book, pictures: the picture alone", 0x400, 1, {{"(Nincs)", 0}, {"Kép", 0x30000 + 29}}, 2},
        {"user data: no templates", 0x40AFF, 3, {{"(Nincs)", 0}, {"Felhasználói adatok", 0x30000}}, 2},
        {"database without an open table: none alone with the templates", 0x40AFF, 2,
         {{"(Nincs)", 0}, {"A", 0x10000}, {"B", 0x10002}}, 3},
        {"no such source", 0x40AFF, 4, {}, 0},
    };
    for (const Case& c : cases) {
        auto* obj = new MaskObj(c.mask);
        label.AddObject(obj, FALSE, -1);
        CMergeTarget target;
        target.SetObject(obj);
        const Items items = Fill(target, c.source);
        EXPECT_EQ(items.size(), c.count) << c.what;
        // Checked first because the range built from head's size below must not run past the end
        // of items.
        ASSERT_GE(items.size(), c.head.size()) << c.what;
        EXPECT_EQ(Items(items.begin(), items.begin() + long(c.head.size())), c.head) << c.what;
        for (const auto& item : items) {
            const DWORD n = item.second & 0xFFFF;
            // The head covers just the first entries; this looks for fields 2, 3, 5 and 9, the
            // kana and middle names, anywhere in the list.
            const bool hidden = (item.second >> 16) == 3 && c.source == 1 && (n == 2 || n == 3 || n == 5 || n == 9);
            EXPECT_FALSE(hidden) << c.what << ": " << item.first;
        }
    }
}

TEST_F(MergeTargetTest, SourceComboAndUserTemplates)
{
    CVxDoc label;
    auto* obj = new MaskObj(0x40AFF);
    label.AddObject(obj, FALSE, -1);
    CMergeTarget target;
    target.SetObject(obj);
    target.FillSourceCombo(&combo);
    EXPECT_EQ(Read(), (Items{{"Címkelista", 0}, {"Vellix Address Book", 1}, {"Adatbázis", 2}, {"Felhasználói adatok", 3}}));
    // Appended for any id but a user-defined one, which is replaced.
    target.SetUserDataText(u"x", 0);
    target.SetUserDataText(u"y", 0x00030005);
    target.SetUserDataText(u"z", 0x20000 + 12809);
    // Kind 1, number 1 names the second template, so "y" is replaced in place. The three calls
    // before had other kinds and made the list x, y, z.
    target.SetUserDataText(u"Y", 0x00010001);
    std::vector<std::string> kept;
    for (POSITION pos = label.m_userFields.GetHeadPosition(); pos;)
        kept.push_back(N(label.m_userFields.GetNext(pos)));
    EXPECT_EQ(kept, (std::vector<std::string>{"x", "Y", "z"}));
    // Removing template 0 of three: the others move up.
    target.RemoveUserDataItem(0x00030000); // not a template: nothing
    target.RemoveUserDataItem(0x00010000);
    EXPECT_EQ(Fill(target, 3)[0], (Items::value_type{"(Nincs)", 0}));
    const Items items = Fill(target, 2);
    // "Y" was number 1 and is now 0: the ids follow the position in the list, so an id taken
    // before a removal may name another template after it.
    EXPECT_EQ(items, (Items{{"(Nincs)", 0}, {"Y", 0x10000}, {"z", 0x10001}}));
    // A missing source string leaves the combo as it was.
    vx::SetResourceLibrary(Strings());
    target.FillSourceCombo(&combo);
    // Compared with the entries of the last Fill, which are still in the combo because nothing has
    // reset it since.
    EXPECT_EQ(Read(), items);
}

} // namespace
} // namespace mergetest
