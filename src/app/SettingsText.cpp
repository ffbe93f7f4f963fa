/*
 * Turns the bytes of an .ini text into an ordered list of sections and lines, and that list back
 * into bytes. Parse first brings the input to UTF-8, then files each line it keeps under the
 * section begun last. Get and Set both look a section up through Find, and Bytes walks the list in
 * its stored order, so comments and unknown keys keep their places. Blank lines are not stored:
 * Bytes puts one between sections itself.
 */
#include "app/SettingsText.h"

#include <algorithm>
#include <cstdint>

#include "base/AsciiCase.h"
#include "base/Utf.h"

namespace app {

namespace {

// Whole UTF-8 sequences, no overlong forms or surrogates.
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // C0 and C1 could only start overlong forms, and a lead above F4 lies past U+10FFFF. The
        // length test keeps s[i + k] inside the view: E3 as the last byte has extra 2, so i + 2
        // reaches past the end and the text is refused.
        if (extra < 0 || (extra == 1 && c < 0xC2) || (extra == 3 && c > 0xF4) || i + static_cast<std::size_t>(extra) >= s.size())
            return false;
        // The mask keeps the lead byte's payload bits. For E3 81 82, extra is 2 and the mask 0x0F:
        // code goes 0x3, 0xC1, 0x3042.
        std::uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = code << 6 | (t & 0x3F);
        }
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (extra == 3 && code < 0x10000) ||
            code > 0x10FFFF)
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// The cast matters where char is signed: bytes of 0x80 and up would be negative, and every
// non-ASCII letter would count as a control character.
bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; });
}

// The result points into the caller's text, so it must be copied before that text goes.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A tab stays: the reader keeps tabs inside a value, so a value written is read back as it was.
std::string OneLine(std::string_view s) {
    std::string line(s);
    for (char& c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = ' ';
    return line;
}

// The text as UTF-8, from any of the encodings Parse takes.
std::string AsUtf8(std::string_view bytes) {
    // Each pair is low byte first, so 42 30 gives U+3042; an odd byte at the end is ignored.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string wide;
        wide.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        return base::Utf16ToUtf8(wide);
    }
    // Left in place, the mark would stand before the first line's "[" and that header would not be
    // recognised.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

}  // namespace

SettingsText SettingsText::Parse(std::string_view bytes) {
    SettingsText text;
    // The nameless section takes the lines before the first header, and makes sections_.back()
    // valid from the first line on.
    text.sections_.push_back(Section{});
    const std::string all = AsUtf8(bytes);
    std::string_view rest = all;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // This has to come before HasControl, which would otherwise refuse every line ended by CR
        // LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool readable = IsUtf8(line) && !HasControl(line);
        const std::string_view trimmed = Trim(line);
        // A section's header, as Windows reads it: "[name]" and whatever follows the bracket. One
        // that can't be read (or names nothing) starts a section no key of ours is looked up in,
        // left out when the text is written, so its keys never fall into the section before.
        if (!trimmed.empty() && trimmed.front() == '[') {
            // For "[ Main ] x" close is 7, so the six characters between the brackets are trimmed
            // to "Main".
            const std::size_t close = trimmed.find(']');
            const std::string_view name = close == std::string_view::npos ? std::string_view{} : Trim(trimmed.substr(1, close - 1));
            text.sections_.push_back(Section{readable ? std::string(name) : std::string(), {}, !readable || name.empty()});
            continue;
        }
        if (!readable || trimmed.empty()) continue;
        if (trimmed.front() == ';' || trimmed.front() == '#') {
            text.sections_.back().Lines.push_back(Line{"", std::string(trimmed)});
        } else if (const std::size_t equals = trimmed.find('='); equals != std::string_view::npos && equals > 0) {
            // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". A line
            // starting with '=' never gets here, so a key is never empty; an empty Key can
            // therefore mark a comment.
            const std::string key(Trim(trimmed.substr(0, equals)));
            const std::string value(Trim(trimmed.substr(equals + 1)));
            Section& section = text.sections_.back();
            // A key given twice: the first counts, as Windows reads it; the other is dropped.
            const bool known = std::any_of(section.Lines.begin(), section.Lines.end(), [&](const Line& l) {
                return !l.Key.empty() && base::EqualsIgnoringAsciiCase(l.Key, key);
            });
            if (!known) section.Lines.push_back(Line{key, value});
        }
    }
    return text;
}

const SettingsText::Section* SettingsText::Find(std::string_view section) const {
    // A section given twice: its first place, as Windows reads it.
    for (const Section& s : sections_)
        if (!s.Unreadable && !s.Name.empty() && base::EqualsIgnoringAsciiCase(s.Name, section)) return &s;
    return nullptr;
}

SettingsText::Section* SettingsText::Find(std::string_view section) {
    return const_cast<Section*>(static_cast<const SettingsText&>(*this).Find(section));
}

// A key written as "key=" yields an empty string, while none means the key or its section is
// absent.
std::optional<std::string> SettingsText::Get(std::string_view section, std::string_view key) const {
    if (const Section* s = Find(section))
        for (const Line& line : s->Lines)
            if (!line.Key.empty() && base::EqualsIgnoringAsciiCase(line.Key, key)) return line.Value;
    return std::nullopt;
}

void SettingsText::Set(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = Find(section);
    if (!s) {
        if (sections_.empty()) sections_.push_back(Section{});
        sections_.push_back(Section{std::string(section), {}});
        // Taken only after push_back, which may move the sections to new storage.
        s = &sections_.back();
    }
    for (Line& line : s->Lines)
        if (!line.Key.empty() && base::EqualsIgnoringAsciiCase(line.Key, key)) {
            // Control characters become spaces before the trim, so "a\r\n" is stored as "a". The
            // key keeps the spelling it already had.
            line.Value = std::string(Trim(OneLine(value)));
            return;
        }
    s->Lines.push_back(Line{std::string(key), std::string(Trim(OneLine(value)))});
}

std::string SettingsText::Bytes() const {
    std::string out = "\xEF\xBB\xBF";
    bool first = true;
    for (const Section& s : sections_) {
        // A skipped section leaves first as it is, so the text never opens with a blank line.
        if (s.Unreadable || (s.Name.empty() && s.Lines.empty())) continue;
        if (!s.Name.empty()) {
            if (!first) out += "\r\n";
            out += "[" + s.Name + "]\r\n";
        }
        for (const Line& line : s.Lines) out += (line.Key.empty() ? line.Value : line.Key + "=" + line.Value) + "\r\n";
        first = false;
    }
    return out;
}

}  // namespace app
