#pragma once
// Still pictures of the panes: capture, saving by file extension, and printing one page per
// picture. The defog window prints with the same operation.
#include <wx/image.h>
#include <wx/window.h>

#include <cstdint>
#include <string>

namespace kavrin {

struct VideoState;

// The picture the channel shows; invalid when none is shown or its renderer is suspended.
wxImage CapturePicture(VideoState* player);
// 32-bit pixels, B, G, R, A in memory, `stride` bytes per row.
wxImage PictureFromBgra(const std::uint8_t* bgra, int width, int height, int stride);
// JPEG, BMP or PNG by the file name's extension (JPEG for any other); false when not written.
bool SavePicture(const wxImage& image, const std::string& path);
// One print job, front first; a missing picture is left out. Cancel prints nothing.
void PrintPictures(wxWindow* owner, const wxImage& front, const wxImage& rear);

}  // namespace kavrin
