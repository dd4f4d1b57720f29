/*
 * Reports the language of the current keyboard input as a number from a fixed table. A value set
 * for tests comes first, then the input method's locale, then the system's.
 */
#include "vx/ui/inputlocale.h"

#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>

#include <atomic>

namespace {

// -1 means no override; 0 and above, including 0 itself, replace the detected language.
std::atomic<int> g_testLanguage{-1};

struct LanguageId {
    QLocale::Language language;
    int id;
};

// The languages of the editor's scripts and resources.
constexpr LanguageId kLanguages[] = {
    {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02}, {QLocale::Chinese, 0x04},
    {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},    {QLocale::German, 0x07},
    {QLocale::Greek, 0x08},      {QLocale::English, 0x09},   {QLocale::Spanish, 0x0A},
    {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},    {QLocale::Hebrew, 0x0D},
    {QLocale::Hungarian, 0x0E},  {QLocale::Italian, 0x10},   {QLocale::Japanese, 0x11},
    {QLocale::Korean, 0x12},     {QLocale::Dutch, 0x13},     {QLocale::NorwegianBokmal, 0x14},
    {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},
    {QLocale::Russian, 0x19},    {QLocale::Croatian, 0x1A},  {QLocale::Slovak, 0x1B},
    {QLocale::Swedish, 0x1D},    {QLocale::Thai, 0x1E},      {QLocale::Turkish, 0x1F},
    {QLocale::Ukrainian, 0x22},  {QLocale::Persian, 0x29},   {QLocale::Vietnamese, 0x2A},
};

} // namespace

// Compares the language alone, so German for Germany and German for Austria both give 0x07. A
// language outside the table gives 0.
int vx::PrimaryLanguageOf(const QLocale& locale)
{
    for (const LanguageId& l : kLanguages)
        if (l.language == locale.language())
            return l.id;
    return 0;
}

int vx::InputLanguage()
{
    if (const int test = g_testLanguage.load(); test >= 0)
        return test;
    // Without a GUI application there is no input method: the system's locale stands in.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return PrimaryLanguageOf(QLocale::system());
    const QInputMethod* im = QGuiApplication::inputMethod();
    return PrimaryLanguageOf(im ? im->locale() : QLocale::system());
}

// Any negative value is stored as -1 and brings detection back. The override is shared by the
// whole process, so a test must reset it.
void vx::SetInputLanguageForTests(int language) { g_testLanguage = language < 0 ? -1 : language; }
