#include "export/html_exporter.h"

#include "base/element_vocabulary.h"
#include "base/length_units.h"
#include "export/export_labels.h"
#include "export/png_pictures.h"
#include "math/formula.h"
#include "platform/folder_output_lock.h"
#include "platform/image_files.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "printfile/print_messages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Vertical writing, as browsers understand it. The page itself is vertical too, so that a browser
// opens it at its right edge, where the first question stands, and scrolls on to the left.
constexpr char16_t kVerticalSkeleton[] =
    u"<?xml version='1.0' encoding='UTF-16'?>"
    u"<html style='writing-mode:vertical-rl;'><div style='writing-mode:vertical-rl;'/></html>";
constexpr char16_t kHorizontalSkeleton[] = u"<?xml version='1.0' encoding='UTF-16'?><html/>";
constexpr char16_t kVerticalLabelStyle[] = u"font-family:@ＭＳ 明朝; font-size:10.5pt;";
// The frame that stands where a picture has no file to show, with the name of its file inside.
constexpr char16_t kMissingPictureStyle[] =
    u"display:inline-block; box-sizing:border-box; border:1px solid black; overflow:hidden; "
    u"font-size:8pt; vertical-align:middle; ";
// The blank of a half-width character in a hidden answer: a space that the browser keeps.
constexpr char16_t kHalfWidthAnswerBlank = u'\u00A0';

// The private folder inside the images folder where an export stages its pictures; what a
// killed export left there goes with the next export's.
constexpr char kPictureStagingPrefix[] = ".~export-";
// The file in the images folder that names, one a line, the pictures an export may leave that
// no page shows if it is killed: it stands while the export puts its files in place.
constexpr char kLeftPicturesRecord[] = ".~export-pictures";
// The largest record read; a longer one is no export's.
constexpr size_t kMaxLeftPicturesRecordBytes = 4 << 20;
// The largest page beside the output read for the pictures it shows.
constexpr size_t kMaxPageBytes = size_t(256) << 20;

// Thrown where a picture, an object's picture or a formula's picture could not be written into
// the images folder, with the system's reason: the export stops and saves no page.
struct PICTURES_NOT_WRITTEN {
    std::error_code error;
};

bool IsHidden(const XmlNode& node)
{
    if (node.nodeType() != XmlNodeType::Element)
        return false;
    const std::optional<std::u16string> visibility = node.getAttribute(u"visibility");
    return visibility && *visibility == u"collapse";
}

void AppendStyle(std::u16string& style, const std::u16string& name, const std::u16string& value)
{
    style += name + u":" + value + u"; ";
}

// An attribute of a picture in the style of its "img" or frame: in vertical writing only its size
// is kept, turned with the page.
void AppendPictureStyle(std::u16string& style, const std::u16string& name, const std::u16string& value,
                        bool vertical)
{
    if (!vertical)
        AppendStyle(style, name, value);
    else if (name == u"width")
        AppendStyle(style, u"height", value);
    else if (name == u"height")
        AppendStyle(style, u"width", value);
}

// What ConvertNode reads of an element's attributes.
struct ELEMENT_FACTS {
    std::u16string id;
    bool hidden = false;
    int script = 0;  // 1 below, 2 above
    std::u16string style;
};

ELEMENT_FACTS ReadFacts(const XmlNode& element)
{
    ELEMENT_FACTS facts;
    for (const XmlNode& attribute : element.attributes()) {
        const std::u16string name = attribute.nodeName();
        const std::u16string value = attribute.nodeValue();
        if (name == u"id") {
            facts.id = value;
        } else if (name == u"visibility") {
            if (value == u"collapse")
                facts.hidden = true;
        } else if (name == u"baseline-shift") {
            facts.script = value == u"sub" ? 1 : value == u"super" ? 2 : 0;
        } else {
            AppendStyle(facts.style, name, value);
        }
    }
    return facts;
}

int LabelNumber(const XmlNode& element, const char16_t* name)
{
    return ReadLabelNumber(element.getAttribute(name).value_or(u""));
}

