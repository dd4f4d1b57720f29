// Parses arbitrary bytes as XML. Whatever loads must save, read back and save to the same
// bytes, and stay well-formed after the DOM moves, copies and re-declares parts of it.
#include "vx/storage/xml.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string SaveAndReload(vx::XmlDocument& doc)
{
    std::optional<std::string> first = doc.SaveToBytes();
    Check(first.has_value());
    vx::XmlDocument again;
    Check(again.LoadFromMemory(*first));
    std::optional<std::string> second = again.SaveToBytes();
    Check(second.has_value() && *second == *first);
    return *first;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::XmlDocument doc;
    if (!doc.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(data), size))) {
        Check(doc.LastError().IsSet() && !doc.DocumentElement());
        return 0;
    }
    Check(doc.SetSelectionNamespaces({{u"vx", u"http://schemas.quillon.example/vellix/2007/lbx/main"},
                                      {u"style", u"http://schemas.quillon.example/vellix/2007/lbx/style"},
                                      {u"p", u"urn:p"}}));
    SaveAndReload(doc);

    vx::XmlElement root = doc.DocumentElement();
    Check(bool(root));
    for (const char16_t* xpath : {u"vx:body/style:sheet[1]/style:paper", u"//*[@name]", u"//p:*", u"//@*",
                                  u"//text()", u"*[1]"}) {
        for (const vx::XmlNode& n : root.SelectNodes(xpath)) {
            (void)n.NodeName();
            (void)n.Text();
        }
    }

    // Reshape: copy the root's first element child under its last one, move the first child to
    // the end, re-set attributes and declare a prefix; the result must still read back.
    int budget = 64;
    std::vector<vx::XmlElement> elements;
    for (const vx::XmlNode& n : root.SelectNodes(u"//*")) {
        if (--budget < 0)
            break;
        elements.push_back(n.AsElement());
    }
    for (const vx::XmlElement& e : elements) {
        for (const vx::XmlAttribute& a : e.Attributes())
            e.SetAttribute(a.name, a.value + u"&<\"\t");
        e.SetAttribute(u"xmlns:p", u"urn:p");
        e.SetAttribute(u"p:seen", u"1");
        (void)e.TypedInt32();
    }
    if (elements.size() > 1) {
        vx::XmlNode copy = elements[1].CloneNode(true);
        elements.back().AppendChild(copy);
        root.AppendChild(root.FirstChild());
        elements.back().InsertBefore(doc.CreateElement(u"p:new", u"urn:other"), elements.back().FirstChild());
        elements[1].SetDataType(u"i4");
        root.RemoveChild(elements[1]);
        elements[1].SetText(u"removed");
    }
    SaveAndReload(doc);
    return 0;
}
