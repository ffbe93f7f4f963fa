#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

bool FileExists(const std::string& name);

// The whole file, opened for reading with others allowed to read but not write. Fails with
// "ファイル %s は開けません", "ストリームからの読み込みエラー" (the file shrank) or the
// out-of-resources message.
std::vector<std::uint8_t> ReadWholeFile(const std::string& name);

// Writes data as the file's new content without ever leaving it half-written: the bytes go to
// a temporary file in the same folder, which replaces the target only when complete. Fails with
// "ファイル %s を作成できません" or "ストリームへの書き込みエラー"; the target is then as it was.
void WriteFileReplacing(const std::string& name, const std::vector<std::uint8_t>& data);

}  // namespace ui