// Whether a name read from a page or a record may be a picture of the images folder, to be kept
// clear of or removed: a bare file name, none of the export's own files.
bool IsPictureFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.rfind(".~", 0) != 0 &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The names after "<folder>\\" or "<folder>/" in a page's text, each up to the end of its address:
// what a page that does not read as XML (one of the teacher's own) may show of the folder.
void CollectNamedInText(const std::string& text, const std::string& folder, std::set<std::string>& names)
{
    for (const char separator : {'\\', '/'}) {
        const std::string prefix = folder + separator;
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            const size_t start = at + prefix.size();
            const size_t end = std::min(text.find_first_of("\"'<>?#() \t\r\n", start), text.size());
            if (const std::string name = text.substr(start, end - start); IsPictureFileName(name))
                names.insert(name);
        }
    }
}

// The pictures of the images folder named folder that the page at pagePath shows: the files its
// "img" elements name as "<folder>\\<file>" (or with "/"); in a page that does not read as XML,
// every such name its text holds. None where no page stands.
std::set<std::string> PicturesOfPage(const std::string& pagePath, const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    if (!fs::is_regular_file(pagePath, error))
        return names;
    XmlDocument page;
    if (page.load(pagePath)) {
        const std::u16string prefixes[] = {Utf8ToUtf16(folder + "\\"), Utf8ToUtf16(folder + "/")};
        try {
            for (const XmlNode& image : page.selectNodes(u"//img")) {
                const std::u16string source = image.getAttribute(u"src").value_or(u"");
                for (const std::u16string& prefix : prefixes)
                    if (source.size() > prefix.size() && source.compare(0, prefix.size(), prefix) == 0)
                        if (const std::string name = Utf16ToUtf8(source.substr(prefix.size())); IsPictureFileName(name))
                            names.insert(name);
            }
        } catch (const XmlError&) {
        }
        return names;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(pagePath.c_str(), &bytes, kMaxPageBytes))
        return names;
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string text;
    if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF"))
        AppendUtf16BytesAsUtf8(raw.substr(2), raw[0] == '\xFE', false, text);
    else
        text = raw;
    CollectNamedInText(text, folder, names);
    return names;
}

// Whether a file's name ends as a page's does (".htm", ".html"), in any case.
bool IsPageFileName(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.ends_with(".htm") || lower.ends_with(".html");
}

// The pictures of the images folder that the other pages beside the output show (another page of
// the same name, "o.html" beside "o.htm", or a copy the teacher kept of an earlier page).
std::set<std::string> PicturesOfOtherPages(const std::string& outputPath, const std::string& folder)
{
    std::set<std::string> names;
    const fs::path output(outputPath);
    const fs::path directory = output.has_parent_path() ? output.parent_path() : fs::path(".");
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name == output.filename().string() || !IsPageFileName(name))
            continue;
        const std::set<std::string> shown = PicturesOfPage(entry->path().string(), folder);
        names.insert(shown.begin(), shown.end());
    }
    return names;
}

// The pictures a killed export recorded in the images folder.
std::set<std::string> RecordedPictures(const std::string& record)
{
    std::set<std::string> names;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFileNotFollowingLinks(record.c_str(), &bytes, kMaxLeftPicturesRecordBytes))
        return names;
    const std::string text(bytes.begin(), bytes.end());
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        if (const std::string name = text.substr(start, end - start); IsPictureFileName(name))
            names.insert(name);
    }
    return names;
}

}  // namespace

std::string HtmlImagesFolder(const std::string& pagePath)
{
    const SPLIT_PATH split = SplitFilePath(pagePath);
    return split.directory + split.name + ".files";
}

CHtmlExporter::CHtmlExporter() : m_html(std::make_unique<XmlDocument>()) {}

CHtmlExporter::~CHtmlExporter() = default;

std::u16string CHtmlExporter::PageText(const std::u16string& text) const
{
    return m_maskingAnswer ? AnswerBlanks(text, kHalfWidthAnswerBlank) : text;
}

XmlNode CHtmlExporter::Append(XmlNode& parent, const char16_t* name)
{
    return parent.appendChild(m_html->createElement(name));
}

