// Run-time class information, creation by class name and the object base class that the
// archive works on.
//
// Every class implemented with IMPLEMENT_DYNAMIC, IMPLEMENT_DYNCREATE or IMPLEMENT_SERIAL is
// registered under its class identifier, which is also the name written into archives. The
// class records are constant-initialized, so RUNTIME_CLASS is usable at any point of static
// initialization; the registration itself runs with the other static constructors of the
// defining file, into a list that needs no construction of its own.
//
// A class that lives in a static library is registered only when its object file is linked
// into the program: a class that nothing but an archive names needs a reference (for example
// RUNTIME_CLASS) somewhere in the program.
#pragma once

#include "vx/base/types.h"

#include <cassert>

class CArchive;
class CObject;

// Schema flag of a class that reads records of any schema and asks the archive which one.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of a class that cannot be serialized.
constexpr UINT NON_SERIALIZABLE_SCHEMA = 0xFFFFu;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    // Next class of the registry; maintained by the registration.
    CRuntimeClass* m_pNextClass;

    // A new object of the class, or nullptr when the class cannot be created or the creation
    // ran out of memory.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    bool IsSerializable() const noexcept
    {
        return m_wSchema != NON_SERIALIZABLE_SCHEMA && m_pfnCreateObject != nullptr;
    }

    // The registered class of exactly that name (case-sensitive), or nullptr.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);

    // The class part of a new-class tag: schema word, name length word and the name.
    void Store(CArchive& ar) const;
    // Reads that part; nullptr when the name is too long or names no registered class. The
    // stored schema goes to *pwSchemaNum.
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

namespace vx {

// Longest class name an archive holds.
constexpr int kMaxClassNameLength = 64;

// Links a class into the registry for the lifetime of the defining module.
class ClassRegistration {
public:
    explicit ClassRegistration(CRuntimeClass* pClass) noexcept;
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    CRuntimeClass* m_pClass;
};

} // namespace vx

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass class##class_name;                                                        \
    static CRuntimeClass* GetThisClass() { return &class##class_name; }                            \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                                 \
    DECLARE_DYNCREATE(class_name)                                                                  \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                     \
    constinit CRuntimeClass class_name::class##class_name = {                                      \
        #class_name, int(sizeof(class_name)), UINT(schema), pfnNew, RUNTIME_CLASS(base_class_name), \
        nullptr};                                                                                  \
    static ::vx::ClassRegistration vx_registration_##class_name(RUNTIME_CLASS(class_name));        \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, NON_SERIALIZABLE_SCHEMA, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, NON_SERIALIZABLE_SCHEMA,                \
                              &class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                     \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, &class_name::CreateObject)     \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb)                          \
    {                                                                                              \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                  \
        return ar;                                                                                 \
    }

class CObject {
public:
    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return &classCObject; }

    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Writes or reads the object's record; the base has none.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

protected:
    CObject() = default;
    // Copying is for derived classes that choose to be copyable; a bare CObject is never
    // copied, so no object is sliced by accident.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

namespace vx {

template <class T>
T* DynamicDowncast(CObject* p)
{
    return p && p->IsKindOf(T::GetThisClass()) ? static_cast<T*>(p) : nullptr;
}
template <class T>
const T* DynamicDowncast(const CObject* p)
{
    return p && p->IsKindOf(T::GetThisClass()) ? static_cast<const T*>(p) : nullptr;
}
template <class T>
T* StaticDowncast(CObject* p)
{
    assert(!p || p->IsKindOf(T::GetThisClass()));
    return static_cast<T*>(p);
}
template <class T>
const T* StaticDowncast(const CObject* p)
{
    assert(!p || p->IsKindOf(T::GetThisClass()));
    return static_cast<const T*>(p);
}

} // namespace vx

// nullptr when the object is not of the class (or derived from it).
#define DYNAMIC_DOWNCAST(class_name, object) (::vx::DynamicDowncast<class_name>(object))
// The caller knows the class; checked in debug builds only.
#define STATIC_DOWNCAST(class_name, object) (::vx::StaticDowncast<class_name>(object))
