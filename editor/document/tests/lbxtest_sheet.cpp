// The page's paper, cut lines and background in label.xml, the prop.xml dates, and a label
// converted between the two file formats.
#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxsummary.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/storage/zip.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Utf8(const CString& s) { return vx::ToUtf8(std::u16string_view(s.GetString(), size_t(s.GetLength()))); }

class S10LbxSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        vx::SetAnsiCodePage(1250);
        SetArchiveVersion(66);
    }
    std::string Path(const char* name) const { return dir.path() + "/" + name; }
    static std::string LabelXml(const std::string& path)
    {
        vx::ZipReader r;
        EXPECT_TRUE(r.Open(path).Ok()) << path;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(r.ReadMember("label.xml", 1 << 24, bytes).Ok()) << path;
        return std::string(bytes.begin(), bytes.end());
    }
    static void SaveLbx(CVxDoc& d, const std::string& path)
    {
        UINT msg = 0;
        ASSERT_TRUE(LbxSaveDocument(&d, vx::WidePath(path).c_str(), nullptr, 0, &msg)) << path;
    }
    static void LoadLbx(CVxDoc& d, const std::string& path)
    {
        UINT msg = 0;
        ASSERT_TRUE(LbxLoadDocument(&d, vx::WidePath(path).c_str(), nullptr, &msg)) << path;
    }
    // Two pages with everything a sheet holds set to values that differ from the defaults.
    static void Build(CVxDoc& d)
    {
        CLayoutPage* front = d.GetActivePage();
        front->m_name = u"Front";
        CLayoutSheet& s = front->m_sheet;
        s.m_mediaKind = 4;
        s.m_width = 1000;
        s.m_height = 2003;
        s.m_margins = {11, 22, 33, 44};
        s.m_orientation = 1;
        s.m_autoLength = FALSE;
        s.m_monochrome = FALSE;
        s.m_paperColor = RGB(0xCC, 0xDD, 0xEE);
        s.m_inkColor = RGB(0x11, 0x22, 0x33);
        s.m_split = 3;
        s.m_format = 17;
        s.m_theme = 4;
        front->m_cutlines.m_interval = 1417;
        front->m_cutlines.m_positions.Add(2000);
        front->m_cutlines.m_positions.Add(4000);
        front->m_background.m_rect = {5, 6, 1005, 2006};
        front->m_background.m_logBrush = {3, RGB(1, 2, 3), 7};
        front->m_background.m_backColor = RGB(9, 8, 7);
        auto* text = new CTextObj(RECT{100, 200, 900, 500});
        text->m_objectName = u"Price";
        text->m_attributeId = 4;
        text->m_lock = 5;
        text->m_anchor = 9;
        text->m_angle = 270;
        text->m_flip = 3;
        text->m_logPen = {2, {10, 10}, RGB(4, 5, 6)};
        text->m_logBrush = {0, RGB(7, 8, 9), 0};
        text->m_backColor = RGB(10, 11, 12);
        text->m_ropMode = 7;
        text->m_templateMerge = SetTemplateMergeId(SetTemplateMergeKind(0, VX_TM_PRISET), 30501);
        // A fixed frame keeps its rectangle through the layout of a load.
        text->m_control = VX_FIXEDFRAME;
        text->m_shrink = FALSE;
        d.AddObject(text, FALSE, 0);
        CLayoutPage* back = d.GetPageList()->AddPage(nullptr, FALSE);
        back->m_name = u"Back";
        back->m_sheet.m_split = 1;
        back->m_sheet.m_margins = {1, 2, 3, 4};
        d.GetPageList()->SetCurrentPage(front);
    }

    vx::test::TempDir dir;
};