std::u16string CHtmlExporter::ImageSource(const std::string& fileName) const
{
    return Utf8ToUtf16(m_outputName + ".files\\" + fileName);
}

std::string CHtmlExporter::ImagePath(const std::string& fileName) const { return m_imagesFolder + "/" + fileName; }

void CHtmlExporter::MakeImagesFolder()
{
    std::error_code error;
    if (fs::is_directory(m_imagesFolder, error))
        return;
    if (!fs::create_directory(m_imagesFolder, error) || error)
        throw PICTURES_NOT_WRITTEN{error ? error : std::make_error_code(std::errc::file_exists)};
    m_madeImagesFolder = true;
}

std::string CHtmlExporter::PictureFileName(const std::string& fileName)
{
    if (const auto known = m_pictureNames.find(fileName); known != m_pictureNames.end())
        return known->second;
    const size_t point = fileName.find_last_of('.');
    const bool hasExtension = point != std::string::npos && point > 0;
    const std::string stem = hasExtension ? fileName.substr(0, point) : fileName;
    const std::string extension = hasExtension ? fileName.substr(point) : std::string();
    std::string name = fileName;
    for (int number = 2; !IsFreePictureName(name); ++number)
        name = stem + "_" + std::to_string(number) + extension;
    m_pictureNames.emplace(fileName, name);
    return name;
}

bool CHtmlExporter::IsFreePictureName(const std::string& name) const
{
    if (m_formerPictures.count(name) != 0 || m_otherPictures.count(name) != 0 || m_pagePictures.count(name) != 0)
        return false;
    // A file of the folder that no export recorded is the teacher's, or another program's.
    std::error_code error;
    return m_recordedPictures.count(name) != 0 || !fs::exists(fs::symlink_status(ImagePath(name), error));
}

std::string CHtmlExporter::StagePicture(const std::string& fileName, std::string_view bytes)
{
    MakeImagesFolder();
    if (m_staging == nullptr) {
        m_staging = std::make_unique<PrivateTemporaryFolder>(kPictureStagingPrefix, m_imagesFolder);
        if (!m_staging->Valid())
            throw PICTURES_NOT_WRITTEN{m_staging->Error()};
        // The record goes in place before any picture: its content follows once all are known.
        if (const std::error_code error = m_output->AddWhole(ImagePath(kLeftPicturesRecord), {}, m_staging->Path()))
            throw PICTURES_NOT_WRITTEN{error};
    }
    const std::string name = PictureFileName(fileName);
    if (const std::error_code error = m_output->AddWhole(ImagePath(name), bytes, m_staging->Path()))
        throw PICTURES_NOT_WRITTEN{error};
    m_pagePictures.insert(name);
    return name;
}

void CHtmlExporter::StageLeftPicturesRecord()
{
    m_leftPictures = m_formerPictures;
    m_leftPictures.insert(m_recordedPictures.begin(), m_recordedPictures.end());
    for (const auto& [own, name] : m_pictureNames)
        m_leftPictures.insert(name);
    if (m_leftPictures.empty())
        return;
    std::string record;
    for (const std::string& name : m_leftPictures)
        record += name + "\n";
    const std::string recordPath = ImagePath(kLeftPicturesRecord);
    if (m_staging != nullptr) {
        // In the place the staging reserved for it, before the pictures.
        if (const std::error_code error = m_output->AddWhole(recordPath, record, m_staging->Path()))
            throw PICTURES_NOT_WRITTEN{error};
        return;
    }
    // Only a former page's pictures to remove: the record stands before the page does, and where
    // the folder takes none, they stay; that is no failure of the export's.
    std::error_code error;
    if (fs::is_directory(m_imagesFolder, error)) {
        FileReplacement replacement(recordPath);
        if (!replacement.Error() && replacement.Sink().Write(record) && !replacement.Commit(FileFlush::kNone))
            return;
    }
    m_leftPictures.clear();
}

