/*
 * Keeps uploaded order documents in two places: a database row with the details, and a file named
 * after the row's id. Adding writes the row, then the file, then commits; removing deletes the row
 * first and the file after it. Rows are looked up by user and form together, so a user cannot list
 * or remove another user's documents by knowing a form id. DocumentType and IsFormId are checks
 * without side effects, which the functions here do not call themselves.
 */
#include "orders/Documents.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace server::orders {

namespace {

struct AllowedType {
  std::string_view extension;
  std::string_view contentType;
  std::string_view magic;
};

// Office files: the old binary formats share one container signature, the new ones are zip files.
constexpr std::string_view kOleMagic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kZipMagic{"PK\x03\x04", 4};

constexpr std::array<AllowedType, 8> kAllowed = {{
    {".pdf", "application/pdf", "%PDF-"},
    {".jpg", "image/jpeg", "\xFF\xD8\xFF"},
    {".jpeg", "image/jpeg", "\xFF\xD8\xFF"},
    {".png", "image/png", "\x89PNG\r\n\x1A\n"},
    {".doc", "application/msword", kOleMagic},
    {".xls", "application/vnd.ms-excel", kOleMagic},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", kZipMagic},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", kZipMagic},
}};

// Changes only ASCII letters and ignores the locale, so the bytes of a UTF-8 file name pass
// through untouched.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

std::filesystem::path StoredFile(const std::filesystem::path& folder, std::int64_t id) {
  return folder / std::to_string(id);
}

}  // namespace

std::optional<std::string> DocumentType(std::string_view fileName, std::string_view content) {
  const auto name = Lower(fileName);
  for (const auto& allowed : kAllowed) {
    // Both tests must hold: "scan.PDF" starting with "%PDF-" passes, while PNG bytes under that
    // name do not. The size test refuses a name that is nothing but an extension.
    if (name.size() > allowed.extension.size() && name.ends_with(allowed.extension) &&
        content.starts_with(allowed.magic)) {
      return std::string(allowed.contentType);
    }
  }
  return std::nullopt;
}

bool IsFormId(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
           c == '_';
  });
}

std::vector<Document> ListDocuments(store::Database& db, std::int64_t userId, const std::string& formId) {
  const auto lock = db.Lock();
  auto statement =
      db.Prepare("SELECT id, file_name, size FROM order_documents WHERE user_id = ?1 AND form_id = ?2 ORDER BY id");
  statement.BindAll(userId, formId);
  std::vector<Document> documents;
  while (statement.Step()) {
    documents.push_back({statement.Int(0), statement.Text(1), statement.Int(2)});
  }
  return documents;
}

Document AddDocument(store::Database& db, const std::filesystem::path& folder, std::int64_t userId,
                     const std::string& formId, const std::string& fileName, const std::string& contentType,
                     const std::string& content, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  auto count = db.Prepare("SELECT count(*) FROM order_documents WHERE user_id = ?1 AND form_id = ?2");
  count.BindAll(userId, formId);
  count.Step();
  // Counting and inserting share the lock and the transaction, so two uploads cannot both take the
  // last place: at 19 documents one more fits, at 20 it throws.
  if (count.Int(0) >= kMaxDocumentsPerForm) {
    throw std::runtime_error("form full");
  }
  db.Prepare(
        "INSERT INTO order_documents(form_id, user_id, file_name, content_type, size, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .BindAll(formId, userId, fileName, contentType, static_cast<std::int64_t>(content.size()), now)
      .Run();
  // The file is named after the row's id, so the insert has to come before the write.
  const auto id = db.LastInsertId();
  std::filesystem::create_directories(folder);
  const auto path = StoredFile(folder, id);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Throwing here skips the commit, so no row is kept for a file that could not be written; the
    // partial file is removed first.
    if (!out) {
      std::filesystem::remove(path);
      throw std::runtime_error("document not written");
    }
  }
  transaction.Commit();
  return {id, fileName, static_cast<std::int64_t>(content.size())};
}

bool RemoveDocument(store::Database& db, const std::filesystem::path& folder, std::int64_t userId,
                    const std::string& formId, std::int64_t documentId) {
  const auto lock = db.Lock();
  db.Prepare("DELETE FROM order_documents WHERE id = ?1 AND user_id = ?2 AND form_id = ?3")
      .BindAll(documentId, userId, formId)
      .Run();
  // No row matched id, user and form together, so the file must not be touched.
  if (db.Changes() == 0) {
    return false;
  }
  // The row is already gone, so a file that cannot be deleted does not turn the removal into a
  // failure.
  std::error_code ignored;
  std::filesystem::remove(StoredFile(folder, documentId), ignored);
  return true;
}

}  // namespace server::orders
