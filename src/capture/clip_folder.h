#pragma once
// Clip folders: every frame of a snapshot of the clip ring as numbered PNG
// pictures, a contact sheet of up to 30 thumbnails, a half-size looping GIF
// and a text file of each frame's capture data.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/clip_frame.h"

namespace kr {

using ClipSnapshot = std::vector<std::shared_ptr<const ClipFrame>>;

// Which frames go where, from the frames' sizes and times alone.
struct ClipFolderPlan {
    int gif_step = 1;                 // every gif_step-th frame goes into the GIF, at most about 50 a second
    int gif_width = 0, gif_height = 0;  // the first frame at half size
    std::vector<size_t> gif_frames;     // snapshot indices
    std::vector<size_t> palette_frames;  // the GIF frames that the global palette samples
    std::vector<size_t> thumbnails;      // snapshot indices, at most 30
    int cell_width = 0, cell_height = 0;  // the first frame at a quarter size
    int sheet_width = 0, sheet_height = 0;  // 6 cells a row; 0 x 0 without thumbnails
};

ClipFolderPlan plan_clip_folder(const ClipSnapshot& frames);

// The whole of info.txt: the count line, then one line per frame, each ending CR LF.
std::string clip_info_text(const ClipSnapshot& frames);

// The frame as packed RGB (red = byte 2, green = byte 1, blue = byte 0 of each
// pixel); false when it does not decompress (the picture is then zero-filled
// where it failed).
bool decompress_frame_rgb(const ClipFrame& frame, std::vector<uint8_t>& rgb);
// The RGB picture at half size, each byte the truncated average of its 2 x 2
// block; an odd last column or row is dropped.
void halve_rgb(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out);

// "clip_YYYYMMDD_HHMMSS" of a local time.
std::string clip_folder_name(const std::tm& local);
// Makes base with its parents and then a folder of the name in it that did not
// exist before, trying "<name>_2", "<name>_3", ... while the name is taken.
// The path made; when none could be made, error says why and the path is
// base/name.
std::filesystem::path make_new_folder(const std::filesystem::path& base, const std::string& name,
                                      std::string& error);

// Writes the folder's files and prints "clip written: <folder> (<n> frames)",
// with ", <k> files failed" inside the brackets when files could not be
// written or frames did not decompress. An empty snapshot writes and prints
// nothing. Returns the number of failed files.
int write_clip_folder(const ClipSnapshot& frames, const std::string& folder);

}  // namespace kr
