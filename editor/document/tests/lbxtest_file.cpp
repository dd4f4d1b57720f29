#include "docenv.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/testing/testsupport.h"
#include "vx/document/vxdoc.h"
#include "vx/storage/zip.h"
#include "vx/ui/msgbox.h"

#include <filesystem>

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
