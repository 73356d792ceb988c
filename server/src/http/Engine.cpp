#include "http/Engine.h"

#include "base/Cores.h"
#include "http/RequestLog.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server::http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
// A connection's socket and timer are bound to their loop's executor by type, not through the
// type-erased executor, which would be copied and destroyed with every operation.
using LoopExecutor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, LoopExecutor>;
using Timer = asio::basic_waitable_timer<SteadyClock, asio::wait_traits<SteadyClock>, LoopExecutor>;

constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// What a connection holds of what it has received but not yet parsed: a header, or a chunk's
// size line or trailer, which the parser takes only whole. Body bytes leave the buffer as they
// are parsed, so a request that needs more than this is malformed and answered 400.
constexpr std::size_t kReadBufferLimit = kHeaderLimit + 4 * 1024;
// After a refused request the client may still be sending its body. Reading and dropping it for
// a while lets the client see the refusal instead of a reset connection.
constexpr std::chrono::seconds kLingerTime{5};
constexpr std::size_t kLingerBuffer = 16 * 1024;
// A connection waiting for a request that has sent none of it yet is closed after this while
// the server is crowded; otherwise it has the header limit.
constexpr std::chrono::seconds kSilenceLimit{2};
// A file is sent in pieces of this size, each read on a worker once the one before is written.
constexpr std::size_t kFilePiece = 64 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         beast::iequals(beast::string_view(text.data(), prefix.size()), beast::string_view(prefix.data(), prefix.size()));
}

// The address every program on this machine connects from unless it binds another: the desktop
// client, its web process and anything else local all come from it, so it stands for many
// clients, not one.
bool IsLocalMachine(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return IsLocalMachine(asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()));
  }
  return address.is_v4() ? address.to_v4() == asio::ip::address_v4::loopback()
                         : address.to_v6() == asio::ip::address_v6::loopback();
}

// Open connections per client address, and in all. Each connection from the local machine is a
// client of its own, held only to the total.
class AddressCounts {
 public:
  bool TryAdd(const asio::ip::address& address, std::size_t cap, std::size_t totalCap) {
    const std::lock_guard lock(m_mutex);
    if (m_total >= totalCap) {
      return false;
    }
    auto& count = m_counts[address];
    if (count >= cap && !IsLocalMachine(address)) {
      return false;
    }
    ++count;
    ++m_total;
    return true;
  }

  std::size_t Total() const { return m_total; }

  void Remove(const asio::ip::address& address) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_counts.find(address);
    if (found != m_counts.end()) {
      --m_total;
      if (--found->second == 0) {
        m_counts.erase(found);
      }
    }
  }

 private:
  std::mutex m_mutex;
  std::map<asio::ip::address, std::size_t> m_counts;
  std::atomic<std::size_t> m_total = 0;
};

// Reply bytes held in memory for each client address until its connections have written them.
class ReplyBytes {
 public:
  // Holds `bytes` unless the address would then hold more than `cap`; one reply alone may.
  bool TryAdd(const asio::ip::address& address, std::size_t bytes, std::size_t cap) {
    const std::lock_guard lock(m_mutex);
    auto& held = m_held[address];
    if (held > 0 && held + bytes > cap) {
      return false;
    }
    held += bytes;
    return true;
  }

  void Remove(const asio::ip::address& address, std::size_t bytes) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_held.find(address);
    if (found != m_held.end() && (found->second -= bytes) == 0) {
      m_held.erase(found);
    }
  }

 private:
  std::mutex m_mutex;
  std::map<asio::ip::address, std::size_t> m_held;
};

// An event loop run by one thread, so its connections need no locks or strands, with the log
// of the requests it answered.
struct Loop {
  asio::io_context io{1};
  asio::executor_work_guard<LoopExecutor> keep = asio::make_work_guard(io);
  RequestLog log;

  void Log(std::string_view method, std::string_view path, int status, SteadyClock::duration elapsed) {
    if (log.Add(method, path, status, elapsed)) {
      // Runs once the loop has handled the events that were ready with this one.
      asio::post(io, [this] { log.Flush(); });
    }
  }

  // Serves until the loop is stopped; what its log still holds is written then.
  void Run() {
    io.run();
    log.Flush();
  }
};

// What every connection shares.
struct Shared {
  const Router& router;
  const EngineLimits limits;
  AddressCounts counts;
  ReplyBytes replyBytes;
  std::optional<HostCheck> hosts;
  asio::thread_pool workers;

