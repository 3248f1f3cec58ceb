/*
 * Builds the page information text: BuildInfoText collects a pane's page records and
 * FormatInfoText writes them block by block, with AppendProperty for each "label = value" line and
 * AppendList for the optional links and images.
 */
#include "ui/InfoText.h"

namespace brevola {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kEntryIndent = "  ";

void AppendProperty(std::string& text, const std::string& indent, const char* label,
                    const std::string& value, const char* unit = "")
{
    // Every property gets its line even when the value is empty, so each block has the same seven
    // property lines; the unit is appended after the value either way.
    text += indent;
    text += label;
    text += " = ";
    text += value;
    text += unit;
    text += kLineEnd;
}

// The heading and one indented line per entry; nothing without entries.
void AppendList(std::string& text, const char* heading, const std::vector<std::string>& entries)
{
    if (entries.empty())
        return;
    text += heading;
    text += kLineEnd;
    for (const std::string& entry : entries) {
        text += kEntryIndent;
        text += entry;
        text += kLineEnd;
    }
}

}  // namespace

std::string FormatInfoText(const std::vector<PageRecord>& records, const InfoOptions& options)
{
    std::string text;
    int number = 0;
    for (const PageRecord& record : records) {
        // The number counts every record, named or not: for an unnamed record followed by a named
        // one, the second is headed "2. Frame".
        ++number;
        // This line end, after the previous block's own final line end, leaves one empty line
        // between blocks.
        if (number > 1)
            text += kLineEnd;
        std::string indent;
        if (!record.m_strName.empty()) {
            text += std::to_string(number) + ". Frame" + kLineEnd;
            indent = kEntryIndent;
        }
        AppendProperty(text, indent, "Name", record.m_strName);
        AppendProperty(text, indent, "Seite", record.m_strUrl);
        AppendProperty(text, indent, "Titel", record.m_strDocTitle);
        AppendProperty(text, indent, "Modifikations-Datum", record.m_strModifiedDate);
        AppendProperty(text, indent, "Update-Datum", record.m_strUpdatedDate);
        AppendProperty(text, indent, "Zuletzt geändert", record.m_strLastModified);
        AppendProperty(text, indent, "Filegröße", record.m_strFileSize, " Byte");
        if (options.m_bLinks)
            AppendList(text, "*** Links ***", record.m_arrLinks);
        if (options.m_bBilder)
            AppendList(text, "*** Bilder ***", record.m_arrImages);
    }
    return text;
}

std::string BuildInfoText(const PageData* page, const InfoOptions& options)
{
    std::vector<PageRecord> records;
    // A failed collection discards any records gathered so far.
    if (!CollectPageRecords(page, records))
        return std::string();
    return FormatInfoText(records, options);
}

}  // namespace brevola
