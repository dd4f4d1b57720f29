// What the user reads in the programs' dialogs: every template of the editor's resource library
// and of the other programs' libraries, the property sheets and wizards, and the toolkit's own
// file dialogs and message boxes speak Hungarian, and every label is shown whole by its control.
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/language.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QTabBar>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The programs' resource libraries, by their place in the program folder.
const char* const kLibraries[] = {"libVxUiPack.so", "libVxArchiveRes.so", "libVxTunerRes.so", "libvxcltres.so",
                                  "Addins/libOfficeLinkerRes.so"};

std::shared_ptr<vx::ResourceLibrary> Library(const std::string& name)
{
    static std::map<std::string, std::shared_ptr<vx::ResourceLibrary>> loaded;
    auto& lib = loaded[name];
    if (!lib)
        lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/" + name);
    return lib;
}

std::shared_ptr<vx::ResourceLibrary> EditorPack() { return Library(kLibraries[0]); }

QString Shown(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }

// The texts of the toolkit's English user interface that must not reach a Hungarian user.
const QRegularExpression& EnglishWords()
{
    static const QRegularExpression re(QStringLiteral(
        "\\b(Cancel|Apply|Properties|Back|Next|Finish|Help|Open|Save|Bold|Italic|Regular|Close|Browse|Yes|No|"
        "Abort|Retry|Ignore|already exists|File name|Look in|Files of type|Directory|Detail View|List View)\\b"));
    return re;
}

// A shown text without its mnemonic marks.
QString Plain(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// Every text a user can read in the window: its title, labels, buttons, group titles, tabs,
// tooltips.
QStringList ReadableTexts(QWidget* top)
{
    QStringList out{top->windowTitle()};
    auto take = [&](QWidget* w) {
        if (!w->toolTip().isEmpty())
            out << w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            out << g->title();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
    };
    for (QWidget* w : top->findChildren<QWidget*>())
        take(w);
    return out;
}

QStringList EnglishIn(QWidget* top)
{
    QStringList found;
    for (const QString& text : ReadableTexts(top)) {
        const QString plain = Plain(text);
        if (EnglishWords().match(plain).hasMatch())
            found << plain;
    }
    return found;
}

// Why a control does not show its text whole, or an empty string. The room is what the
// control's own style leaves for the text, as it paints it.
QString Clipped(QWidget* w)
{
    const QFontMetrics fm(w->font());
    const QRect box = w->rect();
    auto report = [](const QString& text, QSize need, QSize room) {
        return QStringLiteral("\"%1\" needs %2x%3 px, has %4x%5")
            .arg(text)
            .arg(need.width())
            .arg(need.height())
            .arg(room.width())
            .arg(room.height());
    };
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return {};
        const QRect need = l->wordWrap()
                               ? fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap, l->text())
                               : fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, l->text());
        if (need.width() > box.width() || need.height() > box.height())
            return report(l->text(), need.size(), box.size());
        return {};
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const QString title = Plain(g->title());
        // The title starts a little inside the frame and keeps a little room after it.
        const int need = fm.horizontalAdvance(title) + 2 * fm.horizontalAdvance(u'x');
        if (!title.isEmpty() && need > box.width())
            return report(title, QSize(need, fm.height()), box.size());
        return {};
    }
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b || b->text().isEmpty())
        return {};
    // The text starts after a check box's or radio button's indicator and is cut at the
    // control's edge; a push button centres it inside its frame.
    QStyleOptionButton opt;
    opt.initFrom(b);
    QSize room = box.size();
    if (qobject_cast<QCheckBox*>(b))
        room.rwidth() -= b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).left();
    else if (qobject_cast<QRadioButton*>(b))
        room.rwidth() -= b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).left();
    else
        room.rwidth() -= 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
    QSize need = fm.size(Qt::TextShowMnemonic, b->text());
    if (!b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    if (need.width() > room.width() || need.height() > room.height())
        return report(Plain(b->text()), need, room);
    return {};
}

