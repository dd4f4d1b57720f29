/*
 * Turns one address into one FetchResult. Start reads a file address on the calling thread and
 * gives web addresses to a worker thread, where RunHttp drives a Qt event loop until an answer, a
 * timer or a cancel ends it. Both paths end in Impl::Finish, which stores the result under the
 * mutex, marks it done, wakes Wait and calls onDone. Wait moves the result out and joins the
 * worker, so Start must come before it. Cancel only sets an atomic flag, which a timer inside
 * RunHttp polls.
 */
#include "vx/net/fetch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::net {

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// Compares exactly, so callers pass the scheme in lower case.
bool IsWebScheme(const QString& scheme) { return scheme == u"http" || scheme == u"https"; }

// The request headers as name and value pairs, from the one block every request carries.
std::vector<std::pair<QByteArray, QByteArray>> RequestHeaders()
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    const QByteArray block(kRequestHeaders);
    for (const QByteArray& line : block.split('\n')) {
        const QByteArray l = line.trimmed();
        const qsizetype colon = l.indexOf(':');
        if (colon > 0)
            out.emplace_back(l.left(colon).trimmed(), l.mid(colon + 1).trimmed());
    }
    return out;
}

// Used only when no HTTP status arrived, so the network error is all there is to go by. Errors not
// listed here, such as a connection closed early, count as kFetchFailed.
int CodeOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return kFetchNoConnection;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return kFetchNotWeb;
    default:
        return kFetchFailed;
    }
}

// An answer whose connection broke off, or that ended before its Content-Length, is not a
// body to hand on: a cut picture or style sheet would pass for a whole one.
bool IsCutShort(QNetworkReply* r, const QByteArray& body)
{
    const int error = r->error();
    // Transport and proxy failures, and a malformed answer (a chunk cut short); the errors that
    // only restate a 4xx or 5xx status leave the body as it came.
    if ((error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
        (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure))
        return true;
    // A body the network layer inflated no longer matches the length the server sent.
    const QByteArray encoding = r->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
    // With a Content-Length of 5000 and 4200 bytes collected the answer is cut short. Without that
    // header the length proves nothing, and the error test above has to decide alone.
    return length.isValid() && length.toULongLong() != quint64(body.size());
}

} // namespace

struct HttpFetch::Impl {
    // Guards started, done and result, which the caller's thread and the worker both use. cancel
    // is atomic instead, so it can be set and polled without the lock.
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    FetchResult result;
    std::atomic<bool> cancel{false};
    std::thread worker;
    std::function<void()> onDone;

    void Finish(FetchResult r)
    {
        {
            std::lock_guard lock(mutex);
            result = std::move(r);
            done = true;
        }
        // The lock is released by now, so onDone may call IsDone without deadlock. On the worker,
        // onDone runs before the thread ends: Wait and the destructor join that thread and so also
        // wait for onDone, which therefore must not destroy the HttpFetch itself.
        cv.notify_all();
        if (onDone)
            onDone();
    }

    FetchResult RunHttp(QUrl url, const FetchLimits& limits);
};

