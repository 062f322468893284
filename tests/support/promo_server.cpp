/*
 * Makes short-lived test certificates with the openssl command line and runs the promotion server
 * as a child process for tests to talk to. Both kinds of child are forked and end up in ExecChild:
 * RunProgram waits for its program to finish, while PromoServer reads one line from its child and
 * lets it run until the destructor. The certificates are built on the first call of
 * TestCertificates::Get, which TestWebOptions also makes, so whichever comes first pays for the
 * openssl runs.
 */
#include "promo_server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

namespace testing_support {

namespace {

// The pointers borrow the strings in args, so args must outlive the result and stay unchanged. The
// closing null is how exec finds the end of the list.
std::vector<char*> ArgV(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Child side of fork: stdout to outFd (or /dev/null), stderr to /dev/null, then exec.
[[noreturn]] void ExecChild(const std::vector<std::string>& args, int outFd) {
    int null = open("/dev/null", O_RDWR);
    dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    dup2(null, STDIN_FILENO);
    auto argv = ArgV(args);
    // Looks the program up in PATH, which is why "openssl" needs no folder. It returns only on
    // failure, and _exit then leaves without flushing stdio buffers copied from the parent.
    execvp(argv[0], argv.data());
    _exit(127);
}

bool MakeKey(const std::string& dir, const std::string& name, const std::string& subjectAltName,
             const std::string& caCert, const std::string& caKey, KeyPair& out) {
    out.key = dir + "/" + name + ".key";
    out.cert = dir + "/" + name + ".pem";
    std::string ext = dir + "/" + name + ".ext";
    std::ofstream(ext) << "subjectAltName=" << subjectAltName << "\nbasicConstraints=CA:FALSE\n"
                       << "extendedKeyUsage=serverAuth\n";
    // An empty caCert chooses a self-signed certificate, made in one step. Otherwise a request is
    // made first and the CA signs it, taking the alternative name from the ext file.
    if (caCert.empty()) {
        return RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", out.key, "-out", out.cert,
                           "-days", "2", "-subj", "/CN=" + name, "-addext",
                           "subjectAltName=" + subjectAltName}) == 0;
    }
    std::string csr = dir + "/" + name + ".csr";
    return RunProgram({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", out.key, "-out", csr, "-subj", "/CN=" + name}) == 0 &&
           RunProgram({"openssl", "x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey,
                       "-CAcreateserial", "-out", out.cert, "-days", "2", "-extfile", ext}) == 0;
}

}  // namespace

// A program that cannot be executed gives 127 from ExecChild; a failed fork or wait, or death by a
// signal, gives -1.
int RunProgram(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) ExecChild(args, -1);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const TestCertificates& TestCertificates::Get() {
    // Static, so the folder holding the files outlasts this call, and declared before certs
    // because the lambda writes into it.
    static TempDir dir;
    static const TestCertificates certs = [] {
        TestCertificates c;
        std::string d = dir.path().string();
        c.caCert = d + "/ca.pem";
        std::string caKey = d + "/ca.key";
        // The order matters: the CA must exist before it signs the next two. The chain stops at
        // the first failure, so check ok before using any pair.
        c.ok = RunProgram({"openssl",
                           "req",
                           "-x509",
                           "-newkey",
                           "ec",
                           "-pkeyopt",
                           "ec_paramgen_curve:prime256v1",
                           "-nodes",
                           "-keyout",
                           caKey,
                           "-out",
                           c.caCert,
                           "-days",
                           "2",
                           "-subj",
                           "/CN=QV Test CA",
                           "-addext",
                           "basicConstraints=critical,CA:TRUE",
                           "-addext",
                           "keyUsage=critical,keyCertSign,cRLSign"}) == 0 &&
               MakeKey(d, "server", "IP:127.0.0.1", c.caCert, caKey, c.server) &&
               MakeKey(d, "wrong-host", "DNS:wrong-host.example", c.caCert, caKey, c.wrongHost) &&
               MakeKey(d, "self-signed", "IP:127.0.0.1", "", "", c.selfSigned);
        return c;
    }();
    return certs;
}

platform::WebRequests::Options TestWebOptions() {
    platform::WebRequests::Options o;
    o.caFile = TestCertificates::Get().caCert;
    o.connectTimeoutMs = 2000;
    o.totalTimeoutMs = 3000;
    o.lowSpeedBytesPerSecond = 100;
    o.lowSpeedSeconds = 1;
    o.maxTextBytes = 64 * 1024;
    o.maxPictureBytes = 256 * 1024;
    return o;
}

// Binding to port 0 lets the system pick a free port, which getsockname reads back. Returns 0 if
// either call fails.
int UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

PromoServer::PromoServer(const KeyPair& pair, const std::vector<std::string>& args) {
    std::vector<std::string> argv{QV_BINARY_DIR "/tools/promo-server/qv-promo-server",
                                  "--cert",
                                  pair.cert,
                                  "--key",
                                  pair.key,
                                  "--timeout",
                                  "60"};
    argv.insert(argv.end(), args.begin(), args.end());
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    _pid = fork();
    if (_pid == 0) {
        close(pipeFds[0]);
        ExecChild(argv, pipeFds[1]);
    }
    // Without this the parent would hold a write end itself, and the read below would never see
    // end of file if the child died silently.
    close(pipeFds[1]);
    if (_pid < 0) {
        close(pipeFds[0]);
        return;
    }
    // The first line is "port N".
    std::string line;
    char c;
    while (line.size() < 32 && read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipeFds[0]);
    // For example "port 8443" gives 8443, read from the sixth character; any other line leaves the
    // port 0.
    if (line.rfind("port ", 0) == 0) _port = std::atoi(line.c_str() + 5);
}

PromoServer::~PromoServer() {
    // The check also matters for kill, where a pid of -1 would signal every process it may reach.
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
}

std::string PromoServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(_port) + path;
}

}  // namespace testing_support
