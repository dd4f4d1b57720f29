// The framework's collection templates: CList (doubly linked, positions are node handles),
// CArray (contiguous) and CMap (hashed, through std::hash of the key), plus the named classes.
// Unlike the classic classes they can be copied; a copy holds its own elements and positions.
// Misuse that the classic classes only asserted (a null position, an index out of range, the
// head of an empty list) throws CInvalidArgException; running out of memory while growing an
// array throws CMemoryException.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/exceptions.h"
#include "vx/base/types.h"

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct __POSITION {};
using POSITION = __POSITION*;

// Defined by the run-time class layer.
class CObject;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    struct Node : __POSITION {
        template <class A>
        explicit Node(A&& v) : data(std::forward<A>(v)) {}
        Node* next = nullptr;
        Node* prev = nullptr;
        TYPE data;
    };

public:
    CList() = default;
    CList(const CList& other)
    {
        try {
            for (const Node* n = other.m_head; n; n = n->next)
                AddTail(n->data);
        } catch (...) {
            RemoveAll();
            throw;
        }
    }
    CList(CList&& other) noexcept { Swap(other); }
    CList& operator=(CList other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const noexcept { return m_count; }
    INT_PTR GetSize() const noexcept { return m_count; }
    BOOL IsEmpty() const noexcept { return m_count == 0; }

    TYPE& GetHead() { return NonEmpty(m_head)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_head)->data; }
    TYPE& GetTail() { return NonEmpty(m_tail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_tail)->data; }

    POSITION GetHeadPosition() const noexcept { return m_head; }
    POSITION GetTailPosition() const noexcept { return m_tail; }
    // Return the element at pos and move pos on (to null after the last one).
    TYPE& GetNext(POSITION& pos)
    {
        Node* n = At(pos);
        pos = n->next;
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* n = At(pos);
        pos = n->next;
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* n = At(pos);
        pos = n->prev;
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const
    {
        Node* n = At(pos);
        pos = n->prev;
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return At(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return At(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE value) { At(pos)->data = value; }

    POSITION AddHead(ARG_TYPE value) { return Link(new Node(value), nullptr, m_head); }
    POSITION AddTail(ARG_TYPE value) { return Link(new Node(value), m_tail, nullptr); }
    // The other list's elements keep their order; adding a list to itself doubles it.
    void AddHead(CList* other)
    {
        if (!other)
            throw CInvalidArgException();
        CList copy(*other);
        for (Node* n = copy.m_tail; n; n = n->prev)
            AddHead(n->data);
    }
    void AddTail(CList* other)
    {
        if (!other)
            throw CInvalidArgException();
        CList copy(*other);
        for (Node* n = copy.m_head; n; n = n->next)
            AddTail(n->data);
    }
    // A null position means the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE value)
    {
        if (!pos)
            return AddHead(value);
        Node* n = At(pos);
        return Link(new Node(value), n->prev, n);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value)
    {
        if (!pos)
            return AddTail(value);
        Node* n = At(pos);
        return Link(new Node(value), n, n->next);
    }

    TYPE RemoveHead()
    {
        Node* n = NonEmpty(m_head);
        TYPE v(std::move(n->data));
        Unlink(n);
        return v;
    }
    TYPE RemoveTail()
    {
        Node* n = NonEmpty(m_tail);
        TYPE v(std::move(n->data));
        Unlink(n);
        return v;
    }
    // Other positions stay valid.
    void RemoveAt(POSITION pos) { Unlink(At(pos)); }
    void RemoveAll() noexcept
    {
        for (Node* n = m_head; n;) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    // The first element equal to value after startAfter (from the head when null).
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        for (Node* n = startAfter ? At(startAfter)->next : m_head; n; n = n->next) {
            if (n->data == value)
                return n;
        }
        return nullptr;
    }
    // Null when index is outside the list.
    POSITION FindIndex(INT_PTR index) const noexcept
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index-- > 0)
            n = n->next;
        return n;
    }

private:
    static Node* At(POSITION pos)
    {
        if (!pos)
            throw CInvalidArgException();
        return static_cast<Node*>(pos);
    }
    static Node* NonEmpty(Node* n)
    {
        if (!n)
            throw CInvalidArgException();
        return n;
    }
    POSITION Link(Node* n, Node* prev, Node* next) noexcept
    {
        n->prev = prev;
        n->next = next;
        (prev ? prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return n;
    }
    void Unlink(Node* n) noexcept
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        --m_count;
        delete n;
    }
    void Swap(CList& other) noexcept
    {
        std::swap(m_head, other.m_head);
        std::swap(m_tail, other.m_tail);
        std::swap(m_count, other.m_count);
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    INT_PTR GetSize() const noexcept { return INT_PTR(m_v.size()); }
    INT_PTR GetCount() const noexcept { return INT_PTR(m_v.size()); }
    BOOL IsEmpty() const noexcept { return m_v.empty(); }
    INT_PTR GetUpperBound() const noexcept { return INT_PTR(m_v.size()) - 1; }

    // New elements are value-initialised (zero for plain types); growBy is only a hint.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        if (newSize < 0)
            throw CInvalidArgException();
        if (newSize == 0) {
            std::vector<TYPE>().swap(m_v);
            return;
        }
        Resize(newSize);
    }

    const TYPE& GetAt(INT_PTR i) const { return m_v[Checked(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_v[Checked(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE value) { m_v[Checked(i)] = value; }
    TYPE& ElementAt(INT_PTR i) { return m_v[Checked(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_v[Checked(i)]; }
    TYPE& operator[](INT_PTR i) { return m_v[Checked(i)]; }
    const TYPE& operator[](INT_PTR i) const { return m_v[Checked(i)]; }

    const TYPE* GetData() const noexcept { return m_v.empty() ? nullptr : m_v.data(); }
    TYPE* GetData() noexcept { return m_v.empty() ? nullptr : m_v.data(); }

    // Returns the new element's index.
    INT_PTR Add(ARG_TYPE value)
    {
        Grow([&] { m_v.push_back(value); });
        return GetUpperBound();
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR first = GetSize();
        if (&other == this) {
            const std::vector<TYPE> copy(m_v);
            Grow([&] { m_v.insert(m_v.end(), copy.begin(), copy.end()); });
        } else {
            Grow([&] { m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end()); });
        }
        return first;
    }
    void Copy(const CArray& other)
    {
        if (&other != this)
            m_v = other.m_v;
    }

    // Inserting at or past the end grows the array; the gap is value-initialised.
    void InsertAt(INT_PTR i, ARG_TYPE value, INT_PTR count = 1)
    {
        if (i < 0 || count < 0)
            throw CInvalidArgException();
        if (count == 0)
            return;
        if (i >= GetSize()) {
            TYPE copy(value);
            Resize(Sum(i, count));
            for (INT_PTR k = i; k < i + count; ++k)
                m_v[std::size_t(k)] = copy;
        } else {
            Grow([&] { m_v.insert(m_v.begin() + i, std::size_t(count), value); });
        }
    }
    void InsertAt(INT_PTR start, const CArray* other)
    {
        if (!other || start < 0)
            throw CInvalidArgException();
        if (other->m_v.empty())
            return;
        const std::vector<TYPE> copy(other->m_v);
        if (start > GetSize())
            Resize(start);
        Grow([&] { m_v.insert(m_v.begin() + start, copy.begin(), copy.end()); });
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        if (i < 0 || count < 0 || count > GetSize() - i)
            throw CInvalidArgException();
        m_v.erase(m_v.begin() + i, m_v.begin() + i + count);
    }
    void RemoveAll() noexcept { std::vector<TYPE>().swap(m_v); }
    void SetAtGrow(INT_PTR i, ARG_TYPE value)
    {
        if (i < 0)
            throw CInvalidArgException();
        if (i >= GetSize()) {
            TYPE copy(value);
            Resize(Sum(i, 1));
            m_v[std::size_t(i)] = std::move(copy);
        } else {
            m_v[std::size_t(i)] = value;
        }
    }
    void FreeExtra() { m_v.shrink_to_fit(); }

private:
    std::size_t Checked(INT_PTR i) const
    {
        if (i < 0 || i >= GetSize())
            throw CInvalidArgException();
        return std::size_t(i);
    }
    static INT_PTR Sum(INT_PTR a, INT_PTR b)
    {
        if (a > std::numeric_limits<INT_PTR>::max() - b)
            throw CMemoryException();
        return a + b;
    }
    template <class F>
    void Grow(F f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            throw CMemoryException();
        } catch (const std::length_error&) {
            throw CMemoryException();
        }
    }
    void Resize(INT_PTR n)
    {
        if (std::size_t(n) > m_v.max_size())
            throw CMemoryException();
        Grow([&] { m_v.resize(std::size_t(n)); });
    }

    std::vector<TYPE> m_v;
};

// Keys are hashed with std::hash<KEY> and compared with ==. Iteration order is unspecified;
// removing the key GetNextAssoc just returned keeps the iteration valid, adding keys during an
// iteration may visit some twice or not at all.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
    using Map = std::unordered_map<KEY, VALUE>;
    using Pair = typename Map::value_type;

public:
    INT_PTR GetCount() const noexcept { return INT_PTR(m_map.size()); }
    INT_PTR GetSize() const noexcept { return INT_PTR(m_map.size()); }
    BOOL IsEmpty() const noexcept { return m_map.empty(); }

    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        const KEY& k = key;
        const auto it = m_map.find(k);
        if (it == m_map.end())
            return FALSE;
        value = it->second;
        return TRUE;
    }
    // Inserts a value-initialised element when the key is new.
    VALUE& operator[](ARG_KEY key)
    {
        const KEY& k = key;
        return m_map[k];
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(ARG_KEY key)
    {
        const KEY& k = key;
        return m_map.erase(k) != 0 ? TRUE : FALSE;
    }
    void RemoveAll() noexcept { m_map.clear(); }
    // Sizing is the container's business.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) noexcept
    {
        (void)hashSize;
        (void)allocNow;
    }

    POSITION GetStartPosition() const noexcept { return m_map.empty() ? nullptr : ToPos(*m_map.begin()); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        if (!pos)
            throw CInvalidArgException();
        auto it = m_map.find(reinterpret_cast<const Pair*>(pos)->first);
        if (it == m_map.end())
            throw CInvalidArgException();
        key = it->first;
        value = it->second;
        ++it;
        pos = it == m_map.end() ? nullptr : ToPos(*it);
    }

private:
    // Elements stay where they are until removed, so a position is the element's address.
    static POSITION ToPos(const Pair& p) noexcept { return reinterpret_cast<POSITION>(const_cast<Pair*>(&p)); }
    Map m_map;
};

class CObList : public CList<CObject*, CObject*> {};
class CPtrList : public CList<void*, void*> {};
class CStringList : public CList<CString, const CString&> {};

class CObArray : public CArray<CObject*, CObject*> {};
class CPtrArray : public CArray<void*, void*> {};
class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

// String keys are case-sensitive.
class CMapStringToString : public CMap<CString, const CString&, CString, const CString&> {};
class CMapStringToPtr : public CMap<CString, const CString&, void*, void*> {};
class CMapStringToOb : public CMap<CString, const CString&, CObject*, CObject*> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {};