TEST_F(S10LbxSheet, SaveLoadSaveKeepsTheSheetXml)
{
    CVxDoc first;
    Build(first);
    SaveLbx(first, Path("a.lbx"));
    CVxDoc second;
    LoadLbx(second, Path("a.lbx"));
    SaveLbx(second, Path("b.lbx"));
    const std::string a = LabelXml(Path("a.lbx"));
    EXPECT_EQ(a, LabelXml(Path("b.lbx")));

    // What the first page's sheet element says, attribute by attribute.
    for (const char* expected :
         {"media=\"4\"", "width=\"100pt\"", "height=\"200.3pt\"", "marginLeft=\"1.1pt\"", "marginBottom=\"4.4pt\"",
          "orientation=\"portrait\"", "autoLength=\"false\"", "monochromeDisplay=\"false\"", "paperColor=\"#CCDDEE\"",
          "paperInk=\"#112233\"", "split=\"3\"", "format=\"17\"", "backgroundTheme=\"4\"", "printerID=\"0\"",
          "regularCut=\"141.7pt\"", "freeCut=\"200pt 400pt\"", "brushStyle=\"PATTERN\"", "brushId=\"7\"",
          "freeCut=\"\""})
        EXPECT_NE(a.find(expected), std::string::npos) << expected;
    // Paper, cut lines, background, then the objects.
    const size_t paper = a.find("<style:paper"), cut = a.find("<style:cutLine"), bk = a.find("<style:backGround"),
                 objects = a.find("<vx:objects");
    EXPECT_LT(paper, cut);
    EXPECT_LT(cut, bk);
    EXPECT_LT(bk, objects);

    CLayoutPage* front = second.GetPageList()->GetAt(0);
    EXPECT_EQ(front->m_sheet.m_height, 2003);
    EXPECT_EQ(front->m_cutlines.m_interval, 1417);
    EXPECT_EQ(front->m_cutlines.m_document, &second);
    EXPECT_EQ(front->m_background.m_rect.bottom, 2006);
    EXPECT_EQ(front->m_background.m_backColor, RGB(9, 8, 7));
}

TEST_F(S10LbxSheet, MissingAttributesTakeTheirDefaults)
{
    const CString vx = LbxNamespaceUri(u"vx"), style = LbxNamespaceUri(u"style");
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vx:document xmlns:vx=\"" + Utf8(vx) +
                            "\" xmlns:style=\"" + Utf8(style) +
                            "\"><vx:body currentSheet=\"P\"><style:sheet name=\"P\"><style:paper media=\"0\"/>"
                            "<style:backGround/><vx:objects/></style:sheet>"
                            "<style:sheet name=\"Q\"><vx:objects/></style:sheet></vx:body></vx:document>";
    vx::ZipWriter w;
    ASSERT_TRUE(w.AddBuffer("label.xml", std::vector<uint8_t>(xml.begin(), xml.end())).Ok());
    ASSERT_TRUE(w.Write(Path("min.lbx")).Ok());

    CVxDoc d;
    LoadLbx(d, Path("min.lbx"));
    ASSERT_EQ(d.GetPageList()->GetCount(), 2);
    // Page P: only "media" given; sizes, margins and colours stay as a new page has them.
    const CLayoutSheet fresh;
    CLayoutPage* p = d.GetPageList()->GetAt(0);
    const CLayoutSheet& s = p->m_sheet;
    EXPECT_EQ(s.m_mediaKind, 0);
    EXPECT_EQ(s.m_width, fresh.m_width);
    EXPECT_EQ(s.m_height, fresh.m_height);
    EXPECT_EQ(s.m_margins.left, fresh.m_margins.left);
    EXPECT_EQ(s.m_paperColor, fresh.m_paperColor);
    EXPECT_EQ(s.m_orientation, 0);
    EXPECT_TRUE(s.m_autoLength);
    EXPECT_TRUE(s.m_monochrome);
    EXPECT_EQ(s.m_split, 1);
    EXPECT_EQ(s.m_format, 0u);
    EXPECT_EQ(s.m_theme, 0);
    const RECT r = p->m_background.m_rect;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 10000);
    EXPECT_EQ(r.bottom, 10000);
    EXPECT_EQ(p->m_background.m_logBrush.lbStyle, 1u);
    EXPECT_EQ(p->m_background.m_backColor, 0xFFFFFFu);
    EXPECT_EQ(p->m_cutlines.m_interval, 0);
    EXPECT_EQ(p->m_cutlines.m_positions.GetSize(), 0);
    // Page Q has no paper element at all: its sheet keeps a new page's values.
    EXPECT_EQ(d.GetPageList()->GetAt(1)->m_sheet.m_mediaKind, fresh.m_mediaKind);
    EXPECT_EQ(d.GetPageList()->GetAt(1)->m_sheet.m_autoLength, fresh.m_autoLength);
}

