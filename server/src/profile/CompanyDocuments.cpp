/*
 * Derives the form id that company uploads are filed under by putting a fixed prefix before the
 * page's token, and reads back the documents linked to an organisation.
 */
#include "profile/CompanyDocuments.h"

namespace server::profile {

std::string CompanyFormId(std::string_view token) {
  return "org-" + std::string(token);
}

std::vector<orders::Document> HandedInDocuments(store::Database& db, std::int64_t organisationId) {
  const auto lock = db.Lock();
  // The join starts from the hand-in table, so an upload not yet linked to the organisation is
  // left out.
  auto rows = db.Prepare(
      "SELECT d.id, d.file_name, d.size FROM organisation_documents o JOIN order_documents d ON d.id = o.document_id "
      "WHERE o.organisation_id = ?1 ORDER BY d.id");
  rows.BindAll(organisationId);
  std::vector<orders::Document> documents;
  while (rows.Step()) {
    documents.push_back({rows.Int(0), rows.Text(1), rows.Int(2)});
  }
  return documents;
}

}  // namespace server::profile
