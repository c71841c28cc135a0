// The serving loop of thermalui serve: one thread waits on every connection and reads each request
// whole before a worker sees it, so a client that sends slowly, or never finishes, holds no worker.
// A request's head must arrive within its deadline from its first byte, and its body within its
// own from the end of the head, however slowly the bytes trickle; a body is bounded whatever its
// transfer encoding; a client address may hold only so many connections. The requests are then
// answered by the routes of an httplib::Server, each answer sent in one piece.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace host {

struct HttpLimits {
  size_t longestHead = 16 * 1024;
  size_t longestBody = 64 * 1024;
  std::chrono::milliseconds headDeadline{std::chrono::seconds(5)};    // from a request's first byte
  std::chrono::milliseconds bodyDeadline{std::chrono::seconds(10)};   // from the end of its head
  std::chrono::milliseconds idleKept{std::chrono::seconds(30)};       // a kept-alive connection, silent
  std::chrono::milliseconds sendDeadline{std::chrono::seconds(10)};   // an answer to a slow reader
  size_t connectionsPerClient = 64;  // from one address; the next are answered 503 and closed
  size_t connections = 1000;         // in all
  int workers = 32;                  // requests answered at once (a sheet's request waits for its dialog)
};

// The routes of the server, answering one request read whole.
class HttpRoutes : public httplib::Server {
 public:
  // Answers the request `in` holds; false when it was not a request. `closed`: the client asked
  // for the connection to close.
  bool Answer(httplib::Stream& in, bool& closed) { return process_request(in, false, closed, nullptr); }
};

// Binds ADDRESS:PORT (port 0: any free port); the port bound, or -1 with `error` set.
int BindListener(const std::string& address, int port, int& listener, std::string& error);

// Serves the routes of `routes` on the bound `listener` until the process ends; false with `error`
// when the loop cannot run.
bool ServeLoop(HttpRoutes& routes, int listener, const HttpLimits& limits, std::string& error);

}  // namespace host
