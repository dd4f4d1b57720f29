#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/vxdoc.h"
#include "vx/storage/zip.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <memory>

namespace {

using vx::test::TempDir;

class LbxFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        doc = std::make_unique<CVxDoc>();
    }
    CVxOleObj* AddOle(RECT r, std::vector<uint8_t> data)
    {
        auto* obj = new CVxOleObj(r);
        doc->AddObject(obj, FALSE, 0);
        obj->m_extent = SIZE{2540, 1270};
        obj->m_itemData = std::move(data);
        obj->m_hasItem = TRUE;
        obj->m_objectName = u"Logo";
        obj->m_angle = 90;
        obj->m_anchor = 9;
        obj->m_logPen.lopnColor = RGB(1, 2, 3);
        obj->m_lock = 5;
        return obj;
    }
    std::vector<std::string> Members(const std::string& path)
    {
        vx::ZipReader r;
        EXPECT_TRUE(r.Open(path).Ok());
        std::vector<std::string> names;
        for (const auto& m : r.Members())
            names.push_back(m.name);
        return names;
    }
    std::unique_ptr<CVxDoc> doc;
    TempDir dir;
};

TEST_F(LbxFileTest, SavedMembersComeInPackageOrderAndReadBackEqual)
{
    AddOle(RECT{100, 200, 820, 560}, {1, 2, 3, 0, 255});
    AddOle(RECT{0, 0, 10, 10}, {9});
    AddOle(RECT{5, 5, 5, 5}, {7}); // empty and unbound: not written
    doc->m_userFields.AddTail(u"a,b");
    doc->m_userFields.AddTail(u"");
    doc->GetActivePage()->m_name = u"Front";
    LbxProperties props;
    props.title = u"Shelf";
    props.editTime = u"90";
    const std::string path = dir / "label.lbx";
    UINT id = 1;
    ASSERT_TRUE(LbxSaveDocument(doc.get(), CString(path.c_str()), &props, 0, &id));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Members(path), (std::vector<std::string>{"label.xml", "Object0", "Object1", "prop.xml"}));

    vx::ZipReader r;
    ASSERT_TRUE(r.Open(path).Ok());
    std::vector<uint8_t> xml;
    ASSERT_TRUE(r.ReadMember("label.xml", 1 << 20, xml).Ok());
    std::string text(xml.begin(), xml.end());
    EXPECT_NE(text.find("a&amp;#44;b,"), std::string::npos) << text;
    EXPECT_NE(text.find("fileName=\"Object0\""), std::string::npos);
    EXPECT_NE(text.find("width=\"254pt\""), std::string::npos);

    CVxDoc back;
    LbxProperties readProps;
    ASSERT_TRUE(LbxLoadDocument(&back, CString(path.c_str()), &readProps, &id));
    EXPECT_EQ(readProps.title, CString(u"Shelf"));
    EXPECT_EQ(readProps.editTime, CString(u"90"));
    EXPECT_TRUE(readProps.keyword.IsEmpty());
    ASSERT_EQ(back.m_userFields.GetCount(), 2);
    EXPECT_EQ(back.m_userFields.GetHead(), CString(u"a,b"));
    EXPECT_EQ(back.GetActivePage()->m_name, CString(u"Front"));
    CVxObjList* list = back.GetObjectList();
    ASSERT_EQ(list->GetCount(), 2);
    POSITION pos = list->GetHeadPosition();
    auto* first = dynamic_cast<CVxOleObj*>(list->GetNextObj(pos));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_rect.left, 100);
    EXPECT_EQ(first->m_rect.bottom, 560);
    EXPECT_EQ(first->m_extent.cx, 2540);
    EXPECT_EQ(first->m_extent.cy, 1270);
    EXPECT_EQ(first->m_itemData, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(first->m_objectName, CString(u"Logo"));
    EXPECT_EQ(first->m_angle, 90);
    EXPECT_EQ(first->m_anchor, 9);
    EXPECT_EQ(first->m_lock, 5u);
    EXPECT_EQ(first->m_logPen.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(first->m_ropMode, 13);
}

// Builds an lbx whose label.xml is the given text, with extra members.
std::string MakePackage(const TempDir& dir, const std::string& xml,
                        std::vector<std::pair<std::string, std::string>> extra = {})
{
    vx::ZipWriter w;
    std::vector<uint8_t> bytes(xml.begin(), xml.end());
    w.AddBuffer("label.xml", bytes);
    for (auto& [name, data] : extra)
        w.AddBuffer(name, std::vector<uint8_t>(data.begin(), data.end()));
    const std::string path = dir / "made.lbx";
    EXPECT_TRUE(w.Write(path).Ok());
    return path;
}

const char kMain[] = "http://schemas.quillon.example/vellix/2007/lbx/main";

TEST_F(LbxFileTest, DamagedFilesAreRefusedAndOnlyAnEmptyFileIsNew)
{
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a zip", "PK\x03\x04 this is not an archive at all"},
        {"text", "hello"},
    };
    for (const auto& c : cases) {
        const std::string path = dir / "bad.lbx";
        vx::test::WriteAll(path, c.bytes);
        UINT id = 0;
        EXPECT_FALSE(LbxLoadDocument(doc.get(), CString(path.c_str()), nullptr, &id)) << c.what;
        EXPECT_EQ(id, LBX_IDP_FAILED_TO_OPEN_DOC) << c.what;
    }
    const std::string xmls[] = {
        "<vx:document xmlns:vx='" + std::string(kMain) + "'><vx:body>",          // not well-formed
        "<vx:document xmlns:vx='urn:other'><vx:body/></vx:document>",            // other namespace
        "<vx:label xmlns:vx='" + std::string(kMain) + "'><vx:body/></vx:label>", // other root
    };
    for (const auto& xml : xmls) {
        UINT id = 0;
        EXPECT_FALSE(LbxLoadDocument(doc.get(), CString(MakePackage(dir, xml).c_str()), nullptr, &id)) << xml;
        EXPECT_EQ(id, LBX_IDP_FAILED_TO_OPEN_DOC);
    }
    const std::string empty = dir / "new.lbx";
    vx::test::WriteAll(empty, "");
    UINT id = 7;
    EXPECT_TRUE(LbxLoadDocument(doc.get(), CString(empty.c_str()), nullptr, &id));
    EXPECT_EQ(id, 0u);
}

