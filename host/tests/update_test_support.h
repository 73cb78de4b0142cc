/*
 * Provides fixtures for the updater tests: a self-deleting temporary folder, file and base64
 * helpers built on libsodium, signing keys made by running the `minisign` tool, and a loopback
 * HTTP server on its own thread. TestSigningKey keeps its keys and signatures in its own
 * TemporaryFolder and hands out signatures and the public key base64-encoded. TestHttpServer
 * answers each connection with one response copied from its route table under a mutex, so tests
 * may add routes and read per-path hit counts while it runs. It stops when its destructor writes
 * to a wake pipe.
 */
#pragma once
// Test support for the updater: a small HTTP server on 127.0.0.1 port 0 that serves manifests
// and installers the way tests need them (announced length or chunked, paced chunks), signing
// keys made with the `minisign` tool in a temporary folder, and a temporary folder type.

#include <sodium.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorix::testing {

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern needs writable storage and
        // afterwards holds the created path.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix-update-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        // Removal errors are ignored, so a failed removal does not throw from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Not copyable, because two copies would remove the same folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Lists names only, one level deep; tests use it to check that nothing was left behind.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

inline std::string base64(std::string_view bytes)
{
    // The encoded length counts a terminating NUL, which is trimmed after encoding. For example, 3
    // bytes encode to 4 characters in a buffer of 5.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
        sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);
    return text;
}

inline std::string from_base64(std::string_view text)
{
    // Decoded bytes never outnumber the text, so a buffer of the text's length is enough. Newlines
    // are skipped, so multi-line text decodes as one.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), "\n",
            &length, nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        throw std::runtime_error("bad base64 in a test fixture");
    bytes.resize(length);
    return bytes;
}

inline void run_or_throw(const std::string& command)
{
    // Input comes from /dev/null and output is discarded, so a prompt reads end-of-file instead of
    // waiting; any nonzero status throws.
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

enum class SignatureForm { Prehashed, Legacy };

// A key pair made by the signing tool itself, so the host is checked against real signatures.
class TestSigningKey {
public:
    TestSigningKey()
    {
        // -W writes an unencrypted secret key, so later signing needs no password.
        run_or_throw("minisign -G -W -p " + (m_folder.path() / "key.pub").string() + " -s " + (m_folder.path() / "key.sec").string());
    }

    // What the build setting holds: base64 of the whole public-key file.
    std::string public_key_base64() const { return base64(public_key_file()); }
    std::string public_key_file() const { return read_file(m_folder.path() / "key.pub"); }

    // Base64 of the signature file for `contents`, as a manifest carries it.
    std::string sign(std::string_view contents, SignatureForm form = SignatureForm::Prehashed,
        std::string_view trusted_comment = "timestamp:1700000000\tfile:quorix-setup") const
    {
        // Each call overwrites the same message and signature files, so calls on one key must not
        // overlap.
        auto file = m_folder.path() / "signed";
        write_file(file, contents);
        // -l asks for the legacy form, -x names the signature output, and -t sets the trusted
        // comment, whose default has a tab between its two fields.
        std::string command = "minisign -S " + std::string(form == SignatureForm::Legacy ? "-l " : "") + "-s "
            + (m_folder.path() / "key.sec").string() + " -m " + file.string() + " -x " + file.string() + ".minisig -t '"
            + std::string(trusted_comment) + "'";
        run_or_throw(command);
        return base64(read_file(file.string() + ".minisig"));
    }

private:
    TemporaryFolder m_folder;
};

struct TestResponse {
    int status { 200 };
    std::string body;
    std::string content_type { "application/octet-stream" };
    // Announced: a Content-Length header. Unannounced: chunked transfer encoding.
    enum class Length { Announced, Unannounced } length { Length::Announced };
    // 0 sends the body at once; otherwise in pieces of this size.
    std::size_t piece_size { 0 };
    // Called before every piece after the first, e.g. to wait until the client has taken the
    // previous one.
    std::function<void()> before_next_piece;
    std::vector<std::pair<std::string, std::string>> extra_headers;
};

// Answers one request per connection from a table of paths; unknown paths get 404.
class TestHttpServer {
public:
    TestHttpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("test server cannot listen");
        m_port = ntohs(address.sin_port);
        // The pipe wakes the serving thread's poll when the server is destroyed.
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error("test server cannot make its pipe");
        m_thread = std::thread([this] { serve(); });
    }
    ~TestHttpServer()
    {
        // The single byte only needs to make the pipe readable. Joining before closing keeps the
        // thread from polling closed descriptors.
        [[maybe_unused]] auto ignored = ::write(m_wake[1], "x", 1);
        m_thread.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    void route(const std::string& path, TestResponse response)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(response);
    }
    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path); }
    int hits(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_hits.find(path);
        return it == m_hits.end() ? 0 : it->second;
    }

