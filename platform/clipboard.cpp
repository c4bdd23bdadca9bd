/*
 * Emulates a Windows-style clipboard API on top of Qt's clipboard. Private format names are
 * registered in a process-wide table that gives each name a numeric id from kFirstPrivateFormat
 * upward and a MIME type derived from the name. The byte-level set, test and get calls map an id
 * through that table to one MIME entry. Text calls read Qt's text or a text/plain entry whose
 * charset is UTF-8 or a Shift_JIS alias. DIB calls turn a packed DIB into a Qt image, and turn a
 * clipboard picture back into a packed DIB through the picture layer. CClipboardContents snapshots
 * the clipboard with Take and puts it back with Restore.
 */
#include "platform/clipboard.h"

#include "platform/image_files.h"
#include "platform/packed_dib.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Ids below this are never handed out, so ClipboardFormatMimeType rejects them and maps every
// higher id to an index of mimeTypes.
constexpr UINT kFirstPrivateFormat = 0xC000;

// Both members are guarded by lock. Entries are only appended, so an id stays valid and its MIME
// type sits at index id minus kFirstPrivateFormat.
struct FormatTable {
    std::mutex lock;
    std::map<std::string, UINT> ids;
    std::vector<std::string> mimeTypes;  // by id − kFirstPrivateFormat
};

FormatTable& Formats()
{
    // Built on first use and shared by every thread through lock.
    static FormatTable table;
    return table;
}

// Name bytes outside letters, digits, '_', '-' and '.' are percent-encoded, so any name gives
// a valid MIME subtype.
std::string MimeTypeOf(const std::string& name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Example: the name "my fmt" gives "application/x-qn-my%20fmt", because the space byte is
    // 0x20, whose high nibble is 2 and low nibble is 0.
    std::string type = "application/x-qn-";
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (plain) {
            type += static_cast<char>(c);
        } else {
            type += '%';
            type += kHex[c >> 4];
            type += kHex[c & 15];
        }
    }
    return type;
}

QClipboard* SystemClipboard()
{
    // Null unless a QGuiApplication exists, because QGuiApplication::clipboard needs one; every
    // caller treats null as failure.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::clipboard()
                                                                                  : nullptr;
}

}  // namespace

UINT RegisterClipboardFormat(const char* name)
{
    // A null or empty name yields 0, which is below every id, so later calls made with it fail.
    if (name == nullptr || *name == '\0')
        return 0;
    FormatTable& table = Formats();
    std::lock_guard guard(table.lock);
    const auto found = table.ids.find(name);
    // Registering the same name again returns its first id rather than a new one.
    if (found != table.ids.end())
        return found->second;
    // The id is taken from the vector size before push_back: the first name gets
    // kFirstPrivateFormat, the second gets kFirstPrivateFormat plus 1.
    const UINT id = kFirstPrivateFormat + static_cast<UINT>(table.mimeTypes.size());
    table.mimeTypes.push_back(MimeTypeOf(name));
    table.ids.emplace(name, id);
    return id;
}

std::string ClipboardFormatMimeType(UINT format)
{
    FormatTable& table = Formats();
    std::lock_guard guard(table.lock);
    // The subtraction runs only after the lower bound holds, so the unsigned value cannot wrap.
    if (format < kFirstPrivateFormat || format - kFirstPrivateFormat >= table.mimeTypes.size())
        return {};
    return table.mimeTypes[format - kFirstPrivateFormat];
}

bool SetClipboardData(UINT format, std::span<const BYTE> bytes)
{
    const std::string type = ClipboardFormatMimeType(format);
    QClipboard* clipboard = SystemClipboard();
    if (type.empty() || clipboard == nullptr)
        return false;
    // The new MIME data replaces everything on the clipboard, including formats put there by
    // others.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(type.c_str()),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);  // the clipboard owns the data from here
    return true;
}

bool IsClipboardFormatAvailable(UINT format)
{
    const std::string type = ClipboardFormatMimeType(format);
    QClipboard* clipboard = SystemClipboard();
    if (type.empty() || clipboard == nullptr)
        return false;
    const QMimeData* data = clipboard->mimeData();
    return data != nullptr && data->hasFormat(QString::fromLatin1(type.c_str()));
}

bool GetClipboardData(UINT format, std::vector<BYTE>& out)
{
    // out is emptied first, so a false return always leaves it empty.
    out.clear();
    if (!IsClipboardFormatAvailable(format))
        return false;
    const QByteArray bytes =
        SystemClipboard()->mimeData()->data(QString::fromLatin1(ClipboardFormatMimeType(format).c_str()));
    out.assign(bytes.begin(), bytes.end());
    return true;
}

namespace {

// The charsets of text/plain read as code page 932.
bool IsJapaneseLegacyCharset(QString type)
{
    // Normalising first lets "Text/Plain; charset=\"Shift_JIS\"" match, since it becomes
    // "text/plain;charset=shift_jis".
    type = type.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('"'));
    if (!type.startsWith(QLatin1String("text/plain;")))
        return false;
    const qsizetype at = type.indexOf(QLatin1String("charset="));
    if (at < 0)
        return false;
    // The 8 skips "charset="; the charset runs from there to the next ';' or to the end.
    QString charset = type.mid(at + 8);
    charset = charset.left(charset.indexOf(QLatin1Char(';')) < 0 ? charset.size() : charset.indexOf(QLatin1Char(';')));
    static const char* const kNames[] = {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932",
                                         "ms_kanji", "csshiftjis", "ms932"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&charset](const char* name) { return charset == QLatin1String(name); });
}

}  // namespace

bool SetClipboardUnicodeText(std::u16string_view text)
{
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr)
        return false;
    auto* data = new QMimeData;
    // setText also replaces every other format on the clipboard.
    data->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    clipboard->setMimeData(data);
    return true;
}

