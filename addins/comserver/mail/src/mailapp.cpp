/*
 * Turns the extension's JSON messages into calls on the add-in's hook library, and the library's
 * calls back into JSON. RunMailHost reads the hello, starts the add-in server and then serves one
 * click at a time on the calling thread. The server's start reaches Initialize, which gives the
 * library this object, so that it can register a click sink with AddEntries. A click runs that
 * sink, which can fetch the selection through CurrentSelection. The first message that does not
 * parse or comes out of turn ends the loop.
 */
#include "vx/mailhost/mailapp.h"

#include "vx/mailhost/channel.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstdio>
#include <memory>

namespace vx::mailhost {
namespace {

QString Q(const CString& s)
{
    return QString::fromUtf16(s.View().data(), qsizetype(s.View().size()));
}

CString C(const QString& s)
{
    return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())));
}

bool Send(int out, const QJsonObject& message)
{
    return WriteFrame(out, QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace

void ChannelMailHost::SetHello(CString name)
{
    name_ = std::move(name);
}

bool ChannelMailHost::ReadName(CString& name)
{
    if (!name_)
        return false;
    name = *name_;
    return true;
}

long ChannelMailHost::Initialize(void* entry, void* custom)
{
    using Init = long (*)(void*, vx::addin::MailHost*);
    // The export must have exactly this signature, since nothing checks the cast. The signature
    // names MailHost, so this is converted to that base on the way.
    return reinterpret_cast<Init>(entry)(custom, this);
}

bool ChannelMailHost::AddEntries(const CString& menuCaption, const CString& buttonCaption,
                                 const vx::addin::MailFace& face, vx::addin::MailClickSink* sink)
{
    QJsonObject message{{"type", "entries"}, {"menuCaption", Q(menuCaption)}, {"buttonCaption", Q(buttonCaption)}};
    // A face goes along when its sides are positive and it has exactly four bytes per pixel, 1,024
    // for 16 x 16; otherwise the entries are sent without it.
    if (face.width > 0 && face.height > 0 &&
        face.rgba.size() == std::size_t(face.width) * std::size_t(face.height) * 4) {
        const QByteArray rgba(reinterpret_cast<const char*>(face.rgba.data()), qsizetype(face.rgba.size()));
        message.insert("face", QJsonObject{{"width", face.width},
                                           {"height", face.height},
                                           {"rgba", QString::fromLatin1(rgba.toBase64())}});
    }
    sink_ = sink;
    return Send(out_, message);
}

bool ChannelMailHost::CurrentSelection(vx::addin::MailSelection& out)
{
    if (!current_)
        return false;
    out = *current_;
    return true;
}

int ChannelMailHost::MessageBox(const CString& text, const CString& caption, UINT style)
{
    // The call does not wait for the user: it returns once the message is written, and gives the
    // same answer when it could not be.
    Send(out_, QJsonObject{{"type", "message"}, {"text", Q(text)}, {"caption", Q(caption)}, {"style", qint64(style)}});
    return 1; // IDOK
}

void ChannelMailHost::Click(const vx::addin::MailSelection& selection)
{
    // Without a sink the hook library was not loaded or put in no entries; the click is dropped
    // without an error.
    if (!sink_)
        return;
    // This points at the caller's object, so it is reset before that object can go.
    current_ = &selection;
    sink_->Click(1);
    current_ = nullptr;
}

std::optional<ExtensionMessage> ParseExtensionMessage(const std::string& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), qsizetype(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QString type = o.value("type").toString();
    ExtensionMessage m;
    if (type == QLatin1String("hello")) {
        // toString turns a field of another kind into an empty text, so the kind is checked first.
        // A missing version is accepted and stays empty.
        if (!o.value("name").isString() || (o.contains("version") && !o.value("version").isString()))
            return std::nullopt;
        m.kind = ExtensionMessage::Hello;
        m.name = C(o.value("name").toString());
        m.version = C(o.value("version").toString());
        return m;
    }
    if (type != QLatin1String("click"))
        return std::nullopt;
    m.kind = ExtensionMessage::Click;
    const QString entry = o.value("entry").toString();
    if (entry == QLatin1String("selection")) {
        if (!o.value("text").isString() || (o.contains("complete") && !o.value("complete").isBool()))
            return std::nullopt;
        m.selection.contacts = false;
        m.selection.text = C(o.value("text").toString());
        // A selection the mail client could only give in part is not sent cut short.
        m.selection.complete = o.value("complete").toBool(true);
        return m;
    }
    if (entry != QLatin1String("tools") && entry != QLatin1String("button") && entry != QLatin1String("message_list"))
        return std::nullopt;
    if (!o.value("contacts").isArray())
        return std::nullopt;
    m.selection.contacts = true;
    const QJsonArray contacts = o.value("contacts").toArray();
    // The length counts UTF-16 units after JSON decoding, not bytes; a card of exactly 1,048,576
    // units passes. One bad item refuses the whole message, so the function below can rely on
    // strings and nulls.
    for (const QJsonValue& v : contacts)
        if (!v.isNull() && (!v.isString() || v.toString().size() > kMaxCardUnits))
            return std::nullopt;
    // The items stay in the parsed message and become texts one at a time, when the gathering
    // reaches them: a message of millions of items takes no room per item beyond its own.
    m.selection.items = vx::addin::MailItems(
        std::size_t(contacts.size()), [held = std::make_shared<const QJsonArray>(contacts)](std::size_t i) {
            // The shared array lives as long as a copy of this function does, so items can be read
            // after the parse has returned. Null gives an item without a value, which keeps it
            // apart from an empty text.
            const QJsonValue v = held->at(qsizetype(i));
            return v.isNull() ? vx::addin::MailItems::Item() : vx::addin::MailItems::Item(C(v.toString()));
        });
    return m;
}

namespace {

// Why the host ends on a message, on standard error (the mail client keeps it in its console).
void SayRefused(FrameStatus status)
{
    if (status == FrameStatus::TooLong)
        std::fprintf(stderr, "vxmailhost: a message longer than %zu bytes is refused\n", kMaxIncoming);
    else if (status == FrameStatus::Refused)
        std::fprintf(stderr, "vxmailhost: a message was cut short\n");
    else
        std::fprintf(stderr, "vxmailhost: a message that is none of the extension's is refused\n");
}

} // namespace

int RunMailHost(int in, int out, const std::string& folder, vx::addin::ContactSetup* setup)
{
    // Declared before the server and so destroyed after it: the server's destructor may still free
    // a library that was given this object.
    ChannelMailHost host(out, setup);
    std::string body;
    // Nothing happens before the extension has said who it runs in.
    const FrameStatus first = ReadFrame(in, body);
    if (first == FrameStatus::End)
        return 0;
    if (first != FrameStatus::Ok) {
        SayRefused(first);
        return 1;
    }
    const std::optional<ExtensionMessage> hello = ParseExtensionMessage(body);
    if (!hello || hello->kind != ExtensionMessage::Hello) {
        SayRefused(FrameStatus::Ok);
        return 1;
    }
    host.SetHello(hello->name);
    vx::comserver::AddinServer server(vx::comserver::MailServerBuild(), &host, folder);
    // The host is starting: the connection, then the start-up notice.
    server.OnConnection(&host, 1);
    server.OnStartupComplete();
    int result = 0;
    for (;;) {
        const FrameStatus status = ReadFrame(in, body);
        if (status == FrameStatus::End)
            break;
        std::optional<ExtensionMessage> m;
        if (status == FrameStatus::Ok)
            m = ParseExtensionMessage(body);
        // A second hello is refused too. When the frame itself failed, m stays empty and status
        // chooses the text.
        if (!m || m->kind != ExtensionMessage::Click) {
            SayRefused(status);
            result = 1;
            break;
        }
        host.Click(m->selection);
    }
    // Frees the library while host still exists; removeMode 0 then keeps OnDisconnection from
    // running the shutdown a second time.
    server.OnBeginShutdown();
    server.OnDisconnection(0);
    return result;
}

} // namespace vx::mailhost
