/*
 * Sends one HTTP POST through libcurl, which is opened at run time from libcurl.so.4 on the first
 * request rather than linked in. HttpPost sets up an easy handle from the request's URL, body,
 * content type, user agent and timeouts, and gathers the reply into a Transfer that two callbacks
 * share: CollectReply appends the body and stops the transfer once it would pass MaxReplyBytes,
 * and CheckAbort lets the caller's ShouldAbort cancel it midway. The outcome is folded into an
 * HttpReply that is marked succeeded, with its body, only for a complete 2xx reply within the size
 * limit.
 */
#include "platform/os/HttpPost.h"

#include <curl/curl.h>

#include "platform/os/SharedLibrary.h"

#include <memory>

namespace parch {

namespace {

// State one transfer shares between its two callbacks; it holds the request by reference, so it
// lives only inside HttpPost's call.
struct Transfer {
    const HttpPostRequest& Request;
    std::string Body;
    bool TooLong = false;
};

std::size_t CollectReply(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // A chunk that would carry the body past MaxReplyBytes is refused whole, so Body never exceeds
    // the limit: with a 1000-byte limit, 900 bytes held and a 200-byte chunk, 1100 > 1000 ends the
    // transfer and HttpPost reports the length instead of any body.
    if (transfer.Body.size() + bytes > transfer.Request.MaxReplyBytes) {
        transfer.TooLong = true;
        return 0;  // ends the transfer with a write error
    }
    transfer.Body.append(data, bytes);
    return bytes;
}

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    // A nonzero return makes libcurl abort the transfer; with no ShouldAbort set the transfer
    // always goes on.
    return transfer.Request.ShouldAbort && transfer.Request.ShouldAbort() ? 1 : 0;
}

// libcurl, loaded when the first request is made: every program links this layer, and only the
// desktop program's version check posts anything. Every member is nullptr when it cannot be loaded.
struct CurlFunctions {
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;

    bool Complete() const {
        return GlobalInit && EasyInit && EasyCleanup && EasySetopt && EasyPerform && EasyGetinfo && EasyStrerror &&
               SlistAppend && SlistFreeAll;
    }
};

CurlFunctions LoadCurl() {
    CurlFunctions f;
    void* library = OpenSharedLibrary("libcurl.so.4");
    if (!library) return f;
#define PARCH_CURL(member, name) f.member = SharedLibraryFunction<decltype(name)>(library, #name)
    PARCH_CURL(GlobalInit, curl_global_init);
    PARCH_CURL(EasyInit, curl_easy_init);
    PARCH_CURL(EasyCleanup, curl_easy_cleanup);
    PARCH_CURL(EasySetopt, curl_easy_setopt);
    PARCH_CURL(EasyPerform, curl_easy_perform);
    PARCH_CURL(EasyGetinfo, curl_easy_getinfo);
    PARCH_CURL(EasyStrerror, curl_easy_strerror);
    PARCH_CURL(SlistAppend, curl_slist_append);
    PARCH_CURL(SlistFreeAll, curl_slist_free_all);
#undef PARCH_CURL
    // One missing symbol empties the whole table, so Complete() is the single test callers need.
    if (!f.Complete()) return CurlFunctions{};
    // Global initialisation happens here once, since LoadCurl runs only from Curl()'s static
    // initialiser.
    f.GlobalInit(CURL_GLOBAL_DEFAULT);
    return f;
}

// Loaded and initialised once, before any thread can use it.
const CurlFunctions& Curl() {
    static const CurlFunctions functions = LoadCurl();
    return functions;
}

struct CurlCleanup {
    // Only reached for a handle made after Complete() held, so EasyCleanup is loaded.
    void operator()(CURL* curl) const { Curl().EasyCleanup(curl); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { Curl().SlistFreeAll(list); }
};

}  // namespace

HttpReply HttpPost(const HttpPostRequest& request) {
    HttpReply reply;
    const CurlFunctions& api = Curl();
    if (!api.Complete()) {
        reply.Error = "the HTTP client library (libcurl.so.4) could not be loaded";
        return reply;
    }
    const std::unique_ptr<CURL, CurlCleanup> curl(api.EasyInit());
    if (!curl) {
        reply.Error = "the HTTP client could not be created";
        return reply;
    }
    Transfer transfer{request, {}, false};
    const std::unique_ptr<curl_slist, HeaderListCleanup> headers(
        api.SlistAppend(nullptr, ("Content-Type: " + request.ContentType).c_str()));
    CURL* c = curl.get();
    api.EasySetopt(c, CURLOPT_URL, request.Url.c_str());
    // Restricts the transfer to the http scheme; a URL of any other scheme fails in EasyPerform.
    api.EasySetopt(c, CURLOPT_PROTOCOLS_STR, "http");
    // Keeps libcurl from using signals, so the request can run on any thread.
    api.EasySetopt(c, CURLOPT_NOSIGNAL, 1L);
    api.EasySetopt(c, CURLOPT_POST, 1L);
    // The body is read from the request's own string, which outlives the transfer because HttpPost
    // returns only after EasyPerform.
    api.EasySetopt(c, CURLOPT_POSTFIELDS, request.Body.c_str());
    api.EasySetopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.Body.size()));
    api.EasySetopt(c, CURLOPT_HTTPHEADER, headers.get());
    api.EasySetopt(c, CURLOPT_USERAGENT, request.UserAgent.c_str());
    api.EasySetopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.ConnectTimeout.count()));
    api.EasySetopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.TotalTimeout.count()));
    api.EasySetopt(c, CURLOPT_WRITEFUNCTION, CollectReply);
    api.EasySetopt(c, CURLOPT_WRITEDATA, &transfer);
    api.EasySetopt(c, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    api.EasySetopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; turning them on is what makes CheckAbort run.
    api.EasySetopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = api.EasyPerform(c);
    // Read before the checks, so a failed reply still reports the status it got.
    api.EasyGetinfo(c, CURLINFO_RESPONSE_CODE, &reply.Status);
    // The size check comes first: a refused chunk surfaces as a write error, whose generic text
    // would hide the reason.
    if (transfer.TooLong) {
        reply.Error = "the reply is longer than " + std::to_string(request.MaxReplyBytes) + " bytes";
    } else if (code != CURLE_OK) {
        reply.Error = api.EasyStrerror(code);
    } else if (reply.Status < 200 || reply.Status > 299) {
        reply.Error = "the server answered with status " + std::to_string(reply.Status);
    } else {
        reply.Succeeded = true;
        reply.Body = std::move(transfer.Body);
    }
    return reply;
}

}  // namespace parch
