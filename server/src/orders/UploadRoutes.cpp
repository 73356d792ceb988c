/*
 * Serves the upload frame of the order form: a page listing the documents, and posts that add or
 * remove one. UploadForm reads the query parameters, and its Query method writes them back into
 * each form action and redirect, so the frame keeps its state without storing it on the server.
 * Both posts check the origin first and then the user, and answer a bad request with a plain
 * error. Other outcomes redirect to the page with a notice code, which the page turns into text
 * through Notices.
 */
#include "orders/OrderRoutes.h"

#include "accounts/Accounts.h"
#include "http/Multipart.h"
#include "http/SameOrigin.h"
#include "http/Text.h"
#include "orders/Documents.h"
#include "profile/CompanyDocuments.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

namespace server::orders {

namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kPagePath = "/zs1/zs_up_order.htm";
constexpr const char* kRemovePath = "/zs1/zs_up_order.htm/remove";

// The parameters the page is opened with, checked; the list's class falls back to the default.
// The company's frame is the one opened with the company's certification state (orgStatus).
struct UploadForm {
  // Decides where documents are filed. From leaves it unchecked; UploadUser tests it, so FormId
  // should be used for storage only after that.
  std::string token;
  std::string mobile;
  std::string listClass;
  // Only the presence of orgStatus counts; its value is not read.
  bool company = false;

  static UploadForm From(const http::Request& request) {
    UploadForm form{request.get_param_value("token"), request.get_param_value("mobile"),
                    request.get_param_value("class"), request.has_param("orgStatus")};
    // The class is written into the page's markup, so it is held to the same characters as a form
    // id.
    if (!IsFormId(form.listClass)) {
      form.listClass = "newpic_file_div";
    }
    return form;
  }

  // Where the frame's documents are filed.
  std::string FormId() const { return company ? profile::CompanyFormId(token) : token; }

  // Must name the parameters that From reads, or the frame changes after a post. For a company
  // frame the empty "&orgStatus=" is enough, because From tests only for its presence.
  std::string Query() const {
    return "token=" + http::EncodeQueryParam(token) + "&mobile=" +
           http::EncodeQueryParam(mobile) + "&class=" + http::EncodeQueryParam(listClass) +
           (company ? "&orgStatus=" : "");
  }
};

// Messages shown after a post, by the code the redirect carries; nothing the client sent is echoed.
const std::map<std::string, std::string>& Notices() {
  static const std::map<std::string, std::string> notices = {
      {"uploaded", "上传成功"},
      {"removed", "已删除"},
      {"toolarge", "文件不能超过5MB"},
      {"badtype", "只能上传PDF、JPG、PNG、Word或Excel文件"},
      {"full", "每个订单最多上传20个文件"},
      {"missing", "请选择文件"},
      {"badname", "文件名不能含有控制字符"},
      {"failed", "上传失败,请稍后重试"},
  };
  return notices;
}

// The signed-in user the page was opened for: the session's user, and the mobile the page names.
std::optional<accounts::User> UploadUser(const http::Request& request, http::Response& response,
                                         http::Context& context, const UploadForm& form) {
  http::Call call(request, response, context.sessions);
  const auto& session = call.CurrentSession();
  // The token is checked together with the session, so callers that get a user can also rely on a
  // well-formed form id.
  if (!session || !IsFormId(form.token)) {
    return std::nullopt;
  }
  auto user = context.accounts.FindById(session->userId);
  // The mobile must match the session's user, so a page opened for one account stops working once
  // the browser is signed in as another.
  if (!user || user->status != 1 || user->mobile != form.mobile) {
    return std::nullopt;
  }
  return user;
}

std::string SizeText(std::int64_t bytes) {
  char text[32];
  // From 1048576 bytes on the size is given in MB: 1536 gives "1.5KB" and 2621440 gives "2.5MB".
  if (bytes >= 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(bytes) / (1024 * 1024));
  } else {
    std::snprintf(text, sizeof text, "%.1fKB", static_cast<double>(bytes) / 1024);
  }
  return text;
}

