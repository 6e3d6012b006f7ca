#pragma once
// The page's downloads ("Save File" of a generated report): the file goes where the user picks in
// a native save dialog, opened on their Downloads folder with the page's suggested name. Nothing
// is written when the dialog is cancelled.
#include <webkit2/webkit2.h>

#include <string>

namespace velmora::host {

// Handles every download the views of `context` start.
void handle_downloads(WebKitWebContext* context);

// A blob address minted by the app's own page ("blob:velmora://localhost/<id>"): the only kind of
// address outside the app's origin the page may open, and only as a download.
bool is_app_blob(const char* uri);

// The folder the save dialog opens on: the user's Downloads folder (XDG user dirs) when it exists,
// else the home directory.
std::string downloads_folder();

// The file name offered in the dialog: the last component of the page's suggestion, or
// "download" when that is empty or a dot name.
std::string offered_file_name(const char* suggested);

}  // namespace velmora::host