void CHtmlExporter::RemoveLeftPictures()
{
    if (m_leftPictures.empty())
        return;
    bool removed = true;
    for (const std::string& name : m_leftPictures) {
        if (m_pagePictures.count(name) != 0)
            continue;
        // One another page shows stays, and stays recorded until no page shows it.
        if (m_otherPictures.count(name) != 0)
            removed = false;
        else
            removed = RemoveFileNoLongerShown(ImagePath(name)) && removed;
    }
    // A picture that stays stays recorded, for the next export to remove.
    if (removed)
        RemoveFileNoLongerShown(ImagePath(kLeftPicturesRecord));
}

bool CHtmlExporter::PutOutputInPlace(FileReplacement& page)
{
    const bool written = !page.Error() && m_html->saveTo([&page](std::string_view bytes) { return page.Sink().Write(bytes); },
                                                         XmlEncoding::Utf16);
    if (!written) {
        NoteReplacementFailure(page.Error() ? page.Error() : std::make_error_code(std::errc::operation_canceled));
        return false;
    }
    // The record, then the pictures under names the page in place does not show, then the page;
    // the former page's pictures go once the new page stands.
    StageLeftPicturesRecord();
    std::string failedAt;
    const std::error_code error = m_output->Commit(&failedAt);
    if (!error) {
        RemoveLeftPictures();
        return true;
    }
    if (failedAt != m_outputPath)
        throw PICTURES_NOT_WRITTEN{error};
    NoteReplacementFailure(error);
    return false;
}

BOOL CHtmlExporter::SaveHtml(const std::string& path, BOOL deleteSource)
{
    if (path.empty())
        return FALSE;
    m_deleteSource = deleteSource;
    m_outputPath = path;
    const SPLIT_PATH split = SplitFilePath(path);
    m_outputDirectory = split.directory;
    m_outputName = split.name;
    m_outputExtension = split.extension;
    m_imagesFolder = HtmlImagesFolder(path);
    m_madeImagesFolder = false;
    m_output = std::make_unique<FileReplacementSet>();
    m_pictureNames.clear();
    m_pagePictures.clear();
    m_leftPictures.clear();
    m_formerPictures.clear();
    m_otherPictures.clear();
    m_recordedPictures.clear();
    // Exports into one folder (two programs, or pages sharing a pictures folder) run one after the
    // other, from reading what the pages there show to the removal of what none shows any more.
    const FolderOutputLock folderLock(m_outputDirectory);
    if (std::error_code error; fs::is_directory(m_imagesFolder, error)) {
        const std::string folderName = m_outputName + ".files";
        m_formerPictures = PicturesOfPage(path, folderName);
        m_otherPictures = PicturesOfOtherPages(path, folderName);
        m_recordedPictures = RecordedPictures(ImagePath(kLeftPicturesRecord));
    }

    BOOL saved = FALSE;
    try {
        FileReplacement& page = m_output->Add(path, FileFlush::kToDisk);
        if (page.Error()) {
            // A page that cannot be written beside its name needs no pictures.
            NoteReplacementFailure(page.Error());
        } else if (!m_html->loadXML(m_vertical ? kVerticalSkeleton : kHorizontalSkeleton)) {
            ShowMessage(ErrorText(u"XML Parsing", m_html->parseError()));
        } else {
            m_html->setProperty(u"SelectionLanguage", u"XPath");
            const XmlNode foRoot = m_dom->documentElement();
            XmlNode target = m_vertical ? m_html->selectSingleNode(u"//div") : m_html->documentElement();
            if (foRoot && target) {
                m_formulaImageCounter = 1;
                ConvertNode(foRoot, target);
                saved = PutOutputInPlace(page) ? TRUE : FALSE;
            }
        }
    } catch (const PICTURES_NOT_WRITTEN& failure) {
        // A page without the pictures it names is no export: no page is saved.
        ShowMessage(u"画像フォルダ " + Utf8ToUtf16(m_imagesFolder) + u" に画像を書き込めませんでした。\n" +
                    FileWriteFailureCause(failure.error));
        saved = FALSE;
    } catch (const XmlError&) {
        saved = FALSE;
    } catch (const std::bad_alloc&) {
        saved = FALSE;
    }
    // What was not put in place goes: the staged files, then a folder this export made, once
    // nothing else came into it. One that was there before stays as it was.
    m_output.reset();
    m_staging.reset();
    // A folder this export made and did not use goes, and so does one whose pictures were all the
    // former page's, once they are gone; a folder that holds anything else stays.
    if (saved ? m_pagePictures.empty() && !m_leftPictures.empty() : m_madeImagesFolder) {
        std::error_code error;
        fs::remove(m_imagesFolder, error);
    }
    // The source print file goes once the page is written, not after every element.
    DeleteSourceIfAsked();
    return saved;
}

