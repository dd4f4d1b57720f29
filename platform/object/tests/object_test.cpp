/*
 * Tests the run-time class records that the CObject macros build: their contents, lookup by name,
 * derivation checks, registration and the class check on archive extraction. Four small classes
 * form a chain CObject, CRtShape, CRtBox, CRtLabel, with CRtLoner as a separate branch, so both
 * related and unrelated pairs can be asked about. A global probe captures answers during static
 * initialization, and the first test checks them later. The other tests build their own objects,
 * sharing only the program-wide class records.
 */
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/object/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class CRtShape : public CObject {
    DECLARE_DYNAMIC(CRtShape)
};

class CRtBox : public CRtShape {
    DECLARE_DYNCREATE(CRtBox)
public:
    // The cast test reads this 7 back through a downcast pointer, so the two must change together.
    int m_value = 7;
};

class CRtLabel : public CRtBox {
    DECLARE_SERIAL(CRtLabel)
public:
    CStringW m_text = u"new";
};

class CRtLoner : public CObject {
    DECLARE_SERIAL(CRtLoner)
};

// Each macro level adds an ability: DYNAMIC gives only type identity, DYNCREATE adds creation by
// record, SERIAL adds a schema and archive reading. The kind used here must match the DECLARE
// macro in the class.
IMPLEMENT_DYNAMIC(CRtShape, CObject)
IMPLEMENT_DYNCREATE(CRtBox, CRtShape)
IMPLEMENT_SERIAL(CRtLabel, CRtBox, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CRtLoner, CObject, 5)

// Run by this file's static initialization: the class records must already be complete then,
// whatever order the program's files are initialized in.
struct StaticInitProbe {
    // A copy of the characters, so the later comparison shows what the record held at
    // initialization time, not what it holds when the test runs.
    std::string name;
    bool derived = false;
    StaticInitProbe()
    {
        name = RUNTIME_CLASS(CRtLabel)->m_lpszClassName;
        derived = RUNTIME_CLASS(CRtLabel)->IsDerivedFrom(RUNTIME_CLASS(CObject)) != 0;
    }
};
const StaticInitProbe g_probe;

TEST(RtClassInfo, RecordsTheDeclaredClasses)
{
    struct Row {
        const CRuntimeClass* cls;
        const char* name;
        int size;
        UINT schema;
        const CRuntimeClass* base;
        bool creatable;
        bool serializable;
    };
    // Classes without SERIAL carry schema 0xFFFF. For CRtLabel the versionable flag stays in the
    // top bit, so VERSIONABLE_SCHEMA | 2 reads as 0x80000002.
    const Row rows[] = {
        {RUNTIME_CLASS(CObject), "CObject", int(sizeof(CObject)), 0xFFFF, nullptr, false, false},
        {RUNTIME_CLASS(CRtShape), "CRtShape", int(sizeof(CRtShape)), 0xFFFF, RUNTIME_CLASS(CObject), false, false},
        {RUNTIME_CLASS(CRtBox), "CRtBox", int(sizeof(CRtBox)), 0xFFFF, RUNTIME_CLASS(CRtShape), true, false},
        {RUNTIME_CLASS(CRtLabel), "CRtLabel", int(sizeof(CRtLabel)), 0x80000002u, RUNTIME_CLASS(CRtBox), true, true},
        {RUNTIME_CLASS(CRtLoner), "CRtLoner", int(sizeof(CRtLoner)), 5, RUNTIME_CLASS(CObject), true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.cls->m_lpszClassName, r.name);
        EXPECT_EQ(r.cls->m_nObjectSize, r.size);
        EXPECT_EQ(r.cls->m_wSchema, r.schema);
        EXPECT_EQ(r.cls->m_pBaseClass, r.base);
        EXPECT_EQ(r.cls->IsSerializable(), r.serializable);
        EXPECT_EQ(CRuntimeClass::FromName(r.name), r.cls);
        // Null is the expected result for CObject and CRtShape, which have no creation function;
        // the delete below does nothing for them.
        CObject* made = r.cls->CreateObject();
        EXPECT_EQ(made != nullptr, r.creatable);
        if (made) {
            EXPECT_EQ(made->GetRuntimeClass(), r.cls);
            EXPECT_EQ(made->IsSerializable() != 0, r.serializable);
        }
        delete made;
    }
    EXPECT_EQ(g_probe.name, "CRtLabel");
    EXPECT_TRUE(g_probe.derived);
}

