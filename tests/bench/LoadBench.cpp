// Opening big pictures from files, as the program does: each load beside a plain read of the same
// file into fresh memory (the floor), and the open dialog's preview of a 24 MP JPEG and a 96 MP
// BMP. The files are made in a temporary folder, which is removed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "Photo.h"
#include "graphics/BmpPreview.h"
#include "graphics/BmpReader.h"
#include "graphics/ByteSource.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"

#include <jpeglib.h>

namespace {

using graphics::PixelFormat;
using graphics::TBitmap;

// The benchmark's files, written once, removed with their folder when the program ends.
class Files {
public:
    static const std::string& Bmp(int width, int height) {
        return Instance().Write("photo" + std::to_string(width) + ".bmp",
                                [&] { return graphics::WriteBmp(bench::Photo(width, height)); });
    }
    static const std::string& Jpeg() {
        return Instance().Write("photo.jpg", [] { return graphics::WriteJpeg(bench::Photo(6000, 4000)); });
    }
    ~Files() { std::filesystem::remove_all(folder_); }

private:
    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trapella-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
    }
    static Files& Instance() {
        static Files files;
        return files;
    }
    template <typename Make>
    const std::string& Write(const std::string& name, Make make) {
        for (const auto& [n, path] : written_)
            if (n == name) return path;
        const std::string path = folder_ + "/" + name;
        const std::vector<std::uint8_t> bytes = make();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        written_.emplace_back(name, path);
        return written_.back().second;
    }
    std::string folder_;
    std::vector<std::pair<std::string, std::string>> written_;
};

// A file read where the reader asks, as the program's file source does.
class PosixFile final : public graphics::ByteSource {
public:
    explicit PosixFile(const std::string& name) : fd_(open(name.c_str(), O_RDONLY)) {
        size_ = static_cast<std::uint64_t>(lseek(fd_, 0, SEEK_END));
    }
    ~PosixFile() override { close(fd_); }
    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) override {
        while (count > 0) {
            const ssize_t got = pread(fd_, dest, count, static_cast<off_t>(offset));
            if (got <= 0) throw std::runtime_error("read failed");
            dest += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
    }

private:
    int fd_;
    std::uint64_t size_;
};

std::vector<std::uint8_t> ReadWhole(const std::string& name) {
    const int fd = open(name.c_str(), O_RDONLY);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    return data;
}

// The floor: the file read into memory allocated for it (not cleared first).
void PlainRead(benchmark::State& state, int width, int height) {
    const std::string& name = Files::Bmp(width, height);
    for (auto _ : state) {
        const int fd = open(name.c_str(), O_RDONLY);
        const auto size = static_cast<std::size_t>(lseek(fd, 0, SEEK_END));
        auto* memory = static_cast<std::uint8_t*>(std::malloc(size));
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = pread(fd, memory + done, size - done, static_cast<off_t>(done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        close(fd);
        benchmark::DoNotOptimize(memory[size / 2]);
        std::free(memory);
    }
}

// The load command's steps: decode into a picture of its own, keep the unscaled copy, show it.
void Load(benchmark::State& state, int width, int height) {
    const std::string& name = Files::Bmp(width, height);
    for (auto _ : state) {
        TBitmap full, displayed, picture;
        PosixFile file(name);
        graphics::ReadBmp(file, picture);
        full.Assign(picture);
        displayed.Take(std::move(picture));
        benchmark::DoNotOptimize(displayed.ConstBits());
    }
}

void BM_PlainRead_6000x4000(benchmark::State& state) { PlainRead(state, 6000, 4000); }
void BM_LoadBmp24_6000x4000(benchmark::State& state) { Load(state, 6000, 4000); }
void BM_PlainRead_12000x8000(benchmark::State& state) { PlainRead(state, 12000, 8000); }
void BM_LoadBmp24_12000x8000(benchmark::State& state) { Load(state, 12000, 8000); }
BENCHMARK(BM_PlainRead_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBmp24_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_12000x8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBmp24_12000x8000)->Unit(benchmark::kMillisecond);

// The open dialog's preview pane: 165 x 170 pixels at the dialog's usual size. Beside it, the
// file read whole (the floor) and the library's own decode at an eighth, as before.
void BM_PlainRead_Jpeg_6000x4000(benchmark::State& state) {
    const std::string& name = Files::Jpeg();
    for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(name).data());
}
BENCHMARK(BM_PlainRead_Jpeg_6000x4000)->Unit(benchmark::kMillisecond);

// The preview of a file read as the program reads it, through `read(file, box, picture)`.
template <typename Read>
void Preview(benchmark::State& state, const std::string& name, Read read) {
    for (auto _ : state) {
        TBitmap picture;
        PosixFile file(name);
        read(file, 165, 170, picture);
        benchmark::DoNotOptimize(picture.Bits());
    }
}

void BM_PreviewJpeg_6000x4000(benchmark::State& state) {
    Preview(state, Files::Jpeg(), [](PosixFile& file, int width, int height, TBitmap& picture) {
        graphics::ReadJpegPreview(file, width, height, picture);
    });
}
BENCHMARK(BM_PreviewJpeg_6000x4000)->Unit(benchmark::kMillisecond);

void BM_JpegEighthByLibrary_6000x4000(benchmark::State& state) {
    const std::string& name = Files::Jpeg();
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = ReadWhole(name);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        std::vector<JSAMPLE> row(std::size_t{cinfo.output_width} * cinfo.output_components);
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_JpegEighthByLibrary_6000x4000)->Unit(benchmark::kMillisecond);

void BM_PreviewBmp24_12000x8000(benchmark::State& state) {
    Preview(state, Files::Bmp(12000, 8000), [](PosixFile& file, int width, int height, TBitmap& picture) {
        graphics::ReadBmpPreview(file, width, height, picture);
    });
}
BENCHMARK(BM_PreviewBmp24_12000x8000)->Unit(benchmark::kMillisecond);

}  // namespace
