// qv-promo-server: a small HTTPS server for development and tests that answers the game's
// cross-promotion request and serves promotion pictures, on 127.0.0.1 only. A small fixed pool of threads
// serves several connections at once, each within a deadline of its own for the whole exchange, so a
// client that trickles its bytes holds one thread for a few seconds and no one else; it stops by itself
// after --max-requests connections or --timeout seconds, and says which on standard error.
//
//   GET /cross/?title=...&platform=...&lang=...   ->  the answer text ("picture address|link|...")
//   GET /pictures/NAME                             ->  the file NAME from the --pictures folder
//
// Every answer allows any origin (CORS), so the game's page in a browser, served from another origin,
// may read it; a preflight OPTIONS request is answered for GET.
//
// Fault modes (--fault) make it misbehave on the paths starting with --fault-path, for tests. The
// connection handling (deadlines, TLS, the loopback listener) is the one the games server uses.
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.hpp"
#include "cli/command_line.hpp"
#include "server/http/connection_queue.hpp"
#include "server/http/connection_stream.hpp"
#include "server/http/http_message.hpp"
#include "server/http/loopback_listener.hpp"
#include "server/http/tls_context.hpp"

namespace {

using Clock = http::Clock;

const char* USAGE =
    "usage: qv-promo-server --cert FILE --key FILE [options]\n"
    "  (a value may also be given as --option=VALUE)\n"
    "  --port N            port on 127.0.0.1 (0, the default, picks a free one)\n"
    "  --pictures DIR      folder of the pictures served under /pictures/\n"
    "  --answer TEXT       body of the /cross/ answer; {base} becomes https://127.0.0.1:PORT\n"
    "                      (default \"{base}/pictures/promo.png|https://store.example/promo|\")\n"
    "  --fault MODE        none, silent, trickle, drip, notfound, oversized, oversized-unsized,\n"
    "                      unsized, wrong-type, big-header, redirect-http, redirect-file,\n"
    "                      badpicture\n"
    "  --fault-path PREFIX the fault applies to paths starting with this (default /)\n"
    "  --oversize BYTES    body size of the oversized modes (default 8388608)\n"
    "  --max-requests N    stop after N connections (default 100), saying so on standard error\n"
    "  --timeout SECONDS   stop after this long (default 60)\n"
    "  --connection-timeout SECONDS\n"
    "                      the whole of one connection: handshake, request and answer (default 5)\n"
    "  --log FILE          append each request line to FILE\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "The first line on standard output is \"port N\". tools/promo-server/make-dev-certs makes a\n"
    "certificate authority and a server certificate for development.\n";

constexpr long MAX_OVERSIZE = 1L << 31;
// One day in seconds. In milliseconds that is 86400000, which still fits the int that poll takes.
constexpr double MAX_TIMEOUT = 24 * 3600;
// Connections handled at the same time; further ones wait in the queue while their deadlines
// already run.
constexpr int WORKERS = 16;

// The settings with their defaults. cert and key have none, so ParseArgs insists on them; an empty
// logFile or pictures turns that feature off.
struct Config {
    std::string cert, key, pictures, logFile;
    std::string answer = "{base}/pictures/promo.png|https://store.example/promo|";
    std::string fault = "none", faultPath = "/";
    long port = 0;
    long oversize = 8 * 1024 * 1024;
    long maxRequests = 100;
    double timeout = 60;
    double connectionTimeout = 5;
};

struct Command {
    Config config;
    bool help = false;
    bool version = false;
};

// Throws cli::UsageError naming the option at fault.
Command ParseArgs(int argc, char** argv) {
    Command command;
    Config& c = command.config;
    // Makes a handler that stores the option's text in the given field. It keeps a reference into
    // command, which therefore has to outlive the parsing.
    auto text = [](std::string& field) { return [&field](const std::string& v) { field = v; }; };
    cli::CommandLine line;
    line.Flag(
            "--help", [&] { command.help = true; }, 'h')
        .Flag("--version", [&] { command.version = true; })
        .Value("--cert", text(c.cert))
        .Value("--key", text(c.key))
        .Value("--pictures", text(c.pictures))
        .Value("--log", text(c.logFile))
        .Value("--answer", text(c.answer))
        .Value("--fault", text(c.fault))
        .Value("--fault-path", text(c.faultPath))
        .Value("--port", [&](const std::string& v) { c.port = cli::ReadWhole(v, 0, 65535); })
        .Value("--oversize", [&](const std::string& v) { c.oversize = cli::ReadWhole(v, 0, MAX_OVERSIZE); })
        .Value("--max-requests", [&](const std::string& v) { c.maxRequests = cli::ReadWhole(v, 1, 1000000); })
        .Value("--timeout", [&](const std::string& v) { c.timeout = cli::ReadReal(v, 0.001, MAX_TIMEOUT); })
        .Value("--connection-timeout",
               [&](const std::string& v) { c.connectionTimeout = cli::ReadReal(v, 0.001, MAX_TIMEOUT); });
    cli::RefuseWords(line.Parse(argc, argv));
    // Checked before the certificate and key, so that --help and --version work on their own.
    if (command.help || command.version) return command;
    if (c.cert.empty() || c.key.empty()) throw cli::UsageError("--cert FILE and --key FILE are needed");
    return command;
}

using Connection = http::ConnectionStream;
using http::MillisecondsLeft;

// The answers are public and carry no cookies, so any origin may read them.
const char* const CORS_HEADERS = "Access-Control-Allow-Origin: *\r\n";

// Builds a complete answer. The length is the body's size in bytes. Each line in extraHeaders must
// bring its own "\r\n", because the blank line that ends the head follows it directly.
std::string Response(int status, const std::string& reason, const std::string& type, const std::string& body,
                     const std::string& extraHeaders = {}) {
    std::ostringstream out;
    out << "HTTP/1.1 " << status << ' ' << reason << "\r\nContent-Type: " << type
        << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n"
        << CORS_HEADERS << extraHeaders << "\r\n"
        << body;
    return out.str();
}

using http::HeaderValue;

// Colons and line ends are left out, so a list that passes stays a single header line when
// Preflight echoes it. The cast is needed because isalnum is undefined for negative char values.
bool IsHeaderListChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ',' || c == ' ';
}

