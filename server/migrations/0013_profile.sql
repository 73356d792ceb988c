-- What the account centre keeps about a user, a company and its usual addresses beyond sign-in
-- and ordering: personal contact data, the company's data and certification documents, and the
-- factory code and full name of an address.

ALTER TABLE users ADD COLUMN eng_name TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN office_phone TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN qq TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN email TEXT NOT NULL DEFAULT '';

-- org_status: '' never applied, '0' applied and waiting for review, '1' certified, '2' rejected.
ALTER TABLE organisations ADD COLUMN contact_name TEXT NOT NULL DEFAULT '';
ALTER TABLE organisations ADD COLUMN office_address TEXT NOT NULL DEFAULT '';
ALTER TABLE organisations ADD COLUMN contact_tel TEXT NOT NULL DEFAULT '';
ALTER TABLE organisations ADD COLUMN emp_count TEXT NOT NULL DEFAULT '';
ALTER TABLE organisations ADD COLUMN remark TEXT NOT NULL DEFAULT '';
CREATE INDEX organisations_name ON organisations(name);

-- Documents uploaded through the upload page and handed in with a save of the company's data:
-- the business licence the operator certifies the company by.
CREATE TABLE organisation_documents (
  document_id INTEGER PRIMARY KEY REFERENCES order_documents(id) ON DELETE CASCADE,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  handed_in_at INTEGER NOT NULL
);
CREATE INDEX organisation_documents_organisation ON organisation_documents(organisation_id);

ALTER TABLE usual_addresses ADD COLUMN code TEXT NOT NULL DEFAULT '';
ALTER TABLE usual_addresses ADD COLUMN factory_full_name TEXT NOT NULL DEFAULT '';
