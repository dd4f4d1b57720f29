/*
 * Builds a resource library in memory: each String or Bitmap call appends one record to the byte
 * buffer and raises the count in its header, and Build parses the result.
 */
#include "docfixture.h"

namespace doctest {

void ResourceBuilder::Put16(unsigned v)
{
    m_bytes.push_back(BYTE(v));
    m_bytes.push_back(BYTE(v >> 8));
}

void ResourceBuilder::Add(unsigned type, unsigned id, const BYTE* data, size_t size)
{
    // A record starts with a 16-bit type, a 32-bit id and a 32-bit size, low word first, followed
    // by the data.
    Put16(type);
    Put16(id & 0xFFFF);
    Put16(id >> 16);
    Put16(unsigned(size) & 0xFFFF);
    Put16(unsigned(size) >> 16);
    m_bytes.insert(m_bytes.end(), data, data + size);
    // The count after the version is a 32-bit little-endian number.
    for (size_t at = 8; at < 12 && ++m_bytes[at] == 0; ++at) {
    }
}

ResourceBuilder& ResourceBuilder::String(unsigned id, std::u16string_view text)
{
    std::vector<BYTE> data;
    data.reserve(text.size() * 2);
    for (char16_t c : text) {
        data.push_back(BYTE(c));
        data.push_back(BYTE(unsigned(c) >> 8));
    }
    Add(1, id, data.data(), data.size());
    return *this;
}

ResourceBuilder& ResourceBuilder::Bitmap(unsigned id, const std::vector<BYTE>& bmpFile)
{
    Add(6, id, bmpFile.data(), bmpFile.size());
    return *this;
}

std::shared_ptr<vx::ResourceLibrary> ResourceBuilder::Build() const
{
    return vx::ResourceLibrary::FromData(m_bytes.data(), m_bytes.size());
}

} // namespace doctest
