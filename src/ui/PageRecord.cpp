/*
 * Turns a PageData read from the browser into PageRecords. CollectPageRecords decides how many
 * records there are. FillRecord fills each one through GetDocumentProperty, CollectLinks and
 * CollectImages. Every text passes through FitToBuffer, so it keeps at most its buffer size minus
 * one byte, and the three date properties also go through DayFirstDate.
 */
#include "ui/PageRecord.h"

#include "platform/Utf8.h"

namespace brevola {

namespace {

// Fills record from document; false when a property could not be read
// (its field stays empty, the others are still filled).
bool FillRecord(const DocumentData& document, PageRecord& record)
{
    // The results are combined with &= rather than stopping early, so every property is still
    // attempted after one fails; a failed property leaves its field empty.
    bool ok = true;
    ok &= GetDocumentProperty(&document, docprop::kUrl, record.m_strUrl);
    ok &= GetDocumentProperty(&document, docprop::kTitle, record.m_strDocTitle);
    ok &= GetDocumentProperty(&document, docprop::kFileModifiedDate, record.m_strModifiedDate);
    ok &= GetDocumentProperty(&document, docprop::kFileUpdatedDate, record.m_strUpdatedDate);
    ok &= GetDocumentProperty(&document, docprop::kFileSize, record.m_strFileSize);
    ok &= GetDocumentProperty(&document, docprop::kLastModified, record.m_strLastModified);
    // Both collectors always return true, so links and images never affect the result.
    CollectLinks(document, record.m_arrLinks);
    CollectImages(document, record.m_arrImages);
    return ok;
}

}  // namespace

std::string FitToBuffer(const std::string& text, std::size_t bufferSize)
{
    // A buffer of 0 bytes has no room even for the terminating NUL, so nothing fits.
    if (bufferSize == 0)
        return std::string();
    // For example, with kPropertyBufferSize (1000), at most 999 bytes are kept.
    return std::string(CutAtCharacter(text, bufferSize - 1));
}

std::string DayFirstDate(const std::string& text)
{
    // Texts shorter than 10 bytes cannot hold MM/DD/YYYY, so they are returned unchanged.
    if (text.size() < 10)
        return text;
    std::string result;
    result.reserve(text.size());
    // Example: "ab/cd/efgh rest" becomes "cd.ab.efgh rest"; bytes 2 and 5 are dropped and '.' is
    // written in their place.
    result.append(text, 3, 2);
    result += '.';
    result.append(text, 0, 2);
    result += '.';
    result.append(text, 6, 4);
    // For a text of exactly 10 bytes this appends nothing.
    result.append(text, 10, std::string::npos);
    return result;
}

bool GetDocumentProperty(const DocumentData* document, int number, std::string& text)
{
    // Properties are numbered 1 to 6 and map to array elements 0 to 5.
    if (document == nullptr || number < 1 || number > 6)
        return false;
    const std::optional<std::string>& value =
        document->properties[static_cast<std::size_t>(number - 1)];
    if (!value)
        return false;
    std::string converted = FitToBuffer(*value, kPropertyBufferSize);
    // The date rewrite runs after fitting and keeps the first 10 bytes at 10 bytes, so the result
    // still fits the buffer.
    if (number == docprop::kFileModifiedDate || number == docprop::kFileUpdatedDate ||
        number == docprop::kLastModified)
        converted = DayFirstDate(converted);
    // text is assigned only on success; every false return leaves it as it was.
    text = std::move(converted);
    return true;
}

std::string ImageText(const std::string& src, const std::string& fileSize, int width, int height)
{
    return src + " [Größe=" + fileSize + " Byte, Breite=" + std::to_string(width) +
           ", Höhe=" + std::to_string(height) + "]";
}

bool CollectLinks(const DocumentData& document, std::vector<std::string>& list)
{
    if (!document.links)
        return true;
    for (const std::optional<std::string>& href : *document.links) {
        // An href answer that was not text is skipped; it is not treated as an error.
        if (!href)
            continue;
        std::string address = FitToBuffer(*href, kLinkBufferSize);
        if (!address.empty())
            list.push_back(std::move(address));
    }
    return true;
}

bool CollectImages(const DocumentData& document, std::vector<std::string>& list)
{
    if (!document.images)
        return true;
    for (const ImageData& image : *document.images) {
        const std::string src = FitToBuffer(image.src, kLinkBufferSize);
        // An image without an address yields no text, even when its size and dimensions are known.
        if (src.empty())
            continue;
        list.push_back(ImageText(src, FitToBuffer(image.fileSize, kLinkBufferSize), image.width,
                                 image.height));
    }
    return true;
}

bool CollectPageRecords(const PageData* page, std::vector<PageRecord>& list)
{
    if (page == nullptr || !page->frames)
        return false;
    const std::vector<std::optional<WindowData>>& frames = *page->frames;

    // With more than one frame, the top document's own properties are not read at all.
    if (frames.size() > 1) {
        // A frameset, or two or more iframes: one record per frame and none
        // for the top document.
        for (const std::optional<WindowData>& frame : frames) {
            // The record is appended before its frame is checked, so on failure the list ends with
            // an incomplete record.
            PageRecord& record = list.emplace_back();
            if (!frame)
                return false;
            bool ok = true;
            if (frame->name)
                record.m_strName = FitToBuffer(*frame->name, kPropertyBufferSize);
            else
                ok = false;
            if (frame->document)
                ok &= FillRecord(*frame->document, record);
            else
                ok = false;
            // Reading stops at the first frame that fails, and later frames get no record.
            if (!ok)
                return false;
        }
        return true;
    }

    // No frame or a single one: the page describes itself.
    PageRecord& record = list.emplace_back();
    bool ok = true;
    if (page->windowName)
        record.m_strName = FitToBuffer(*page->windowName, kPropertyBufferSize);
    else
        ok = false;
    // With exactly one frame, that frame's window and document are ignored; the record comes from
    // the top document.
    ok &= FillRecord(page->document, record);
    return ok;
}

}  // namespace brevola