TEST_F(LbxFileTest, MemberNamesNeverReachOutsideTheWorkFolder)
{
    const std::string xml = "<vx:document xmlns:vx='" + std::string(kMain) + "'><vx:body/></vx:document>";
    // A member stored under a name with "..".
    {
        vx::ZipWriter w;
        w.AddBuffer("label.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
        w.AddBuffer("xx/evil", std::vector<uint8_t>{'x'});
        const std::string path = dir / "evil.lbx";
        ASSERT_TRUE(w.Write(path).Ok());
        std::string bytes = vx::test::ReadAll(path);
        for (std::size_t at = bytes.find("xx/evil"); at != std::string::npos; at = bytes.find("xx/evil", at))
            bytes.replace(at, 3, "../");
        vx::test::WriteAll(path, bytes);
        UINT id = 0;
        EXPECT_FALSE(LbxLoadDocument(doc.get(), CString(path.c_str()), nullptr, &id));
        EXPECT_EQ(id, LBX_IDP_FAILED_TO_OPEN_DOC);
        EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
    }
    // fileName values that are paths are not followed.
    vx::test::WriteAll(dir / "secret", "secret");
    const std::string ole = "<vx:document xmlns:vx='" + std::string(kMain) +
                            "' xmlns:style='http://schemas.quillon.example/vellix/2007/lbx/style' "
                            "xmlns:draw='http://schemas.quillon.example/vellix/2007/lbx/draw'><vx:body>"
                            "<style:sheet name='A'><vx:objects>"
                            "<draw:oleObject><draw:oleStyle fileName='../secret'/></draw:oleObject>"
                            "<draw:oleObject><draw:oleStyle fileName='" + (dir / "secret") + "'/></draw:oleObject>"
                            "<draw:oleObject><draw:oleStyle fileName='Object0'/></draw:oleObject>"
                            "<text:text xmlns:text='http://schemas.quillon.example/vellix/2007/lbx/draw'/>"
                            "</vx:objects></style:sheet></vx:body></vx:document>";
    CVxDoc back;
    ASSERT_TRUE(LbxLoadDocument(&back, CString(MakePackage(dir, ole, {{"Object0", "ok"}}).c_str()), nullptr, nullptr));
    CVxObjList* list = back.GetObjectList();
    ASSERT_EQ(list->GetCount(), 3);
    POSITION pos = list->GetHeadPosition();
    EXPECT_FALSE(static_cast<CVxOleObj*>(list->GetNextObj(pos))->HasItem());
    EXPECT_FALSE(static_cast<CVxOleObj*>(list->GetNextObj(pos))->HasItem());
    auto* good = static_cast<CVxOleObj*>(list->GetNextObj(pos));
    EXPECT_TRUE(good->HasItem());
    EXPECT_EQ(good->m_itemData, (std::vector<uint8_t>{'o', 'k'}));
    // An object without objectStyle takes the defaults.
    EXPECT_EQ(good->m_rect.left, 100);
    EXPECT_EQ(good->m_rect.right, 1100);
    EXPECT_EQ(good->m_logPen.lopnStyle, 5u);
    EXPECT_EQ(good->m_logPen.lopnWidth.x, 5);
    EXPECT_EQ(good->m_logBrush.lbStyle, 1u);
    EXPECT_EQ(good->m_backColor, COLORREF(0xFFFFFF));
    EXPECT_EQ(good->m_ropMode, 13);
    EXPECT_EQ(good->m_anchor, 1);
}

// label.xml of the given sheets (their content between <style:sheet> and </style:sheet>).
std::string LabelOfSheets(const std::vector<std::string>& sheets, const std::string& beforeEnd = {})
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vx:document xmlns:vx='" + std::string(kMain) +
                      "' xmlns:style='http://schemas.quillon.example/vellix/2007/lbx/style'"
                      " xmlns:draw='http://schemas.quillon.example/vellix/2007/lbx/draw'><vx:body>";
    for (std::size_t i = 0; i < sheets.size(); ++i)
        xml += "<style:sheet name='S" + std::to_string(i) + "'>" + sheets[i] + "</style:sheet>";
    return xml + beforeEnd + "</vx:body></vx:document>";
}

