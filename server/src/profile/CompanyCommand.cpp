/*
 * Shows the companies with their certification state, or sets that state for one of them.
 * RunCompanyCommand checks the words and options first, then opens, migrates and seeds the
 * database and hands it to List or Decide, which each hold the lock until they return. The state
 * is a short text in org_status: Decide writes it and StateName puts it into words. Exit code 2
 * stands for a malformed command line, 1 for a request that can't be carried out.
 */
#include "profile/CompanyCommand.h"

#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/Text.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <charconv>
#include <filesystem>
#include <iostream>

namespace server::profile {

namespace {

constexpr const char* kUsage =
    "usage: platform-server company list [--data DIR]\n"
    "       platform-server company certify|reject --id N [--data DIR]\n"
    "list shows each company's id, certification state (none, waiting, certified, rejected), the\n"
    "documents handed in with their files in the data folder, and its name.\n";

// Any other text, the empty one included, reads as "none". The codes for certified and rejected
// must match those Decide writes.
const char* StateName(const std::string& status) {
  if (status == "0") return "waiting";
  if (status == "1") return "certified";
  if (status == "2") return "rejected";
  return "none";
}

int List(store::Database& db, const std::filesystem::path& folder, std::ostream& out) {
  const auto lock = db.Lock();
  auto companies = db.Prepare("SELECT id, org_status, name FROM organisations ORDER BY id");
  auto documents = db.Prepare(
      "SELECT d.id, d.file_name FROM organisation_documents o JOIN order_documents d ON d.id = o.document_id "
      "WHERE o.organisation_id = ?1 ORDER BY d.id");
  out << "id\tstate\tname\n";
  while (companies.Step()) {
    out << companies.Int(0) << "\t" << StateName(companies.Text(1)) << "\t" << http::ListingText(companies.Text(2))
        << "\n";
    // The documents statement is prepared once and run again for each company, so it must be reset
    // before the next id is bound.
    documents.Reset();
    documents.Bind(1, companies.Int(0));
    while (documents.Step()) {
      // The file on disk is named by the document's id, so document 12 is documents/12 in the data
      // folder; the stored file name is only shown.
      out << "\tdocument " << http::ListingText(documents.Text(1)) << ": "
          << (folder / "documents" / std::to_string(documents.Int(0))).string() << "\n";
    }
  }
  return 0;
}

// Certifying needs a document to rest on; rejecting works on any company that asked.
int Decide(store::Database& db, const std::string& idText, bool certify, std::ostream& out, std::ostream& err) {
  std::int64_t id = 0;
  // from_chars stops at the first character that doesn't fit, so end must reach the end of the
  // text: "12x" is refused, as are " 12" and a number too large for 64 bits. "-5" parses and then
  // finds no company.
  const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
  if (idText.empty() || error != std::errc() || end != idText.data() + idText.size()) {
    err << "--id must be a company id (see company list)\n";
    return 2;
  }
  const auto lock = db.Lock();
  auto company = db.Prepare(
      "SELECT name, (SELECT COUNT(*) FROM organisation_documents WHERE organisation_id = ?1), org_status "
      "FROM organisations WHERE id = ?1");
  company.BindAll(id);
  if (!company.Step()) {
    err << "no company with id " << id << "\n";
    return 1;
  }
  // Only the document count matters here, not the present state, so a rejected company can be
  // certified afterwards.
  if (certify && company.Int(1) == 0) {
    err << "company " << id << " has handed in no documents; not certified\n";
    return 1;
  }
  // An empty status means that the company never asked. Any other state passes, so a certified
  // company can still be rejected.
  if (!certify && company.Text(2).empty()) {
    err << "company " << id << " has not asked for certification; nothing to reject\n";
    return 1;
  }
  // The company statement stays on its row during the update, which lets the message below still
  // read the name from it.
  db.Prepare("UPDATE organisations SET org_status = ?2 WHERE id = ?1").BindAll(id, certify ? "1" : "2").Run();
  out << (certify ? "certified " : "rejected ") << id << " " << http::ListingText(company.Text(0)) << "\n";
  return 0;
}

}  // namespace

int RunCompanyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    if (arguments.Has("help")) {
      out << kUsage;
      return 0;
    }
    const auto& words = arguments.Words();
    // Anything but exactly one word becomes empty and so falls into the usage error below.
    const std::string word = words.size() == 1 ? words[0] : "";
    const bool list = word == "list";
    if (word != "list" && word != "certify" && word != "reject") {
      err << base::CommandWordsProblem("company", words, {"list", "certify", "reject"}) << "\n" << kUsage;
      return 2;
    }
    // --id is known only to certify and reject, so "list --id 3" is refused as an unknown option.
    const auto unknown = arguments.Unknown(list ? std::vector<std::string>{"data"} : std::vector<std::string>{"id", "data"});
    if (!unknown.empty() || (!list && !arguments.Value("id"))) {
      err << (unknown.empty() ? "--id is required\n" : "unknown option --" + unknown.front() + "\n") << kUsage;
      return 2;
    }
    const auto folder = base::DataFolderOf(arguments);
    store::Database db(base::ExistingDataFolder(folder));
    store::Migrate(db);
    store::Seed(db, base::SystemNow());
    if (list) {
      return List(db, folder, out);
    }
    // The id can be dereferenced because a missing one was turned away above; its text is parsed
    // in Decide.
    return Decide(db, *arguments.Value("id"), word == "certify", out, err);
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server::profile
