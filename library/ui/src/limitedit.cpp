// The edit that refuses double-byte characters.
#include "vx/archive/limitedit.h"

#include "vx/base/codepage.h"
#include "vx/ui/inputlocale.h"

#include <QtGui/QValidator>
#include <QtWidgets/QLineEdit>

namespace {

// The language of the input as the edit knows it: 1 Chinese (traditional and simplified are
// one primary language here), 2 Japanese, 3 Korean, 0 other.
int LanguageIndex(int primary)
{
    switch (primary) {
    case 0x04: return 1;
    case 0x11: return 2;
    case 0x12: return 3;
    default: return 0;
    }
}

// Refuses text with a double-byte character while the edit takes none: typed, pasted or
// composed alike.
class SingleByteValidator : public QValidator {
public:
    SingleByteValidator(const CLimitEdit* edit, QObject* parent) : QValidator(parent), m_edit(edit) {}
    State validate(QString& input, int&) const override
    {
        return m_edit->IsTextAllowed(CString(input.toStdU16String())) ? Acceptable : Invalid;
    }

private:
    const CLimitEdit* m_edit;
};

} // namespace

bool IsDoubleByteInAnsi(char16_t c)
{
    const char16_t text[1] = {c};
    return vx::ToAnsi(std::u16string_view(text, 1)).size() > 1;
}

BEGIN_MESSAGE_MAP(CLimitEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

CLimitEdit::CLimitEdit()
{
    m_hKeyboardLayout = vx::InputLanguage();
    m_nLanguage = LanguageIndex(m_hKeyboardLayout);
}

bool CLimitEdit::IsTextAllowed(const CString& text) const
{
    if (m_bAllowDbcs)
        return true;
    for (char16_t c : text.View())
        if (IsDoubleByteInAnsi(c))
            return false;
    return true;
}

void CLimitEdit::OnChar(UINT nChar, UINT, UINT)
{
    if (!m_bAllowDbcs && nChar <= 0xFFFF && IsDoubleByteInAnsi(char16_t(nChar)))
        return;
    Default();
}

QWidget* CLimitEdit::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    QWidget* w = CEdit::CreateWidget(cs, parentWidget);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setValidator(new SingleByteValidator(this, line));
    return w;
}