TEST(RtClassInfo, DerivationFollowsTheBaseChain)
{
    CRtLabel label;
    const CObject& ob = label;
    EXPECT_TRUE(ob.IsKindOf(RUNTIME_CLASS(CRtLabel)));
    EXPECT_TRUE(ob.IsKindOf(RUNTIME_CLASS(CRtBox)));
    EXPECT_TRUE(ob.IsKindOf(RUNTIME_CLASS(CRtShape)));
    EXPECT_TRUE(ob.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(ob.IsKindOf(RUNTIME_CLASS(CRtLoner)));
    EXPECT_FALSE(ob.IsKindOf(nullptr));
    EXPECT_FALSE(RUNTIME_CLASS(CRtBox)->IsDerivedFrom(RUNTIME_CLASS(CRtLabel)));

    CRtBox box;
    // The static type is CObject, so the casts below must be decided by the object's own record:
    // CRtBox passes as CRtShape but not as the more derived CRtLabel.
    CObject* p = &box;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CRtShape, p), &box);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CRtLabel, p), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CRtBox, static_cast<CObject*>(nullptr)), nullptr);
    const CObject* cp = &label;
    const CRtLabel* back = DYNAMIC_DOWNCAST(CRtLabel, cp);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_text, u"new");
    EXPECT_EQ(STATIC_DOWNCAST(CRtBox, p)->m_value, 7);
}

TEST(RtClassInfo, FromNameIsExact)
{
    // Near misses: wrong case, a trailing space, then a mere prefix.
    EXPECT_EQ(CRuntimeClass::FromName("crtlabel"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CRtLabel "), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CRt"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(""), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

CObject* MakeLoner()
{
    return new CRtLoner;
}

TEST(RtClassRegistry, ModuleClassesComeAndGo)
{
    // Declared outside the inner block so that the record outlives the registration pointing at
    // it.
    CRuntimeClass plugin = {"CRtPluginOnly", int(sizeof(CRtLoner)), 1, &MakeLoner, RUNTIME_CLASS(CObject), nullptr};
    {
        vx::ClassRegistration reg(&plugin);
        EXPECT_EQ(CRuntimeClass::FromName("CRtPluginOnly"), &plugin);
        // A second class of a name already taken does not replace the first.
        CRuntimeClass clash = plugin;
        // Has the same name but another address, so comparing pointers tells which record the
        // lookup found. On leaving the block reg2 goes before reg, and neither may leave the name
        // behind.
        vx::ClassRegistration reg2(&clash);
        EXPECT_EQ(CRuntimeClass::FromName("CRtPluginOnly"), &plugin);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CRtPluginOnly"), nullptr);
    // The classes registered around it are untouched.
    EXPECT_EQ(CRuntimeClass::FromName("CRtLoner"), RUNTIME_CLASS(CRtLoner));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
}

TEST(RtClassSerial, ExtractionOperatorChecksTheClass)
{
    // The operator that DECLARE_SERIAL adds reads with the class as the expected one.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CRtLoner loner;
        ar << &loner;
        ar.Close();
    }
    // Writing left the position at the end; loading must start from the first byte.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CRtLabel* label = nullptr;
    try {
        ar >> label;
        FAIL() << "a CRtLoner was read as a CRtLabel";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    // The refused read must leave the caller's pointer as it was.
    EXPECT_EQ(label, nullptr);
}

} // namespace