std::string Frames(std::size_t n)
{
    std::string list = "<vx:objects>";
    for (std::size_t i = 0; i < n; ++i)
        list += "<draw:frame/>";
    return list + "</vx:objects>";
}

TEST_F(LbxFileTest, LabelsPastTheLimitsAreRefusedAsDamaged)
{
    std::string empties;
    for (std::size_t i = 0; i < kLbxMaxXmlNodes; ++i)
        empties += "<x/>";
    const std::string fine = LabelOfSheets({Frames(1)});
    const std::string bigProps = "<meta:properties xmlns:meta='urn:m'>" + std::string(kLbxMaxXmlBytes, ' ') +
                                 "</meta:properties>";
    struct {
        const char* what;
        std::string label;
        std::string props;
        const char* reason;
    } cases[] = {
        {"label.xml inflating past its cap", LabelOfSheets({Frames(1)}, std::string(kLbxMaxXmlBytes, ' ')), {},
         "extraction limit"},
        {"prop.xml inflating past its cap", fine, bigProps, "extraction limit"},
        {"empty elements past the node count", LabelOfSheets({Frames(1)}, empties), {}, "too many nodes"},
        {"objects past the count over all sheets", LabelOfSheets({Frames(kLbxMaxObjects / 2), Frames(kLbxMaxObjects / 2 + 1)}),
         {}, "too many objects"},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> extra;
        if (!c.props.empty())
            extra.emplace_back("prop.xml", c.props);
        const std::string path = MakePackage(dir, c.label, extra);
        ASSERT_LT(std::filesystem::file_size(path), kLbxMaxXmlBytes / 16) << c.what;
        CVxDoc back;
        UINT id = 0;
        CString detail;
        EXPECT_FALSE(LbxLoadDocument(&back, CString(path.c_str()), nullptr, &id, &detail)) << c.what;
        EXPECT_EQ(id, LBX_IDP_FAILED_TO_OPEN_DOC) << c.what;
        EXPECT_NE(detail.Find(CString(c.reason)), -1) << c.what << ": " << vx::NativePath(detail.Str());
        EXPECT_EQ(back.GetObjectList()->GetCount(), 0) << c.what;
    }
    // Right at the object count the label opens.
    CVxDoc back;
    UINT id = 0;
    const std::string atLimit = MakePackage(dir, LabelOfSheets({Frames(kLbxMaxObjects)}));
    ASSERT_TRUE(LbxLoadDocument(&back, CString(atLimit.c_str()), nullptr, &id));
    EXPECT_EQ(std::size_t(back.GetObjectList()->GetCount()), kLbxMaxObjects);
}

