#pragma once
// What a text run checks around the text engine, which notices neither case itself: it would
// empty a document that is also its text file, and it ends well with its file cut short when the
// disk fills. Each check answers the failure's message, or nothing when all is well. And what an
// engine run that never came to its verdict (an interrupted run) left half written.

#include <optional>
#include <string>

#include <sys/stat.h>

namespace parch {

// Before the engine: the text file names the document itself (the same name, or links to one
// file).
std::optional<std::string> TextFileIsTheDocument(const std::string& textPath, const std::string& documentPath);

// After a successful engine run: the text file's file system has no room left for this user, so
// the text may have been cut short.
std::optional<std::string> TextCutShortByFullDisk(const std::string& textPath);

// The text file of one engine run, noted as it stands before the engine starts. Unless the run
// comes to its verdict, the file is removed when the engine made or changed it: a text file the
// engine left half written must not pass for the document's text. A file the engine never
// touched (an earlier run's) stays.
class UnfinishedTextFile {
public:
    explicit UnfinishedTextFile(std::string textPath);
    ~UnfinishedTextFile();
    UnfinishedTextFile(const UnfinishedTextFile&) = delete;
    UnfinishedTextFile& operator=(const UnfinishedTextFile&) = delete;

    // The engine's verdict is in: the file stays, whatever it holds.
    void Finished() { finished_ = true; }

private:
    std::string path_;
    std::optional<struct stat> before_;
    bool finished_ = false;
};

}  // namespace parch