TEST_F(S10LbxSheet, LbxToLblToLbxKeepsWhatLblHolds)
{
    CVxDoc a;
    Build(a);
    a.m_textDirection = 1;
    SaveLbx(a, Path("a.lbx"));
    CVxDoc b;
    LoadLbx(b, Path("a.lbx"));
    UINT msg = 0;
    ASSERT_TRUE(LblSaveDocument(b, vx::WidePath(Path("b.lbl")).c_str(), nullptr, 0, &msg));
    CVxDoc c;
    ASSERT_TRUE(LblLoadDocument(c, vx::WidePath(Path("b.lbl")).c_str(), nullptr, &msg)) << msg;
    SaveLbx(c, Path("c.lbx"));
    CVxDoc d;
    LoadLbx(d, Path("c.lbx"));

    ASSERT_EQ(d.GetPageList()->GetCount(), 2);
    EXPECT_EQ(std::u16string(d.GetPageList()->GetCurrentPage()->m_name.GetString()), u"Front");
    for (int i = 0; i < 2; ++i) {
        const CLayoutPage* pb = b.GetPageList()->GetAt(i);
        const CLayoutPage* pd = d.GetPageList()->GetAt(i);
        EXPECT_EQ(pd->m_name, pb->m_name);
        const CLayoutSheet &sb = pb->m_sheet, &sd = pd->m_sheet;
        EXPECT_EQ(sd.m_mediaKind, sb.m_mediaKind) << i;
        EXPECT_EQ(sd.m_width, sb.m_width) << i;
        EXPECT_EQ(sd.m_height, sb.m_height) << i;
        EXPECT_EQ(sd.m_margins.left, sb.m_margins.left) << i;
        EXPECT_EQ(sd.m_margins.top, sb.m_margins.top) << i;
        EXPECT_EQ(sd.m_margins.right, sb.m_margins.right) << i;
        EXPECT_EQ(sd.m_margins.bottom, sb.m_margins.bottom) << i;
        EXPECT_EQ(sd.m_orientation, sb.m_orientation) << i;
        EXPECT_EQ(sd.m_autoLength, sb.m_autoLength) << i;
        EXPECT_EQ(sd.m_monochrome, sb.m_monochrome) << i;
        EXPECT_EQ(sd.m_paperColor, sb.m_paperColor) << i;
        EXPECT_EQ(sd.m_inkColor, sb.m_inkColor) << i;
        EXPECT_EQ(sd.m_split, sb.m_split) << i;
        EXPECT_EQ(sd.m_format, sb.m_format) << i;
        EXPECT_EQ(sd.m_theme, sb.m_theme) << i;
        EXPECT_EQ(pd->m_cutlines.m_interval, pb->m_cutlines.m_interval) << i;
        ASSERT_EQ(pd->m_cutlines.m_positions.GetSize(), pb->m_cutlines.m_positions.GetSize()) << i;
        for (INT_PTR k = 0; k < pb->m_cutlines.m_positions.GetSize(); ++k)
            EXPECT_EQ(pd->m_cutlines.m_positions[k], pb->m_cutlines.m_positions[k]);
        const CBkgrObj &kb = pb->m_background, &kd = pd->m_background;
        EXPECT_TRUE(EqualRect(&kd.m_rect, &kb.m_rect)) << i;
        EXPECT_EQ(kd.m_logBrush.lbStyle, kb.m_logBrush.lbStyle) << i;
        EXPECT_EQ(kd.m_logBrush.lbColor, kb.m_logBrush.lbColor) << i;
        EXPECT_EQ(kd.m_logBrush.lbHatch, kb.m_logBrush.lbHatch) << i;
        EXPECT_EQ(kd.m_backColor, kb.m_backColor) << i;
    }
    CVxObjList& ob = b.GetPageList()->GetAt(0)->m_objects;
    CVxObjList& od = d.GetPageList()->GetAt(0)->m_objects;
    ASSERT_EQ(od.GetCount(), 1);
    const CVxObj* x = ob.GetObjAt(ob.GetHeadPosition());
    const CVxObj* y = od.GetObjAt(od.GetHeadPosition());
    EXPECT_NE(DYNAMIC_DOWNCAST(CTextObj, const_cast<CVxObj*>(y)), nullptr);
    // The lbl record keeps the frame; the text's lbl part (its fitting mode) is not written
    // yet, so the text comes back FREE and its frame follows the text on the next lbx load.
    CVxObjList& oc = c.GetPageList()->GetAt(0)->m_objects;
    ASSERT_EQ(oc.GetCount(), 1);
    EXPECT_TRUE(EqualRect(&oc.GetObjAt(oc.GetHeadPosition())->m_rect, &x->m_rect));
    EXPECT_EQ(y->m_objectName, x->m_objectName);
    EXPECT_EQ(y->m_attributeId, x->m_attributeId);
    EXPECT_EQ(y->m_lock, x->m_lock);
    EXPECT_EQ(y->m_anchor, x->m_anchor);
    EXPECT_EQ(y->m_angle, x->m_angle);
    EXPECT_EQ(y->m_logPen.lopnStyle, x->m_logPen.lopnStyle);
    EXPECT_EQ(y->m_logPen.lopnWidth.x, x->m_logPen.lopnWidth.x);
    EXPECT_EQ(y->m_logPen.lopnColor, x->m_logPen.lopnColor);
    EXPECT_EQ(y->m_logBrush.lbColor, x->m_logBrush.lbColor);
    EXPECT_EQ(y->m_backColor, x->m_backColor);
    EXPECT_EQ(y->m_ropMode, x->m_ropMode);
    EXPECT_EQ(y->m_templateMerge, x->m_templateMerge);
    EXPECT_EQ(TemplateMergeId(y->m_templateMerge), 30501);
    // lbl files are written at archive version 66, which has no flip; the document record has
    // no text direction.
    EXPECT_EQ(x->m_flip, 3);
    EXPECT_EQ(y->m_flip, 0);
    EXPECT_EQ(b.m_textDirection, 1);
    EXPECT_EQ(d.m_textDirection, 0);
}

