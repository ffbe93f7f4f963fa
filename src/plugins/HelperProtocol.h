#pragma once
// What the program and its plug-in helper (TrapellaSpi32.exe, TrapellaSpi64.exe) say to each
// other over their pipe. Each message is a header and its payload; every field has a fixed size
// and handle values travel as 64-bit numbers, so a 64-bit program and a 32-bit helper read the
// same bytes. Picture data never crosses the pipe: it lies in sections that both map.
//
//   program                                    helper
//   Load(path)                            ->   Loaded(status, slot, exports)
//   Info(slot, number, buffer)            ->   InfoDone(returned, result, buffer)
//   Data(section, mapped bytes)           ->   DataDone(mapped)
//   Supported(slot)                       ->   SupportedDone(returned, result)
//   Picture(slot, size)                   ->   Progress(num, denom)...  PictureDone(...) + info block
//   Stop, at any time during Picture
//   Unload(slot)                          ->   UnloadDone(returned)
//
// A call that faulted inside the plug-in is answered with returned = 0; the helper then ends,
// since the plug-in's state, and with it the helper's, is unknown.
#include <cstdint>

namespace plugins::helper {

enum class Kind : std::uint32_t {
    Hello = 1,  // the helper's first word: it started and reads requests
    Load,
    Loaded,
    Info,
    InfoDone,
    Data,
    DataDone,
    Supported,
    SupportedDone,
    Picture,
    Progress,
    PictureDone,
    Stop,
    Unload,
    UnloadDone,
};

struct Header {
    Kind kind;
    std::uint32_t size;  // of the payload that follows
};

// The largest payload either side accepts: a path, or a picture's header and colour table.
constexpr std::uint32_t MaxPayload = 64 * 1024;

enum class LoadStatus : std::int32_t { Loaded = 0, NotLoaded = 1, Faulted = 2 };

// Which entry points the loaded library exports.
enum Export : std::uint32_t {
    HasGetPluginInfo = 1,
    HasGetPictureInfo = 2,
    HasIsSupported = 4,
    HasGetPicture = 8,
    HasGetPreview = 16,
};

#pragma pack(push, 1)
struct LoadedMessage {
    LoadStatus status;
    std::uint32_t slot;
    std::uint32_t exports;
};

constexpr int InfoBufferSize = 256;

struct InfoMessage {
    std::uint32_t slot;
    std::int32_t number;
    char buffer[InfoBufferSize];  // what the plug-in finds in its buffer before it writes
};

struct InfoDoneMessage {
    std::int32_t returned;
    std::int32_t result;
    char buffer[InfoBufferSize];
};

// The file's bytes: a section the program made and duplicated into the helper, which maps it
// writeable, as the program hands its own plug-ins the file.
struct DataMessage {
    std::uint64_t section;  // a handle value in the helper
    std::uint64_t bytes;    // the section's size: the file's length rounded up, zeros after it
};

struct DataDoneMessage {
    std::int32_t mapped;
};

struct SlotMessage {
    std::uint32_t slot;
};

struct SupportedDoneMessage {
    std::int32_t returned;
    std::int32_t result;
};

struct PictureMessage {
    std::uint32_t slot;
    std::int64_t size;  // the file's length, as the plug-in is told it
};

struct ProgressMessage {
    std::int32_t num;
    std::int32_t denom;
};

// Followed by infoSize bytes: the BITMAPINFO the plug-in made. The pixel rows lie in a section
// of the helper's, whose handle the program takes over (and so closes in the helper).
struct PictureDoneMessage {
    std::int32_t returned;
    std::int32_t result;
    std::uint32_t infoSize;
    std::uint64_t bitsSize;
    std::uint64_t bitsSection;  // a handle value in the helper; 0 when there are no rows
};

struct UnloadDoneMessage {
    std::int32_t returned;
};
#pragma pack(pop)

}  // namespace plugins::helper
