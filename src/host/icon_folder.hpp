#pragma once
// The application's icon written out as a small icon theme of its own, for a tray host that can
// only look icons up by name: the appindicator protocol carries a name and a folder, no pixels.
#include <string>
#include <vector>

#include "host/config.hpp"
#include "platform/result.hpp"

namespace velmora::host {

// Below `base` (the user's runtime or cache folder, made when missing), makes the folders
// `subfolder` names one by one (mode 0700) and writes each image as
// hicolor/<N>x<N>/apps/<icon_name>.png, and the largest also as <icon_name>.png at the top for
// hosts that look nowhere else. A link or a file where one of our folders belongs is an error,
// never followed; each file is replaced whole (written aside, then renamed over the old one).
// Returns the folder, to be named to the host.
Result<std::string> write_icon_folder(const std::string& base, const std::vector<std::string>& subfolder,
                                      const std::string& icon_name, const std::vector<RgbaImage>& images);

}  // namespace velmora::host
