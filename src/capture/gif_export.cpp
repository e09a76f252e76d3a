/*
 * Writes the frames of an export job to a GIF file, scaling each one to the output size on the
 * way. ClipEditor::write_gif first builds one palette from sample frames if a global palette is
 * wanted, then prepares and writes the frames one by one, with a palette of their own otherwise.
 * Once the file is finished, the metadata is embedded in it. The outcome reaches the rest of the
 * editor through the progress count, the status text under its mutex, and the saving flag, which
 * is cleared last.
 */
#include "capture/gif_export.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "capture/clip_editor.h"
#include "capture/gif_palette.h"
#include "capture/gif_writer.h"

namespace kr {

namespace {

// A job frame at the output size: the crop of its preset scaled down or up,
// or black when it does not decompress.
void prepare_frame(const ClipFrame& frame, const GifExportJob& job, std::vector<uint8_t>& scratch,
                   std::vector<uint8_t>& rgb) {
    if (frame.decompress(scratch)) {
        downscale_to_rgb(scratch.data(), frame.width, frame.crop_for_preset(job.size_preset), job.width, job.height,
                         rgb);
        return;
    }
    // A black picture of the full size keeps the frame count and the delays in step with the job.
    rgb.assign(size_t(job.width) * size_t(job.height) * 3, 0);
}

}  // namespace

void downscale_to_rgb(const uint8_t* bgra, int32_t stride, const ClipCrop& crop, int32_t out_w, int32_t out_h,
                      std::vector<uint8_t>& out) {
    out.resize(size_t(std::max(out_w, 0)) * size_t(std::max(out_h, 0)) * 3);
    std::vector<int32_t> xs(size_t(std::max(out_w, 0)) + 1);
    // Neighbouring boxes share an edge, so the crop is covered without gaps: 10 pixels taken to 4
    // have the edges 0, 2, 5, 7 and 10. The product is taken in 64 bits so that it cannot
    // overflow.
    for (int32_t k = 0; k <= out_w; ++k) xs[size_t(k)] = crop.x + int32_t(int64_t(k) * crop.width / out_w);
    uint8_t* o = out.data();
    for (int32_t j = 0; j < out_h; ++j) {
        const int32_t y0 = crop.y + int32_t(int64_t(j) * crop.height / out_h);
        const int32_t y1 = std::max(y0 + 1, crop.y + int32_t(int64_t(j + 1) * crop.height / out_h));
        for (int32_t k = 0; k < out_w; ++k, o += 3) {
            // When scaling up, two edges can coincide; the box is then widened to one pixel, which
            // also keeps count above zero.
            const int32_t x0 = xs[size_t(k)], x1 = std::max(x0 + 1, xs[size_t(k) + 1]);
            uint64_t r = 0, g = 0, b = 0;
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* p = bgra + (size_t(y) * size_t(stride) + size_t(x0)) * 4;
                for (int32_t x = x0; x < x1; ++x, p += 4) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
            }
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            o[0] = uint8_t(r / count);
            o[1] = uint8_t(g / count);
            o[2] = uint8_t(b / count);
        }
    }
}

std::vector<size_t> gif_palette_samples(size_t n) {
    std::vector<size_t> samples;
    // The division rounds down, so from 8 frames on there are 8 to 15 samples: 15 frames give step
    // 1 and 15 samples, 20 frames give step 2 and 10. Below 8, every frame is a sample.
    const size_t step = std::max<size_t>(1, n / 8);
    for (size_t k = 0; k < n; k += step) samples.push_back(k);
    return samples;
}

std::string gif_saved_status(const std::string& path, uint64_t size) {
    char mb[32];
    std::snprintf(mb, sizeof mb, "%.2f", double(size) / 1048576.0);
    return "saved " + path + " (" + mb + " MB)";
}

void ClipEditor::write_gif(GifExportJob job) {
    const size_t n = job.frames.size();
    const int32_t w = job.width, h = job.height;
    std::vector<uint8_t> scratch, rgb;
    GifPalette palette;
    // The samples are scaled as the written frames will be, so the palette is built from the
    // colours of the output. They are prepared again in the main loop.
    if (use_global_palette) {
        std::vector<std::vector<uint8_t>> samples;
        for (size_t k : gif_palette_samples(n)) {
            prepare_frame(*job.frames[k], job, scratch, rgb);
            samples.push_back(rgb);
        }
        build_global_palette(palette, samples, w, h);
    }
    uint64_t size = 0;
    GifWriter gif;
    if (gif.open(job.path, w, h, use_global_palette ? &palette : nullptr)) {
        GifPalette local;
        int32_t delays = 0;
        for (size_t i = 0; i < n; ++i) {
            prepare_frame(*job.frames[i], job, scratch, rgb);
            const int32_t delay = job.frame_list[i].second;
            delays += delay;
            if (use_global_palette) {
                gif.write_frame(rgb.data(), delay, nullptr, 0);
            } else {
                build_frame_palette(local, rgb.data(), size_t(w) * size_t(h));
                // Dithering is applied with a palette per frame; the global palette path passes a
                // strength of 0.
                gif.write_frame(rgb.data(), delay, &local, dither_strength);
            }
            export_progress = int32_t(i + 1);
        }
        size = gif.finish();
        // A size of 0 stands for failure, both here and when the status is chosen below.
        if (size != 0) {
            job.meta.frames = int32_t(n);
            job.meta.width = w;
            job.meta.height = h;
            // The delays are in hundredths of a second, so 150 of them make 1500 ms.
            job.meta.duration_ms = 10 * delays;
            // A failure here is printed but does not fail the export. On success the file has
            // grown, so its size is read again; if that read fails, the size from finish stays.
            if (embed_gif_metadata(job.path, job.meta)) {
                std::error_code ec;
                const uintmax_t on_disk = std::filesystem::file_size(job.path, ec);
                if (!ec) size = on_disk;
            } else {
                std::printf("gif metadata: could not write %s%c", job.path.c_str(), '\n');
            }
        }
    }
    std::string status;
    if (size != 0) {
        bytes_per_pixel = double(size) / (double(w) * double(h) * double(n));
        status = gif_saved_status(job.path, size);
        std::printf("gif written: %s (%zu frames, %dx%d, %zu bytes)%c", job.path.c_str(), n, w, h, size_t(size),
                    '\n');
    } else {
        status = "could not write " + job.path;
        std::printf("%s%c", status.c_str(), '\n');
    }
    std::fflush(stdout);
    {
        std::lock_guard lock(status_mutex);
        status_text = std::move(status);
    }
    saving = false;
}

}  // namespace kr
