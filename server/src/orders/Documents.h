#pragma once

#include "store/Database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::orders {

// Documents a user uploads for an order form, filed under the form id. The bytes lie in the
// data folder under the row id; the user's file name is kept for display only.
inline constexpr std::size_t kMaxDocumentBytes = 5 * 1024 * 1024;
inline constexpr int kMaxDocumentsPerForm = 20;

struct Document {
  std::int64_t id = 0;
  std::string fileName;
  std::int64_t size = 0;
};

// The content type for an allowed file: the name's extension is on the allow-list and the
// bytes start the way files of that type do. nullopt for anything else.
std::optional<std::string> DocumentType(std::string_view fileName, std::string_view content);

// Form ids as the page makes them: 1 to 64 letters, digits, ".", "-" or "_".
bool IsFormId(std::string_view text);

std::vector<Document> ListDocuments(store::Database& db, std::int64_t userId, const std::string& formId);

// Files a document; the caller has checked its size and type. Throws std::runtime_error when
// the form is full.
Document AddDocument(store::Database& db, const std::filesystem::path& folder, std::int64_t userId,
                     const std::string& formId, const std::string& fileName, const std::string& contentType,
                     const std::string& content, std::int64_t now);

// Removes one of the user's documents of the form; false when there is no such document.
bool RemoveDocument(store::Database& db, const std::filesystem::path& folder, std::int64_t userId,
                    const std::string& formId, std::int64_t documentId);

}  // namespace server::orders