  // Near the total cap, connections that send nothing make room for those that do.
  bool Crowded() const { return counts.Total() >= limits.totalConnections / 4 * 3; }
};

Request ToRequest(bhttp::request<bhttp::string_body>&& message, const tcp::endpoint& peer) {
  Request request;
  request.method = std::string(message.method_string());
  const auto target = View(message.target());
  const auto question = target.find('?');
  request.path = DecodeUrl(target.substr(0, question), false);
  if (question != std::string_view::npos) {
    ParseQuery(target.substr(question + 1), request.params);
  }
  for (const auto& field : message) {
    request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  request.body = std::move(message.body());
  if (StartsWithNoCase(request.get_header_value("Content-Type"), "application/x-www-form-urlencoded")) {
    ParseQuery(request.body, request.params);
  }
  request.remote_addr = peer.address().to_string();
  request.remote_port = peer.port();
  return request;
}

// One client connection: reads a request within the limits, hands it to the router, writes the
// reply, and starts over while the connection is kept alive.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Socket socket, const tcp::endpoint& peer, Loop& loop, Shared& shared)
      : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_peer(peer), m_loop(loop), m_shared(shared) {}
  ~Connection() {
    Release();
    m_shared.counts.Remove(m_peer.address());
  }

  // Starts on the loop of the connection's socket; everything after runs there too, or on a
  // worker while the loop does not touch the connection.
  void Start() {
    asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

 private:
  using Parser = bhttp::request_parser<bhttp::string_body>;

  // The connection is closed if what it does now is not over within `limit`. Moving the limit
  // later costs no system call: the connection's one timer wakes at the moment first set and,
  // if the limit has moved on since, waits again until the new one. A limit earlier than that
  // moment sets the timer anew.
  void LimitTo(SteadyClock::duration limit) {
    m_deadline = SteadyClock::now() + limit;
    if (!m_timerWaiting || m_deadline < m_timer.expiry()) {
      WaitForDeadline();
    }
  }

  // While a route runs, the client waits for us.
  void NoLimit() { m_deadline = SteadyClock::time_point::max(); }

  void WaitForDeadline() {
    m_timerWaiting = true;
    m_timer.expires_at(m_deadline);
    // The timer does not keep the connection: one that has ended goes with its timer.
    m_timer.async_wait([weak = weak_from_this()](beast::error_code error) {
      const auto self = weak.lock();
      // A wait cancelled by setting the timer anew leaves the new wait to decide.
      if (!self || error == asio::error::operation_aborted) {
        return;
      }
      self->m_timerWaiting = false;
      if (self->m_deadline == SteadyClock::time_point::max()) {
        return;
      }
      if (SteadyClock::now() < self->m_deadline) {
        self->WaitForDeadline();
        return;
      }
      if (self->m_silenceCheck) {
        self->m_silenceCheck = false;
        if (self->m_buffer.size() > 0 || !self->m_shared.Crowded()) {
          self->m_deadline += self->m_shared.limits.headerTimeout - kSilenceLimit;
          self->WaitForDeadline();
          return;
        }
      }
      // What is pending ends with operation_aborted, and the connection with it.
      beast::error_code ignored;
      self->m_socket.close(ignored);
    });
  }

  void ReadHeader() {
    m_parser.emplace();
    m_parser->header_limit(kHeaderLimit);
    m_parser->body_limit(m_shared.limits.maxBodyBytes);
    m_silenceCheck = m_buffer.size() == 0 && kSilenceLimit < m_shared.limits.headerTimeout;
    LimitTo(m_silenceCheck ? kSilenceLimit : m_shared.limits.headerTimeout);
    bhttp::async_read_header(m_socket, m_buffer, *m_parser,
                             [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
  }

  void OnHeader(beast::error_code error) {
    m_started = SteadyClock::now();
    m_silenceCheck = false;
    if (error == bhttp::error::body_limit) {
      Refuse(413, "Payload Too Large");
      return;
    }
    if (error) {
      // A malformed header is answered; a connection closed, reset or timed out before a whole
      // header arrived has nobody to answer.
      const bool malformed = error.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                             error != bhttp::error::end_of_stream && error != bhttp::error::partial_message;
      if (malformed) {
        Refuse(400, "Bad Request");
      }
      return;
    }
    const auto& header = m_parser->get();
    const auto host = header.find(bhttp::field::host);
    const bool hasHost = host != header.end();
    if (!m_shared.hosts->Allows(hasHost ? View(host->value()) : std::string_view(), hasHost, header.version())) {
      Refuse(421, "Misdirected Request");
      return;
    }
    if (beast::iequals(header[bhttp::field::expect], "100-continue")) {
      asio::async_write(m_socket, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = shared_from_this()](beast::error_code writeError, std::size_t) {
                          if (!writeError) {
                            self->ReadBody();
                          }
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    LimitTo(m_shared.limits.bodyTimeout);
    bhttp::async_read(m_socket, m_buffer, *m_parser,
                      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
  }

  void OnRequest(beast::error_code error) {
    if (error == bhttp::error::body_limit) {
      Refuse(413, "Payload Too Large");
      return;
    }
    if (error == bhttp::error::buffer_overflow) {
      Refuse(400, "Bad Request");
      return;
    }
    if (error) {
      return;
    }
    const unsigned version = m_parser->get().version();
    const bool keepAlive = m_parser->get().keep_alive();
    const bool head = m_parser->get().method() == bhttp::verb::head;
    NoLimit();
    auto request = std::make_shared<Request>(ToRequest(m_parser->release(), m_peer));
    const auto* route = m_shared.router.Find(*request);
    if (route == nullptr || route->work == Work::kQuick) {
      Send(request->method, request->path, Answer(route, *request), version, keepAlive, head, false);
      return;
    }
    asio::post(m_shared.workers, [self = shared_from_this(), request, route, version, keepAlive, head]() mutable {
      auto response = std::make_shared<Response>(self->Answer(route, *request));
      // Handed on whole, so the connection ends on its loop.
      const auto executor = self->m_socket.get_executor();
      asio::post(executor, [self = std::move(self), request, response, version, keepAlive, head] {
        self->Send(request->method, request->path, std::move(*response), version, keepAlive, head, false);
      });
    });
  }

  Response Answer(const Router::Route* route, Request& request) const {
    Response response;
    try {
      m_shared.router.Handle(route, request, response);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "request %s failed: %s\n", request.path.c_str(), failure.what());
      response = Response();
      response.status = 500;
      response.set_content("Internal Server Error", "text/plain; charset=utf-8");
    }
    return response;
  }

  // Answers a request whose body is not read, and ends the connection.
  void Refuse(int status, const char* text) {
    Response response;
    response.status = status;
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(text, "text/plain; charset=utf-8");
    const bool parsed = m_parser->is_header_done();
    const auto& header = m_parser->get();
    const auto target = View(header.target());
    Send(parsed ? std::string(View(header.method_string())) : "-", parsed ? DecodeUrl(target.substr(0, target.find('?')), false) : "-",
         std::move(response), parsed ? header.version() : 11, false, false, true);
  }

  void Send(const std::string& method, const std::string& path, Response&& response, unsigned version, bool keepAlive,
            bool head, bool refused) {
    const std::size_t held =
        head ? 0 : response.body.size() + (response.file ? std::min<std::uint64_t>(kFilePiece, response.file->Size()) : 0);
    // A reply no larger than a file's piece always passes: each connection holds one at a time.
    if (!Hold(held, held <= kFilePiece)) {
      // The client's address has more replies waiting for it to read than it may.
      response = Response();
      response.status = 503;
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_content("Service Unavailable", "text/plain; charset=utf-8");
      keepAlive = false;
      Hold(response.body.size(), true);
    }
    keepAlive = WriteHead(response, version, keepAlive);
    m_body = head ? std::string() : std::move(response.body);
    m_file = head ? nullptr : std::move(response.file);
    m_fileSent = 0;
    m_loop.Log(method, path, response.status, SteadyClock::now() - m_started);
    LimitTo(m_shared.limits.bodyTimeout);
    const std::array<asio::const_buffer, 2> reply{asio::buffer(m_head), asio::buffer(m_body)};
    asio::async_write(m_socket, reply, [self = shared_from_this(), keepAlive, refused](beast::error_code error, std::size_t) {
      // A large body is not kept while the connection waits for its next request.
      std::string().swap(self->m_body);
      self->Release();
      if (error) {
        return;
      }
      if (self->m_file) {
        self->SendFilePiece(keepAlive);
      } else {
        self->AfterReply(keepAlive, refused);
      }
    });
  }

  // The next piece of the reply's file, read on a worker into the connection's one piece
  // buffer, which the loop does not touch meanwhile; the connection waits for no limit then,
  // since the client waits for us.
  void SendFilePiece(bool keepAlive) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kFilePiece, m_file->Size() - m_fileSent));
    if (count == 0) {
      m_file.reset();
      m_piece.reset();
      AfterReply(keepAlive, false);
      return;
    }
    if (!m_piece) {
      m_piece = std::make_unique<std::array<char, kFilePiece>>();
    }
    Hold(count, true);
    NoLimit();
    asio::post(m_shared.workers, [self = shared_from_this(), count, keepAlive]() mutable {
      const bool read = self->m_file->Read(self->m_fileSent, {self->m_piece->data(), count});
      const auto executor = self->m_socket.get_executor();
      asio::post(executor, [self = std::move(self), read, count, keepAlive] {
        if (!read) {
          // The file has shrunk since its length was announced; the reply cannot be completed.
          beast::error_code ignored;
          self->m_socket.close(ignored);
          return;
        }
        self->LimitTo(self->m_shared.limits.bodyTimeout);
        asio::async_write(self->m_socket, asio::buffer(self->m_piece->data(), count),
                          [self, count, keepAlive](beast::error_code error, std::size_t) {
                            self->Release();
                            if (error) {
                              return;
                            }
                            self->m_fileSent += count;
                            self->SendFilePiece(keepAlive);
                          });
      });
    });
  }

  // What follows a reply written whole.
  void AfterReply(bool keepAlive, bool refused) {
    if (refused) {
      Linger();
    } else if (keepAlive) {
      ReadHeader();
    } else {
      beast::error_code ignored;
      m_socket.shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  // Counts reply bytes the connection holds against its address's share (`always`: even
  // beyond it); Release gives them back once written.
  bool Hold(std::size_t bytes, bool always) {
    const std::size_t cap = always ? std::numeric_limits<std::size_t>::max() : m_shared.limits.replyBytesPerAddress;
    if (!m_shared.replyBytes.TryAdd(m_peer.address(), bytes, cap)) {
      return false;
    }
    m_held += bytes;
    return true;
  }

  void Release() {
    m_shared.replyBytes.Remove(m_peer.address(), m_held);
    m_held = 0;
  }

  // The status line and the header lines of a reply: the route's own, its body's length (also
  // for HEAD), and the Connection header where the version's default is not what happens next.
  // A route's "Connection: close" ends the connection; returns whether it is kept.
  bool WriteHead(const Response& response, unsigned version, bool keepAlive) {
    m_head.assign(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
    m_head.append(std::to_string(response.status));
    m_head.push_back(' ');
    m_head.append(View(bhttp::obsolete_reason(static_cast<bhttp::status>(response.status))));
    m_head.append("\r\n");
    for (const auto& [name, value] : response.headers) {
      if (beast::iequals(name, "Connection")) {
        keepAlive = keepAlive && !beast::iequals(value, "close");
      } else if (!beast::iequals(name, "Content-Length")) {
        m_head.append(name).append(": ").append(value).append("\r\n");
      }
    }
    m_head.append("Content-Length: ")
        .append(std::to_string(response.file ? response.file->Size() : response.body.size()))
        .append("\r\n");
    if (version == 10 && keepAlive) {
      m_head.append("Connection: keep-alive\r\n");
    } else if (version != 10 && !keepAlive) {
      m_head.append("Connection: close\r\n");
    }
    m_head.append("\r\n");
    return keepAlive;
  }

  void Linger() {
    beast::error_code ignored;
    m_socket.shutdown(tcp::socket::shutdown_send, ignored);
    m_discard = std::make_unique<std::array<char, kLingerBuffer>>();
    LimitTo(kLingerTime);
    Discard();
  }

  void Discard() {
    m_socket.async_read_some(asio::buffer(*m_discard), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (!error) {
        self->Discard();
      }
    });
  }

  Socket m_socket;
  Timer m_timer;
  SteadyClock::time_point m_deadline = SteadyClock::time_point::max();
  bool m_timerWaiting = false;
  // Whether the deadline is the silence limit of a connection waiting for its next request.
  bool m_silenceCheck = false;
  tcp::endpoint m_peer;
  Loop& m_loop;
  Shared& m_shared;
  beast::flat_buffer m_buffer{kReadBufferLimit};
  std::optional<Parser> m_parser;
  // The reply being written.
  std::string m_head;
  std::string m_body;
  std::shared_ptr<const ReplyFile> m_file;
  std::uint64_t m_fileSent = 0;
  std::unique_ptr<std::array<char, kFilePiece>> m_piece;
  // Reply bytes counted against the address's share.
  std::size_t m_held = 0;
  SteadyClock::time_point m_started = SteadyClock::now();
  std::unique_ptr<std::array<char, kLingerBuffer>> m_discard;
};

}  // namespace

struct Engine::State {
  State(const Router& router, EngineLimits limits)
      : shared{router, limits, {}, {}, std::nullopt, asio::thread_pool(std::max<std::size_t>(1, limits.workers))},
        loops(MakeLoops()) {}

  ~State() {
    // A waiting route still running hands its reply to a loop; the loops stay until it is done.
    shared.workers.join();
  }

  static std::vector<std::unique_ptr<Loop>> MakeLoops() {
    std::vector<std::unique_ptr<Loop>> made;
    for (std::size_t i = 0; i < base::UsableCores(); ++i) {
      made.push_back(std::make_unique<Loop>());
    }
    return made;
  }

  // Accepted connections go to the loops in turn.
  void Accept() {
    auto& loop = *loops[next++ % loops.size()];
    acceptor.async_accept(loop.io, [this, &loop](beast::error_code error, Socket socket) {
      if (error == asio::error::operation_aborted) {
        return;
      }
      if (error) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        acceptPause.expires_after(std::chrono::milliseconds(100));
        acceptPause.async_wait([this](beast::error_code) { Accept(); });
        return;
      }
      beast::error_code peerError;
      const auto peer = socket.remote_endpoint(peerError);
      if (!peerError && shared.counts.TryAdd(peer.address(), shared.limits.connectionsPerAddress, shared.limits.totalConnections)) {
        socket.set_option(tcp::no_delay(true), peerError);
        std::make_shared<Connection>(std::move(socket), peer, loop, shared)->Start();
      } else if (!peerError && IsLocalMachine(peer.address())) {
        TurnAway(socket);
      }
      Accept();
    });
  }

  // A local client refused at the total cap learns why and when to try again, as the desktop
  // client's requests do: in the meantime the crowded server closes connections that send
  // nothing. The refusal is written once, without waiting; anything the client sent already is
  // read first, so that the close sends the reply and no reset ahead of it.
  static void TurnAway(Socket& socket) {
    static constexpr std::string_view kRefusal =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 2\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    std::array<char, 4096> received{};
    socket.read_some(asio::buffer(received), ignored);
    socket.write_some(asio::buffer(kRefusal.data(), kRefusal.size()), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
  }

  // Connections refer to the shared part and to their loop, so both outlive the connections
  // that the loops' queues and the workers hold.
  Shared shared;
  std::vector<std::unique_ptr<Loop>> loops;
  tcp::acceptor acceptor{loops.front()->io};
  asio::steady_timer acceptPause{loops.front()->io};
  std::size_t next = 0;
  bool bound = false;
};

Engine::Engine(const Router& router, EngineLimits limits) : m_state(std::make_unique<State>(router, limits)) {}

Engine::~Engine() = default;

int Engine::Bind(const std::string& host, int port, std::string_view platformUrl, std::string* whyNot) {
  beast::error_code error;
  tcp::resolver resolver(m_state->loops.front()->io);
  const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, error);
  if (error || endpoints.empty()) {
    if (whyNot) {
      *whyNot = error ? error.message() : "no address for " + host;
    }
    return -1;
  }
  auto& acceptor = m_state->acceptor;
  const tcp::endpoint endpoint = *endpoints.begin();
  acceptor.open(endpoint.protocol(), error);
  if (!error) {
    acceptor.set_option(asio::socket_base::reuse_address(true), error);
  }
  if (!error) {
    acceptor.bind(endpoint, error);
  }
  if (!error) {
    acceptor.listen(asio::socket_base::max_listen_connections, error);
  }
  if (error) {
    if (whyNot) {
      *whyNot = error.message();
    }
    acceptor.close(error);
    return -1;
  }
  const int bound = acceptor.local_endpoint(error).port();
  m_state->shared.hosts.emplace(host, bound, platformUrl);
  m_state->bound = true;
  return bound;
}

bool Engine::Serve() {
  if (!m_state->bound) {
    return false;
  }
  m_state->Accept();
  std::vector<std::jthread> threads;
  for (std::size_t i = 1; i < m_state->loops.size(); ++i) {
    threads.emplace_back([loop = m_state->loops[i].get()] { loop->Run(); });
  }
  m_state->loops.front()->Run();
  return true;
}

void Engine::Stop() {
  for (const auto& loop : m_state->loops) {
    loop->io.stop();
  }
}

}  // namespace server::http
