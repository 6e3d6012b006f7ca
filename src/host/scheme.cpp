/*
 * Answers the page's requests under the application's scheme from an in-memory asset table.
 * create_web_context() ties the table to a new web context; from then on WebKit calls
 * serve_request() for each address under the scheme, which checks the origin, looks the path up
 * and finishes the request with either a response or an error. The address helpers build on the
 * same two constants, so the pages opened, the origin check and the script pattern stay in step.
 */
#include "host/scheme.hpp"

#include <libsoup/soup.h>

#include <cstdint>
#include <vector>

#include "core/app_origin.hpp"
#include "host/downloads.hpp"
#include "host/web_data.hpp"

namespace velmora::host {

namespace {

// Takes over `error`: WebKit keeps what it needs, so it is freed here and callers must not touch
// it again.
void finish_with_error(WebKitURISchemeRequest* request, GError* error) {
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const core::serving::AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The handler is registered for the scheme alone, so addresses with another host can arrive here
  // too.
  if (!is_app_origin(uri))
    return finish_with_error(request, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                                          "not the application's origin"));
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = core::serving::serve(assets, path ? path : "");
  if (!served)
    return finish_with_error(request,
                             g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset answers %s", path ? path : ""));
  const gsize size = served->body.size();
  // The body moves to the heap because the stream may be read after this function returns; the
  // bytes object deletes the vector when its last reference goes. The size is taken before the
  // move, which leaves the source without its contents.
  auto* body = new std::vector<std::uint8_t>(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

std::string app_url(const std::string& page) {
  return std::string(kScheme) + "://" + kSchemeHost + "/" + page;
}

bool is_app_origin(const char* uri) { return uri && core::is_origin_of(uri, kScheme, kSchemeHost); }

std::string app_pages_pattern() { return std::string(kScheme) + "://" + kSchemeHost + "/*"; }

WebKitWebContext* create_web_context(const std::string& id, const core::serving::AssetTable& assets) {
  WebKitWebsiteDataManager* data = offline_data_manager(id);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  // The table is passed without a destroy function, so the context never frees it. The cast only
  // fits the C signature: serve_request() reads it as const again.
  webkit_web_context_register_uri_scheme(context, kScheme, serve_request,
                                         const_cast<core::serving::AssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so the page counts as a secure context; CORS-enabled, so its crossorigin module
  // scripts load.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  handle_downloads(context);
  return context;
}

}  // namespace velmora::host
