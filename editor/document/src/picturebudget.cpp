/*
 * Caps how many bytes the pictures decoded during one reading may take, and turns stored picture
 * data into BMP file bytes under that cap.
 */
#include "vx/document/picturebudget.h"

#include "vx/gdi/dib.h"

namespace vx {
namespace {

// The scope of the reading in progress on this thread.
struct Budget {
    bool open = false;
    std::uint64_t left = 0;
};
thread_local Budget t_budget;

} // namespace

PictureBudgetScope::PictureBudgetScope(std::uint64_t budget)
{
    // A nested scope leaves the outer budget in force, and only the scope that opened it closes
    // it.
    if (t_budget.open)
        return;
    t_budget = Budget{true, budget};
    m_owner = true;
}

PictureBudgetScope::~PictureBudgetScope()
{
    if (m_owner)
        t_budget = Budget{};
}

std::uint64_t PictureBytesLeft()
{
    return t_budget.open ? t_budget.left : kDocumentPictureBudget;
}

bool ChargePictureBytes(std::uint64_t bytes)
{
    // Comparing first keeps the unsigned subtraction from wrapping. With no scope open nothing is
    // deducted, so each picture is measured against the full default.
    if (bytes > PictureBytesLeft())
        return false;
    if (t_budget.open)
        t_budget.left -= bytes;
    return true;
}

std::vector<BYTE> ReadStoredPicture(const BYTE* data, std::size_t size)
{
    if (!data || size == 0)
        return {};
    Dib dib;
    const bool file = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const std::uint64_t left = PictureBytesLeft();
    const DibError e = file ? dib.ReadBmpFile(data, size, left) : dib.ReadPacked(data, size, left);
    if (e != DibError::None || dib.IsNull() || !ChargePictureBytes(PictureCost(dib.Width(), dib.Height())))
        return {};
    return dib.ToBmpFile();
}

} // namespace vx
