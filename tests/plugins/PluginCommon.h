#pragma once
// What the test plug-ins share: answering GetPluginInfo, reading the input of GetPicture and
// decoding a TPF picture into the two moveable memory blocks the host receives.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "TinyFormat.h"
#include "core/PictureLimits.h"
#include "core/SusieApi.h"

// An undecorated export (the 32-bit link adds --kill-at to drop the @N of __stdcall).
#define TEST_SPI_EXPORT extern "C" __declspec(dllexport)

namespace testspi {

// Copies text into buf, cut to buflen - 1 bytes and zero-terminated; returns the bytes written
// before the terminator, 0 when there is no room at all.
int WriteInfo(const char* text, char* buf, int buflen);

// Answers information infono from texts (0 version, 1 name, then pattern/description pairs):
// 0 without touching buf when infono is out of range or its text is null.
int AnswerInfo(std::initializer_list<const char*> texts, int infono, char* buf, int buflen);

// True when the bytes at address dw start with the TPF signature.
bool IsTinyAt(std::uintptr_t dw);

// The input of GetPicture, GetPreview and GetPictureInfo: flag & 7 == 1 the file in memory
// (buf, len bytes), 0 a file name (buf) read from offset len. On success view points into the
// memory or into storage. Returns 0 or the interface's error code.
int ReadInput(const char* buf, std::intptr_t len, unsigned int flag, std::vector<std::uint8_t>& storage,
              tpf::TinyView& view);

enum class Progress {
    Bands,     // (y, height) before each band of 16 rows, then (height, height)
    Quarters,  // (0, 4) .. (3, 4) before each quarter of the rows, then (4, 4)
};

struct DecodeOptions {
    bool topDown = false;  // rows top row first with a negative height
    bool green = false;    // every pixel pure green
    Progress progress = Progress::Bands;
};

// Decodes view into two new moveable blocks: a BITMAPINFOHEADER with its colour table (256
// entries at 8 bits) and the rows padded to 4 bytes. On any failure nothing stays allocated and
// the result is the error code (1 when the progress callback asked to stop).
int Decode(const tpf::TinyView& view, const DecodeOptions& options, HLOCAL& info, HLOCAL& bits,
           plugins::ProgressCallback progress, std::intptr_t lData);

// A whole GetPicture: ReadInput then Decode, handles stored only on success (null otherwise).
int GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo, HANDLE* pHBm,
               plugins::ProgressCallback progress, std::intptr_t lData, const DecodeOptions& options);

// A whole GetPictureInfo: position 0, 0, the size, no density, the bits, no text.
int GetPictureInfo(const char* buf, std::intptr_t len, unsigned int flag, plugins::PictureInfo* lpInfo);

// A new moveable, zero-filled block holding size bytes copied from data (the rest zero); null
// when the memory cannot be had.
HLOCAL NewBlock(std::size_t size, const void* data = nullptr, std::size_t dataSize = 0);

}  // namespace testspi