// The dialog windows of the templates, made the way the program makes them, hidden.
class EditorDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(EditorPack());
        vx::SetResourceLibrary(EditorPack());
        ASSERT_TRUE(vx::InstallToolkitLanguage());
        host_ = std::make_unique<CDialog>(HostTemplate());
        ASSERT_TRUE(host_->CreateIndirect(HostTemplate()));
        host_->ShowWindow(SW_SHOWNA);
    }
    void TearDown() override
    {
        host_.reset();
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptCommonDialogs({}, false);
        vx::RemoveToolkitLanguage();
        vx::SetResourceLibrary(nullptr);
    }

    static vx::DialogTemplate HostTemplate()
    {
        vx::DialogTemplate t;
        t.cx = 400;
        t.cy = 300;
        t.style = WS_POPUP | WS_CAPTION;
        return t;
    }

    // Calls f with each template's window (its id and template too), each library the current
    // one while its dialogs are made.
    template <class F>
    void ForEachDialog(F f)
    {
        for (const char* name : kLibraries) {
            SCOPED_TRACE(name);
            const std::shared_ptr<vx::ResourceLibrary> lib = Library(name);
            ASSERT_TRUE(lib);
            vx::SetResourceLibrary(lib);
            int made = 0;
            for (UINT id = 1; id < 0x10000; ++id) {
                const vx::DialogTemplate* t = lib->FindDialog(id);
                if (!t)
                    continue;
                vx::DialogTemplate hidden = *t;
                hidden.style &= ~WS_VISIBLE;
                CDialog dlg(hidden, host_.get());
                if (!dlg.CreateIndirect(hidden, host_.get())) {
                    ADD_FAILURE() << "template " << id << " makes no window";
                    continue;
                }
                ++made;
                // Shown, so that every control has had its size (a hidden one hears of it later).
                dlg.ShowWindow(SW_SHOWNA);
                f(id, *t, dlg);
                dlg.DestroyWindow();
            }
            // The walk reached the library's templates.
            EXPECT_GT(made, 0);
        }
        vx::SetResourceLibrary(EditorPack());
    }

    std::unique_ptr<CDialog> host_;
};

TEST_F(EditorDialogs, NoTemplateShowsAnEnglishWord)
{
    ForEachDialog([](UINT id, const vx::DialogTemplate&, CDialog& dlg) {
        const QStringList english = EnglishIn(dlg.GetWidget());
        EXPECT_TRUE(english.isEmpty()) << "template " << id << ": " << english.join(u" | ").toStdString();
    });
}

// Buttons the program replaces with buttons it draws itself (pictures, knobs, tabs): their
// template text is never painted as it stands.
struct DrawnButton {
    UINT dialog;
    int first, last;
} const kDrawnButtons[] = {
    {6130, 8802, 8803},   // the mode bar's zoom knobs
    {8205, 14404, 14419}, // the text property bar's style and alignment buttons
    {8550, 3640, 3643},   // the side bar's tabs
};

bool DrawnByTheProgram(UINT dialog, int control)
{
    for (const DrawnButton& d : kDrawnButtons)
        if (d.dialog == dialog && control >= d.first && control <= d.last)
            return true;
    return false;
}

TEST_F(EditorDialogs, EveryLabelFitsItsControl)
{
    ForEachDialog([](UINT id, const vx::DialogTemplate&, CDialog& dlg) {
        for (CWnd* child : dlg.GetChildren()) {
            if (DrawnByTheProgram(id, child->GetDlgCtrlID()))
                continue;
            // Hidden controls and holders placed outside the dialog show nothing.
            QWidget* w = child->GetWidget();
            if (!w || w->isHidden() || !dlg.GetWidget()->rect().contains(w->geometry()))
                continue;
            const QString why = Clipped(w);
            EXPECT_TRUE(why.isEmpty()) << "template " << id << " control " << int(child->GetDlgCtrlID()) << ": "
                                       << why.toStdString();
        }
    });
}