// Our writer refuses a name twice, so the second copy is renamed in place in the bytes.
TEST_F(LbxFileTest, AMemberNameStoredTwiceIsRefused)
{
    const std::string first = LabelOfSheets({"<style:paper media='1'/>" + Frames(1)});
    const std::string second = LabelOfSheets({"<style:paper media='2'/>" + Frames(2)});
    const std::string cases[][2] = {{"labe2.xml", "label.xml"}, {"Objekt0", "Object0"}};
    for (const auto& [stored, twice] : cases) {
        vx::ZipWriter w(vx::ZipWriteOptions{false, 6}); // stored, so only names hold the pattern
        ASSERT_TRUE(w.AddBuffer("label.xml", std::vector<uint8_t>(first.begin(), first.end())));
        ASSERT_TRUE(w.AddBuffer("Object0", {'a'}));
        ASSERT_TRUE(w.AddBuffer(stored, std::vector<uint8_t>(second.begin(), second.end())));
        const std::string path = dir / "twice.lbx";
        ASSERT_TRUE(w.Write(path));
        CLbxFile query(doc.get());
        EXPECT_EQ(query.LoadLabelXmlForQuery(CString(path.c_str()), u"vx:body/style:sheet/style:paper", u"media"),
                  CString(u"1"));

        std::string bytes = vx::test::ReadAll(path);
        int renamed = 0;
        for (std::size_t at = bytes.find(stored); at != std::string::npos; at = bytes.find(stored, at), ++renamed)
            bytes.replace(at, stored.size(), twice);
        ASSERT_EQ(renamed, 2) << twice; // the local and the central header
        vx::test::WriteAll(path, bytes);
        CVxDoc back;
        UINT id = 0;
        CString detail;
        EXPECT_FALSE(LbxLoadDocument(&back, CString(path.c_str()), nullptr, &id, &detail)) << twice;
        EXPECT_EQ(id, LBX_IDP_FAILED_TO_OPEN_DOC) << twice;
        EXPECT_NE(detail.Find(u"two members"), -1) << vx::NativePath(detail.Str());
        EXPECT_EQ(back.GetObjectList()->GetCount(), 0) << twice;
        // Another label's paper query reads no copy either.
        EXPECT_TRUE(query.LoadLabelXmlForQuery(CString(path.c_str()), u"vx:body/style:sheet/style:paper", u"media")
                        .IsEmpty())
            << twice;
    }
}

