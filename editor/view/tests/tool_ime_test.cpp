// The input method's composition window over text edited in place: its rectangle in client
// pixels, kept 5 pixels inside the client area, and its font in pixels.
#include "viewkit.h"

#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <QtCore/QRect>
#include <QtGui/QFont>
#include <QtGui/QInputMethodQueryEvent>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace {

class ImeView : public viewtest::WindowedView {
public:
    explicit ImeView(CVxDoc* doc) : WindowedView(doc)
    {
        m_bActive = TRUE;
        m_bUntouched = FALSE;
    }
};

class Composition : public viewtest::ToolFixture<ImeView> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(u"VxImeTest")); }
    void TearDown() override
    {
        view->m_selectText.m_pTextObj = nullptr;
        ToolFixture::TearDown();
    }
    // A text edited in place, its caret at its start, the frame's top-left at doc (x, y).
    CTextObj* Edit(int x, int y)
    {
        auto* text = new CTextObj(CRect(x, y, x + 1000, y + 400));
        doc->AddObject(text, FALSE, 0);
        text->SetText(u"ab");
        text->m_caretPos = text->m_selStart = text->m_selEnd = 0;
        view->m_selectText.m_pTextObj = text;
        return text;
    }
    // The caret box in client pixels, as the view maps the text's answer.
    CRect CaretInClient(CTextObj* text)
    {
        const QRectF box = text->InputMethodQuery(Qt::ImCursorRectangle).toRectF();
        CRect r(int(box.left()), int(box.top()), int(box.right()), int(box.bottom()));
        view->DocToClientRect(r);
        r.NormalizeRect();
        return r;
    }
};

TEST_F(Composition, TheWindowKeepsFivePixelsInsideTheClientArea)
{
    CRect client;
    view->GetClientRect(&client);
    // Ten document units a pixel, the sheet's origin at client (72, 48).
    struct Case {
        const char* what;
        int x, y;
        bool clampX, clampY;
    } cases[] = {
        {"inside", 1000, 1000, false, false},
        {"over the top-left corner", -700, -470, true, true},
        {"past the right and bottom edges", 3270, 2480, true, true},
        {"past the right edge only", 3270, 1000, true, false},
    };
    for (const Case& c : cases) {
        CTextObj* text = Edit(c.x, c.y);
        const CRect raw = CaretInClient(text);
        QInputMethodQueryEvent query(Qt::ImCursorRectangle);
        QApplication::sendEvent(W(), &query);
        const QRect shown = query.value(Qt::ImCursorRectangle).toRect();
        EXPECT_EQ(shown.width(), raw.Width()) << c.what;
        EXPECT_EQ(shown.height(), raw.Height()) << c.what;
        EXPECT_GE(shown.left(), client.left + 5) << c.what;
        EXPECT_GE(shown.top(), client.top + 5) << c.what;
        EXPECT_LE(shown.left() + shown.width(), client.right - 5) << c.what;
        EXPECT_LE(shown.top() + shown.height(), client.bottom - 5) << c.what;
        if (!c.clampX)
            EXPECT_EQ(shown.left(), raw.left) << c.what;
        if (!c.clampY)
            EXPECT_EQ(shown.top(), raw.top) << c.what;
        EXPECT_NE(shown.left() == raw.left && shown.top() == raw.top, c.clampX || c.clampY) << c.what;
    }
}

TEST_F(Composition, TheFontIsSizedInClientPixels)
{
    CTextObj* text = Edit(1000, 1000);
    // 10 points are 100 units: 10 pixels at this zoom.
    text->m_font.SetPoint(100);
    QInputMethodQueryEvent query(Qt::ImFont);
    QApplication::sendEvent(W(), &query);
    const QFont font = query.value(Qt::ImFont).value<QFont>();
    EXPECT_EQ(font.pixelSize(), 10);
    EXPECT_EQ(font.family(), QString::fromUtf16(text->m_font.GetFaceName().GetString()));
}

} // namespace
