// What the barcode tests share: a barcode of a protocol and data, its print at a resolution,
// an outside reader's answer for a print, and a document to exchange style elements in.
#pragma once
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace bcdtest {

inline std::unique_ptr<CBcdObj> Make(int protocol, const std::string& data)
{
    auto b = std::make_unique<CBcdObj>(RECT{40, 40, 400, 400});
    b->m_protocol = protocol;
    b->SetData(data);
    return b;
}

// The barcode printed at dpi (720 model units to the inch), with margin units of paper past
// its frame.
inline QImage Print(CBcdObj& b, int dpi, int margin = 40)
{
    vx::InstallTextLayer();
    const RECT& r = b.m_rect;
    QImage image((r.right + margin) * dpi / 720, (r.bottom + margin) * dpi / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    EXPECT_TRUE(dc.AttachImage(&image, dpi, dpi));
    dc.SetPrinting(true);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    b.Draw(&dc, 0);
    dc.DeleteDC();
    return image;
}

// What the reader command prints for the image.
inline std::string Decode(const QImage& image, const std::string& reader)
{
    static int serial = 0;
    const std::string file =
        testing::TempDir() + "/bcdread" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".png";
    if (!image.save(QString::fromStdString(file), "PNG"))
        return "<not saved>";
    std::string out = vx::test::CommandResult(reader + " '" + file + "' 2>/dev/null");
    std::remove(file.c_str());
    return out;
}

// A label document with barcode elements to write styles into and read them from.
class StyleXmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    vx::XmlElement NewElement() { return m_file.CreateChildElement(u"barcode:barcode", m_root); }
    // A barcode element whose child style holds the attributes.
    vx::XmlElement WithStyle(const char16_t* style, std::initializer_list<std::pair<const char16_t*, const char16_t*>> attrs)
    {
        vx::XmlElement e = NewElement();
        vx::XmlElement s = m_file.CreateChildElement(style, e);
        for (const auto& [k, v] : attrs)
            XmlSetAttrString(k, v, s);
        return e;
    }
    // The attributes of the child style as name="value" pairs in their order.
    static std::string Attributes(vx::XmlElement e, const char16_t* style)
    {
        std::string out;
        for (const vx::XmlAttribute& a : XmlGetChildElement(e, style, 0).Attributes())
            out += (out.empty() ? "" : " ") + vx::ToUtf8(a.name) + "=\"" + vx::ToUtf8(a.value) + "\"";
        return out;
    }
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
};

} // namespace bcdtest
