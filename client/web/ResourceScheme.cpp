/*
 * Answers the engine's requests for res: addresses: each is parsed into a type and an id, looked
 * up among the GResources, and finished with either a stream of the bytes or an error.
 */
#include "ResourceScheme.h"

#include <map>

namespace drayko::client {

namespace {

const char* MimeType(const std::string& type) {
  static const std::map<std::string, const char*> kTypes = {
      {"HTML", "text/html"}, {"CSS", "text/css"}, {"JS", "application/javascript"},
      {"PNG", "image/png"},  {"JPG", "image/jpeg"}};
  const auto found = kTypes.find(type);
  // An unlisted type is still served when its resource exists, only as generic bytes.
  return found != kTypes.end() ? found->second : "application/octet-stream";
}

void Fail(WebKitURISchemeRequest* request, const char* message) {
  // Finishing the request does not take ownership of the error, so it is freed here afterwards.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void ServeResource(WebKitURISchemeRequest* request, gpointer) {
  const auto ref = ParseResourceUri(webkit_uri_scheme_request_get_uri(request));
  if (!ref) {
    Fail(request, "not a resource address");
    return;
  }
  const std::string path = "/drayko/" + ref->type + "/" + ref->id;
  // For res:/JS/#178 the lookup path is /drayko/JS/178.
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) {
    Fail(request, "no such resource");
    return;
  }
  // The stream keeps its own reference to the bytes, so the local references can all be dropped
  // once the response is handed over.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, MimeType(ref->type));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void RegisterResourceScheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "res", ServeResource, nullptr, nullptr);
}

}  // namespace drayko::client
