#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The text of the settings file: "[section]" lines and "key=value" lines under them, as Windows'
// own .ini files. Reading never fails: a line that is neither (or not UTF-8, or holds control
// characters) is dropped, everything else is kept as it was, so writing the text again keeps the
// keys and comments this version does not know. Sections and keys compare ignoring ASCII case;
// of a section or key given twice, the first counts.
class SettingsText {
public:
    // UTF-8 with or without its byte order mark, or UTF-16 little-endian with its mark.
    static SettingsText Parse(std::string_view bytes);

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the key's value, or adds the key at its section's end (the section at the text's
    // end). The value is one line: line breaks and other control characters but the tab become
    // spaces; blanks at either end go, as the reader drops them.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // UTF-8 with its byte order mark (so Notepad takes it as UTF-8), lines ended by CR LF.
    std::string Bytes() const;

private:
    struct Line {
        std::string Key;    // empty for a comment
        std::string Value;  // the comment's whole text for a comment
    };
    struct Section {
        std::string Name;  // empty for the lines before the first section
        std::vector<Line> Lines;
        bool Unreadable = false;  // a header that can't be read: never looked up, not written
    };
    Section* Find(std::string_view section);
    const Section* Find(std::string_view section) const;
    std::vector<Section> sections_;
};

}  // namespace app
