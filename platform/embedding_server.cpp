/*
 * Serves one embedded object to its container over a pair of descriptors. The document captures
 * the object's state in a fixed order: the item's extent, then the document's serialised data,
 * then an SVG picture drawn at the extent's size. The link decodes the container's frames, drives
 * the document through HELLO, LOAD, DOVERB, PAPER and CLOSE, and writes CHANGED, SAVED, CLOSED or
 * FAILED frames back. The link is either Running, Closed or Broken, and once it is not Running,
 * reading and sending do nothing. HELLO must come first, and CHANGED or SAVED go out only after a
 * new object is made or a LOAD succeeds.
 */
#include "platform/embedding_server.h"

#include "platform/embedding.h"
#include "platform/gdi.h"
#include "platform/memory_file.h"
#include "platform/svg_picture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>

// ---------------------------------------------------------------------------------------------
// The item and the document

COleServerItem::COleServerItem(COleServerDoc* document, BOOL autoDelete)
    : m_pDocument(document), m_autoDelete(autoDelete)
{
}

void COleServerItem::Serialize(CArchive&) {}

BOOL COleServerItem::OnGetExtent(DWORD, SIZE&) { return FALSE; }

COleServerDoc::COleServerDoc() = default;

COleServerDoc::~COleServerDoc()
{
    // An item that is not auto-deleted belongs to whoever made it.
    if (m_item && !m_item->IsAutoDelete())
        m_item.release();
}

// Clears the contents and marks the document unmodified. An override that returns FALSE makes a
// new-object HELLO end the link with FAILED.
BOOL COleServerDoc::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

COleServerItem* COleServerDoc::GetEmbeddedItem()
{
    // The item is made lazily. If OnGetEmbeddedItem returns null, nothing is kept and the next
    // call asks again.
    if (!m_item)
        m_item.reset(OnGetEmbeddedItem());
    return m_item.get();
}

void COleServerDoc::UpdateAllItems(intptr_t)
{
    // The hint is ignored. With no link nothing happens, and the link itself sends nothing until
    // it has started.
    if (m_link != nullptr)
        m_link->SendChanged();
}

void COleServerDoc::UpdateAllViews(intptr_t hint)
{
    if (m_viewUpdater)
        m_viewUpdater(hint);
}

Embedding::OBJECT_STATE COleServerDoc::CaptureState()
{
    Embedding::OBJECT_STATE state;
    // The extent first: a server may keep the extent it reports in its data.
    COleServerItem* item = GetEmbeddedItem();
    SIZE extent{};
    // An extent counts only when both sides are positive and within kMaxExtent; otherwise the
    // state keeps its default extent and gets no picture.
    const bool hasExtent = item != nullptr && item->OnGetExtent(DVASPECT_CONTENT, extent) && extent.cx > 0 &&
                           extent.cy > 0 && extent.cx <= Embedding::kMaxExtent && extent.cy <= Embedding::kMaxExtent;
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Close();
        state.storage = file.Detach();
    }
    // The size limit is checked after the whole stream is stored. Throwing here makes SendState
    // answer FAILED instead of sending an oversized stream.
    if (state.storage.size() > Embedding::kMaxStorage)
        throw CArchiveException(CArchiveException::genericException);
    if (!hasExtent)
        return state;  // no extent: the container keeps its own, and its picture
    state.extent = extent;
    // The picture: the item draws at 96 dots per inch into a viewport of the extent's pixels.
    SIZE pixels{std::max(MulDiv(extent.cx, 96, 2540), 1), std::max(MulDiv(extent.cy, 96, 2540), 1)};
    std::vector<uint8_t> svg = RecordSvgPicture(pixels.cx, pixels.cy, [&](CDC* dc) {
        // With window and viewport extents equal, one logical unit is one pixel. The item gets a
        // copy of the extent because OnDraw may change its argument.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetViewportOrg(0, 0);
        dc->SetViewportExt(pixels.cx, pixels.cy);
        dc->SetWindowExt(pixels.cx, pixels.cy);
        SIZE proposed = extent;
        item->OnDraw(dc, proposed);
    });
    // A picture that is empty or over kMaxPicture is dropped; the state still carries the extent
    // and the data, with the picture kind left at its default.
    if (!svg.empty() && svg.size() <= Embedding::kMaxPicture) {
        state.pictureKind = Embedding::kSvgPicture;
        state.picture = std::move(svg);
    }
    return state;
}

