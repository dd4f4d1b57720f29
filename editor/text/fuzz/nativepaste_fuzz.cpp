// Pastes the input as the private clipboard stream of native text into a small text with the
// caret inside it. A refused stream must leave the text as it was; an accepted one must leave
// the characters, the runs and the length in step, and copy out and paste back alike.
#include "vx/object/memfile.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The inner-object classes a stream may name must be linked in.
[[maybe_unused]] const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CVxObj), RUNTIME_CLASS(CTextObj),
                                                          RUNTIME_CLASS(CDateTimeObj), RUNTIME_CLASS(CSymbolObj)};

std::u16string RunsText(const CTextObj& t)
{
    std::u16string s;
    for (POSITION pos = t.m_runs.GetHeadPosition(); pos;) {
        const auto* run = static_cast<const CVxString*>(const_cast<CObList&>(t.m_runs).GetNext(pos));
        for (INT_PTR i = 0; i < run->GetSize(); ++i)
            s.push_back(char16_t(run->GetAt(i)));
    }
    return s;
}

void CheckInStep(const CTextObj& t)
{
    const std::u16string runs = RunsText(t);
    // By length, so a U+0000 that slipped in is not taken for the end.
    const std::u16string plain(t.m_plainText.GetString(), std::size_t(t.m_plainText.GetLength()));
    if (int(runs.size()) != t.m_textLength || int(plain.size()) != t.m_textLength || runs != plain)
        std::abort();
    if (t.m_caretPos < 0 || t.m_caretPos > t.m_textLength)
        std::abort();
}

std::vector<BYTE> CopyOut(CTextObj& t, int from, int to)
{
    CMemFile file;
    t.WriteNativeText(&file, from, to, VX_NATIVE_TEXT_VERSION);
    const std::size_t n = std::size_t(file.GetLength());
    BYTE* p = file.Detach();
    std::vector<BYTE> out(p, p + n);
    free(p);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Past a few thousand characters the layout only makes the runs slower.
    if (size > 64 * 1024)
        return 0;
    CTextObj text(RECT{0, 0, 2000, 400});
    text.SetText(u"ab");
    text.m_caretPos = text.m_selStart = text.m_selEnd = 1;
    const std::vector<BYTE> bytes(data, data + size);
    if (!text.PasteNative(bytes.data(), bytes.size(), VX_NATIVE_TEXT_VERSION)) {
        if (text.m_plainText.GetLength() != 2 || std::u16string(text.m_plainText.GetString()) != u"ab" ||
            RunsText(text) != u"ab")
            std::abort();
        return 0;
    }
    CheckInStep(text);
    // What was pasted copies out as a stream that, pasted at the same place (the Thai rule
    // looks at the neighbours), gives the same characters.
    const std::vector<BYTE> copy = CopyOut(text, 1, text.m_textLength - 1);
    CTextObj again(RECT{0, 0, 2000, 400});
    again.SetText(u"ab");
    again.m_caretPos = again.m_selStart = again.m_selEnd = 1;
    if (!again.PasteNative(copy.data(), copy.size(), VX_NATIVE_TEXT_VERSION))
        std::abort();
    CheckInStep(again);
    if (RunsText(again) != RunsText(text))
        std::abort();
    return 0;
}
