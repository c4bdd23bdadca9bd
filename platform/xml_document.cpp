// The XML document: loading from files and texts with the encodings the documents use, parse
// errors, saving, and the document's properties.
#include "platform/xml.h"
#include "platform/xml_internal.h"

#include "platform/codepage.h"
#include "platform/heap.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"

#include <memory>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Files larger than this are refused before they are read.
constexpr std::uintmax_t kMaxFileBytes = 256u * 1024u * 1024u;

// How a file's first bytes mark it as UTF-16: by a byte order mark, which is skipped, or by an
// XML declaration's "<?" in either order.
struct Utf16Form {
    bool utf16 = false;
    bool bigEndian = false;
    size_t markBytes = 0;
};

Utf16Form Utf16FormOf(std::string_view head)
{
    const auto starts = [head](std::string_view prefix) { return head.substr(0, prefix.size()) == prefix; };
    if (starts("\xFF\xFE"))
        return {true, false, 2};
    if (starts("\xFE\xFF"))
        return {true, true, 2};
    if (starts(std::string_view("<\0?\0", 4)))
        return {true, false, 0};
    if (starts(std::string_view("\0<\0?", 4)))
        return {true, true, 0};
    return {};
}

// True when nothing is left to read: a file that grew after its size was taken is not read in part.
bool AtEnd(std::FILE* file)
{
    return std::fgetc(file) == EOF && std::feof(file) != 0;
}

// Reads the rest of a UTF-16 file of length bytes, whose head is read already, into text as
// UTF-8, a piece at a time, so that its bytes are never held whole beside their UTF-8. False when
// the file does not hold the length it had.
bool ReadUtf16AsUtf8(std::FILE* file, std::string_view head, const Utf16Form& form, size_t length, std::string& text,
                     PaperFileRead& read)
{
    constexpr size_t kPieceBytes = 1024 * 1024;
    // Room for the head, or for what a piece leaves: a high surrogate and an odd byte.
    std::unique_ptr<char[]> piece(new char[kPieceBytes + 4]);
    // UTF-8 takes at most one and a half bytes for each of UTF-16's; markup takes a half.
    text.reserve(length - length / 4);
    AskLargePagesForHeapGrowth();
    size_t held = head.size() - form.markBytes;
    std::memcpy(piece.get(), head.data() + form.markBytes, held);
    size_t left = length - head.size();
    for (;;) {
        const size_t want = std::min(left, kPieceBytes);
        if (want > 0 && std::fread(piece.get() + held, 1, want, file) != want)
            return false;
        read.Add(std::string_view(piece.get() + held, want));
        left -= want;
        held += want;
        const bool more = left > 0;
        const size_t taken = AppendUtf16BytesAsUtf8(std::string_view(piece.get(), held), form.bigEndian, more, text);
        std::memmove(piece.get(), piece.get() + taken, held - taken);
        held -= taken;
        if (!more)
            return AtEnd(file);
    }
}

std::unordered_map<xmlDocPtr, XmlDocument::Impl*>& Registry()
{
    static std::unordered_map<xmlDocPtr, XmlDocument::Impl*> registry;
    return registry;
}
std::mutex g_registryMutex;

// The value of the encoding pseudo-attribute of a leading XML declaration; empty when none.
std::string DeclaredEncodingOf(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml")
        return {};
    const size_t end = text.find("?>");
    if (end == std::string_view::npos)
        return {};
    std::string_view decl = text.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return {};
    ++at;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return {};
    const char quote = decl[at++];
    const size_t close = decl.find(quote, at);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(at, close - at));
}

