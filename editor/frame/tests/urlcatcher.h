// Takes the addresses the desktop would open in a browser, for the tests that set it as the
// handler of http and https.
#pragma once
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <vector>

namespace frametest {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QString> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url.toString()); }
};

} // namespace frametest
