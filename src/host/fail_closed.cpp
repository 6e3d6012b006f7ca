/*
 * Supplies two fixed pieces of content for a run that cannot work as usual: a script that sets a
 * marker on the window object, and a standalone page whose only variable part is the escaped
 * reason.
 */
#include "host/fail_closed.hpp"

namespace velmora::host {

// `extern` is needed on the definition because a const array at namespace scope is otherwise local
// to its source file. The property can be neither rewritten nor redefined by later scripts.
extern const char kMarkDiskFull[] =
    "Object.defineProperty(window, '__VELMORA_DISK_FULL__', { value: true, writable: false, configurable: false });";

namespace {

// Goes byte by byte, so UTF-8 text passes unchanged: the replaced characters are all ASCII and
// never occur inside a longer sequence. "a<b" becomes "a&lt;b", and NUL bytes are dropped.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\0': break;
      default: out += c;
    }
  }
}

}  // namespace

std::string closed_page_html(std::string_view reason) {
  std::string page =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Velmora</title><style>"
      "html,body{margin:0;height:100%;background:#1e1e1e;color:#fff;font:14px/1.6 sans-serif}"
      "main{max-width:560px;margin:0 auto;padding:96px 32px}h1{font-size:18px;font-weight:600;margin:0 0 12px}"
      "p{color:#b3b3b3;margin:0 0 12px}code{display:block;white-space:pre-wrap;word-break:break-word;"
      "background:#2a2a2a;border:1px solid #444;border-radius:6px;padding:10px 12px;margin:0 0 12px;color:#fff}"
      "</style></head><body><main><h1>Velmora could not start safely</h1>"
      "<p>Velmora keeps everything on this machine: its window blocks every connection to the network. "
      "That protection could not be set up, so the interface was not loaded.</p>"
      "<p>The reason:</p><code>";
  // The reason must go through the escaping, since it lands inside markup; the code block's
  // pre-wrap style keeps its line breaks visible.
  append_escaped(page, reason);
  page +=
      "</code><p>Free some space in your cache folder (or make it writable) and start Velmora again.</p>"
      "</main></body></html>";
  return page;
}

}  // namespace velmora::host
