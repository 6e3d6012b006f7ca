/*
 * Controls what the page may download and where it is saved. handle_downloads() hooks the web
 * context; each download that starts is either cancelled because of its address or given two
 * handlers, one that asks the user for a destination and one that reports a failure. The download
 * object carries the state between them: the destination set by the first is read by the second
 * for its message.
 */
#include "host/downloads.hpp"

#include <gtk/gtk.h>

#include "host/scheme.hpp"

namespace velmora::host {

namespace {

// Null when the download has no view or the view sits in no window; the dialogs then open without
// a parent. The type check is needed because GTK returns the topmost widget even when that is not
// a window.
GtkWindow* window_of(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Says why a chosen file could not be written; a cancelled save needs no word.
void on_failed(WebKitDownload* download, GError* error, gpointer) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  const char* destination = webkit_download_get_destination(download);
  gchar* path = destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(window_of(download), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "The file could not be saved");
  // Gives "path: reason", or the reason alone when no destination was set or it could not be
  // turned into a path.
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s%s%s", path ? path : "",
                                           path ? ": " : "", error && error->message ? error->message : "");
  g_free(path);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new("Save File", window_of(download),
                                                              GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  gtk_file_chooser_set_current_folder(files, downloads_folder().c_str());
  gtk_file_chooser_set_current_name(files, offered_file_name(suggested).c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

  // Waiting here keeps the download on hold until the user has answered.
  gchar* path = nullptr;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) path = gtk_file_chooser_get_filename(files);
  g_object_unref(chooser);

  // A dismissed dialog and a path that cannot become a URI both end with a null `uri` and cancel
  // the download. WebKit reports that as cancelled by the user, which on_failed() passes over in
  // silence.
  gchar* uri = path ? g_filename_to_uri(path, nullptr, nullptr) : nullptr;
  g_free(path);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The dialog has asked before replacing a file.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Only a file the page itself hands over is saved; anything else would be a request out.
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!is_app_blob(uri) && !is_app_origin(uri)) {
    webkit_download_cancel(download);
    return;
  }
  // Connected only once the address has passed, so a refused download opens neither a save dialog
  // nor an error message.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

bool is_app_blob(const char* uri) {
  static constexpr char kBlob[] = "blob:";
  if (!uri || g_ascii_strncasecmp(uri, kBlob, sizeof kBlob - 1) != 0) return false;
  return is_app_origin(uri + sizeof kBlob - 1);
}

// GLib owns the first string and it must not be freed, while `usual` is ours and is released only
// after being copied into `folder`. A configured folder that does not exist falls through to
// "Downloads" in the home directory, then to the home directory itself.
std::string downloads_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  gchar* usual = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string folder = g_file_test(usual, G_FILE_TEST_IS_DIR) ? usual : g_get_home_dir();
  g_free(usual);
  return folder;
}

// Taking the last component keeps the page from choosing a folder: "../../a/report.pdf" becomes
// "report.pdf". Names starting with a dot, such as ".profile", become "download", as does a null
// suggestion.
std::string offered_file_name(const char* suggested) {
  std::string name;
  if (suggested) {
    gchar* base = g_path_get_basename(suggested);
    name = base;
    g_free(base);
  }
  if (name.empty() || name == "." || name == ".." || name == "/" || name.front() == '.') return "download";
  return name;
}

}  // namespace velmora::host