bool GetClipboardUnicodeText(std::u16string& out)
{
    out.clear();
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return false;
    // Qt's own text wins; otherwise the first text/plain entry whose normalised type contains
    // charset=utf-8 is decoded.
    if (data->hasText()) {
        out = data->text().toStdU16String();
    } else {
        // Text tagged as UTF-8 under a charset parameter.
        const QStringList formats = data->formats();
        const auto utf8 = std::find_if(formats.begin(), formats.end(), [](const QString& type) {
            const QString t = type.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('"'));
            return t.startsWith(QLatin1String("text/plain;")) && t.contains(QLatin1String("charset=utf-8"));
        });
        if (utf8 == formats.end())
            return false;
        out = QString::fromUtf8(data->data(*utf8)).toStdU16String();
    }
    // The text ends at the first NUL character; anything after it is dropped.
    if (const size_t zero = out.find(u'\0'); zero != std::u16string::npos)
        out.resize(zero);
    return true;
}

bool GetClipboardCp932Text(std::string& out)
{
    out.clear();
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return false;
    // The first format in Qt's order with a Shift_JIS alias wins, and its bytes are returned
    // unconverted, cut at the first NUL.
    for (const QString& type : data->formats()) {
        if (!IsJapaneseLegacyCharset(type))
            continue;
        const QByteArray bytes = data->data(type);
        out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (const size_t zero = out.find('\0'); zero != std::string::npos)
            out.resize(zero);
        return true;
    }
    return false;
}

// Format 0 means the image goes on the clipboard with no extra entry.
bool SetClipboardDib(std::span<const BYTE> packedDib) { return SetClipboardDibWithData(packedDib, 0, {}); }

bool SetClipboardDibWithData(std::span<const BYTE> packedDib, UINT format, std::span<const BYTE> bytes)
{
    QClipboard* clipboard = SystemClipboard();
    const std::string type = format != 0 ? ClipboardFormatMimeType(format) : std::string();
    // A nonzero format that was never registered fails the whole call instead of writing the image
    // alone.
    if (clipboard == nullptr || !IsValidPackedDib(packedDib) || (format != 0 && type.empty()))
        return false;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(packedDib.data());
    // Pixel data starts right after the header and colour table; a header size of 0 is treated as
    // failure.
    const size_t header = DibHeaderAndColorTableSize(info, packedDib.size());
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    if (header == 0 || !DecodeDib(info, packedDib.data() + header, packedDib.size() - header, &width, &height, &pixels))
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // Row y of the decoded pixels starts at y times width, which matches the order the loop
        // writes scan lines.
        const uint32_t* source = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | source[x];
    }
    auto* data = new QMimeData;
    data->setImageData(image);
    if (!type.empty())
        data->setData(QString::fromLatin1(type.c_str()),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);
    return true;
}

bool GetClipboardDib(std::vector<BYTE>& out)
{
    out.clear();
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return false;
    // The encoded picture when the clipboard has one, else Qt's own image in PNG form; either
    // way the picture layer decodes it under its limits.
    QByteArray encoded;
    // Encoded bytes are preferred in the order PNG, BMP, JPEG, and the first present wins.
    for (const char* type : {"image/png", "image/bmp", "image/jpeg"}) {
        if (data->hasFormat(QLatin1String(type))) {
            encoded = data->data(QLatin1String(type));
            break;
        }
    }
    if (encoded.isEmpty() && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            return false;
    }
    // The size is bounded by kMaxPictureBytes before any decoding starts.
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) > kMaxPictureBytes)
        return false;
    IMAGE_FILE_FACTS facts;
    HGLOBAL dib = DecodeImageToDib(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(encoded.constData()), static_cast<size_t>(encoded.size())),
        &facts);
    if (dib == nullptr)
        return false;
    // The global block is copied out and then freed on every path; the copy is checked again as a
    // packed DIB.
    const size_t size = GlobalSize(dib);
    if (const void* bytes = GlobalLock(dib)) {
        out.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    if (!IsValidPackedDib(out)) {
        out.clear();
        return false;
    }
    return true;
}

// Each format is kept as raw bytes, and the image is kept apart as a QImage.
struct CClipboardContents::SAVED {
    std::vector<std::pair<QString, QByteArray>> formats;
    QImage image;
};

CClipboardContents::CClipboardContents() = default;

CClipboardContents::~CClipboardContents() = default;

void CClipboardContents::Take()
{
    // Only the first call records anything; later calls keep that first snapshot even if the
    // clipboard has changed since.
    if (m_taken)
        return;
    m_taken = true;
    // The snapshot is created before the clipboard is checked, so an empty clipboard still counts
    // as taken and Restore will clear the clipboard.
    m_saved = std::make_unique<SAVED>();
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return;
    // Qt keeps an image as an object, not as bytes under its format.
    if (data->hasImage())
        m_saved->image = qvariant_cast<QImage>(data->imageData());
    // Qt's image format is skipped here because the image is restored through setImageData
    // instead.
    for (const QString& type : data->formats())
        if (type != QLatin1String("application/x-qt-image"))
            m_saved->formats.emplace_back(type, data->data(type));
}

void CClipboardContents::Restore()
{
    QClipboard* clipboard = SystemClipboard();
    if (!m_taken || m_saved == nullptr || clipboard == nullptr)
        return;
    // When nothing was saved, the clipboard is cleared rather than left holding whatever was put
    // there after Take.
    if (m_saved->formats.empty() && m_saved->image.isNull()) {
        clipboard->clear();
        return;
    }
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : m_saved->formats)
        data->setData(type, bytes);
    if (!m_saved->image.isNull())
        data->setImageData(m_saved->image);
    clipboard->setMimeData(data);
}
