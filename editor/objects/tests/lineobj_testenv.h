// What the shape and line tests share: a private settings folder, the shipped resource library,
// fresh style defaults per test, and an image to draw into at one logical unit a pixel.
#pragma once
#include "lblobjects.h"
#include "objprofile.h"
#include "vx/base/profile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/document/frameservices.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shapetest {

struct Bytes {
    std::vector<BYTE> b;
    Bytes& w8(unsigned v) { b.push_back(BYTE(v)); return *this; }
    Bytes& w16(unsigned v) { return w8(v & 0xFF).w8((v >> 8) & 0xFF); }
    Bytes& w32(unsigned v) { return w16(v & 0xFFFF).w16(v >> 16); }
    Bytes& add(const std::vector<BYTE>& o) { b.insert(b.end(), o.begin(), o.end()); return *this; }
    Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
};

template <class F>
std::vector<BYTE> Store(F write)
{
    return objtest::StoreWith(write);
}

template <class F>
void Load(std::vector<BYTE> bytes, F read)
{
    objtest::LoadWith(std::move(bytes), read);
}

class ShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        m_dir = std::make_unique<vx::test::TempDir>();
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = old;
        setenv("XDG_CONFIG_HOME", m_dir->path().c_str(), 1);
        // A document looks for printers; without one it would ask.
        ASSERT_NO_FATAL_FAILURE(objtest::UseTestProfileAndResources());
        // New objects start from the panels' defaults: none carries over from another test.
        vx::DeletePanels();
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    void TearDown() override
    {
        vx::DeletePanels();
        vx::ScriptMessageBoxes({}, false);
        if (m_oldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    }

    // A white image with a DC at one logical unit a pixel.
    void NewImage(int w, int h)
    {
        m_dc = std::make_unique<CDC>();
        m_image = QImage(w, h, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        ASSERT_TRUE(m_dc->AttachImage(&m_image));
    }
    bool Ink(int x, int y) const { return (m_image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                n += Ink(x, y) ? 1 : 0;
        return n;
    }
    vx::XmlElement NewElement(const char16_t* name) { return m_file.CreateChildElement(name, m_root); }

    std::unique_ptr<vx::test::TempDir> m_dir;
    std::string m_oldConfig;
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
    QImage m_image;
    std::unique_ptr<CDC> m_dc;
};

} // namespace shapetest