// ---------------------------------------------------------------------------------------------
// The link

int CEmbeddingServer::TakeStandardOutput()
{
    // The duplicate keeps the container's channel open once descriptor 1 is pointed at standard
    // error. Either call failing returns -1.
    const int channel = dup(1);
    if (channel < 0 || dup2(2, 1) < 0)
        return -1;
    // A container that went away ends the writes with an error, not the process with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return channel;
}

CEmbeddingServer::CEmbeddingServer(COleServerDoc* document, int inputFd, int outputFd)
    : m_document(document), m_input(inputFd), m_output(outputFd)
{
    // Registering here lets UpdateAllItems reach the link; the destructor clears it so the
    // document never calls a destroyed link.
    if (m_document != nullptr)
        m_document->SetServerLink(this);
}

CEmbeddingServer::~CEmbeddingServer()
{
    if (m_document != nullptr)
        m_document->SetServerLink(nullptr);
}

bool CEmbeddingServer::Write(const std::vector<uint8_t>& bytes)
{
    // Partial writes continue from where they stopped, and EINTR retries. An error or a zero-byte
    // write marks the link Broken. An empty buffer returns true without writing.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_output, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_state = State::Broken;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void CEmbeddingServer::Fail(std::string_view reason)
{
    // FAILED goes out at most once and only while Running; the link ends Broken whether or not
    // that write succeeds.
    if (m_state != State::Running)
        return;
    Write(Embedding::EncodeFailed(reason));
    m_state = State::Broken;
}

void CEmbeddingServer::SendState(uint16_t code)
{
    // The data is remembered only after its frame was fully written, so LastSentStorage is what
    // the container actually received. Exceptions other than the two caught here pass to the
    // caller.
    if (m_state != State::Running || m_document == nullptr)
        return;
    Embedding::OBJECT_STATE state;
    try {
        state = m_document->CaptureState();
    } catch (const CArchiveException&) {
        // The container keeps the data it has rather than a cut or empty stream.
        Fail("the object could not be stored");
        return;
    } catch (const std::bad_alloc&) {
        Fail("out of memory while storing the object");
        return;
    }
    if (Write(Embedding::EncodeState(code, state)))
        m_lastSentStorage = std::move(state.storage);
}

void CEmbeddingServer::SendChanged()
{
    // Before the first state the container is still waiting for the answer to its HELLO.
    if (m_started)
        SendState(Embedding::kChanged);
}

void CEmbeddingServer::SendSaved()
{
    if (m_started)
        SendState(Embedding::kSaved);
}

void CEmbeddingServer::SendClosed()
{
    // The state becomes Closed only if CLOSED was written; a failed write has already left it
    // Broken.
    if (m_state != State::Running)
        return;
    if (Write(Embedding::EncodeClosed()))
        m_state = State::Closed;
}

CEmbeddingServer::State CEmbeddingServer::Feed(std::span<const uint8_t> bytes)
{
    // The loop checks the state before each frame because Handle may end the link partway through
    // a buffer. Frames after a CLOSE or a failure stay unhandled.
    if (m_state != State::Running)
        return m_state;
    m_reader.Feed(bytes);
    Embedding::FRAME frame;
    while (m_state == State::Running) {
        // NeedMore leaves the partial frame inside the reader until the next Feed completes it.
        const auto result = m_reader.Next(&frame);
        if (result == Embedding::CFrameReader::Result::NeedMore)
            break;
        if (result == Embedding::CFrameReader::Result::Broken) {
            m_state = State::Broken;
            break;
        }
        Handle(frame);
    }
    return m_state;
}

void CEmbeddingServer::Handle(const Embedding::FRAME& frame)
{
    switch (frame.code) {
    case Embedding::kHello: {
        const auto hello = Embedding::DecodeHello(frame.payload);
        // A second HELLO is treated like a malformed one.
        if (!hello || m_helloSeen) {
            Fail("unexpected or malformed HELLO");
            return;
        }
        m_helloSeen = true;
        // For a new object, the first CHANGED is the answer to HELLO; otherwise the link waits for
        // LOAD to supply the data.
        if (hello->isNew) {
            if (!m_document->OnNewDocument()) {
                Fail("the new object could not be made");
                return;
            }
            m_started = true;
            SendState(Embedding::kChanged);
        }
        return;
    }
    case Embedding::kLoad: {
        const auto storage = Embedding::DecodeLoad(frame.payload);
        // LOAD is accepted only between HELLO and the first state, so at most once and never after
        // a new-object HELLO.
        if (!storage || !m_helloSeen || m_started) {
            Fail("unexpected or malformed LOAD");
            return;
        }
        try {
            // Contents are cleared before reading so no earlier data mixes with the loaded stream.
            // Exceptions of other types pass out of Feed.
            m_document->DeleteContents();
            CMemFile file(*storage);
            CArchive ar(&file, CArchive::load);
            m_document->Serialize(ar);
        } catch (const CArchiveException&) {
            Fail("the object's data could not be read");
            return;
        } catch (const CFileException&) {
            Fail("the object's data could not be read");
            return;
        }
        // Loaded data counts as unmodified, and the CHANGED that follows sends the state as this
        // server stores it again.
        m_document->SetModifiedFlag(FALSE);
        m_started = true;
        SendState(Embedding::kChanged);
        return;
    }
    case Embedding::kDoVerb: {
        const auto verb = Embedding::DecodeDoVerb(frame.payload);
        if (!verb || !m_started) {
            Fail("unexpected or malformed DOVERB");
            return;
        }
        if (m_onVerb)
            m_onVerb(*verb);
        return;
    }
    case Embedding::kPaper: {
        auto paper = Embedding::DecodePaper(frame.payload);
        // PAPER may arrive any time after HELLO, even before the first state, and each one
        // replaces the last.
        if (!paper || !m_helloSeen) {
            Fail("unexpected or malformed PAPER");
            return;
        }
        // The paper the object belongs to now: a new name replaces the former one's files.
        m_document->SetContainerPaper(std::move(*paper));
        return;
    }
    case Embedding::kClose: {
        // CLOSE is accepted at any point, even before HELLO.
        const auto save = Embedding::DecodeClose(frame.payload);
        if (!save) {
            Fail("malformed CLOSE");
            return;
        }
        if (*save && m_started) {
            SendState(Embedding::kSaved);
            // If the SAVED state could not be captured or written, the link is already Failed or
            // Broken and no CLOSED follows.
            if (m_state != State::Running)
                return;
        }
        Write(Embedding::EncodeClosed());
        if (m_state == State::Running)
            m_state = State::Closed;
        return;
    }
    default:
        // A frame only a server sends has no place here.
        m_state = State::Broken;
        return;
    }
}

CEmbeddingServer::State CEmbeddingServer::Run()
{
    // Bytes are read in pieces of up to 64 KiB; the frame reader joins frames that span pieces.
    uint8_t buffer[65536];
    while (m_state == State::Running) {
        const ssize_t n = read(m_input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte read is the end of the input.
        if (n <= 0) {
            // The container went away without closing: nothing more can be told.
            m_state = State::Broken;
            break;
        }
        // The result is not needed here because the loop condition rereads the state Feed leaves.
        Feed(std::span<const uint8_t>(buffer, size_t(n)));
    }
    return m_state;
}
