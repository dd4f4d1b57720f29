// The animation control on a QLabel and a QMovie that reads the animation's bytes from memory.
#include "vx/ui/animate.h"

#include "vx/base/fsutil.h"
#include "vx/ui/res.h"

#include <QtCore/QBuffer>
#include <QtGui/QMovie>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <fstream>
#include <iterator>

IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

QWidget* CAnimateCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* label = new QLabel(parentWidget);
    label->setAlignment((DWORD(cs.style) & ACS_CENTER) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
    return label;
}

LRESULT CAnimateCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The movie is the label's child and goes with it.
    if (message == WM_NCDESTROY) {
        // With the pointer cleared, later calls take their no-movie paths: Play returns FALSE and
        // GetCurrentFrame gives -1.
        m_pMovie = nullptr;
        m_bPlaying = false;
    }
    return CommonControlWnd::WindowProc(message, wParam, lParam);
}

BOOL CAnimateCtrl::Open(UINT nID, HINSTANCE hInst)
{
    vx::ResourceLibrary* lib = hInst ? hInst : vx::CurrentResourceLibrary();
    const std::vector<BYTE>* bytes = lib ? lib->FindAnimation(nID) : nullptr;
    if (!bytes) {
        // A failed lookup also closes the animation shown before, so the control does not go on
        // with old content.
        Close();
        return FALSE;
    }
    return OpenBytes(*bytes);
}

BOOL CAnimateCtrl::Open(LPCTSTR lpszFileName)
{
    // A null or empty name is a request to close, not an error, and so returns TRUE.
    if (!lpszFileName || !*lpszFileName)
        return Close();
    std::ifstream in(vx::NativePath(lpszFileName), std::ios::binary);
    if (!in) {
        Close();
        return FALSE;
    }
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return OpenBytes(bytes);
}

BOOL CAnimateCtrl::OpenBytes(const std::vector<BYTE>& bytes)
{
    // The old movie goes before the new bytes are tried, so a failure leaves the control empty.
    Close();
    auto* label = qobject_cast<QLabel*>(m_pWidget);
    if (!label || bytes.empty())
        return FALSE;
    auto* buffer = new QBuffer(label);
    // setData copies the bytes. The file version of Open passes a local vector, which is gone
    // while the movie still reads.
    buffer->setData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    buffer->open(QIODevice::ReadOnly);
    auto* movie = new QMovie(buffer, QByteArray(), label);
    // Every frame kept, so that a range can be played and a frame shown by number.
    movie->setCacheMode(QMovie::CacheAll);
    // A header alone makes a valid movie: the first frame must read too.
    if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentFrameNumber() != 0 || !movie->isValid()) {
        // The movie goes before the buffer it reads from, the same order as in Close.
        delete movie;
        delete buffer;
        return FALSE;
    }
    m_pMovie = movie;
    // The label is the context object, so the connection ends with it and the captured pointer is
    // not used after that.
    QObject::connect(movie, &QMovie::frameChanged, label, [this](int frame) { FrameShown(frame); });
    QObject::connect(movie, &QMovie::finished, label, [this] {
        // The flag is tested and cleared before the notice, so an end that FrameShown has already
        // reported is not sent twice.
        if (m_bPlaying) {
            m_bPlaying = false;
            Notify(ACN_STOP);
        }
    });
    label->setMovie(movie);
    movie->jumpToFrame(0);
    // Frame 0 to the last, repeated without end.
    if (m_dwStyle & ACS_AUTOPLAY)
        Play(0, 0xFFFF, UINT(-1));
    return TRUE;
}

BOOL CAnimateCtrl::Close()
{
    // Stop sends no ACN_STOP, so closing a playing animation is silent.
    Stop();
    if (auto* label = qobject_cast<QLabel*>(m_pWidget))
        label->setMovie(nullptr);
    if (m_pMovie) {
        // A QMovie does not own its device, so the pointer is fetched while the movie still exists
        // and the device is deleted after it.
        QIODevice* device = m_pMovie->device();
        delete m_pMovie;
        delete device;
        m_pMovie = nullptr;
    }
    return TRUE;
}