bool IsXmlBlank(const xmlChar* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

bool IsXslText(xmlNodePtr element)
{
    return element->type == XML_ELEMENT_NODE && element->ns && xmlStrEqual(element->name, BAD_CAST "text") &&
           xmlStrEqual(element->ns->href, BAD_CAST "http://www.w3.org/1999/XSL/Transform");
}

// Drops white-space-only text nodes as the original DOM does by default, except where
// xml:space="preserve" is in force and inside xsl:text, whose spaces are output.
void StripWhiteSpace(xmlNodePtr parent, bool preserve)
{
    xmlNodePtr next = nullptr;
    for (xmlNodePtr child = parent->children; child; child = next) {
        next = child->next;
        if (child->type == XML_TEXT_NODE) {
            if (!preserve && IsXmlBlank(child->content) && !IsXslText(parent)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
        } else if (child->type == XML_ELEMENT_NODE) {
            bool childPreserve = preserve;
            if (xmlChar* space = xmlGetNsProp(child, BAD_CAST "space", XML_XML_NAMESPACE)) {
                if (xmlStrEqual(space, BAD_CAST "preserve"))
                    childPreserve = true;
                else if (xmlStrEqual(space, BAD_CAST "default"))
                    childPreserve = false;
                xmlFree(space);
            }
            StripWhiteSpace(child, childPreserve);
        }
    }
}

// True when text holds a character that code page 932 cannot hold.
bool HasCharacterOutsideCp932(const xmlChar* text)
{
    if (!text)
        return false;
    const std::u16string wide = xmlutil::ToUtf16(text);
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit < 0x80)
            continue;
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return true;
        const std::string narrow = WideToCp932(std::u16string_view(&wide[i], 1));
        if (narrow == "?")
            return true;
    }
    return false;
}

// Characters outside code page 932 can be written as character references in text, but not in
// a CDATA section; such sections become text, which holds the same characters.
void ConvertCdataOutsideCp932(xmlNodePtr node)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_CDATA_SECTION_NODE && HasCharacterOutsideCp932(child->content))
            child->type = XML_TEXT_NODE;
        else if (child->type == XML_ELEMENT_NODE)
            ConvertCdataOutsideCp932(child);
    }
}

bool HasCdataOutsideCp932(xmlNodePtr node)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_CDATA_SECTION_NODE && HasCharacterOutsideCp932(child->content))
            return true;
        if (child->type == XML_ELEMENT_NODE && HasCdataOutsideCp932(child))
            return true;
    }
    return false;
}

// True when a name, a comment or a processing instruction of the tree holds a character that
// code page 932 cannot hold: unlike text and attribute values, these have no character
// references, so such a file would not load back.
bool HasMarkupOutsideCp932(xmlNodePtr top)
{
    const auto nameOutside = [](const xmlChar* name, xmlNsPtr ns) {
        return HasCharacterOutsideCp932(name) || (ns && HasCharacterOutsideCp932(ns->prefix));
    };
    // Walks the tree in document order through the sibling and parent links, without recursion.
    for (xmlNodePtr node = top->children; node && node != top;) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
            if (nameOutside(node->name, node->ns))
                return true;
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
                if (HasCharacterOutsideCp932(ns->prefix))
                    return true;
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                if (nameOutside(attribute->name, attribute->ns))
                    return true;
            break;
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_DTD_NODE:
            if (HasCharacterOutsideCp932(node->name) ||
                ((node->type == XML_PI_NODE || node->type == XML_COMMENT_NODE) &&
                 HasCharacterOutsideCp932(node->content)))
                return true;
            break;
        default:
            break;
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node != top && !node->next)
            node = node->parent;
        if (node != top)
            node = node->next;
    }
    return false;
}

bool IsXmlTextUtf8(const xmlChar* text) { return !text || IsXmlText(xmlutil::ToUtf16(text)); }

// True when every name and text of the tree is one an XML 1.0 parser accepts: libxml2 writes
// a control character as a character reference that no parser reads back, so a document
// holding one would be saved as a file that cannot be opened again.
bool HoldsOnlyXmlText(xmlNodePtr top)
{
    const auto nameOk = [](const xmlChar* name, xmlNsPtr ns) {
        return IsXmlTextUtf8(name) && (!ns || IsXmlTextUtf8(ns->prefix));
    };
    // Walks the tree in document order through the sibling and parent links, without recursion.
    for (xmlNodePtr node = top->children; node && node != top;) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
            if (!nameOk(node->name, node->ns))
                return false;
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                if (!nameOk(attribute->name, attribute->ns))
                    return false;
                for (xmlNodePtr value = attribute->children; value; value = value->next)
                    if (!IsXmlTextUtf8(value->content))
                        return false;
            }
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            if (!IsXmlTextUtf8(node->name) || !IsXmlTextUtf8(node->content))
                return false;
            break;
        default:
            break;
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node != top && !node->next)
            node = node->parent;
        if (node != top)
            node = node->next;
    }
    return true;
}