TEST_F(S10LbxSheet, SummaryDatesTravelInUtc)
{
    CSummaryInfo s;
    s.SetTitle(u"Shelf");
    ASSERT_TRUE(s.SetCreateDate(COleDateTime(2012, 5, 4, 8, 30, 0)));
    s.SetEditTimeMinutes(u"90");
    s.SetTimerStart(~VxFileTime(0)); // no stretch running
    LbxProperties p;
    LbxFillPropertiesFromSummary(s, p);
    EXPECT_EQ(std::u16string(p.title.GetString()), u"Shelf");
    EXPECT_EQ(std::u16string(p.keyword.GetString()), u"");
    EXPECT_EQ(std::u16string(p.created.GetString()), u"2012-05-04T08:30:00Z");
    EXPECT_EQ(std::u16string(p.lastPrinted.GetString()), u"");
    EXPECT_EQ(std::u16string(p.editTime.GetString()), u"90");

    struct Case {
        const char16_t* text;
        int hour; // -1: the record keeps its own time
        int day;
    };
    for (const Case c : {Case{u"2012-05-04T08:30:00Z", 8, 4}, Case{u"2013-06-05", 0, 5}, Case{u"not a date", -1, 0},
                         Case{u"", -1, 0}, Case{u"2012-13-40T99:00:00Z", -1, 0}}) {
        CSummaryInfo t;
        ASSERT_TRUE(t.SetCreateDate(COleDateTime(2001, 1, 2, 3, 4, 5)));
        LbxProperties q;
        q.created = c.text;
        q.editTime = u"90";
        LbxApplyPropertiesToSummary(q, t);
        COleDateTime got;
        ASSERT_TRUE(t.GetCreateDate(got));
        if (c.hour < 0) {
            EXPECT_EQ(got.GetYear(), 2001) << Utf8(CString(c.text));
            EXPECT_EQ(got.GetSecond(), 5);
        } else {
            EXPECT_EQ(got.GetHour(), c.hour);
            EXPECT_EQ(got.GetDay(), c.day);
        }
        EXPECT_EQ(t.GetEditTime() / 600000000ULL, 90u);
        COleDateTime none;
        EXPECT_FALSE(t.GetPrintDate(none));
    }
}

} // namespace
