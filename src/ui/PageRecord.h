#pragma once
// The page records of the page information: what the document shown in a
// pane tells about itself (window name, address, title, dates, size, links
// and images), one record for the page or one per frame. The browser side
// reads the document into PageData; everything decided from there on is
// here: which records there are, the byte limits of the texts, the date
// rewrite and the image texts.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brevola {

// Buffer sizes of the texts taken from a document, the terminating NUL
// included: a text keeps at most one byte less.
inline constexpr std::size_t kPropertyBufferSize = 1000;  // window names, document properties
inline constexpr std::size_t kLinkBufferSize = 1024;  // link addresses, image addresses and sizes

// The numbers of the document properties.
namespace docprop {
inline constexpr int kUrl = 1;
inline constexpr int kTitle = 2;
inline constexpr int kFileModifiedDate = 3;  // MM/DD/YYYY
inline constexpr int kFileUpdatedDate = 4;   // MM/DD/YYYY
inline constexpr int kFileSize = 5;          // bytes, as text
inline constexpr int kLastModified = 6;      // MM/DD/YYYY hh:mm:ss
}  // namespace docprop

// One image of a document as read: a text that could not be read is
// empty, a number 0.
struct ImageData {
    std::string src;
    std::string fileSize;
    int width = 0;
    int height = 0;
};

// A document as read from the browser.
struct DocumentData {
    // Properties 1 to 6 (element 0 is property 1); nullopt: the read failed.
    std::array<std::optional<std::string>, 6> properties;
    // The "href" answers of the links, in document order; an element is
    // nullopt when the answer was no text. nullopt: the links could not be
    // enumerated.
    std::optional<std::vector<std::optional<std::string>>> links;
    // The images, in document order; nullopt: they could not be enumerated.
    std::optional<std::vector<ImageData>> images;
};

// A frame's window.
struct WindowData {
    std::optional<std::string> name;       // nullopt: the name cannot be read
    std::optional<DocumentData> document;  // nullopt: no readable document
};

// The page shown in a pane.
struct PageData {
    DocumentData document;                  // the top document
    std::optional<std::string> windowName;  // its window's name; nullopt: not readable
    // The frames collection (frames and iframes of the top document, in
    // order); nullopt: it cannot be read. An element is nullopt when that
    // frame cannot be read as a window.
    std::optional<std::vector<std::optional<WindowData>>> frames;
};

struct PageRecord {
    std::string m_strName;          // the window's name
    std::string m_strUrl;           // property 1
    std::string m_strDocTitle;      // property 2
    std::string m_strModifiedDate;  // property 3, day first
    std::string m_strUpdatedDate;   // property 4, day first
    std::string m_strFileSize;      // property 5
    std::string m_strLastModified;  // property 6, day first
    std::vector<std::string> m_arrLinks;
    std::vector<std::string> m_arrImages;

    bool operator==(const PageRecord&) const = default;
};

// text as it fits a buffer of bufferSize bytes with its terminating NUL:
// at most bufferSize - 1 bytes, cut before the first UTF-8 character that
// does not fit whole. (Bytes that are no valid UTF-8 count one by one.)
std::string FitToBuffer(const std::string& text, std::size_t bufferSize);

// A month-first date (MM/DD/YYYY, possibly followed by more text) as day
// first: bytes 3-4, '.', bytes 0-1, '.', bytes 6-9, then the rest from byte
// 10 on. The form is not checked: every text of 10 bytes or more is
// rearranged, a shorter one stays as it is.
std::string DayFirstDate(const std::string& text);

// Property number (1 to 6) of document into text, fitted to its buffer;
// properties 3, 4 and 6 with the day-first date. False, text unchanged,
// for a null document, a number outside 1 to 6 or a property that could
// not be read.
bool GetDocumentProperty(const DocumentData* document, int number, std::string& text);

// "<src> [Größe=<fileSize> Byte, Breite=<width>, Höhe=<height>]".
std::string ImageText(const std::string& src, const std::string& fileSize, int width, int height);

// Appends the link addresses of document (answers that are text and not
// empty, fitted to their buffer). Always true.
bool CollectLinks(const DocumentData& document, std::vector<std::string>& list);

// Appends one ImageText per image with an address (address and size
// fitted to their buffers). Always true.
bool CollectImages(const DocumentData& document, std::vector<std::string>& list);

// Appends the records of page to list (which should be empty): one per
// frame when the page has more than one frame, else one for the page
// itself. True only when everything could be read; on false the list may
// hold incomplete records, which must not be shown. A null page (nothing
// loaded, no HTML document) is false with no records.
bool CollectPageRecords(const PageData* page, std::vector<PageRecord>& list);

}  // namespace brevola
