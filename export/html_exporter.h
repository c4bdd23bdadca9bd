// The HTML export: the XSL-FO document of a print file turned into a UTF-16 page whose "html"
// element holds the paper's blocks, inline styles, ruby, scripts and tables (inside one vertical
// "div" in vertical writing), with question numbers and points labels as text, and a folder
// "<page name>.files" beside it holding PNG pictures of formulas and objects and copies of the
// pictures.
#pragma once

#include "export/xsl_fo_reader.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class FileReplacement;
class FileReplacementSet;
class PrivateTemporaryFolder;

// The folder beside a page that holds its pictures: "<page name>.files".
std::string HtmlImagesFolder(const std::string& pagePath);

class CHtmlExporter : public CXslFoReader {
public:
    CHtmlExporter();
    ~CHtmlExporter() override;

    // Builds the page and saves it to path; the sources it converts are deleted when
    // deleteSource is set. False for an empty path, a reader without document, and a page that
    // cannot be saved. A picture whose source cannot be read stands as a frame; a picture,
    // object picture or formula picture that cannot be written into the images folder stops the
    // export with a message naming the folder and the cause, and no page is saved. The page and
    // its pictures are put in place together once all were written: an export that fails leaves
    // the page and the pictures that stood there before as they were, and removes the images
    // folder when it made it and nothing else came into it.
    // A picture never takes a name a page in the output's folder shows, nor that of a file no
    // export made (it takes "<stem>_2<extension>" instead, or the next number free), the page goes
    // in place after its pictures, and the former page's pictures that no other page shows go
    // after it: an export killed at any point leaves one page whole, the former or the new one,
    // and the next export removes what the killed one left. Exports into one folder run one
    // after the other.
    BOOL SaveHtml(const std::string& path, BOOL deleteSource);

    // The page as built by the latest SaveHtml.
    const XmlDocument& GetHtml() const { return *m_html; }

private:
    BOOL ConvertNode(const XmlNode& element, XmlNode& parent);
    BOOL ConvertChildren(const XmlNode& element, XmlNode& parent);
    // The content of an "fo:instream-foreign-object"; false when it stopped on a failure.
    BOOL ConvertInstream(const XmlNode& element, XmlNode& parent);
    BOOL ConvertObject(const XmlNode& object, XmlNode& parent, bool* endInstream);
    BOOL ConvertFormula(const XmlNode& math, XmlNode& parent);
    BOOL ConvertPicture(const XmlNode& graphic, XmlNode& parent);
    XmlNode Append(XmlNode& parent, const char16_t* name);
    // An "img" of a file written into the images folder. A page never links a file that was not
    // written: where a picture's source could not be read, a frame of its size with its file's
    // name stands.
    void AppendImage(XmlNode& parent, const std::string& fileName, const std::u16string& style);
    void AppendMissingPicture(XmlNode& parent, const std::u16string& style, const std::u16string& name);
    // A text of the paper as the page shows it: blanks inside a hidden in-text answer.
    std::u16string PageText(const std::u16string& text) const;
    // Makes the images folder when it is missing; one that cannot be made stops the export.
    void MakeImagesFolder();
    // A picture file's content, staged for the images folder with the page under the name
    // PictureFileName gives; one that cannot be staged stops the export. Gives that name. The
    // first one reserves the first place in the commit for the record of StageLeftPicturesRecord.
    std::string StagePicture(const std::string& fileName, std::string_view bytes);
    // The name a picture of fileName's takes in the images folder: fileName, unless a page there
    // (the page in place, another page beside it, or this page for another picture) shows a file
    // of that name, or a file stands under it that no export recorded; then "<stem>_2<extension>",
    // or the next number free.
    std::string PictureFileName(const std::string& fileName);
    bool IsFreePictureName(const std::string& name) const;
    // Records, before anything is put in place, the pictures a kill could leave that no page
    // shows: the former page's, this export's own, and those a killed export recorded.
    void StageLeftPicturesRecord();
    // After the page stands: removes the recorded pictures it does not show, then the record.
    void RemoveLeftPictures();
    // Writes the page and puts it in place with its pictures; false when the page could not be
    // written (its cause told to the replacement failure standing); a picture that could not be
    // put in place stops the export.
    bool PutOutputInPlace(FileReplacement& page);
    // The "src" text of a file in the images folder, relative to the page, and its real path.
    std::u16string ImageSource(const std::string& fileName) const;
    std::string ImagePath(const std::string& fileName) const;

    std::string m_outputPath;
    std::string m_outputDirectory;
    std::string m_outputName;
    std::string m_outputExtension;
    std::string m_imagesFolder;
    bool m_madeImagesFolder = false;  // by this export; it goes again when no page is saved
    // The pictures of the images folder that the page in place shows, those a killed export
    // recorded, and those the new page shows (each picture's own name to the name it takes).
    std::set<std::string> m_formerPictures;
    std::set<std::string> m_recordedPictures;
    // The pictures of the images folder that the other pages beside the output show: never
    // written over nor removed.
    std::set<std::string> m_otherPictures;
    std::map<std::string, std::string> m_pictureNames;
    std::set<std::string> m_pagePictures;
    // What the record of this export names: the pictures removed once the page stands.
    std::set<std::string> m_leftPictures;
    // The page and its pictures, put in place together; the pictures are staged in a private
    // folder inside the images folder.
    std::unique_ptr<FileReplacementSet> m_output;
    std::unique_ptr<PrivateTemporaryFolder> m_staging;
    std::unique_ptr<XmlDocument> m_html;
    // Set while the content of a hidden in-text answer is converted: its text becomes blanks.
    bool m_maskingAnswer = false;
};