// documents are the frame's own, which it may remove; handedIn, the company's documents on file
// from earlier saves, are only shown.
std::string PageHtml(const UploadForm& form, const std::vector<Document>* documents,
                     const std::vector<Document>& handedIn, const std::string& notice) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>上传文件</title><style>"
      "body{margin:0;font:12px 'WenQuanYi Micro Hei',sans-serif;color:#555}"
      ".bar{height:30px;line-height:30px}.notice{margin-left:12px;color:#ff8c00}"
      ".pick{display:inline-block;padding:0 12px;background:#4eb7eb;color:#fff;border-radius:3px;cursor:pointer}"
      ".pick input{display:none}ul{margin:0;padding:0;list-style:none}"
      "li{display:inline-block;margin:4px 8px 0 0;padding:2px 6px;border:1px solid #ddd;border-radius:3px}"
      "li form{display:inline}li button{border:0;background:none;color:#f60;cursor:pointer}"
      "</style></head><body>";
  // A null list means that nobody is signed in, which differs from an empty list: the page then
  // shows only the request to sign in.
  if (!documents) {
    return html + "<div class=\"bar\">请先登录后上传文件</div></body></html>";
  }
  // Query encodes the values for a URL, and HtmlText then escapes the result for the attribute.
  // The "&amp;doc=" added below is already escaped by hand.
  const auto query = http::HtmlText(form.Query());
  html += "<form class=\"bar\" method=\"post\" enctype=\"multipart/form-data\" action=\"" + std::string(kPagePath) +
          "?" + query + "\"><label class=\"pick\">选择文件<input type=\"file\" name=\"file\" id=\"upload_file\" "
          "accept=\".pdf,.jpg,.jpeg,.png,.doc,.docx,.xls,.xlsx\" onchange=\"this.form.submit()\"></label>"
          "<span class=\"notice\">" + http::HtmlText(notice) + "</span></form>";
  html += "<ul class=\"" + http::HtmlText(form.listClass) + "\">";
  for (const auto& document : *documents) {
    html += "<li data-id=\"" + std::to_string(document.id) + "\"><span class=\"doc_name\">" + http::HtmlText(document.fileName) +
            "</span> (" + SizeText(document.size) + ")<form method=\"post\" action=\"" + kRemovePath + "?" + query +
            "&amp;doc=" + std::to_string(document.id) + "\"><button type=\"submit\" title=\"删除\">×</button></form></li>";
  }
  for (const auto& document : handedIn) {
    // A document can be in both lists. It is then shown once, as the frame's own with its remove
    // button.
    const auto own = std::find_if(documents->begin(), documents->end(),
                                  [&](const Document& listed) { return listed.id == document.id; });
    if (own == documents->end()) {
      html += "<li data-id=\"" + std::to_string(document.id) + "\" class=\"handed_in\"><span class=\"doc_name\">" +
              http::HtmlText(document.fileName) + "</span> (" + SizeText(document.size) + ", 已提交)</li>";
    }
  }
  return html + "</ul></body></html>";
}

void Redirect(http::Response& response, const UploadForm& form, const char* notice) {
  // Status 303 makes the browser fetch the page with GET, so reloading it does not send the file
  // again.
  response.status = 303;
  // The notice must be a key of Notices, since an unknown code shows no text.
  response.set_header("Location", std::string(kPagePath) + "?" + form.Query() + "&notice=" + notice);
}

void Refuse(http::Response& response, int status) {
  response.status = status;
  response.set_content(status == 403 ? "Forbidden" : "Bad Request", "text/plain; charset=utf-8");
}

// The first file of the part named "file"; nullopt when the body is no well-formed form.
std::optional<http::MultipartPart> FilePart(const http::Request& request) {
  // There are three outcomes: nullopt for a malformed body, which becomes a 400; an empty part
  // when no file was chosen, which becomes the "missing" notice; and otherwise the file.
  const auto parts = http::ParseMultipart(request.get_header_value("Content-Type"), request.body);
  if (!parts) {
    return std::nullopt;
  }
  for (const auto& part : *parts) {
    if (part.name == "file" && !part.filename.empty()) {
      return part;
    }
  }
  return http::MultipartPart{};
}

