#pragma once
// The text of the page information dialog ("Informationen"): the page
// records of one pane as lines of "label = value", one block per record,
// with the links and images on request. Lines end with CR LF.
#include <string>
#include <vector>

#include "ui/PageRecord.h"

namespace brevola {

// The check boxes of the dialog: "Links" and "Bilder".
struct InfoOptions {
    bool m_bLinks = false;
    bool m_bBilder = false;
};

// The text for records, in their order: blocks separated by an empty line;
// a record with a name is headed "<i>. Frame" (i counting every record
// from 1) and its property lines are indented by two blanks; links and
// images under their headings when asked for and present.
std::string FormatInfoText(const std::vector<PageRecord>& records, const InfoOptions& options);

// The whole text for the page of a pane: empty when there is no page or
// its records cannot all be read, else FormatInfoText of its records.
std::string BuildInfoText(const PageData* page, const InfoOptions& options);

}  // namespace brevola
