// Takes the addresses the desktop would open (in a browser, or a help page with its opener):
// for as long as it lives it is the desktop's handler of the schemes it was made with.
#pragma once
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <initializer_list>
#include <vector>

namespace frametest {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(std::initializer_list<const char*> schemes)
    {
        for (const char* s : schemes) {
            schemes_.push_back(QString::fromLatin1(s));
            QDesktopServices::setUrlHandler(schemes_.back(), this, "open");
        }
    }
    ~UrlCatcher() override
    {
        for (const QString& s : schemes_)
            QDesktopServices::unsetUrlHandler(s);
    }
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    std::vector<QString> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url.toString()); }

private:
    std::vector<QString> schemes_;
};

} // namespace frametest