// Runs one GET and at most one redirect on the calling thread. The timers, the manager and the
// replies are created here so that they belong to this thread and its local loop delivers their
// signals; the lambdas can capture locals by reference because that loop ends before the locals go
// away.
FetchResult HttpFetch::Impl::RunHttp(QUrl url, const FetchLimits& limits)
{
    FetchResult res;
    res.code = kFetchFailed;
    if (!QCoreApplication::instance())
        return res;
    // Credentials written into a pasted address are never sent.
    url.setUserInfo(QString());
    QEventLoop loop;
    QNetworkAccessManager nam;
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    nam.setStrictTransportSecurityEnabled(false);
    const auto headers = RequestHeaders();

    QTimer connectTimer, totalTimer, cancelPoll;
    connectTimer.setSingleShot(true);
    totalTimer.setSingleShot(true);
    QNetworkReply* reply = nullptr;
    QByteArray body;
    // The first reason for stopping wins; 0 means none, which works because the codes passed to
    // abortWith are not zero.
    int abortCode = 0;
    int redirects = 0;
    QUrl current = url;

    auto abortWith = [&](int code) {
        if (!abortCode)
            abortCode = code;
        // abort() emits finished at once, so onFinished runs inside this call and has cleared
        // reply by the time it returns.
        if (reply)
            reply->abort();
    };
    QObject::connect(&connectTimer, &QTimer::timeout, [&] { abortWith(kFetchNoConnection); });
    QObject::connect(&totalTimer, &QTimer::timeout, [&] { abortWith(kFetchFailed); });
    QObject::connect(&cancelPoll, &QTimer::timeout, [&] {
        if (cancel.load())
            abortWith(kFetchFailed);
    });

    std::function<void()> send;
    auto onFinished = [&](QNetworkReply* r) {
        if (r != reply)
            return;
        // Cleared before anything else, so that a timer firing later does not abort a reply that
        // has already finished.
        reply = nullptr;
        r->deleteLater();
        connectTimer.stop();
        if (abortCode) {
            res.code = abortCode;
            loop.quit();
            return;
        }
        body += r->readAll();
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            res.code = CodeOfNetworkError(r->error());
            loop.quit();
            return;
        }
        if (status == 401 || status == 407) {
            // Pasted content names the host: nobody is asked for a password.
            res.code = redirects ? kFetchFailed : kFetchNotWeb;
            loop.quit();
            return;
        }
        if (status == 301 || status == 302 || status == 303) {
            const QByteArray location = r->rawHeader("Location").trimmed();
            const QUrl target = location.isEmpty() ? QUrl() : current.resolved(QUrl::fromEncoded(location));
            if (redirects || location.isEmpty() || !target.isValid() || !IsWebScheme(target.scheme().toLower())) {
                res.code = kFetchFailed;
                loop.quit();
                return;
            }
            ++redirects;
            current = target;
            current.setUserInfo(QString());
            // Sent from the loop, after this handler has returned, rather than from within the
            // finished signal of the old reply.
            QTimer::singleShot(0, &loop, [&] { send(); });
            return;
        }
        // After a redirect only a 200 counts. A first answer with another status, such as 404,
        // still comes back as kFetchOk with its body, so callers have to look at status as well.
        if ((redirects && status != 200) || IsCutShort(r, body)) {
            res.code = kFetchFailed;
            loop.quit();
            return;
        }
        res.code = kFetchOk;
        res.status = status;
        res.body.assign(body.begin(), body.end());
        res.url = current.toString().toStdU16String();
        loop.quit();
    };
    send = [&] {
        QNetworkRequest req(current);
        for (const auto& [name, value] : headers)
            req.setRawHeader(name, value);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Drops what the redirect answer carried, so that its bytes do not end up in front of the
        // target's body.
        body.clear();
        QNetworkReply* r = nam.get(req);
        reply = r;
        // Restarted for each request and stopped by the first headers or data, so this limit
        // covers the wait for the server's first response as well as the connection. The total
        // timer runs on across the redirect.
        connectTimer.start(limits.connectTimeoutMs);
        auto heard = [&, r] {
            connectTimer.stop();
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            // Refuses an oversized answer on its headers alone. The count in the readyRead handler
            // covers answers that state no length or a wrong one.
            if (length.isValid() && length.toULongLong() > limits.maxBytes)
                abortWith(kFetchFailed);
        };
        QObject::connect(r, &QNetworkReply::metaDataChanged, heard);
        QObject::connect(r, &QNetworkReply::readyRead, [&, r] {
            connectTimer.stop();
            if (r != reply)
                return;
            body += r->readAll();
            if (size_t(body.size()) > limits.maxBytes)
                abortWith(kFetchFailed);
        });
        QObject::connect(r, &QNetworkReply::finished, [&, r] { onFinished(r); });
    };

    totalTimer.start(limits.totalTimeoutMs);
    cancelPoll.start(20);
    // Queued so that the request starts once the loop is running; a quit() before exec() would be
    // lost.
    QTimer::singleShot(0, &loop, [&] { send(); });
    loop.exec();
    if (reply) {
        QNetworkReply* r = reply;
        // Cleared first so that onFinished, called from within abort(), sees a reply that is no
        // longer current and leaves res alone.
        reply = nullptr;
        r->abort();
        delete r;
    }
    return res;
}