// The answer to a browser's preflight: GET from any origin, with the headers it asked for (names only).
std::string Preflight(const std::string& head) {
    std::string headers = "Access-Control-Allow-Methods: GET\r\nAccess-Control-Max-Age: 600\r\n";
    // If the list holds any other character, the Allow-Headers line is left out and the rest of
    // the answer is still sent.
    const std::string asked = HeaderValue(head, "Access-Control-Request-Headers");
    if (!asked.empty() && std::all_of(asked.begin(), asked.end(), IsHeaderListChar))
        headers += "Access-Control-Allow-Headers: " + asked + "\r\n";
    return Response(204, "No Content", "text/plain", "", headers);
}

std::string NotFound() {
    return Response(404, "Not Found", "text/plain", "not found\n");
}

// Returns the text after the first '=' of the first matching pair, without percent-decoding: key
// "lang" in "title=a&lang=en" gives "en". A missing key and an empty value look the same to the
// caller.
std::string QueryValue(const std::string& query, const std::string& key) {
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
    }
    return {};
}

// A request line's bytes as they may go into a log: control bytes (a forged line end or a terminal's
// escape) and bytes above ASCII as \xNN, and the backslash itself escaped, so one request is one line.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

// A request target holds printable ASCII only; anything else (a NUL that would cut the file name short,
// a line end, a control byte) is no address.
bool IsPrintableTarget(const std::string& target) {
    return !target.empty() && target[0] == '/' &&
           std::all_of(target.begin(), target.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// Accepts a bare file name. Names are not percent-decoded here, so one with a '%' is refused.
// Links are left to InsidePictures.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('%') == std::string::npos;
}

class Server {
  public:
    Server(Config config, std::string base, Clock::time_point end)
        : _c(std::move(config)), _base(std::move(base)), _end(end) {}

    void Serve(Connection& conn, const std::string& target) {
        if (!_c.logFile.empty()) {
            const std::lock_guard<std::mutex> lock(_logMutex);
            std::ofstream log(_c.logFile, std::ios::app);
            log << "GET " << Printable(target) << '\n';
        }
        std::string path = target.substr(0, target.find('?'));
        bool faulty = _c.fault != "none" && path.rfind(_c.faultPath, 0) == 0;
        if (faulty) conn.ExtendDeadline(_end);
        if (faulty && ServeFault(conn, path)) return;
        if (path == "/cross/") {
            conn.Write(ServeCross(target));
        } else if (path.rfind("/pictures/", 0) == 0) {
            conn.Write(ServePicture(path.substr(10)));
        } else {
            conn.Write(NotFound());
        }
    }

  private:
    std::string ServeCross(const std::string& target) {
        auto q = target.find('?');
        std::string query = q == std::string::npos ? std::string{} : target.substr(q + 1);
        // All three keys must be present with a value, otherwise the answer is 400; their contents
        // are not used further.
        for (const char* key : {"title", "platform", "lang"}) {
            if (QueryValue(query, key).empty())
                return Response(400, "Bad Request", "text/plain", "missing query\n");
        }
        std::string body = _c.answer;
        // 6 is the length of "{base}". The loop ends because the base address put in does not
        // itself contain "{base}".
        for (std::size_t at; (at = body.find("{base}")) != std::string::npos;) body.replace(at, 6, _base);
        return Response(200, "OK", "text/plain; charset=utf-8", body);
    }

    // A link in the folder may point to another picture in it, never out of it.
    bool InsidePictures(const std::string& name) const {
        std::error_code ec;
        // canonical resolves links on both sides, so the parent comparison is between real places:
        // a link to a file in a subfolder is refused too. With the error code, a missing file
        // gives false and not an exception.
        const auto folder = std::filesystem::canonical(_c.pictures, ec);
        if (ec) return false;
        const auto file = std::filesystem::canonical(folder / name, ec);
        return !ec && file.parent_path() == folder && std::filesystem::is_regular_file(file, ec);
    }

    std::string ServePicture(const std::string& name) {
        if (!IsPlainName(name) || _c.pictures.empty() || !InsidePictures(name)) return NotFound();
        std::ifstream file(_c.pictures + "/" + name, std::ios::binary);
        if (!file) return NotFound();
        std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The type comes from the name's last three letters; whatever does not end in "png" is
        // labelled JPEG.
        bool png = name.size() >= 3 && name.substr(name.size() - 3) == "png";
        return Response(200, "OK", png ? "image/png" : "image/jpeg", data);
    }

    // True when the fault took the request over.
    bool ServeFault(Connection& conn, const std::string& path) {
        const std::string& f = _c.fault;
        if (f == "silent") {
            conn.HoldSilent();
        } else if (f == "notfound") {
            conn.Write(NotFound());
        } else if (f == "redirect-http" || f == "redirect-file") {
            std::string to = f == "redirect-http"
                                 ? "http://127.0.0.1:" + _base.substr(_base.rfind(':') + 1) + path
                                 : "file:///promo/promo.png";
            conn.Write(Response(302, "Found", "text/plain", "moved\n", "Location: " + to + "\r\n"));
        } else if (f == "trickle") {
            Trickle(conn);
        } else if (f == "drip") {
            Drip(conn);
        } else if (f == "unsized" || f == "wrong-type" || f == "big-header") {
            if (path != "/cross/") return false;
            // The answer itself, without its length (the body ends when the connection does), served
            // as a picture, or after a header line larger than any client keeps.
            std::string body = _c.answer;
            for (std::size_t at; (at = body.find("{base}")) != std::string::npos;) body.replace(at, 6, _base);
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n" + std::string(CORS_HEADERS);
            head += f == "wrong-type" ? "Content-Type: image/png\r\n" : "Content-Type: text/plain\r\n";
            if (f != "unsized") head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            if (f == "big-header") head += "X-Filler: " + std::string(200 * 1024, 'f') + "\r\n";
            conn.Write(head + "\r\n" + body);
        } else if (f == "oversized" || f == "oversized-unsized") {
            Oversized(conn, f == "oversized");
        } else if (f == "badpicture") {
            if (path.rfind("/pictures/", 0) != 0) return false;
            // A PNG signature and header that promise a 16 x 16 picture, then garbage.
            std::string body("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
            body += std::string(2000, 'x');
            conn.Write(Response(200, "OK", "image/png", body));
        } else {
            return false;
        }
        return true;
    }

    // Announces 200 bytes and sends one every 250 ms, about 50 seconds in all. If the deadline
    // comes first, the body stays shorter than announced.
    void Trickle(Connection& conn) {
        const std::size_t length = 200;
        if (!conn.Write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        std::to_string(length) + "\r\nConnection: close\r\n" + CORS_HEADERS + "\r\n"))
            return;
        for (std::size_t i = 0; i < length && !conn.PastDeadline(); ++i) {
            if (!conn.Write("x")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    // Faster than any low-speed floor, far too slow to finish: 50 bytes every 100 ms of a long answer.
    void Drip(Connection& conn) {
        const std::size_t length = 60000;
        if (!conn.Write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        std::to_string(length) + "\r\nConnection: close\r\n" + CORS_HEADERS + "\r\n"))
            return;
        for (std::size_t sent = 0; sent < length && !conn.PastDeadline(); sent += 50) {
            if (!conn.Write(std::string(50, 'd'))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Sends the body in 16384-byte chunks without building it in memory; the default 8388608 bytes
    // are 512 chunks.
    void Oversized(Connection& conn, bool announced) {
        std::string head =
            std::string(
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n") +
            CORS_HEADERS;
        // Without this header the client learns the body's end just from the connection closing.
        if (announced) head += "Content-Length: " + std::to_string(_c.oversize) + "\r\n";
        if (!conn.Write(head + "\r\n")) return;
        std::string chunk(16384, 'z');
        for (long sent = 0; sent < _c.oversize && !conn.PastDeadline();
             sent += static_cast<long>(chunk.size())) {
            if (!conn.Write(chunk)) return;
        }
    }

    Config _c;
    std::string _base;
    // Also the deadline that faulty connections are extended to.
    Clock::time_point _end;  // when the server stops
    std::mutex _logMutex;
};

void HandleConnection(SSL_CTX* ctx, Server& server, int fd, Clock::time_point deadline) {
    Connection conn(fd, ctx, deadline);
    if (!conn.Open()) return;
    std::string head = conn.ReadHead();
    std::string requestLine = head.substr(0, head.find('\n'));
    if (!requestLine.empty() && requestLine.back() == '\r') requestLine.pop_back();
    // Method, target and version are split at single spaces only, so a byte inside the target
    // stays in it and is judged there.
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    const std::string method = requestLine.substr(0, firstSpace);
    const std::string target = firstSpace == std::string::npos || lastSpace <= firstSpace
                                   ? std::string{}
                                   : requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    if (method == "GET" && !IsPrintableTarget(target) && !head.empty())
        conn.Write(Response(400, "Bad Request", "text/plain", "bad request target\n"));
    else if (method == "GET")
        server.Serve(conn, target);
    else if (method == "OPTIONS")
        conn.Write(Preflight(head));
    else if (!head.empty())
        conn.Write(Response(405, "Method Not Allowed", "text/plain", "GET only\n"));
}

}  // namespace

int main(int argc, char** argv) {
    Command command;
    try {
        command = ParseArgs(argc, argv);
    } catch (const cli::UsageError& e) {
        std::cerr << "qv-promo-server: " << e.what() << "\nTry 'qv-promo-server --help'.\n";
        return 2;
    }
    if (command.help) {
        std::cout << USAGE;
        return 0;
    }
    if (command.version) {
        std::cout << "qv-promo-server " << settings::VERSION << "\n";
        return 0;
    }
    const Config& config = command.config;
    std::signal(SIGPIPE, SIG_IGN);
    const http::TlsContext tls = http::MakeServerTlsContext(config.cert, config.key);
    if (!tls) return 1;
    SSL_CTX* ctx = tls.get();
    int port = 0;
    int listener = http::OpenLoopbackListener({"127.0.0.1", static_cast<int>(config.port)}, port, 64);
    if (listener < 0) {
        std::perror("qv-promo-server: listen");
        return 1;
    }
    std::cout << "port " << port << std::endl;

    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(config.timeout * 1000));
    const auto perConnection = std::chrono::milliseconds(static_cast<long>(config.connectionTimeout * 1000));
    Server server(config, "https://127.0.0.1:" + std::to_string(port), deadline);
    http::ConnectionQueue queue;
    std::vector<std::thread> workers;
    for (int i = 0; i < WORKERS; ++i)
        workers.emplace_back([&] {
            while (auto item = queue.Pop()) HandleConnection(ctx, server, item->fd, item->deadline);
        });
    for (long served = 0; served < config.maxRequests;) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        ++served;
        queue.Push({fd, std::min(deadline, Clock::now() + perConnection)});
    }
    close(listener);
    // A server that stops on its own says why, so a test or a developer whose next request finds no
    // one listening knows which limit it reached.
    std::cerr << "qv-promo-server: stopping: "
              << (MillisecondsLeft(deadline) == 0
                      ? "--timeout reached"
                      : "the --max-requests limit of " + std::to_string(config.maxRequests) +
                            " connections was reached")
              << std::endl;
    queue.Close();
    for (auto& worker : workers) worker.join();
    return 0;
}
