/*
 * Walks the given paths in order on a worker thread, but every step that touches the window or the
 * PDF library goes through Synchronize. Only the loop, the size lookup and the retry decisions run
 * off the GUI thread. ReadDocument checks, sizes and opens each document, looping through password
 * prompts. LoadDocument opens it and leaves the page count and owner flag in members that
 * ReadDocument reads right after. The shared IsReading flag is raised at the start and cleared
 * when the run ends.
 */
#include "app/ReadingWorker.h"

#include "app/DocumentFiles.h"
#include "base/SysUtils.h"
#include "pdf/core/Scrivlet0813.h"
#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletUnicode.h"

#include <cmath>

namespace parch {

namespace {

std::string DamagedWarning(const std::string& path) {
    return path + "\r\n\r\nCouldn't read PDF header info!\r\nProbably this file is damaged!";
}

std::string PasswordPrompt(const std::string& path) {
    return path + "\r\n\r\nThis PDF is password protected! Please enter the password:\r\n";
}

}  // namespace

TReadingPDFsProcess::TReadingPDFsProcess(ReadingWindow& form, std::vector<std::string> paths)
    : form_(form), paths_(std::move(paths)) {}

void TReadingPDFsProcess::Execute() {
    DesktopShared& shared = form_.Shared();
    shared.IsReading = true;
    try {
        // Each document shows in the list as it is read, as the counter goes.
        Synchronize([this] { form_.EnterBusyState(true, 100); });
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            // Termination is checked only between documents, so one already begun is finished.
            if (Terminated()) break;
            ReadDocument(static_cast<int>(i), paths_[i]);
        }
    } catch (const EThreadShutdown&) {
        shared.IsReading = false;
        return;
    } catch (const std::exception& error) {
        const std::string message = error.what();
        try {
            Synchronize([this, message] { form_.Prompts().Message(message, mtError, {mbOK}); });
        } catch (const EThreadShutdown&) {}
    }
    // Over as the window shows it: a command given once it does is not refused, and a reading
    // started then is not marked over by this one's end.
    try {
        Synchronize([this, &shared] {
            shared.IsReading = false;
            form_.UpdateGridLines();
            form_.LeaveBusyState();
        });
    } catch (const EThreadShutdown&) {
        shared.IsReading = false;
    }
}

void TReadingPDFsProcess::ReadDocument(int index, const std::string& path) {
    if (!IsPdfDocument(path)) return;
    // For 3 paths, index 0 gives lround(33.3) = 33 and index 2 gives 100. A path that is not a PDF
    // returns earlier, so the gauge then jumps past it.
    const int percent = static_cast<int>(std::lround((index + 1) * 100.0 / static_cast<double>(paths_.size())));
    Synchronize([this, percent, &path] {
        form_.SetProgress(percent);
        form_.ShowStatusPath(path);
    });
    const std::optional<std::uint64_t> size = DocumentSize(path);
    // A file whose size cannot be read is dropped without a message.
    if (!size) return;
    const std::string sizeText = SizeText(*size);
    std::string password;
    for (;;) {
        // The first try uses an empty password; later tries use the one just entered.
        const int code = LoadDocument(path, password);
        if (code == kScrivletOk) break;
        if (code == kScrivletUnreadable || code == kScrivletUnsupportedEncryption) {
            Synchronize([this, &path] { form_.Prompts().Message(DamagedWarning(path), mtWarning, {mbOK}); });
            return;
        }
        // Any other error code drops the document silently.
        if (code != kScrivletPasswordNeeded) return;
        bool confirmed = false;
        Synchronize([this, &path, &password, &confirmed] {
            // A non-blank password here means the last try failed, so the first prompt comes
            // without the wrong-password message.
            if (!Trim(password).empty())
                form_.Prompts().Message("Wrong password, please try it again!", mtError, {mbOK});
            password.clear();
            confirmed = form_.Prompts().AskPassword("Password needed", PasswordPrompt(path), password);
        });
        // Cancelling, or entering only blanks, leaves the document out of the list.
        if (!confirmed || Trim(password).empty()) return;
    }
    // Read after LoadDocument's synchronous call has returned, so these hold this document's
    // values.
    const int pages = pageCount_;
    const bool owner = ownerPassword_;
    Synchronize([this, &path, pages, &sizeText, &password, owner] {
        form_.AddDocumentItem(path, pages, sizeText, password, owner);
    });
}

int TReadingPDFsProcess::LoadDocument(const std::string& path, const std::string& password) {
    int code = kScrivletUnreadable;
    Synchronize([this, &path, &password, &code] {
        TScrivlet0813 pdf;
        pdf.OpenPdfFile(path, Utf8ToWide(password));
        code = pdf.ErrorCode();
        // The page count stays 0 unless the document opened.
        pageCount_ = code == kScrivletOk ? pdf.CountPages() : 0;
        const TPDFDocument* document = code == kScrivletOk ? pdf.SelectedDocument() : nullptr;
        // True only when the password matched the owner's and not the user's.
        ownerPassword_ = document && document->Security().OwnerPasswordOk && !document->Security().UserPasswordOk;
    });
    return code;
}

}  // namespace parch