std::string AddressScheme(const std::u16string& url)
{
    const QUrl u(Q(url).trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return {};
    return u.scheme().toLower().toStdString();
}

std::u16string FileUrlToPath(const std::u16string& url)
{
    QString s = Q(url).trimmed();
    if (!s.startsWith(u"file:", Qt::CaseInsensitive))
        return {};
    s = s.mid(5);
    if (s.startsWith(u"//")) {
        const qsizetype slash = s.indexOf(u'/', 2);
        const QString host = s.mid(2, slash < 0 ? -1 : slash - 2);
        // Only this machine's files.
        if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
            return {};
        s = slash < 0 ? QString() : s.mid(slash);
    }
    if (!s.startsWith(u'/'))
        return {};
    s.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return s.toStdU16String();
}

bool ReadRegularFile(const std::u16string& path, size_t maxBytes, std::vector<unsigned char>& out)
{
    out.clear();
    if (path.empty())
        return false;
    const QByteArray native = Q(path).toLocal8Bit();
    // Non-blocking so that opening a pipe never waits for a writer; it is refused below.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Checks the open descriptor, not the path, so the file examined is the one that gets read. A
    // size of exactly maxBytes still passes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= maxBytes;
    if (ok) {
        try {
            out.resize(size_t(st.st_size));
        } catch (const std::exception&) {
            ok = false;
        }
    }
    size_t got = 0;
    // One read may return less than asked, so it repeats until the size taken from fstat is
    // reached. If the file has shrunk meanwhile, the end comes early and out is trimmed to the
    // bytes read; bytes added later are not read.
    while (ok && got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (!ok)
        out.clear();
    else
        out.resize(got);
    return ok;
}

HttpFetch::HttpFetch() : m_impl(std::make_shared<Impl>()) {}

HttpFetch::~HttpFetch()
{
    // Set before the join, so that a running request stops at its next cancel poll instead of
    // using up its time limit.
    m_impl->cancel = true;
    if (m_impl->worker.joinable())
        m_impl->worker.join();
}

void HttpFetch::Start(const std::u16string& url, const FetchLimits& limits, std::function<void()> onDone)
{
    {
        std::lock_guard lock(m_impl->mutex);
        // A second Start returns without effect, and its onDone is never called.
        if (m_impl->started)
            return;
        m_impl->started = true;
    }
    // Stored before Finish can run or the worker exists, so it needs no lock.
    m_impl->onDone = std::move(onDone);
    const std::string scheme = AddressScheme(url);
    if (scheme == "file") {
        FetchResult r;
        if (ReadRegularFile(FileUrlToPath(url), limits.maxBytes, r.body)) {
            r.code = kFetchOk;
            r.url = url;
        } else {
            r.code = kFetchFailed;
        }
        // For file and refused addresses onDone runs on the caller's thread, before Start returns.
        m_impl->Finish(std::move(r));
        return;
    }
    if (scheme != "http" && scheme != "https") {
        FetchResult r;
        r.code = kFetchNotWeb;
        m_impl->Finish(std::move(r));
        return;
    }
    const QUrl qurl(Q(url).trimmed(), QUrl::StrictMode);
    std::shared_ptr<Impl> impl = m_impl;
    m_impl->worker = std::thread([impl, qurl, limits] { impl->Finish(impl->RunHttp(qurl, limits)); });
}

bool HttpFetch::IsDone() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->done;
}

void HttpFetch::Cancel() { m_impl->cancel = true; }

FetchResult HttpFetch::Wait(const std::function<bool()>& pump)
{
    for (;;) {
        {
            std::unique_lock lock(m_impl->mutex);
            // Without a Start nothing would ever set done, so this returns a default result, whose
            // code is kFetchNotWeb, instead of waiting forever.
            if (!m_impl->started)
                return {};
            // Waits in slices of 10 ms so that pump gets its turn; pump is called after the lock
            // is released.
            m_impl->cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_impl->done; });
            if (m_impl->done) {
                FetchResult r = std::move(m_impl->result);
                // The result can be taken once; a later Wait returns a default one.
                m_impl->result = {};
                // The worker may still be in onDone, which may need the mutex through IsDone, so
                // joining with the lock held could deadlock.
                lock.unlock();
                if (m_impl->worker.joinable())
                    m_impl->worker.join();
                return r;
            }
        }
        if (pump && !pump())
            Cancel();
    }
}

FetchResult Fetch(const std::u16string& url, const FetchLimits& limits, const std::function<bool()>& pump)
{
    HttpFetch fetch;
    fetch.Start(url, limits);
    return fetch.Wait(pump);
}

} // namespace vx::net