int CAnimateCtrl::GetFrameCount() const { return m_pMovie ? m_pMovie->frameCount() : 0; }

int CAnimateCtrl::GetCurrentFrame() const { return m_pMovie ? m_pMovie->currentFrameNumber() : -1; }

BOOL CAnimateCtrl::Play(UINT nFrom, UINT nTo, UINT nRep)
{
    if (!m_pMovie)
        return FALSE;
    // A format that cannot tell its frame count reports 0; the bound keeps the last index at 0
    // instead of -1.
    const int last = std::max(0, m_pMovie->frameCount() - 1);
    const int from = std::min(int(nFrom & 0xFFFF), last);
    // The end word 0xFFFF stands for the last frame, and larger indexes are cut to it. With 10
    // frames, both 0xFFFF and 20 give 9.
    const int to = (nTo & 0xFFFF) == 0xFFFF ? last : std::min(int(nTo & 0xFFFF), last);
    if (from > to)
        return FALSE;
    // This clears m_bPlaying, so FrameShown ignores the jump to the first frame below.
    Stop();
    m_nFrom = from;
    m_nTo = to;
    m_nRepeats = nRep == UINT(-1) ? -1 : int(nRep);
    m_nLoops = 0;
    m_pMovie->jumpToFrame(from);
    // A single frame or zero repeats is a plain seek: the frame is shown, and no ACN_START is
    // sent.
    if (from == to || m_nRepeats == 0)
        return TRUE;
    m_bPlaying = true;
    // Stop leaves a running movie paused, so a replay resumes it; start is for one that is not
    // running.
    if (m_pMovie->state() == QMovie::Paused)
        m_pMovie->setPaused(false);
    else
        m_pMovie->start();
    Notify(ACN_START);
    return TRUE;
}

void CAnimateCtrl::FrameShown(int frame)
{
    if (!m_bPlaying || !m_pMovie)
        return;
    if (frame == m_nTo) {
        // One repeat is counted each time the end frame shows. With two repeats the first arrival
        // gives 1 and plays on, the second gives 2 and stops on that frame.
        if (m_nRepeats != -1 && ++m_nLoops >= m_nRepeats) {
            Stop();
            Notify(ACN_STOP);
        }
        return;
    }
    // For the range 3 to 6, frame 7 lands here and jumps back to 3; so does frame 0 when the movie
    // itself starts over.
    if (frame < m_nFrom || frame > m_nTo)
        m_pMovie->jumpToFrame(m_nFrom);
}

BOOL CAnimateCtrl::Stop()
{
    if (m_pMovie && m_pMovie->state() == QMovie::Running)
        m_pMovie->setPaused(true);
    m_bPlaying = false;
    return TRUE;
}

BOOL CAnimateCtrl::IsPlaying() const { return m_bPlaying ? TRUE : FALSE; }

LRESULT CAnimateCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ACM_OPENW:
        if (!lParam)
            return Close();
        // A value that fits in 16 bits is a resource id, as MAKEINTRESOURCE packs it; anything
        // larger is a pointer to a file name.
        if ((DWORD_PTR(lParam) >> 16) == 0)
            return Open(UINT(lParam), reinterpret_cast<HINSTANCE>(wParam));
        return Open(reinterpret_cast<LPCTSTR>(lParam));
    case ACM_PLAY:
        // The low word is the first frame and the high word the last. An lParam of MAKELONG(0, -1)
        // thus gives 0 and 0xFFFF, the whole animation.
        return Play(LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)), UINT(wParam));
    case ACM_STOP:
        return Stop();
    case ACM_ISPLAYING:
        return IsPlaying();
    default:
        return CommonControlWnd::DefWindowProc(message, wParam, lParam);
    }
}
