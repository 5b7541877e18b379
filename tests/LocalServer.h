// A small HTTP server on 127.0.0.1 for the fetching client's tests: each request's path and
// Cookie header are handed to the test's answer, whose bytes go back as they are (status
// line, headers and body) before the connection is closed. Started on a free port, stopped
// and joined when it goes.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct TLocalRequest {
    std::string Path;
    std::string Cookie; // the Cookie header's value, empty without one
};

class TLocalServer {
public:
    using TAnswer = std::function<std::string(const TLocalRequest&)>;

    explicit TLocalServer(TAnswer answer) : FAnswer(std::move(answer)) {
        FListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(FListen, reinterpret_cast<sockaddr*>(&address), size);
        listen(FListen, 8);
        getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLocalServer() {
        FStop = true;
        FThread.join();
        close(FListen);
    }
    TLocalServer(const TLocalServer&) = delete;
    TLocalServer& operator=(const TLocalServer&) = delete;

    // "http://127.0.0.1:PORT" followed by path.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(FPort) + path;
    }

    // A whole answer: status, the headers given and the body with its length.
    static std::string Answer(int status, const std::string& body,
                              const std::string& headers = "") {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

private:
    void Serve() {
        while (!FStop) {
            pollfd ready{FListen, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            int client = accept(FListen, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            TLocalRequest asked;
            size_t path = request.find(' ');
            if (path != std::string::npos)
                asked.Path = request.substr(path + 1, request.find(' ', path + 1) - path - 1);
            size_t cookie = request.find("\r\nCookie: ");
            if (cookie != std::string::npos)
                asked.Cookie =
                    request.substr(cookie + 10, request.find("\r\n", cookie + 10) - cookie - 10);
            std::string answer = FAnswer(asked);
            for (size_t sent = 0; sent < answer.size();) {
                ssize_t put = write(client, answer.data() + sent, answer.size() - sent);
                if (put <= 0)
                    break;
                sent += static_cast<size_t>(put);
            }
            shutdown(client, SHUT_WR);
            while (read(client, buffer, sizeof buffer) > 0) {
            }
            close(client);
        }
    }

    TAnswer FAnswer;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