XmlNode CheckedCreation(XmlDocument::Impl& impl, xmlNodePtr node)
{
    if (!node)
        throw XmlError("The node could not be created");
    try {
        impl.detached.insert(node);
        return XmlAccess::Make(node);
    } catch (...) {
        // Nothing refers to the new node yet: it goes, and the failure is passed on.
        impl.detached.erase(node);
        if (node->type == XML_ATTRIBUTE_NODE)
            xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
        else
            xmlFreeNode(node);
        throw;
    }
}

void ValidateName(const std::string& name)
{
    if (!xmlutil::IsQualifiedName(name))
        throw XmlError("Not a valid XML name: " + name);
}

}  // namespace

namespace xmlutil {


XmlDocument::Impl* ImplOf(xmlDocPtr doc)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    const auto found = Registry().find(doc);
    return found == Registry().end() ? nullptr : found->second;
}

void RegisterDocument(xmlDocPtr doc, XmlDocument::Impl* impl)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry()[doc] = impl;
}

void UnregisterDocument(xmlDocPtr doc)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry().erase(doc);
}

std::string ToUtf8(std::u16string_view text) { return Utf16ToUtf8(text); }

void StripBlankText(xmlNodePtr top, bool preserveWhiteSpace) { StripWhiteSpace(top, preserveWhiteSpace); }

std::u16string ToUtf16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

std::u16string ToUtf16(const xmlChar* text)
{
    if (!text)
        return {};
    return ToUtf16(std::string_view(reinterpret_cast<const char*>(text)));
}


// Parses bytes as xmlCtxtReadMemory does, from a copy of them in the parser's own input
// buffer; release is called once the copy is made, so that the caller's text goes before the
// tree is built.
xmlDocPtr ReadCopy(xmlParserCtxtPtr ctxt, std::string_view bytes, const std::string& url, int options,
                   const std::function<void()>& release)
{
    xmlCtxtReset(ctxt);
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer)
        return nullptr;
    xmlParserInputPtr stream = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!stream) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    inputPush(ctxt, stream);
    if (release)
        release();
    xmlCtxtUseOptions(ctxt, options);
    if (!url.empty())
        stream->filename = reinterpret_cast<char*>(xmlStrdup(BAD_CAST url.c_str()));
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    return doc;
}

xmlDocPtr ParseDocument(std::string_view bytes, bool utf8, const std::string& url, bool preserveWhiteSpace,
                        XmlParseError& error, const std::function<void()>& release)
{
    EnsureInitialised();
    error = XmlParseError();
    error.url = ToUtf16(url);
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error.errorCode = XML_ERR_INTERNAL_ERROR;
        error.reason = u"The document is too large";
        return nullptr;
    }
    ErrorCapture capture;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error.errorCode = XML_ERR_NO_MEMORY;
        error.reason = u"Out of memory";
        return nullptr;
    }
    // Text already in UTF-8 is read as it stands, its declared encoding ignored: naming UTF-8
    // here would make the parser convert the whole text into a second buffer of its own.
    const int options = XML_PARSE_NONET | XML_PARSE_NOENT | (utf8 ? XML_PARSE_IGNORE_ENC : 0);
    xmlDocPtr doc = ReadCopy(ctxt, bytes, url, options, release);
    const bool failed = !doc || !ctxt->wellFormed || !ctxt->nsWellFormed || capture.HasError() ||
                        !xmlDocGetRootElement(doc);
    // Where the parser stopped: the place of an error reported without one (a failed encoding
    // conversion, a document without an element).
    const long stopLine = ctxt->input != nullptr ? ctxt->input->line : 0;
    const long stopColumn = ctxt->input != nullptr ? ctxt->input->col : 0;
    xmlFreeParserCtxt(ctxt);
    if (failed) {
        if (doc)
            xmlFreeDoc(doc);
        if (capture.HasError()) {
            const std::u16string keptUrl = error.url;
            error = capture.First();
            error.url = keptUrl;
        } else {
            error.errorCode = XML_ERR_DOCUMENT_EMPTY;
            error.reason = u"The document has no top-level element";
        }
        if (error.errorCode == 0)
            error.errorCode = XML_ERR_INTERNAL_ERROR;
        if (error.line <= 0 && stopLine > 0) {
            error.line = stopLine;
            error.linepos = stopColumn;
        }
        return nullptr;
    }
    if (!preserveWhiteSpace)
        StripWhiteSpace(reinterpret_cast<xmlNodePtr>(doc), false);
    return doc;
}

}  // namespace xmlutil

