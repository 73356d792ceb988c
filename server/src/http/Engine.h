#pragma once

#include "http/HostCheck.h"
#include "http/Jsonp.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace server::http {

// What a client may take from the server. Waiting costs the event-driven engine no thread,
// but each connection holds a socket and its buffers until a time-out ends it.
struct EngineLimits {
  // Larger bodies are answered 413 from their announced length, before any of them is read.
  std::size_t maxBodyBytes = 1024 * 1024;
  // For a request's header, counted from the end of the previous reply (or from the connect),
  // so it also ends idle kept-alive connections.
  std::chrono::seconds headerTimeout{15};
  // For reading a body, and for writing a reply to a client that does not read it.
  std::chrono::seconds bodyTimeout{60};
  // Open connections from one client address; further ones are closed at once. The local
  // machine's own address (127.0.0.1, ::1) is many clients, each of its connections held only to
  // the total.
  std::size_t connectionsPerAddress = 128;
  // Open connections in all, below the process's descriptor limit; further ones are closed at
  // once, those from the local machine with a 503 reply. From three quarters of it on, a
  // connection that sends nothing of a request for two seconds is closed.
  std::size_t totalConnections = 4096;
  // Reply bytes held in memory for the connections of one client address that it has not read
  // yet (files are held a piece of 64 KiB at a time); a reply above 64 KiB that would go
  // beyond them is answered 503 instead, unless the address holds nothing else.
  std::size_t replyBytesPerAddress = 16 * 1024 * 1024;
  // Threads for the routes that wait; requests beyond them queue for a free one.
  std::size_t workers = 4;
};

// The HTTP engine: Boost.Beast on Asio, one event loop per processor it may use (base/Cores.h), each run by a thread of
// its own and serving the connections handed to it in turn. It reads requests within the limits,
// refuses foreign Host names, turns each request into the Router's terms, runs quick routes on
// the connection's loop and waiting ones on a pool of workers, and writes the Router's reply
// back; every route runs behind this one adapter.
class Engine {
 public:
  Engine(const Router& router, EngineLimits limits);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Binds the address (SO_REUSEADDR, full backlog); returns the bound port (the one chosen when
  // the port is 0), or -1 with the system's reason in whyNot when given. platformUrl: the
  // platform address clients are built with, whose host name is answered besides the listen
  // address.
  int Bind(const std::string& host, int port, std::string_view platformUrl, std::string* whyNot = nullptr);
  // Serves until Stop(); false when nothing is bound.
  bool Serve();
  // Safe from any thread.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace server::http
