#include "vx/object/object.h"

#include "vx/base/exceptions.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

// Both are constant-initialized, so registrations from any static constructor find them ready.
constinit std::mutex g_registryLock;
constinit CRuntimeClass* g_firstClass = nullptr;

} // namespace

constinit CRuntimeClass CObject::classCObject = {
    "CObject", int(sizeof(CObject)), NON_SERIALIZABLE_SCHEMA, nullptr, nullptr, nullptr};
static vx::ClassRegistration vx_registration_CObject(RUNTIME_CLASS(CObject));

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->IsSerializable() ? TRUE : FALSE;
}

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    // Callers test for nullptr, as they always have; other failures propagate.
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const CMemoryException&) {
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass)
        return FALSE;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    std::lock_guard lock(g_registryLock);
    // The list runs from the latest registration back; the first registration of a name wins,
    // so keep the last match.
    CRuntimeClass* found = nullptr;
    for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            found = c;
    }
    return found;
}

namespace vx {

ClassRegistration::ClassRegistration(CRuntimeClass* pClass) noexcept : m_pClass(pClass)
{
    std::lock_guard lock(g_registryLock);
    m_pClass->m_pNextClass = g_firstClass;
    g_firstClass = m_pClass;
}

// A shared library that is unloaded takes its classes with it.
ClassRegistration::~ClassRegistration()
{
    std::lock_guard lock(g_registryLock);
    for (CRuntimeClass** link = &g_firstClass; *link; link = &(*link)->m_pNextClass) {
        if (*link == m_pClass) {
            *link = m_pClass->m_pNextClass;
            m_pClass->m_pNextClass = nullptr;
            break;
        }
    }
}

} // namespace vx