using namespace xmlutil;

void XmlDocument::Impl::FreeContent()
{
    if (!doc)
        return;
    for (xmlNodePtr node : detached)
        if (!node->parent)
            xmlFreeNode(node);
    detached.clear();
    UnregisterDocument(doc);
    xmlFreeDoc(doc);
    doc = nullptr;
}

void XmlDocument::Impl::ReplaceContent(xmlDocPtr newDoc)
{
    FreeContent();
    doc = newDoc;
    // libxml2 writes attribute values of a document without encoding as character references.
    if (doc && !doc->encoding)
        doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
    try {
        RegisterDocument(doc, this);
    } catch (...) {
        // An unregistered document is of no use: it goes, and the failure is passed on.
        xmlFreeDoc(doc);
        doc = nullptr;
        throw;
    }
}

XmlDocument::XmlDocument() : m_impl(std::make_unique<Impl>())
{
    EnsureInitialised();
    m_impl->ReplaceContent(xmlNewDoc(BAD_CAST "1.0"));
    if (!m_impl->doc)
        throw std::bad_alloc();
}

XmlDocument::~XmlDocument() { m_impl->FreeContent(); }

void XmlDocument::clear()
{
    m_impl->ReplaceContent(xmlNewDoc(BAD_CAST "1.0"));
    if (!m_impl->doc)
        throw std::bad_alloc();
}

bool XmlDocument::load(const std::string& path)
{
    XmlParseError& error = m_impl->parseError;
    const auto fail = [&](const std::string& reason) {
        m_impl->ReplaceContent(xmlNewDoc(BAD_CAST "1.0"));
        m_impl->declaredEncoding.clear();
        error = XmlParseError();
        error.errorCode = XML_IO_LOAD_ERROR;
        error.reason = ToUtf16(reason);
        error.url = ToUtf16(path);
        return false;
    };
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail("The file cannot be read: " + ec.message());
    if (size > kMaxFileBytes)
        return fail("The file is too large");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return fail(std::string("The file cannot be opened: ") + std::strerror(errno));
    const size_t length = static_cast<size_t>(size);
    char head[4];
    const size_t headLength = std::min<size_t>(length, sizeof head);
    if (std::fread(head, 1, headLength, file.get()) != headLength)
        return fail("The file cannot be read");
    // The bytes read, for the digest of an open's stamp of the file.
    PaperFileRead read(::fileno(file.get()));

    // UTF-16 is decoded as it is read; code page 932 is decoded here once read; other encodings
    // are left to the parser.
    std::string text;
    std::unique_ptr<char[]> buffer;
    std::string_view source;
    bool decoded = true;
    if (const Utf16Form form = Utf16FormOf(std::string_view(head, headLength)); form.utf16) {
        read.Add(std::string_view(head, headLength));
        if (!ReadUtf16AsUtf8(file.get(), std::string_view(head, headLength), form, length, text, read))
            return fail("The file cannot be read");
        read.Whole();
        source = text;
    } else {
        // Read into memory the read fills, not zeroed first: a paper's file is tens of megabytes.
        buffer.reset(new char[length + 1]);
        AskLargePagesForHeapGrowth();
        std::memcpy(buffer.get(), head, headLength);
        const size_t rest = length - headLength;
        if ((rest > 0 && std::fread(buffer.get() + headLength, 1, rest, file.get()) != rest) || !AtEnd(file.get()))
            return fail("The file cannot be read");
        const std::string_view bytes(buffer.get(), length);
        read.Add(bytes);
        read.Whole();
        source = bytes;
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            source = bytes.substr(3);
        else if (IsCp932EncodingName(DeclaredEncodingOf(bytes)))
            text = ToUtf8(Cp932ToWide(bytes));
        else
            decoded = false;
        if (decoded && source.data() == bytes.data()) {
            // Converted: the file's bytes go before the parser builds its tree.
            buffer.reset();
            source = text;
        }
    }
    file.reset();

    // The file's text goes once the parser has its own copy, before the tree is built.
    const std::string declaredEncoding = DeclaredEncodingOf(source);
    xmlDocPtr doc = ParseDocument(source, decoded, path, m_impl->preserveWhiteSpace, error, [&] {
        buffer.reset();
        std::string().swap(text);
    });
    m_impl->ReplaceContent(doc ? doc : xmlNewDoc(BAD_CAST "1.0"));
    m_impl->declaredEncoding = doc ? declaredEncoding : std::string();
    return doc != nullptr;
}

