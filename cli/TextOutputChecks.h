#pragma once
// What a text run checks around the text engine, which notices neither case itself: it would
// empty a document that is also its text file, and it ends well with its file cut short when the
// disk fills. Each check answers the failure's message, or nothing when all is well.

#include <optional>
#include <string>

namespace parch {

// Before the engine: the text file names the document itself (the same name, or links to one
// file).
std::optional<std::string> TextFileIsTheDocument(const std::string& textPath, const std::string& documentPath);

// After a successful engine run: the text file's file system has no room left for this user, so
// the text may have been cut short.
std::optional<std::string> TextCutShortByFullDisk(const std::string& textPath);

}  // namespace parch