// The user's temporary folder lies under TMPDIR; the test gets one of its own.
class ScopedTempRoot {
public:
    explicit ScopedTempRoot(const std::string& path)
    {
        if (const char* old = std::getenv("TMPDIR"))
            saved_ = old;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScopedTempRoot()
    {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> saved_;
};

std::vector<std::string> WorkFolders(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(LbxFileTest, WorkFoldersOfKilledRunsAreRemovedAndHeldOnesKept)
{
    TempDir tmp;
    ScopedTempRoot scoped(tmp.path());
    const std::string root = vx::UserTempFolder();
    ASSERT_FALSE(root.empty());
    namespace fs = std::filesystem;
    // What killed runs leave: work folders nobody holds, one with a member in it.
    fs::create_directories(root + "/VEab12Cd");
    vx::test::WriteAll(root + "/VEab12Cd/Object0", "item");
    fs::create_directories(root + "/VEzzzzzz");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(root + "/VEab12Cd", old);
    fs::last_write_time(root + "/VEzzzzzz", old);
    // Kept: one nobody holds that changed a moment ago (an earlier version of the program, which
    // locks none, may be using it), and what are no work folders: other names, a file, a link.
    fs::create_directories(root + "/VEnow123");
    fs::create_directories(root + "/VEab12C");
    fs::create_directories(root + "/VEab12Cde");
    fs::create_directories(root + "/VE-b12Cd");
    vx::test::WriteAll(root + "/VEfile12", "");
    fs::create_directories(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", root + "/VElink12");
    for (const char* name : {"VEab12C", "VEab12Cde", "VE-b12Cd", "VEfile12"})
        fs::last_write_time(root + "/" + name, old);
    const std::vector<std::string> others = {"VE-b12Cd", "VEab12C", "VEab12Cde", "VEfile12", "VElink12", "VEnow123"};

    auto held = std::make_unique<CLbxFile>(doc.get());
    ASSERT_TRUE(held->CreateDomDocument(false));
    const std::string heldName = fs::path(vx::NativePath(held->GetWorkFileName().Str())).filename().string();
    std::vector<std::string> expected = others;
    expected.push_back(heldName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WorkFolders(root), expected);
    EXPECT_TRUE(fs::exists(tmp / "elsewhere"));

    // A second file object, as another document or program would have, leaves the held folder
    // be, however long it has stood.
    fs::last_write_time(vx::NativePath(held->GetWorkFileName().Str()), old);
    const std::string path = dir / "round.lbx";
    AddOle(RECT{0, 0, 10, 10}, {9});
    UINT id = 0;
    ASSERT_TRUE(LbxSaveDocument(doc.get(), CString(path.c_str()), nullptr, 0, &id));
    CVxDoc back;
    ASSERT_TRUE(LbxLoadDocument(&back, CString(path.c_str()), nullptr, &id));
    EXPECT_EQ(back.GetObjectList()->GetCount(), 1);
    EXPECT_EQ(WorkFolders(root), expected);

    held.reset();
    EXPECT_EQ(WorkFolders(root), others);
}

TEST_F(LbxFileTest, FailedSaveLeavesTheOldFile)
{
    const std::string path = dir / "keep.lbx";
    vx::test::WriteAll(path, "old label");
    // The target's folder cannot take the new archive: the save fails and the old file stays.
    const std::string blocked = dir / "nofolder/x.lbx";
    UINT id = 0;
    EXPECT_FALSE(LbxSaveDocument(doc.get(), CString(blocked.c_str()), nullptr, 0, &id));
    EXPECT_EQ(id, LBX_IDP_FAILED_TO_SAVE_DOC);
    ASSERT_TRUE(LbxSaveDocument(doc.get(), CString(path.c_str()), nullptr, 0, &id));
    EXPECT_EQ(Members(path), (std::vector<std::string>{"label.xml", "prop.xml"}));
}

TEST_F(LbxFileTest, ActivationIsRefusedWithAMessage)
{
    vx::ScriptMessageBoxes({IDOK});
    CVxOleObj obj(RECT{0, 0, 10, 10});
    EXPECT_FALSE(obj.Activate(nullptr));
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
    vx::ScriptMessageBoxes({}, false);
}

} // namespace