bool XmlDocument::loadXML(std::u16string_view text)
{
    if (!text.empty() && text.front() == u'\uFEFF')
        text.remove_prefix(1);
    const std::string utf8 = ToUtf8(text);
    xmlDocPtr doc = ParseDocument(utf8, true, std::string(), m_impl->preserveWhiteSpace, m_impl->parseError);
    m_impl->ReplaceContent(doc ? doc : xmlNewDoc(BAD_CAST "1.0"));
    m_impl->declaredEncoding = doc ? DeclaredEncodingOf(utf8) : std::string();
    return doc != nullptr;
}

const XmlParseError& XmlDocument::parseError() const { return m_impl->parseError; }

bool XmlDocument::save(const std::string& path, XmlEncoding encoding) const
{
    // The text goes to the file as it is written, never whole in memory beside the tree.
    bool written = false;
    const std::error_code error = ReplaceFileSafely(path, [&](SafeFileSink& sink) {
        written = writeTo([&](std::string_view bytes) { return sink.Write(bytes); }, encoding);
        return written;
    });
    return written && !error;
}

std::error_code XmlDocument::saveTemporary(const std::string& path, XmlEncoding encoding) const
{
    return WriteTemporaryFile(path, [&](SafeFileSink& sink) {
        return writeTo([&](std::string_view bytes) { return sink.Write(bytes); }, encoding);
    });
}

bool XmlDocument::saveToBytes(std::string* out, XmlEncoding encoding) const
{
    if (out == nullptr)
        return false;
    out->clear();
    // Gathered as libxml2 gathers a document in memory, then copied once at its final size.
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    if (buffer == nullptr)
        return false;
    const bool written = writeTo(
        [&buffer](std::string_view bytes) {
            return xmlBufferAdd(buffer.get(), reinterpret_cast<const xmlChar*>(bytes.data()),
                                static_cast<int>(bytes.size())) == 0;
        },
        encoding);
    if (written)
        out->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
    return written;
}

bool XmlDocument::writeTo(const std::function<bool(std::string_view)>& write, XmlEncoding encoding) const
{
    const std::string& declared = m_impl->declaredEncoding;
    if (encoding == XmlEncoding::Declared) {
        if (IsUtf16EncodingName(declared))
            encoding = XmlEncoding::Utf16;
        else if (IsCp932EncodingName(declared))
            encoding = XmlEncoding::Cp932;
        else
            encoding = XmlEncoding::Utf8;
    }
    std::string name = "UTF-8";
    if (encoding == XmlEncoding::Utf16)
        name = "UTF-16";
    else if (encoding == XmlEncoding::Cp932)
        name = IsCp932EncodingName(declared) ? declared : std::string("Shift-JIS");

    xmlDocPtr doc = m_impl->doc;
    if (!HoldsOnlyXmlText(reinterpret_cast<xmlNodePtr>(doc)))
        return false;
    if (encoding == XmlEncoding::Cp932 && HasMarkupOutsideCp932(reinterpret_cast<xmlNodePtr>(doc)))
        return false;
    xmlDocPtr copy = nullptr;
    if (encoding == XmlEncoding::Cp932 && HasCdataOutsideCp932(reinterpret_cast<xmlNodePtr>(doc))) {
        copy = xmlCopyDoc(doc, 1);
        if (!copy)
            return false;
        ConvertCdataOutsideCp932(reinterpret_cast<xmlNodePtr>(copy));
        doc = copy;
    }
    // The copy is freed on every way out, a failed allocation included.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> copyOwner(copy, &xmlFreeDoc);
    ErrorCapture capture;
    struct OUTPUT {
        const std::function<bool(std::string_view)>* write;
        bool failed = false;
    } output{&write};
    const auto writeChunk = [](void* context, const char* bytes, int length) -> int {
        auto* target = static_cast<OUTPUT*>(context);
        if (target->failed || length < 0 ||
            !(*target->write)(std::string_view(bytes, static_cast<size_t>(length)))) {
            target->failed = true;
            return -1;
        }
        return length;
    };
    xmlSaveCtxtPtr context = xmlSaveToIO(writeChunk, nullptr, &output, name.c_str(), 0);
    if (context == nullptr)
        return false;
    bool ok = xmlSaveDoc(context, doc) >= 0;
    ok = xmlSaveClose(context) >= 0 && ok;
    return ok && !output.failed;
}