private:
    void serve()
    {
        for (;;) {
            // Connections are handled one at a time on this thread, so a slow before_next_piece
            // holds up every other request.
            pollfd fds[2] { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
            if (::poll(fds, 2, -1) < 0)
                continue;
            // Shutdown is checked before accepting, so a connection still queued at that point is
            // not answered.
            if (fds[1].revents)
                return;
            int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client)
    {
        std::string request;
        char buffer[4096];
        // Only the header block is read, and any request body is ignored. The path is the text
        // between the first two spaces of the request line, query string included.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        auto first_space = request.find(' ');
        auto second_space = request.find(' ', first_space + 1);
        std::string path = request.substr(first_space + 1, second_space - first_space - 1);
        // The route is copied under the lock, so the response is sent and its callback run without
        // holding it. An unknown path is still counted in m_hits.
        TestResponse response;
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[path];
            auto it = m_routes.find(path);
            if (it == m_routes.end())
                response = TestResponse { .status = 404, .body = "not found", .content_type = "text/plain" };
            else
                response = it->second;
        }
        // TCP_NODELAY sends each piece without waiting to batch it, so paced pieces reach the
        // client separately.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\nConnection: close\r\n";
        // Status 204 and 304 get neither a body nor length headers.
        bool has_body = response.status != 204 && response.status != 304;
        if (has_body) {
            head += "Content-Type: " + response.content_type + "\r\n";
            if (response.length == TestResponse::Length::Announced)
                head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            else
                head += "Transfer-Encoding: chunked\r\n";
        }
        for (auto const& [name, value] : response.extra_headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (!send_all(client, head) || !has_body)
            return;
        // The step is never zero, so the loop always advances. With piece_size 0, the whole body
        // is sent as one piece.
        std::size_t piece = response.piece_size ? response.piece_size : std::max<std::size_t>(response.body.size(), 1);
        for (std::size_t at = 0; at < response.body.size(); at += piece) {
            if (at > 0 && response.before_next_piece)
                response.before_next_piece();
            std::string part = response.body.substr(at, piece);
            if (response.length == TestResponse::Length::Unannounced) {
                std::ostringstream framed;
                // In chunked framing, a 26-byte piece goes out as `1a\r\n`, then the bytes, then
                // `\r\n`. The zero-size chunk after the loop ends the body.
                framed << std::hex << part.size() << "\r\n" << part << "\r\n";
                part = framed.str();
            }
            if (!send_all(client, part))
                return;
        }
        if (response.length == TestResponse::Length::Unannounced)
            send_all(client, "0\r\n\r\n");
    }

    static bool send_all(int client, std::string_view data)
    {
        while (!data.empty()) {
            // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE, and
            // partial sends loop until everything is written.
            ssize_t sent = ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    int m_listener { -1 };
    int m_wake[2] { -1, -1 };
    int m_port { 0 };
    std::thread m_thread;
    // Declared mutable so the const hits() can lock it; it guards both maps between the test
    // thread and the serving thread.
    mutable std::mutex m_mutex;
    std::map<std::string, TestResponse> m_routes;
    std::map<std::string, int> m_hits;
};

}
