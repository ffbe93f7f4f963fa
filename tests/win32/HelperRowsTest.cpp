// The rows a helper hands over are used only where the section really holds them: a helper that
// overstates their size gets no view, so the picture cannot read past what was mapped.
#include <gtest/gtest.h>

#include <cstdint>

#include "plugins/HelperRows.h"

namespace {

struct Section {
    explicit Section(std::uint64_t bytes)
        : Handle(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                                    static_cast<DWORD>(bytes), nullptr)) {}
    ~Section() {
        if (Handle) CloseHandle(Handle);
    }
    HANDLE Handle;
};

}  // namespace

TEST(HelperRows, RowsAreUsedOnlyWhereTheSectionHoldsThem) {
    struct Case {
        const char* what;
        std::uint64_t section, claimed;
        bool maps;
    };
    const Case cases[] = {
        {"the rows' true size", 3 << 20, 3 << 20, true},
        {"fewer bytes than the section (one prepared larger)", 3 << 20, 1000, true},
        {"a page more than the section", 3 << 20, (3 << 20) + 4096, false},
        {"one byte more than the section", 3 << 20, (3 << 20) + 1, false},
        {"past the last page of a section of part of a page", 4097, 8193, false},
        {"far more than the section", 4096, std::uint64_t{1} << 40, false},
        {"no bytes (which would map the whole section)", 4096, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Section section(c.section);
        ASSERT_NE(section.Handle, nullptr);
        void* view = plugins::MapHelperRows(section.Handle, c.claimed);
        EXPECT_EQ(view != nullptr, c.maps);
        if (view) {
            // Every byte claimed is there to be read and written.
            auto* bytes = static_cast<std::uint8_t*>(view);
            bytes[0] = 1;
            bytes[c.claimed - 1] = 2;
            EXPECT_EQ(bytes[0] + bytes[c.claimed - 1], 3);
            UnmapViewOfFile(view);
        }
    }
    EXPECT_EQ(plugins::MapHelperRows(nullptr, 100), nullptr);
}