bool IsXmlText(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r')
            return false;
        if (unit == 0xFFFE || unit == 0xFFFF || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

std::u16string XmlDocument::xml() const { return ToUtf16(SerialiseNode(reinterpret_cast<xmlNodePtr>(m_impl->doc))); }

void XmlDocument::setPreserveWhiteSpace(bool preserve) { m_impl->preserveWhiteSpace = preserve; }

bool XmlDocument::preserveWhiteSpace() const { return m_impl->preserveWhiteSpace; }

void XmlDocument::setProperty(std::u16string_view name, std::u16string_view value)
{
    if (name == u"SelectionLanguage") {
        if (value != u"XPath")
            throw XmlError("Only XPath is supported as selection language");
        return;
    }
    if (name != u"SelectionNamespaces")
        throw XmlError("Unknown document property: " + ToUtf8(name));

    // Declarations in attribute form: xmlns:prefix='uri' or xmlns="uri", separated by spaces.
    std::vector<std::pair<std::string, std::string>> declarations;
    const std::string text = ToUtf8(value);
    size_t at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    };
    const auto malformed = [&] { return XmlError("Malformed SelectionNamespaces value: " + text); };
    for (skipSpace(); at < text.size(); skipSpace()) {
        if (text.compare(at, 5, "xmlns") != 0)
            throw malformed();
        at += 5;
        std::string prefix;
        if (at < text.size() && text[at] == ':') {
            const size_t start = ++at;
            while (at < text.size() && text[at] != '=' && text[at] != ' ' && text[at] != '\t')
                ++at;
            prefix = text.substr(start, at - start);
            if (prefix.find(':') != std::string::npos || !IsQualifiedName(prefix))
                throw malformed();
        }
        skipSpace();
        if (at >= text.size() || text[at] != '=')
            throw malformed();
        ++at;
        skipSpace();
        if (at >= text.size() || (text[at] != '\'' && text[at] != '"'))
            throw malformed();
        const char quote = text[at++];
        const size_t close = text.find(quote, at);
        if (close == std::string::npos)
            throw malformed();
        declarations.emplace_back(prefix, text.substr(at, close - at));
        at = close + 1;
    }
    m_impl->selectionNamespaces = std::move(declarations);
    m_impl->selectionNamespacesText = value;
}

std::u16string XmlDocument::getProperty(std::u16string_view name) const
{
    if (name == u"SelectionLanguage")
        return u"XPath";
    if (name == u"SelectionNamespaces")
        return m_impl->selectionNamespacesText;
    throw XmlError("Unknown document property: " + ToUtf8(name));
}

XmlNode XmlDocument::documentElement() const { return XmlAccess::Make(xmlDocGetRootElement(m_impl->doc)); }

XmlNode XmlDocument::node() const { return XmlAccess::Make(reinterpret_cast<xmlNodePtr>(m_impl->doc)); }

XmlNode XmlDocument::createElement(std::u16string_view name)
{
    const std::string utf8 = ToUtf8(name);
    ValidateName(utf8);
    return CheckedCreation(*m_impl, xmlNewDocNode(m_impl->doc, nullptr, X(utf8), nullptr));
}

XmlNode XmlDocument::createAttribute(std::u16string_view name)
{
    const std::string utf8 = ToUtf8(name);
    ValidateName(utf8);
    return CheckedCreation(*m_impl, reinterpret_cast<xmlNodePtr>(xmlNewDocProp(m_impl->doc, X(utf8), nullptr)));
}

XmlNode XmlDocument::createTextNode(std::u16string_view text)
{
    return CheckedCreation(*m_impl, xmlNewDocText(m_impl->doc, X(ToUtf8(text))));
}

XmlNode XmlDocument::createCDATASection(std::u16string_view text)
{
    const std::string utf8 = ToUtf8(text);
    return CheckedCreation(*m_impl, xmlNewCDataBlock(m_impl->doc, X(utf8), static_cast<int>(utf8.size())));
}

XmlNode XmlDocument::createComment(std::u16string_view text)
{
    return CheckedCreation(*m_impl, xmlNewDocComment(m_impl->doc, X(ToUtf8(text))));
}
