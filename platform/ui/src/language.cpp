// The toolkit's translations, from the folder the toolkit was installed with.
#include "vx/ui/language.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

namespace {

// The application owns the translator: a test that deletes it takes the language back out.
constexpr char kToolkitTranslatorName[] = "vx-toolkit-language";

} // namespace

namespace vx {

bool InstallToolkitLanguage()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator*>(QLatin1String(kToolkitTranslatorName), Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(kToolkitTranslatorName));
    if (!translator->load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void RemoveToolkitLanguage()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        delete app->findChild<QTranslator*>(QLatin1String(kToolkitTranslatorName), Qt::FindDirectChildrenOnly);
}

} // namespace vx
