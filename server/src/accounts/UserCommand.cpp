/*
 * Runs the "user add" and "user list" commands against the server's data folder. RunUserCommand
 * picks the command and turns any standard exception that reaches it into exit code 1. Adding
 * checks the options first, then reads and judges the password, and opens the database last, so
 * refused input changes nothing there. The streams are passed in by the caller, but switching the
 * echo works on the process' own standard input.
 */
#include "accounts/UserCommand.h"

#include "accounts/Accounts.h"
#include "accounts/PasswordRule.h"
#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/Text.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iostream>

namespace server::accounts {

namespace {

constexpr const char* kUsage =
    "usage: platform-server user add --mobile M [--password -|--password-file FILE] --name N\n"
    "                                (--company C [--certified] | --company-id ID)\n"
    "                                [--regtype 1001] [--roles 11,...] [--data DIR]\n"
    "       platform-server user list [--data DIR]\n"
    "The password is read from standard input (or the first line of FILE), never from the command\n"
    "line, where other users see it in the process list; it follows the page's rule for a new\n"
    "password. --company makes a new company and refuses a name that exists; --company-id ID (see\n"
    "company list) adds the user to that company, whose certification only company certify changes.\n";

// Turns terminal echo off while the password is typed, and back on afterwards.
class EchoOff {
 public:
  // Inactive when standard input is no terminal or its settings cannot be read; the destructor
  // then has nothing to restore.
  EchoOff() : m_active(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0) {
    if (m_active) {
      termios quiet = m_saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt do
      // not end up in the password.
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  ~EchoOff() {
    if (m_active) {
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return m_active; }

 private:
  // Must stay declared before m_active, whose initializer fills it through tcgetattr. Members are
  // initialized in declaration order, so the other way round the {} would wipe the saved settings.
  termios m_saved{};
  bool m_active;
};

// Takes one line and drops the carriage return of a file with CRLF line ends. Empty or failed
// input gives an empty password, which the strength rule then refuses. The prompt goes to err,
// which keeps it out of redirected output, and appears only once the echo is off.
std::string ReadPassword(std::istream& in, std::ostream& err, bool fromTerminal) {
  std::string line;
  if (fromTerminal) {
    EchoOff echo;
    if (echo.Active()) {
      err << "Password: " << std::flush;
    }
    std::getline(in, line);
    // The Enter key was not echoed either, so the line is ended here.
    if (echo.Active()) {
      err << "\n";
    }
  } else {
    std::getline(in, line);
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

// Returns 2 for options or values that are refused, 1 when the password file cannot be opened or
// the accounts reject the user, and 0 once the user is added. Exceptions other than AccountError
// pass on to RunUserCommand.
int AddUser(const base::Arguments& arguments, std::istream& in, std::ostream& out, std::ostream& err,
            bool terminalInput) {
  const auto unknown = arguments.Unknown(
      {"mobile", "password", "password-file", "name", "company", "company-id", "certified", "regtype", "roles", "data"});
  if (!unknown.empty()) {
    err << "unknown option --" << unknown.front() << "\n" << kUsage;
    return 2;
  }
  for (const char* required : {"mobile", "name"}) {
    if (!arguments.Value(required)) {
      err << "--" << required << " is required\n" << kUsage;
      return 2;
    }
  }
  const auto companyId = arguments.Value("company-id");
  // Equal means that both options were given or neither, and both cases are refused.
  if (arguments.Value("company").has_value() == companyId.has_value()) {
    err << "either --company (a new company) or --company-id (an existing one) is required\n" << kUsage;
    return 2;
  }
  if (companyId && arguments.Has("certified")) {
    err << "--certified goes with a new company; an existing one is certified with company certify\n";
    return 2;
  }
  const auto password = arguments.Value("password");
  if (password && *password != "-") {
    err << "--password takes no password (the process list would show it): give it on standard input or with "
           "--password-file FILE\n";
    return 2;
  }
  if (const auto problem = http::StoredTextProblem({{"--name", arguments.Value("name")},
                                                     {"--company", arguments.Value("company")},
                                                     {"--regtype", arguments.Value("regtype")}})) {
    err << "user not added: " << *problem << "\n";
    return 2;
  }
  accounts::NewUser user;
  user.mobile = *arguments.Value("mobile");
  user.name = *arguments.Value("name");
  user.companyName = arguments.Value("company").value_or("");
  // A company of that name may be one a stranger registered: joining it takes its id.
  accounts::CompanyChoice company{.companyId = std::nullopt, .joinByName = false};
  user.certified = arguments.Has("certified");
  user.regType = arguments.Value("regtype").value_or("1001");
  // A password file takes precedence over standard input, even beside "--password -".
  if (const auto file = arguments.Value("password-file")) {
    std::ifstream stream(*file);
    if (!stream) {
      err << "cannot read " << *file << "\n";
      return 1;
    }
    user.password = ReadPassword(stream, err, false);
  } else {
    user.password = ReadPassword(in, err, terminalInput);
  }
  // The rule a password set on the page meets, so that the operator gives out none weaker.
  if (!accounts::IsStrongEnough(user.password)) {
    err << "user not added: the password needs " << accounts::StrengthRule() << "\n";
    return 2;
  }
  try {
    if (companyId) {
      std::int64_t id = 0;
      // The whole text has to be a number: "12x" parses as 12 but stops before the end, and a
      // number too large for 64 bits sets error. Zero and negative ids are refused as well.
      const auto [end, error] = std::from_chars(companyId->data(), companyId->data() + companyId->size(), id);
      if (error != std::errc() || end != companyId->data() + companyId->size() || id <= 0) {
        err << "--company-id needs a company's id (see company list)\n";
        return 2;
      }
      company.companyId = id;
    }
    user.roleIds = accounts::ParseRoleIds(arguments.Value("roles").value_or(""));
    // The data folder is first touched here, after the role ids have been parsed, so a mistake in
    // the options does not create or alter a database.
    store::Database db(base::PrepareDataFolder(base::DataFolderOf(arguments)));
    store::Migrate(db);
    store::Seed(db, base::SystemNow());
    accounts::Accounts accounts(db);
    const auto added = accounts.Add(user, base::SystemNow(), company);
    out << "added user " << http::ListingText(added.mobile) << " (" << http::ListingText(added.name) << ", "
        << http::ListingText(added.companyName) << (added.orgStatus == "1" ? ", certified" : ", not certified")
        << ")\n";
    return 0;
  } catch (const accounts::AccountError& error) {
    err << "user not added: " << error.what() << "\n";
    return 1;
  }
}

// Migrates the database before reading it, as AddUser does, but does not seed it. The rows below
// have to keep the column order of the heading.
int ListUsers(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  const auto unknown = arguments.Unknown({"data"});
  if (!unknown.empty()) {
    err << "unknown option --" << unknown.front() << "\n" << kUsage;
    return 2;
  }
  store::Database db(base::ExistingDataFolder(base::DataFolderOf(arguments)));
  store::Migrate(db);
  accounts::Accounts accounts(db);
  out << "mobile\tname\tcompany\tcertified\tregtype\troles\tstatus\n";
  for (const auto& user : accounts.List()) {
    out << http::ListingText(user.mobile) << "\t" << http::ListingText(user.name) << "\t"
        << http::ListingText(user.companyName) << "\t" << (user.orgStatus == "1" ? "yes" : "no") << "\t" << user.regType
        << "\t" << accounts::RoleIdsText(user.roleIds) << "\t" << (user.status == 1 ? "active" : "stopped") << "\n";
  }
  return 0;
}

}  // namespace

int RunUserCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"certified", "help"});
    const auto& words = arguments.Words();
    // Tested before the command words, so --help works with or without one.
    if (arguments.Has("help")) {
      out << kUsage;
      return 0;
    }
    if (words.size() == 1 && words[0] == "add") {
      // Only the real std::cin counts as terminal input. With any other stream, switching the echo
      // and prompting would act on a terminal from which the password is not read.
      return AddUser(arguments, in, out, err, &in == &std::cin);
    }
    if (words.size() == 1 && words[0] == "list") {
      return ListUsers(arguments, out, err);
    }
    err << base::CommandWordsProblem("user", words, {"add", "list"}) << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    err << "platform-server user: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server::accounts