// The checks run from cheap to costly, and the file is stored only after all of them have passed.
// A failed origin, user or body check gets an error status, while mistakes a user can correct get
// a notice.
void Upload(http::Call& call, http::Context& context) {
  const auto& request = call.Request();
  auto& response = call.Response();
  const auto form = UploadForm::From(request);
  if (!http::SameOrigin(request) || !request.is_multipart_form_data()) {
    // A foreign origin gives 403; a request from the right origin that is not multipart gives 400.
    Refuse(response, http::SameOrigin(request) ? 400 : 403);
    return;
  }
  const auto user = UploadUser(request, response, context, form);
  if (!user) {
    Refuse(response, 403);
    return;
  }
  const auto file = FilePart(request);
  if (!file) {
    Refuse(response, 400);
    return;
  }
  // A file of exactly 5242880 bytes is accepted, and one byte more is refused.
  if (file->content.size() > kMaxDocumentBytes) {
    Redirect(response, form, "toolarge");
    return;
  }
  if (file->filename.empty() || file->content.empty()) {
    Redirect(response, form, "missing");
    return;
  }
  if (!http::IsPlainText(file->filename)) {
    Redirect(response, form, "badname");
    return;
  }
  const std::string content(file->content);
  const auto type = DocumentType(file->filename, content);
  if (!type) {
    Redirect(response, form, "badtype");
    return;
  }
  // With 20 documents on file the next one is refused here with its own notice. AddDocument also
  // throws for a full form, but that ends in the general "failed" notice.
  if (ListDocuments(context.db, user->id, form.FormId()).size() >=
      static_cast<std::size_t>(kMaxDocumentsPerForm)) {
    Redirect(response, form, "full");
    return;
  }
  try {
    AddDocument(context.db, context.dataFolder / "documents", user->id, form.FormId(), file->filename, *type, content,
                context.clock());
    Redirect(response, form, "uploaded");
  } catch (const std::exception& error) {
    // The cause goes to the error log only; the user sees the general notice.
    std::fprintf(stderr, "upload failed: %s\n", error.what());
    Redirect(response, form, "failed");
  }
}

}  // namespace

void RegisterUploadRoutes(http::Router& router, http::Context& context) {
  router.Page(kPagePath, [&context](http::Call& call) {
    const auto form = UploadForm::From(call.Request());
    // The list changes with each upload and removal, so the browser must not show a stored copy
    // after the redirect.
    call.Response().set_header("Cache-Control", "no-store");
    const auto user = UploadUser(call.Request(), call.Response(), context, form);
    std::string notice;
    // The code from the query only selects a prepared text; an unknown one leaves the notice
    // empty.
    const auto found = Notices().find(call.Param("notice"));
    if (found != Notices().end()) {
      notice = found->second;
    }
    if (!user) {
      call.Response().set_content(PageHtml(form, nullptr, {}, notice), kHtmlType);
      return;
    }
    const auto documents = ListDocuments(context.db, user->id, form.FormId());
    // The frame's own documents are looked up by user, but those handed in by organisation, and
    // only the company frame shows them.
    const auto handedIn =
        form.company ? profile::HandedInDocuments(context.db, user->organisationId) : std::vector<Document>{};
    call.Response().set_content(PageHtml(form, &documents, handedIn, notice), kHtmlType);
  });

  router.Post(kPagePath, [&context](http::Call& call) { Upload(call, context); }, http::Work::kBlocking);

  router.Post(kRemovePath, [&context](http::Call& call) {
    const auto& request = call.Request();
    auto& response = call.Response();
    const auto form = UploadForm::From(request);
    if (!http::SameOrigin(request)) {
      Refuse(response, 403);
      return;
    }
    const auto user = UploadUser(request, response, context, form);
    if (!user) {
      Refuse(response, 403);
      return;
    }
    const auto idText = request.get_param_value("doc");
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // The id must be a complete number, so "7x", an empty value or one out of range gives 400.
    if (idText.empty() || error != std::errc() || end != idText.data() + idText.size()) {
      Refuse(response, 400);
      return;
    }
    // The user and form id go along with the document id, so a document of another user or form is
    // not removed. The result is not used: a document already gone also leads to the "removed"
    // notice.
    RemoveDocument(context.db, context.dataFolder / "documents", user->id, form.FormId(), id);
    Redirect(response, form, "removed");
  });
}

}  // namespace server::orders
