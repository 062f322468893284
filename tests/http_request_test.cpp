/*
 * Runs the HTTPS request service against a local promotion server and checks how its requests end.
 * A test starts a server, often with one named fault, builds a WebRequests from test options with
 * one limit changed where needed, and asks for a text or a picture. Nothing is finished by asking
 * alone: Finish polls the service until the request is done, and then its outcome, response code
 * and picture are read. The server's log file, shared by all servers of one test, shows whether a
 * request reached it at all. Servers are created before the service that talks to them, so the
 * service closes first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

#include "platform/picture_codec.hpp"
#include "platform/web_request.hpp"
#include "support/picture_encoding.hpp"
#include "support/promo_server.hpp"

namespace {

using platform::WebRequest;
using platform::WebRequests;
using platform::WebError;
using ::testing::HasSubstr;
using testing_support::PromoServer;
using testing_support::TestCertificates;
using testing_support::TestWebOptions;

// Carries title, platform and lang; the table of server faults has a row with title alone, which
// the server answers with 400.
const char* CROSS_PATH = "/cross/?title=morvane.qv&platform=android&lang=en";

// How a finished request reads in a table of cases: nothing for success, else its kind of failure.
std::optional<WebError::Kind> FailureOf(const WebRequest& request) {
    // The failure is read only when the outcome is not a success, so call this once the request
    // has ended.
    if (request.outcome()) return std::nullopt;
    return request.outcome().failure().kind;
}
// Typed as the optional itself, so a table can mix it with plain failure kinds and compare either
// with FailureOf.
constexpr std::optional<WebError::Kind> SUCCEEDED = std::nullopt;

// Polls until the request ends; its own timeouts bound the wait, the iteration cap is a backstop.
void Finish(WebRequests& web, const std::shared_ptr<WebRequest>& request) {
    // Running out of turns is not reported here; the caller's checks on the outcome have to catch
    // it.
    for (int i = 0; i < 20000 && !request->IsDone(); ++i) web.PollWaiting(50);
}

// One flat colour is enough, because the tests compare size and format and never pixels, which
// JPEG would not keep exactly.
void WritePicture(const std::string& path, int w, int h, bool png) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    std::string bytes = png ? EncodePng(s) : EncodeJpeg(s);
    SDL_FreeSurface(s);
    // The temporary stream closes at the end of this statement, so the file is complete when a
    // server is asked for it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// googletest builds a new fixture for each test, so each begins with its own directory and no
// request log.
class HttpRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so missing certificates show
        // as this message and not as a row of connection errors.
        ASSERT_TRUE(TestCertificates::Get().ok) << "could not make the test certificates";
        _pictures = (_dir.path() / "pictures").string();
        std::filesystem::create_directory(_pictures);
        // The two pictures differ in both sides and neither is square, so swapped sides or a
        // mixed-up file would show.
        WritePicture(_pictures + "/promo.png", 64, 32, true);
        WritePicture(_pictures + "/promo.jpg", 48, 40, false);
        _log = (_dir.path() / "requests.log").string();
    }

    // Puts the picture directory and log after the caller's arguments and uses the ordinary server
    // certificate unless given another pair. A failed start is recorded but the object is still
    // returned, so callers may use it without a null check.
    std::unique_ptr<PromoServer> Serve(std::vector<std::string> args = {},
                                       const testing_support::KeyPair* pair = nullptr) {
        args.insert(args.end(), {"--pictures", _pictures, "--log", _log});
        auto server = std::make_unique<PromoServer>(pair ? *pair : TestCertificates::Get().server, args);
        EXPECT_NE(server->port(), 0) << "promotion server did not start";
        return server;
    }

    // Counts one line per request. A log that does not exist yet reads as zero, which the tests
    // expecting no contact depend on.
    int RequestsLogged() {
        std::ifstream in(_log);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    testing_support::TempDir _dir;
    std::string _pictures;
    std::string _log;
};

TEST_F(HttpRequestTest, TextAnswerOfTheCrossPromotion) {
    auto server = Serve({"--answer", "{base}/pictures/promo.png|https://store.example/app|x|y"});
    WebRequests web(TestWebOptions());
    auto request = web.GetText(server->Url(CROSS_PATH));
    EXPECT_FALSE(request->IsDone());
    Finish(web, request);
    EXPECT_TRUE(request->outcome()) << request->outcome().error();
    EXPECT_EQ(request->responseCode(), 200);
    // The {base} in the answer comes back as the server's own address, and the remaining fields
    // arrive unchanged: the request hands over the whole text without splitting it.
    EXPECT_EQ(request->text(), server->Url("/pictures/promo.png") + "|https://store.example/app|x|y");
    // A finished request no longer counts as active, even while the test still holds it.
    EXPECT_EQ(web.ActiveCount(), 0u);
}

TEST_F(HttpRequestTest, PicturesAreDecodedAtTheirSize) {
    struct Case {
        const char* name;
        int w, h;
    };
    auto server = Serve();
    WebRequests web(TestWebOptions());
    for (Case c : {Case{"promo.png", 64, 32}, Case{"promo.jpg", 48, 40}}) {
        SCOPED_TRACE(c.name);
        auto request = web.GetPicture(server->Url(std::string("/pictures/") + c.name));
        Finish(web, request);
        ASSERT_TRUE(request->outcome()) << request->outcome().error();
        ASSERT_NE(request->picture(), nullptr);
        EXPECT_EQ(request->picture()->w, c.w);
        EXPECT_EQ(request->picture()->h, c.h);
        // PNG and JPEG both end up in this one pixel format, whatever the file held.
        EXPECT_EQ(request->picture()->format->format, SDL_PIXELFORMAT_ARGB8888);
        // Taking the picture passes ownership to the caller: the request gives it up, so freeing
        // it here cannot free it twice.
        SDL_Surface* taken = request->TakePicture();
        EXPECT_EQ(request->picture(), nullptr);
        SDL_FreeSurface(taken);
    }
}

// Each server fault ends the request with the right kind of failure and without a hang.
TEST_F(HttpRequestTest, ServerFaultsFailTheRequest) {
    struct Case {
        const char* fault;
        const char* path;
        WebRequest::Kind kind;
        std::optional<WebError::Kind> expected;
        // An empty text is found in every message, so such a row checks the kind of failure alone.
        const char* errorText;
    };
    const Case cases[] = {
        {"notfound", "/pictures/promo.png", WebRequest::Kind::Picture, WebError::Kind::Protocol, "404"},
        {"none", "/cross/?title=morvane.qv", WebRequest::Kind::Text, WebError::Kind::Protocol, "400"},
        {"redirect-http", "/pictures/promo.png", WebRequest::Kind::Picture, WebError::Kind::Protocol, ""},
        {"redirect-file", "/pictures/promo.png", WebRequest::Kind::Picture, WebError::Kind::Protocol, ""},
        {"oversized", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::DataProcessing, ""},
        {"oversized-unsized", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::DataProcessing, "limit"},
        {"oversized-unsized", "/pictures/promo.png", WebRequest::Kind::Picture,
         WebError::Kind::DataProcessing, "limit"},
        {"badpicture", "/pictures/promo.png", WebRequest::Kind::Picture, WebError::Kind::DataProcessing,
         "decodable"},
        {"silent", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::Connection, "timed out"},
        {"trickle", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::Connection, "too slow"},
        // Above the low-speed floor: the text request's own deadline ends it, not the total one.
        {"drip", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::Connection, "timed out"},
        {"wrong-type", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::Protocol, "not plain text"},
        {"big-header", CROSS_PATH, WebRequest::Kind::Text, WebError::Kind::DataProcessing,
         "headers over the size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + c.path);
        auto server = Serve({"--fault", c.fault});
        auto options = TestWebOptions();
        // A silent server is ended by the total timeout, a trickle by the low-speed limit alone.
        if (std::string(c.fault) == "silent") options.lowSpeedSeconds = 60;
        if (std::string(c.fault) == "trickle") options.totalTimeoutMs = 60000;
        if (std::string(c.fault) == "drip") {
            // With 60 seconds in total and 1.5 for text, the 20 second check below holds only if
            // the text deadline is the one that fires.
            options.totalTimeoutMs = 60000;
            options.textTimeoutMs = 1500;
        }
        WebRequests web(options);
        // The steady clock is unaffected by changes to the system time.
        const auto started = std::chrono::steady_clock::now();
        auto request = c.kind == WebRequest::Kind::Text ? web.GetText(server->Url(c.path))
                                                        : web.GetPicture(server->Url(c.path));
        Finish(web, request);
        // Lies well under the 60 second values set above, so a request ended by the wrong limit
        // fails here even if its message matches.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_EQ(FailureOf(*request), c.expected) << request->outcome().error();
        EXPECT_THAT(request->outcome().error(), HasSubstr(c.errorText));
        // A failed picture request must leave no picture behind, not even a partial one.
        EXPECT_EQ(request->picture(), nullptr);
        EXPECT_EQ(web.ActiveCount(), 0u);
    }
}

// Headers are capped as a whole: below curl's own limit on one line, the request's cap holds.
TEST_F(HttpRequestTest, AnswerHeadersOverTheirCapAreRefusedAsTooBig) {
    auto server = Serve();
    auto options = TestWebOptions();
    // Small enough that an ordinary answer's headers exceed it together; the server has no fault
    // here.
    options.maxHeaderBytes = 64;
    WebRequests web(options);
    auto request = web.GetText(server->Url(CROSS_PATH));
    Finish(web, request);
    EXPECT_EQ(FailureOf(*request), WebError::Kind::DataProcessing);
    // Bodies over their limit fail with the same kind, so the step and the message pin down the
    // cause.
    EXPECT_EQ(request->outcome().failure().step, "size");
    EXPECT_THAT(request->outcome().error(), HasSubstr("headers over the size limit"));
}

TEST_F(HttpRequestTest, RedirectsToOtherSchemesAreNotFollowed) {
    for (const char* fault : {"redirect-http", "redirect-file"}) {
        SCOPED_TRACE(fault);
        // Both rounds log to the same file, so the count must start afresh; removing a file that
        // is not there is no error.
        std::filesystem::remove(_log);
        auto server = Serve({"--fault", fault});
        WebRequests web(TestWebOptions());
        auto request = web.GetText(server->Url(CROSS_PATH));
        Finish(web, request);
        // The code is that of the redirect itself, kept because no later answer replaced it.
        EXPECT_EQ(request->responseCode(), 302);
        EXPECT_EQ(RequestsLogged(), 1);
    }
}

// Exact at the byte, whether the server announces the body's length (which the transfer can refuse at
// once) or only ends it (which only the bytes themselves can show).
TEST_F(HttpRequestTest, BodySizeLimitIsExact) {
    // Has no {base}, so its length is known before a server runs: 62 bytes. A limit of 62 must
    // pass and 61 must fail.
    const std::string answer = "https://127.0.0.1/pictures/promo.png|https://store.example/app";
    auto announced = Serve({"--answer", answer});
    auto unannounced = Serve({"--answer", answer, "--fault", "unsized", "--fault-path", "/cross/"});
    struct Case {
        // Borrowed from the two owners above, which outlive the loop.
        PromoServer* server;
        std::size_t limit;
        std::optional<WebError::Kind> expected;
    };
    for (Case c : {Case{announced.get(), answer.size(), SUCCEEDED},
                   Case{announced.get(), answer.size() - 1, WebError::Kind::DataProcessing},
                   Case{unannounced.get(), answer.size(), SUCCEEDED},
                   Case{unannounced.get(), answer.size() - 1, WebError::Kind::DataProcessing}}) {
        SCOPED_TRACE(std::to_string(c.limit) + (c.server == announced.get() ? " announced" : " unannounced"));
        auto& server = c.server;
        auto options = TestWebOptions();
        options.maxTextBytes = c.limit;
        WebRequests web(options);
        auto request = web.GetText(server->Url(CROSS_PATH));
        Finish(web, request);
        EXPECT_EQ(FailureOf(*request), c.expected) << request->outcome().error();
    }
}

TEST_F(HttpRequestTest, PictureLargerThanAllowedIsRefused) {
    auto server = Serve();
    auto options = TestWebOptions();
    // One less than the 64 pixel width of promo.png; its height of 32 would pass, so a single side
    // over the limit is enough to refuse it.
    options.maxPictureSide = 63;
    WebRequests web(options);
    auto request = web.GetPicture(server->Url("/pictures/promo.png"));
    Finish(web, request);
    EXPECT_EQ(FailureOf(*request), WebError::Kind::DataProcessing);
    EXPECT_THAT(request->outcome().error(), HasSubstr("too large"));
}

// The peer must prove it is 127.0.0.1 with a certificate from a trusted authority.
TEST_F(HttpRequestTest, UntrustedCertificatesAreRefused) {
    const auto& certs = TestCertificates::Get();
    struct Case {
        const char* name;
        const testing_support::KeyPair* pair;
        bool trustTestAuthority;
    };
    // Each row breaks one thing: the first two present a bad certificate while the test authority
    // is trusted, the last a good one whose authority is not.
    const Case cases[] = {
        {"self-signed", &certs.selfSigned, true},
        {"wrong host", &certs.wrongHost, true},
        {"authority not trusted", &certs.server, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Serve({}, c.pair);
        auto options = TestWebOptions();
        if (!c.trustTestAuthority) options.caFile.clear();
        WebRequests web(options);
        auto request = web.GetText(server->Url(CROSS_PATH));
        Finish(web, request);
        EXPECT_EQ(FailureOf(*request), WebError::Kind::Connection) << request->outcome().error();
        // Zero means no HTTP answer was received: the connection ended before the request was
        // sent, as the empty log confirms.
        EXPECT_EQ(request->responseCode(), 0);
        EXPECT_EQ(RequestsLogged(), 0);
    }
}

TEST_F(HttpRequestTest, OnlyHttpsAddressesAreFetched) {
    auto server = Serve();
    WebRequests web(TestWebOptions());
    std::string port = std::to_string(server->port());
    // The http and ftp addresses point at the running server and the file address at a picture
    // that exists, so a refusal cannot be put down to a missing target. The last entry is spelled
    // as std::string because all elements of the list must have one type.
    for (std::string url : {"http://127.0.0.1:" + port + CROSS_PATH, "file://" + _pictures + "/promo.png",
                            "ftp://127.0.0.1:" + port + "/promo.png", std::string("not a url")}) {
        SCOPED_TRACE(url);
        auto request = web.GetPicture(url);
        Finish(web, request);
        EXPECT_FALSE(request->outcome());
        EXPECT_EQ(request->picture(), nullptr);
    }
    EXPECT_EQ(RequestsLogged(), 0);
}

TEST_F(HttpRequestTest, ServerDownIsAConnectionError) {
    WebRequests web(TestWebOptions());
    // Nothing listens on this port, so the failure comes from connecting and not from an answer.
    auto request =
        web.GetText("https://127.0.0.1:" + std::to_string(testing_support::UnusedPort()) + CROSS_PATH);
    Finish(web, request);
    EXPECT_EQ(FailureOf(*request), WebError::Kind::Connection);
}

TEST_F(HttpRequestTest, WaitAwaitableAndAbandonedRequests) {
    auto server = Serve({"--fault", "silent"});
    WebRequests web(TestWebOptions());
    auto request = web.GetText(server->Url(CROSS_PATH));
    engine::WaitUntil wait = request->Wait();
    // Starts the transfer; the silent server keeps it open, so the awaitable cannot be done yet.
    web.Poll();
    EXPECT_FALSE(wait.done());

    // Nobody holds the request but the awaitable; when that goes too, the transfer is dropped.
    request.reset();
    web.Poll();
    EXPECT_EQ(web.ActiveCount(), 1u);
    // Releases the last reference; the next poll must then find the transfer gone.
    wait = {};
    web.Poll();
    EXPECT_EQ(web.ActiveCount(), 0u);
}

TEST_F(HttpRequestTest, ClosingTheServiceEndsOpenRequests) {
    auto server = Serve({"--fault", "silent"});
    std::shared_ptr<WebRequest> request;
    {
        WebRequests web(TestWebOptions());
        request = web.GetText(server->Url(CROSS_PATH));
        // Gets the transfer under way before the service closes. The request outlives the service,
        // so it must be left with an outcome its holder can read.
        web.Poll();
    }
    EXPECT_EQ(FailureOf(*request), WebError::Kind::Connection);
}

}  // namespace

namespace {

// The first requests of a transport wait for its first poll, which loads libcurl: they count as open,
// one nobody holds any more by then is dropped unasked, and closing the service ends the others.
TEST_F(HttpRequestTest, RequestsAskedForBeforeTheFirstPollStartThere) {
    auto server = Serve();
    {
        WebRequests web(TestWebOptions());
        auto kept = web.GetText(server->Url(CROSS_PATH));
        web.GetText(server->Url(CROSS_PATH));  // let go at once
        // The request already let go still counts, since abandoned ones are cleared out by
        // polling.
        EXPECT_EQ(web.ActiveCount(), 2u);
        EXPECT_FALSE(kept->IsDone());
        Finish(web, kept);
        EXPECT_TRUE(kept->outcome()) << kept->outcome().error();
        EXPECT_EQ(web.ActiveCount(), 0u);
    }
    // Two were asked for but one was logged: the abandoned request never reached the server.
    EXPECT_EQ(RequestsLogged(), 1);
    std::shared_ptr<WebRequest> unpolled;
    {
        WebRequests web(TestWebOptions());
        // Never polled, so closing the service has to fail a request that was still waiting to
        // start, and the log count stays at one.
        unpolled = web.GetText(server->Url(CROSS_PATH));
    }
    EXPECT_EQ(FailureOf(*unpolled), WebError::Kind::Connection);
    EXPECT_EQ(RequestsLogged(), 1);
}

}  // namespace