BOOL CHtmlExporter::ConvertChildren(const XmlNode& element, XmlNode& parent)
{
    try {
        for (const XmlNode& child : element.childNodes()) {
            if (child.nodeType() == XmlNodeType::Element)
                ConvertNode(child, parent);
            else if (child.nodeType() == XmlNodeType::Text)
                parent.appendChild(m_html->createTextNode(PageText(child.nodeValue())));
            else if (child.nodeType() == XmlNodeType::CDataSection)
                parent.appendChild(m_html->createCDATASection(PageText(child.nodeValue())));
        }
    } catch (const XmlError&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CHtmlExporter::ConvertNode(const XmlNode& element, XmlNode& parent)
{
    try {
        const ELEMENT_FACTS facts = ReadFacts(element);
        const int code = XMLElementCodeFromName(element.nodeName().c_str());
        if (code == XEC_FO_BLOCK_CONTAINER) {
            BOOL result = TRUE;
            if (!facts.hidden) {
                XmlNode div = Append(parent, u"div");
                result = ConvertChildren(element, div);
            }
            AdvancePart();
            return result;
        }
        if (facts.hidden)
            return TRUE;
        switch (code) {
        case XEC_FO_BLOCK: {
            XmlNode div = Append(parent, u"div");
            return ConvertChildren(element, div);
        }
        case XEC_FO_FLOAT: {
            XmlNode div = Append(parent, u"div");
            std::u16string style;
            for (const XmlNode& attribute : element.attributes()) {
                AppendStyle(style, attribute.nodeName(), attribute.nodeValue());
                if (attribute.nodeName() == u"float")
                    div.setAttribute(u"align", attribute.nodeValue());
            }
            if (!style.empty())
                div.setAttribute(u"style", style);
            return ConvertChildren(element, div);
        }
        case XEC_FO_INLINE_CONTAINER: {
            const std::vector<XmlNode> children = element.childNodes();
            if (facts.id.find(u"ruby") != std::u16string::npos) {
                XmlNode ruby = Append(parent, u"ruby");
                if (children.size() >= 2) {
                    XmlNode base = Append(ruby, u"rb");
                    if (children[1].nodeType() == XmlNodeType::Element)
                        ConvertChildren(children[1], base);
                    XmlNode reading = Append(ruby, u"rt");
                    if (children[0].nodeType() == XmlNodeType::Element)
                        ConvertChildren(children[0], reading);
                }
                return TRUE;
            }
            if (facts.id.find(u"kan") != std::u16string::npos) {
                if (children.size() >= 3) {
                    const std::vector<XmlNode> cell = children[1].childNodes();
                    if (cell.size() >= 3 && cell[1].nodeType() == XmlNodeType::Element)
                        return ConvertNode(cell[1], parent);
                }
                return TRUE;
            }
            XmlNode span = Append(parent, u"span");
            const ScopedFlag masking(m_maskingAnswer, IsHiddenAnswerContainer(facts.id, m_renderOptions.inTextAnswers));
            return ConvertChildren(element, span);
        }
        case XEC_FO_INLINE: {
            XmlNode run = Append(parent, facts.script == 1 ? u"sub" : facts.script == 2 ? u"sup" : u"span");
            if (!facts.style.empty())
                run.setAttribute(u"style", facts.style);
            return ConvertChildren(element, run);
        }
        case XEC_FO_INSTREAM_FOREIGN_OBJECT:
            return ConvertInstream(element, parent);
        case XEC_FO_EXTERNAL_GRAPHIC:
            return ConvertPicture(element, parent);
        case XEC_FO_TABLE: {
            XmlNode table = Append(parent, m_vertical ? u"div" : u"table");
            if (!m_vertical)
                table.setAttribute(u"style", u"border-collapse:collapse;");
            return ConvertChildren(element, table);
        }
        case XEC_FO_TABLE_ROW: {
            XmlNode row = Append(parent, m_vertical ? u"div" : u"tr");
            return ConvertChildren(element, row);
        }
        case XEC_FO_TABLE_CELL:
            if (m_vertical) {
                for (const XmlNode& child : element.childNodes())
                    if (child.nodeType() == XmlNodeType::Element)
                        ConvertChildren(child, parent);
                return TRUE;
            } else {
                XmlNode cell = Append(parent, u"td");
                if (!facts.style.empty())
                    cell.setAttribute(u"style", facts.style);
                return ConvertChildren(element, cell);
            }
        default:
            return ConvertChildren(element, parent);
        }
    } catch (const XmlError&) {
        return FALSE;
    }
}

BOOL CHtmlExporter::ConvertInstream(const XmlNode& element, XmlNode& parent)
{
    for (const XmlNode& child : element.childNodes()) {
        if (IsHidden(child))
            break;
        if (child.nodeType() != XmlNodeType::Element)
            continue;
        const std::u16string name = child.nodeName();
        if (name == u"dno" || name == u"no") {
            XmlNode span = Append(parent, u"span");
            if (m_vertical)
                span.setAttribute(u"style", kVerticalLabelStyle);
            const CStringW text = name == u"dno" ? MajorNumberLabel(CurrentPart(), m_vertical)
                                                 : MinorNumberLabel(CurrentPart(), m_vertical);
            if (!text.IsEmpty())
                span.appendChild(m_html->createTextNode(text.View()));
        } else if (name == u"hai") {
            XmlNode span = Append(parent, u"span");
            POINTS_LABEL label;
            label.type = LabelNumber(child, u"type");
            label.p1 = LabelNumber(child, u"p1");
            label.p2 = LabelNumber(child, u"p2");
            label.p3 = LabelNumber(child, u"p3");
            const CStringW text = PointsLabelText(label, CurrentPart(), m_vertical);
            if (!text.IsEmpty())
                span.appendChild(m_html->createTextNode(text.View()));
        } else if (name == u"object") {
            bool endInstream = false;
            const BOOL converted = ConvertObject(child, parent, &endInstream);
            if (endInstream || !converted)
                return converted;
        } else if (name == u"math") {
            if (!ConvertFormula(child, parent))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CHtmlExporter::ConvertObject(const XmlNode& object, XmlNode& parent, bool* endInstream)
{
    std::u16string style;
    // The frame of an object without its picture turns with a vertical page as a picture's does.
    std::u16string frameStyle;
    std::u16string reference;
    std::string sideFile;
    std::string pictureName;
    SIZE size{0, 0};
    for (const XmlNode& attribute : object.attributes()) {
        const std::u16string name = attribute.nodeName();
        const std::u16string value = attribute.nodeValue();
        if (name == u"data") {
            reference = value;
            // Only a bare file name beside the print file is read.
            sideFile = SideFilePath(value);
            if (!sideFile.empty())
                pictureName = SplitFilePath(Utf16ToUtf8(value)).name + "o.png";
        } else {
            AppendStyle(style, name, value);
            AppendPictureStyle(frameStyle, name, value, m_vertical != FALSE);
            if (name == u"width")
                size.cx = ParseLength(CStringW(value));
            else if (name == u"height")
                size.cy = ParseLength(CStringW(value));
        }
    }
    if (pictureName.empty()) {
        AppendMissingPicture(parent, frameStyle, reference);
        return TRUE;
    }
    const OBJECT_SIDE_FILE read = ReadObjectSideFile(sideFile);
    if (read.state == OBJECT_SIDE_FILE_STATE::Unopenable) {
        ShowMessage(u"ファイル " + Utf8ToUtf16(fs::path(sideFile).filename().string()) + u" を開けません。");
        AppendMissingPicture(parent, frameStyle, reference);
        *endInstream = true;
        return TRUE;
    }
    // The object's cached picture; a record or size that gives no picture leaves its frame, a
    // picture that cannot be written fails the export.
    std::string picture;
    if (read.state == OBJECT_SIDE_FILE_STATE::Readable) {
        MakeImagesFolder();
        picture = ObjectPicturePng(size, read.item.get());
        if (m_deleteSource) {
            std::error_code error;
            fs::remove(sideFile, error);
        }
    }
    if (picture.empty()) {
        AppendMissingPicture(parent, frameStyle, reference);
        return FALSE;
    }
    AppendImage(parent, StagePicture(pictureName, picture), style);
    return TRUE;
}

BOOL CHtmlExporter::ConvertFormula(const XmlNode& math, XmlNode& parent)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02dm.png", m_formulaImageCounter++);
    CEditEditMath formula;
    if (m_maskingAnswer) {
        // A formula inside a hidden answer is drawn as a hidden formula answer: blank, in its size.
        XmlNode marked = math;
        const std::optional<std::u16string> former = marked.getAttribute(u"qntype");
        marked.setAttribute(u"qntype", u"cyukai");
        formula.LoadMathML(math);
        if (former)
            marked.setAttribute(u"qntype", *former);
        else
            marked.removeAttribute(u"qntype");
    } else {
        formula.LoadMathML(math);
    }
    // A formula that gives no picture is left out of the page.
    const HBITMAP bitmap = formula.CreateBitmap(m_renderOptions);
    if (!bitmap)
        return TRUE;
    const std::string picture = BitmapPng(bitmap);
    DeleteObject(bitmap);
    if (picture.empty())
        return TRUE;
    AppendImage(parent, StagePicture(name, picture), u"vertical-align:middle;");
    return TRUE;
}

BOOL CHtmlExporter::ConvertPicture(const XmlNode& graphic, XmlNode& parent)
{
    std::u16string style;
    std::u16string reference;
    std::string source;
    for (const XmlNode& attribute : graphic.attributes()) {
        const std::u16string name = attribute.nodeName();
        const std::u16string value = attribute.nodeValue();
        if (name == u"src") {
            reference = value;
            // Only a bare file name beside the print file is read, copied or deleted.
            source = SideFilePath(value);
        } else {
            AppendPictureStyle(style, name, value, m_vertical != FALSE);
        }
    }
    if (source.empty()) {
        AppendMissingPicture(parent, style, reference);
        return TRUE;
    }
    std::string fileName = Utf16ToUtf8(reference);
    const std::string destination = ImagePath(fileName);
    bool copied = false;
    if (source == destination) {
        // The picture stands where the page shows it: it is neither written nor removed.
        std::error_code error;
        copied = fs::is_regular_file(destination, error);
        if (copied)
            m_pagePictures.insert(fileName);
    } else if (std::vector<uint8_t> bytes; ReadWholeFile(source.c_str(), &bytes)) {
        // A source that cannot be read leaves its frame; a copy that cannot be written fails the
        // export. The copy replaces whatever stands under its name, a link included, never
        // writing through it.
        fileName = StagePicture(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        copied = true;
        if (m_deleteSource) {
            std::error_code error;
            fs::remove(source, error);
        }
    }
    if (copied)
        AppendImage(parent, fileName, style);
    else
        AppendMissingPicture(parent, style, reference);
    return TRUE;
}

void CHtmlExporter::AppendImage(XmlNode& parent, const std::string& fileName, const std::u16string& style)
{
    XmlNode image = Append(parent, u"img");
    image.setAttribute(u"src", ImageSource(fileName));
    if (!style.empty())
        image.setAttribute(u"style", style);
}

void CHtmlExporter::AppendMissingPicture(XmlNode& parent, const std::u16string& style, const std::u16string& name)
{
    XmlNode frame = Append(parent, u"span");
    frame.setAttribute(u"style", kMissingPictureStyle + style);
    if (!name.empty())
        frame.appendChild(m_html->createTextNode(name));
}