// A page of the library in a sheet: the title, OK, Cancel, Apply and Help, and the wizard's
// buttons.
TEST_F(EditorDialogs, SheetsAndWizardsSpeakHungarian)
{
    const vx::DialogTemplate* page = EditorPack()->FindDialog(8103);
    ASSERT_NE(page, nullptr);
    struct Case {
        bool wizard;
        const char* title;
        std::vector<const char16_t*> buttons;
    } cases[] = {
        {false, "Objektum tulajdonságai", {u"OK", u"Mégse", u"&Alkalmaz", u"Súgó"}},
        {true, "Objektum", {u"< &Vissza", u"&Tovább >", u"Befejezés", u"Mégse", u"Súgó"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wizard ? "wizard" : "sheet");
        CPropertyPage p(*page, u"Papír");
        CPropertySheet sheet(u"Objektum", host_.get());
        sheet.m_psh.dwFlags |= PSH_HASHELP | (c.wizard ? 0 : PSH_PROPTITLE);
        if (c.wizard)
            sheet.SetWizardMode();
        sheet.AddPage(&p);
        ASSERT_TRUE(sheet.Create(host_.get(), WS_POPUP | WS_CAPTION));
        EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(), c.title);
        QStringList shown;
        for (QPushButton* b : sheet.GetWidget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            shown << b->text();
        for (const char16_t* b : c.buttons)
            EXPECT_TRUE(shown.contains(QString::fromUtf16(b))) << QString::fromUtf16(b).toStdString();
        EXPECT_TRUE(EnglishIn(sheet.GetWidget()).isEmpty()) << EnglishIn(sheet.GetWidget()).join(u" | ").toStdString();
        sheet.DestroyWindow();
    }
}

// The window a modal loop shows, read and closed from inside the loop.
QStringList ReadModal(std::function<void()> open, QString* title = nullptr)
{
    QStringList texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll.stop();
        texts = ReadableTexts(modal);
        if (title)
            *title = modal->windowTitle();
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
    });
    poll.start(10);
    open();
    return texts;
}

TEST_F(EditorDialogs, FileDialogsAndTheirQuestionsSpeakHungarian)
{
    struct Case {
        BOOL open;
        const char* title;
    } cases[] = {{TRUE, "Megnyitás"}, {FALSE, "Mentés másként"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CFileDialog dlg(c.open, u"lbx", nullptr, OFN_OVERWRITEPROMPT, u"Elrendezések (*.lbx)|*.lbx||", host_.get());
        QString title;
        const QStringList texts = ReadModal([&] { dlg.DoModal(); }, &title);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(title.toStdString(), c.title);
        QStringList english;
        for (const QString& t : texts)
            if (EnglishWords().match(Plain(t)).hasMatch())
                english << Plain(t);
        EXPECT_TRUE(english.isEmpty()) << english.join(u" | ").toStdString();
    }

    // Saving over a file asks first, in Hungarian.
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("címke.lbx"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    vx::CommonDialogAnswer answer;
    answer.paths = {CString(QDir::toNativeSeparators(existing).toStdU16String())};
    vx::ScriptCommonDialogs({answer});
    vx::ScriptMessageBoxes({IDNO});
    CFileDialog save(FALSE, u"lbx", nullptr, OFN_OVERWRITEPROMPT, u"Elrendezések (*.lbx)|*.lbx||", host_.get());
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    const std::vector<vx::MessageBoxCall> asked = vx::MessageBoxRecord();
    ASSERT_EQ(asked.size(), 1u);
    const QString question = Shown(asked[0].text);
    EXPECT_TRUE(question.contains(QStringLiteral("már létezik"))) << question.toStdString();
    EXPECT_FALSE(EnglishWords().match(question).hasMatch()) << question.toStdString();
}

TEST_F(EditorDialogs, MessageBoxButtonsSpeakHungarian)
{
    for (UINT type : {UINT(MB_OKCANCEL), UINT(MB_YESNOCANCEL), UINT(MB_ABORTRETRYIGNORE), UINT(MB_RETRYCANCEL)}) {
        SCOPED_TRACE(type);
        QStringList buttons;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            for (QAbstractButton* b : box->buttons())
                buttons << Plain(b->text());
            box->reject();
            box->done(IDCANCEL);
        });
        poll.start(10);
        AfxMessageBox(u"Szöveg", type);
        ASSERT_FALSE(buttons.isEmpty());
        for (const QString& b : buttons)
            EXPECT_FALSE(EnglishWords().match(b).hasMatch()) << b.toStdString();
    }
}

} // namespace
