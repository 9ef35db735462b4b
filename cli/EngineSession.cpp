#include "cli/EngineSession.h"

#include "cli/ExecuteCMD.h"
#include "cli/ParamWrapper.h"
#include "base/SysUtils.h"
#include "platform/os/Files.h"

#include <vector>

namespace parch {

namespace {

constexpr std::string_view kEngines[] = {"pdfi", "textract", "iextract"};

}  // namespace

EngineSession::EngineSession(std::string programFolder)
    : programFolder_(std::move(programFolder)), lock_(programFolder_ + std::string(kLockFileName)) {
    if (!lock_.LockShared()) throw Exception("Couldn't lock \"" + programFolder_ + std::string(kLockFileName) + "\"!");
}

EngineSession::~EngineSession() {
    Finish();
}

void EngineSession::Prepare(std::initializer_list<std::string_view> engines) {
    // Side by side: a run waits for one package start instead of one after the other.
    std::vector<StartedProcess> packages;
    for (const std::string_view engine : engines)
        if (auto package = Produce(engine)) packages.push_back(std::move(*package));
    for (StartedProcess& package : packages) package.Wait();
}

std::string EngineSession::EnginePath(std::string_view engine) const {
    return programFolder_ + std::string(engine) + ".bin";
}

std::optional<StartedProcess> EngineSession::Produce(std::string_view engine) {
    if (FileExists(EnginePath(engine))) return std::nullopt;
    // The package's own messages do not matter: a missing engine fails visibly when it is run.
    return StartCommandCaptured(PackageCommandLine(engine).Arguments(), programFolder_);
}

void EngineSession::Finish() {
    if (finished_) return;
    finished_ = true;
    if (lock_.TryLockExclusive()) {
        for (const std::string_view engine : kEngines) DeleteFile(EnginePath(engine));
    }
    lock_.Unlock();
}

}  // namespace parch
