/*
 * Copies the icon pixels made by the build into images that own their data, failing with a message
 * when the build's table and the list of expected sizes differ in count or at a position.
 */
#include "host/icons.hpp"

#include <iterator>

namespace velmora::host {

Result<std::vector<RgbaImage>> application_icons() {
  if (kIconPixelCount != std::size(kIconSizes))
    return fail("the build made " + std::to_string(kIconPixelCount) + " icon sizes, not " +
                std::to_string(std::size(kIconSizes)));
  std::vector<RgbaImage> icons;
  for (std::size_t i = 0; i < kIconPixelCount; ++i) {
    const IconPixels& made = kIconPixels[i];
    if (made.size != kIconSizes[i])
      return fail("the build's icon " + std::to_string(i) + " is " + std::to_string(made.size) + " pixels, not " +
                  std::to_string(kIconSizes[i]));
    RgbaImage image;
    image.width = image.height = made.size;
    // Four bytes a pixel: a size of 32 copies 32 * 32 * 4 = 4096 bytes.
    image.pixels.assign(made.rgba, made.rgba + static_cast<std::size_t>(made.size) * made.size * 4);
    icons.push_back(std::move(image));
  }
  return icons;
}

}  // namespace velmora::host
