// platform-server: the stand-in platform server for development, demos and tests.
#include "accounts/UserCommand.h"
#include "app/Options.h"
#include "app/PlatformServer.h"
#include "base/Arguments.h"
#include "base/DataFolder.h"
#include "lists/FillCommand.h"
#include "orderlife/OrderLifeCommand.h"
#include "orders/OrderCommand.h"
#include "porttools/TerminalCommand.h"
#include "profile/CompanyCommand.h"
#include "sms/SmsCommand.h"
#include "wallet/WalletCommand.h"

#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// Printed to stdout for --help and to stderr after a usage error. The default address stated here
// is also written out in Serve and in ListenAddress, so the three have to change together.
constexpr const char* kHelp =
    "usage: platform-server [--listen HOST:PORT] [--public-host HOST[:PORT]] [--data DIR]\n"
    "       platform-server user add|list ...   (see platform-server user --help)\n"
    "       platform-server wallet credit|transfers|approve|reject ...  (see platform-server wallet --help)\n"
    "       platform-server payment confirm TRADE ...  (see platform-server payment --help)\n"
    "       platform-server order list|advance|cancel|charge|settle ...  (see platform-server order --help)\n"
    "       platform-server fill orders ...     (see platform-server fill --help)\n"
    "       platform-server company list|certify|reject ...  (see platform-server company --help)\n"
    "       platform-server terminal container add|list ...  (see platform-server terminal --help)\n"
    "       platform-server sms list ...        (see platform-server sms --help)\n"
    "\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8848; port 0 picks a free one)\n"
    "  --public-host HOST[:PORT]  host name the clients reach the server by, answered besides the\n"
    "                      listen address (default: the build's platform address; empty too)\n"
    "  --data DIR          data folder: database, RSA key, update files\n"
    "                      (default $XDG_DATA_HOME/drayko-server or ~/.local/share/drayko-server)\n"
    "  --help              show this text\n";

// Runs the server until it is stopped. Returns 0 after --help or a clean end, 2 for a mistake on
// the command line and 1 when the address cannot be bound or serving fails.
int Serve(const std::vector<std::string>& args) {
  const server::base::Arguments arguments(args, {"help"});
  if (arguments.Has("help")) {
    std::cout << kHelp;
    return 0;
  }
  // "help" is left out of the known names because that option has already returned above.
  const auto unknown = arguments.Unknown({"listen", "public-host", "data"});
  // Serving takes no positional words, so a mistyped command such as "usr add" ends here as
  // "unexpected argument usr". An unknown option is reported ahead of a stray word.
  if (!unknown.empty() || !arguments.Words().empty()) {
    std::cerr << (unknown.empty() ? "unexpected argument " + arguments.Words().front() : "unknown option --" + unknown.front())
              << "\n" << kHelp;
    return 2;
  }
  const auto address = server::app::ParseListenAddress(arguments.Value("listen").value_or("127.0.0.1:8848"));
  if (!address) {
    std::cerr << "--listen needs HOST:PORT\n";
    return 2;
  }
  // Empty, as an unset setting of the service's configuration file gives it: the build's own.
  const std::string publicHost = arguments.Value("public-host").value_or("");
  // The ":80" is added only so that a bare host passes the HOST:PORT parser; Bind receives the
  // text as the operator wrote it.
  if (!publicHost.empty() &&
      !server::app::ParseListenAddress(publicHost.find(':') == std::string::npos ? publicHost + ":80" : publicHost)) {
    std::cerr << "--public-host needs HOST or HOST:PORT\n";
    return 2;
  }
  const auto folder = server::base::DataFolderOf(arguments);

  // SIGINT and SIGTERM are taken by a thread of their own that stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the signal mask of the thread that creates them, so the signals are blocked
  // before the server object or the watcher can start any. A thread with them unblocked could
  // receive SIGTERM and end the process by the default action, without Stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Migrations, first-start seeding and route registration happen in this constructor, so they are
  // done before the port is bound.
  server::app::PlatformServer platform(folder, server::base::SystemNow);
  std::string whyNot;
  const int port = platform.Bind(*address, publicHost, &whyNot);
  if (port < 0) {
    std::cerr << "cannot listen on " << address->host << ":" << address->port << ": " << whyNot << "\n";
    return 1;
  }
  // Declared after platform and therefore joined before platform is destroyed, which keeps the
  // captured reference valid. The join needs sigwait to return, so each way out below this point
  // has to deliver one of the signals first.
  std::jthread signalWatcher([&platform, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    platform.Stop();
  });
  // The parser removed the brackets of an IPv6 host, so they are put back for the URL: "::1"
  // prints as "[::1]".
  const bool bracket = address->host.find(':') != std::string::npos;
  // Prints the port that was really bound, the only way to learn it when port 0 was asked for.
  // std::endl flushes, so a program reading this through a pipe sees the line at once.
  std::cout << "platform-server listening on http://" << (bracket ? "[" : "") << address->host << (bracket ? "]" : "")
            << ":" << port << " with data in " << folder.string() << std::endl;
  const bool served = platform.Serve();
  // Wakes the watcher when serving ended without a signal; after a signal this one stays
  // blocked and pending until the process ends.
  kill(getpid(), SIGTERM);
  return served ? 0 : 1;
}

}  // namespace

// Prepares the process, then hands the words after the command name to that command's function;
// without a command it serves. The result of either is the exit code.
int main(int argc, char** argv) {
  // libsodium has to be initialised before its other functions are used. A result of 1 means it
  // already was, so only negative values are failures.
  if (sodium_init() < 0) {
    std::cerr << "libsodium could not be initialised\n";
    return 1;
  }
  // The database and keys in the data folder are for this user's eyes only.
  umask(077);
  // Drops the program name and brings the command word to the front, which the comparisons with
  // args.front() below rely on.
  const std::vector<std::string> args = server::app::CommandFirst({argv + 1, argv + argc});
  try {
    if (!args.empty() && args.front() == "user") {
      return server::accounts::RunUserCommand({args.begin() + 1, args.end()}, std::cin, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "wallet") {
      return server::wallet::RunWalletCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "payment") {
      return server::wallet::RunPaymentCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "fill") {
      return server::lists::RunFillCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    // Has to be tested before the plain "order" branch below, which takes every other order
    // command and would otherwise take these too.
    if (!args.empty() && args.front() == "order" && server::orderlife::IsOrderLifeCommand({args.begin() + 1, args.end()})) {
      return server::orderlife::RunOrderLifeCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "order") {
      return server::orders::RunOrderCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "company") {
      return server::profile::RunCompanyCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "terminal") {
      return server::porttools::RunTerminalCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args.front() == "sms") {
      return server::sms::RunSmsCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    return Serve(args);
  } catch (const std::exception& error) {
    // Errors thrown below main end here as one line and exit code 1, for example an option without
    // its value or a data folder that cannot be determined.
    std::cerr << "platform-server: " << error.what() << "\n";
    return 1;
  }
}
